#!/usr/bin/env bash
# Checks that what the documents name exists, so that a rename cannot leave
# them behind: every path, script, program, option, test label and build
# target that README.md, CONTRIBUTING.md and docs/*.md write as code (in
# `backticks` or in a fenced block), every file they link to, and every
# function they place in a file; and that a recorded benchmark run gives a
# reason only for a target that its table shows missed.
#
#   named_in_docs.sh [--verbose] SOURCE BUILD [DOC...]
#
# SOURCE is the checkout, BUILD a build of it with the tests and benchmarks
# (its programs answer --help, its ctest lists the tests). DOC: the
# documents to read, by default those above; --verbose lists every check
# on standard error. What counts as named, and where
# it must be:
#
#   app/x.cpp, harness/*.bash    a file or folder of the checkout (a '*'
#                                stands for any part of a name)
#   global_module.*, x.h         a file of the checkout by its name alone;
#                                a picture, sound, text or log file may also
#                                be one the build makes or one the code
#                                names (an output such as report.txt)
#   <build>/harness/x            made by the build, found in BUILD
#   build/T/...                  a build folder that a script names
#                                (build/T appears in the code), or that a
#                                'cmake -B DIR' of the documents makes;
#                                below it, a part of the build found in
#                                BUILD, or an output whose name the code
#                                gives
#   /usr/share/...               installed by cmake --install
#   [text](path)                 a linked file, from the document's folder
#   `Name` (`dir/file.cpp`)      Name (after any 'Class::') in that file
#   COMMAND --option             an option of our own command: in what it
#                                answers to --help (a program of the build,
#                                or a script that reads --help), or else
#                                in the script's text
#   ctest -L L, -R R, -E R       a label, or tests that the regex selects
#   cmake --build D --target T   a target of the build
#   cmake -DKORMEL_X=...         a variable that the build reads
#   apt-get install PACKAGE      a package that scripts/install-deps installs
#   - **F**: O against *P*, ...  a missed target's reason (scripts/bench
#                                writes it under its table): the table's
#                                row of figure F and peer P misses
#
# Commands are split at ' | ', '&&', '||' and ';'; in a fenced block '#'
# starts a comment. Words with '$', placeholders in capitals (FILE, N) and
# other programs' options are not looked up. Exit status: 0 when everything
# named exists, 1 when something does not (each is listed as FILE:LINE: what
# is missing), 2 on a usage error.
set -euo pipefail

verbose=no
if [ "${1:-}" = --verbose ]; then
  verbose=yes
  shift
fi
[ $# -ge 2 ] || { echo "usage: named_in_docs.sh [--verbose] SOURCE BUILD [DOC...]" >&2; exit 2; }
source_dir=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
shift 2
docs=("$@")
if [ ${#docs[@]} -eq 0 ]; then
  docs=("$source_dir/README.md" "$source_dir/CONTRIBUTING.md")
  for doc in "$source_dir"/docs/*.md; do docs+=("$doc"); done
fi
for i in "${!docs[@]}"; do
  doc=${docs[i]}
  [ -f "$doc" ] || { echo "named_in_docs: no document $doc" >&2; exit 2; }
  docs[i]="$(cd "$(dirname "$doc")" && pwd)/$(basename "$doc")"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
missing=0 checked=0

# ---- What the checkout, the build and the installation hold ----------------

# The checkout's files, as git lists them (or all of them, for a tree that
# is not a git checkout), and their text less the documents themselves: an
# output is real when the code that makes it names it.
if git -C "$source_dir" rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  git -C "$source_dir" ls-files --cached --others --exclude-standard > "$work/files"
else
  (cd "$source_dir" && find . -path ./build -prune -o -type f -print | sed 's:^\./::') > "$work/files"
fi
grep -vE '^(README\.md|CONTRIBUTING\.md|docs/[^/]*\.md|tests/checkout/.*)$' "$work/files" |
  (cd "$source_dir" && xargs -d '\n' grep -sIh '' -- 2> /dev/null) > "$work/code" || true
top_level=" $(cut -d/ -f1 "$work/files" | sort -u | tr '\n' ' ') "

installed=""
# Installs the build into a folder of its own, once, when a document first
# names an installed file.
install_tree() {
  if [ -z "$installed" ]; then
    installed="$work/installed"
    DESTDIR="$installed" cmake --install "$build" --prefix /usr > "$work/install.log" 2>&1 || {
      cat "$work/install.log" >&2
      echo "named_in_docs: cmake --install $build failed" >&2
      exit 2
    }
  fi
}

declare -A help_of=()
# What a program of the build answers to --help, kept in help_of. The
# timeout only ends a program that waits instead of answering.
load_help() {
  local program=$1
  if [ -z "${help_of[$program]+set}" ]; then
    help_of[$program]=$(timeout 60 "$program" --help 2>&1 < /dev/null || true)
  fi
}

# The build's targets, each between spaces.
targets=""
load_targets() {
  if [ -z "$targets" ]; then
    targets=" $(cmake --build "$build" --target help 2> /dev/null | sed -n 's/^\([^ :]*\): .*/\1/p' | tr '\n' ' ') "
  fi
}

# ---- Reporting -----------------------------------------------------------

where=""
lacks() {
  echo "$where: $*"
  missing=$((missing + 1))
}

# Counts one check; with --verbose, lists it.
noted() {
  checked=$((checked + 1))
  [ $verbose = no ] || echo "$where: ${FUNCNAME[1]#check_} $*" >&2
}

# ---- Names ------------------------------------------------------------------

# A placeholder rather than a name: FILE, N, DIR, SERVER-seedS, N-name.wav,
# but not a document such as README.md.
placeholder() {
  [[ $1 =~ ^[A-Z][A-Z0-9_]*([-.=]|$) && ! $1 =~ ^[A-Z]+\.md$ ]]
}

# Files of the checkout matching PATTERN (a path, '*' allowed).
in_checkout() {
  local pattern=$1
  compgen -G "$source_dir/$pattern" > /dev/null
}

# A file of the checkout by its name alone.
named_file_in_checkout() {
  local name=$1 line
  while IFS= read -r line; do
    # shellcheck disable=SC2053  # the name is a pattern
    [[ ${line##*/} == $name ]] && return 0
  done < "$work/files"
  return 1
}

named_by_code() {
  grep -qF -- "$1" "$work/code"
}

source_extensions="h cpp bash sh cmake in map supp dict h2m desktop svg xml"
data_extensions="wav png txt md log tsv html json deb gz 1 csv"

has_extension() {
  local word=$1 list=$2 extension
  for extension in $list; do
    [[ $word == *."$extension" ]] && return 0
  done
  return 1
}

check_build_part() {
  local part=$1
  compgen -G "$build/$part" > /dev/null || lacks "'$part' is not made by the build ($build)"
}

# The build folders that a command of the documents makes (cmake -B DIR),
# each between spaces.
made_builds=" "

# FOLDER/REST: FOLDER is a build folder that a script names or a command of
# the documents makes; REST is a part of the build, or an output the code
# names.
check_build_folder() {
  local word=$1 folder=$2 rest first last parts
  rest=${word#"$folder"}
  rest=${rest#/}
  [[ $made_builds == *" $folder "* ]] || named_by_code "$folder" ||
    { lacks "no script makes the folder '$folder'"; return; }
  [ -n "$rest" ] || return 0
  first=${rest%%/*}
  if [ -d "$source_dir/$first" ] && [[ $top_level == *" $first "* ]]; then
    check_build_part "$rest"
    return
  fi
  # The last part that is a name rather than a placeholder.
  local part
  last=""
  IFS=/ read -ra parts <<< "$rest"
  for part in "${parts[@]}"; do
    [ -n "$part" ] && ! placeholder "$part" && last=$part
  done
  [ -n "$last" ] || return 0
  named_by_code "$last" || lacks "'$word': nothing in the code names '$last'"
}

check_path() {
  local word=$1 first
  noted "$@"
  case "$word" in
    /usr/*)
      install_tree
      local below=${word#/usr/}
      below=${below#local/}
      [ "$below" != local ] || below=""
      compgen -G "$installed/usr/${below%/}" > /dev/null || lacks "'$word' is not installed by cmake --install"
      return ;;
    "<build>/"*) check_build_part "${word#<build>/}"; return ;;
    build/*) check_build_folder "$word" "$(cut -d/ -f1-2 <<< "$word")"; return ;;
  esac
  local made
  for made in $made_builds; do
    if [[ $word == "$made" || $word == "$made"/* ]]; then
      check_build_folder "$word" "$made"
      return
    fi
  done
  if [[ $word == */* ]]; then
    first=${word%%/*}
    if [[ $top_level == *" $first "* ]]; then
      in_checkout "${word%/}" || lacks "'$word' is not in the checkout"
    else
      lacks "'$word' names no folder of the checkout ($first/)"
    fi
    return
  fi
  # A name alone.
  named_file_in_checkout "$word" && return 0
  if has_extension "$word" "$data_extensions"; then
    # What the build makes, not what a test has left behind in it.
    find "$build"/app "$build"/tools "$build"/harness "$build"/bench -maxdepth 1 -name "$word" -print -quit 2> /dev/null |
      grep -q . && return 0
    named_by_code "$word" && return 0
  fi
  lacks "no file '$word' in the checkout"
}

# Whether a word of code names a path; prints it cleaned of the punctuation
# around it.
path_word() {
  local word=$1
  word=${word#[\(\"\'\[]}
  word=${word%[\)\"\',.:;\]]}
  word=${word%[\)\"\',.:;\]]}
  word=${word#./}
  case "$word" in
    *'://'* | *'$'* | *'~'* | *'@'* | *'='* | -* | '') return 1 ;;
    /usr/*) printf '%s\n' "$word"; return 0 ;;
    /*) return 1 ;;
    *'<'*) [[ $word == "<build>/"* ]] || return 1 ;;
  esac
  placeholder "${word%%/*}" && return 1
  if [[ $word == */* ]]; then
    # Not a fraction such as 1/2.
    [[ $word =~ ^[0-9/]+$ ]] && return 1
    [[ $word =~ ^[A-Za-z0-9_.*\<\>-]+(/[A-Za-z0-9_.*\<\>+-]*)+$ ]] || return 1
  else
    has_extension "$word" "$source_extensions $data_extensions" || [[ $word == ?*.'*' ]] || return 1
    [[ $word =~ ^[A-Za-z0-9_.*+-]+$ ]] || return 1
  fi
  printf '%s\n' "$word"
}

# ---- Commands ---------------------------------------------------------------

# The program a command word runs, when it is one of ours: a script of the
# checkout or a program of the build. Prints "script PATH" or "program PATH".
our_command() {
  local word=$1 found
  word=${word#./}
  case "$word" in
    "<build>/"*) [ -x "$build/${word#<build>/}" ] && echo "program $build/${word#<build>/}"; return ;;
    build/*/*)
      local rest=${word#build/*/}
      [ -x "$build/$rest" ] && echo "program $build/$rest"
      return ;;
    /usr/bin/kormel-obstacle | kormel-obstacle) echo "program $build/app/kormel-obstacle"; return ;;
    */*) [ -f "$source_dir/$word" ] && [ -x "$source_dir/$word" ] && echo "script $source_dir/$word"; return ;;
  esac
  [[ $word =~ ^[a-z][a-z0-9_-]+$ ]] || return 0
  for found in "$build"/harness/"$word" "$build"/tools/"$word" "$build"/bench/"$word"; do
    [ -f "$found" ] && [ -x "$found" ] && { echo "program $found"; return; }
  done
  return 0
}

# A script that reads --help itself, and so can be asked without running
# it: the others are only read.
answers_help() {
  grep -qE -- '(^|[|[:space:]])--help\)' "$1"
}

# OPTION appears as a word of TEXT.
mentions_option() {
  local option=$1
  grep -qE -- "(^|[^[:alnum:]_-])${option}([^[:alnum:]_-]|$)"
}

check_option() {
  local kind=$1 path=$2 option=$3
  noted "$@"
  if [ "$kind" = script ] && ! answers_help "$path"; then
    mentions_option "$option" < "$path" || lacks "${path#"$source_dir"/} knows no option $option"
  else
    local name=${path##*/}
    [ "$kind" = program ] || name=${path#"$source_dir"/}
    load_help "$path"
    printf '%s\n' "${help_of[$path]}" | mentions_option "$option" || lacks "$name --help lists no option $option"
  fi
}

# A gtest program's filter selects at least one test.
check_gtest_filter() {
  local program=$1 filter=$2
  noted "$@"
  "$program" --gtest_list_tests --gtest_filter="$filter" 2> /dev/null | grep -q '^  ' ||
    lacks "${program##*/} has no test that --gtest_filter=$filter selects"
}

check_ctest() {
  local words=("$@") i option value
  for ((i = 0; i < ${#words[@]}; i++)); do
    option=${words[i]}
    case "$option" in
      -L | -R | -E | --label-regex | --tests-regex | --exclude-regex) value=${words[i + 1]:-} ;;
      *) continue ;;
    esac
    value=${value#\'}
    value=${value%\'}
    if [ -z "$value" ] || placeholder "$value"; then continue; fi
    noted "$option $value"
    local select=-R
    [[ $option == -L || $option == --label-regex ]] && select=-L
    ctest --test-dir "$build" -N "$select" "$value" 2> /dev/null | grep -qE '^Total Tests: [1-9]' ||
      lacks "ctest $option $value selects no test of the build"
  done
}

check_cmake_build() {
  local words=("$@") i
  for ((i = 0; i < ${#words[@]}; i++)); do
    [ "${words[i]}" = --target ] || continue
    local target=${words[i + 1]:-}
    if [ -z "$target" ] || placeholder "$target"; then continue; fi
    noted "--target $target"
    load_targets
    [[ $targets == *" $target "* ]] || lacks "the build has no target $target"
  done
}

# One command: its paths, and the options of ours.
check_command() {
  local words=("$@") head kind="" path="" word option
  # What runs the command: sudo, variables set for it.
  while [ ${#words[@]} -gt 0 ] && [[ ${words[0]} == sudo || ${words[0]} =~ ^[A-Z_]+= ]]; do
    words=("${words[@]:1}")
  done
  [ ${#words[@]} -gt 0 ] || return 0
  head=${words[0]}
  read -r kind path <<< "$(our_command "$head")"
  local i
  for ((i = 0; i < ${#words[@]}; i++)); do
    word=${words[i]}
    # tests/support/private-pulse run CMD...: CMD is a command of its own.
    if [ "$word" = run ] && [[ $head == */private-pulse || $head == */private-pipewire ]] && [ "$i" -eq 1 ]; then
      check_command "${words[@]:2}"
      return
    fi
    word=${word#[\[\(]}
    word=${word%[\]\),]}
    word=${word%[\]\),]}
    if [[ $word == -?* && ! $word =~ ^-[0-9] ]]; then
      option=${word%%=*}
      option=${option%...}
      if [ -n "$kind" ] && [[ $option =~ ^--?[A-Za-z][A-Za-z0-9_-]*$ ]]; then
        if [[ $option == --gtest_filter && $word == *=* && $kind == program ]]; then
          check_gtest_filter "$path" "${word#*=}"
        elif [[ $option != --gtest_* ]]; then
          check_option "$kind" "$path" "$option"
        fi
      fi
      continue
    fi
    local cleaned
    if cleaned=$(path_word "$word"); then
      check_path "$cleaned"
    fi
  done
  case "$head" in
    ctest) check_ctest "${words[@]:1}" ;;
    cmake) [ "${words[1]:-}" = --build ] && check_cmake_build "${words[@]:1}" ;;
    apt-get | apt) [ "${words[1]:-}" = install ] && check_packages "${words[@]:2}" ;;
  esac
  for word in "${words[@]}"; do
    [[ $word =~ ^-D(KORMEL_[A-Z0-9_]+)= ]] && check_cache_variable "${BASH_REMATCH[1]}"
  done
  return 0
}

# A variable of our build set on the command line is one the build reads.
check_cache_variable() {
  noted "$@"
  named_by_code "$1" || lacks "the build has no variable $1"
}

# The Debian packages a document installs are among those scripts/install-deps
# installs, which names every package the checkout needs.
check_packages() {
  local package
  for package in "$@"; do
    [[ $package == -* || $package == */* || $package == *'$'* ]] && continue
    noted "$package"
    tr -s '[:space:]' '\n' < "$source_dir/scripts/install-deps" | grep -qxF -- "$package" ||
      lacks "scripts/install-deps installs no package $package"
  done
}

check_code() {
  local text=$1 kind=$2 part
  # Comments of a fenced block.
  if [ "$kind" = block ]; then
    text=$(sed -E 's/(^|[[:space:]])#.*$//' <<< "$text")
  fi
  text=${text//&&/;}
  text=${text//||/;}
  text=${text// | /;}
  local IFS=';'
  local parts
  read -ra parts <<< "$text"
  unset IFS
  for part in "${parts[@]}"; do
    local words
    read -ra words <<< "$part"
    [ ${#words[@]} -gt 0 ] && check_command "${words[@]}"
  done
  return 0
}

check_link() {
  local doc=$1 target=$2
  target=${target%%#*}
  case "$target" in
    '' | *'://'* | mailto:*) return ;;
  esac
  noted "$@"
  # From the document's folder; a document from outside the checkout is
  # read as if it stood at its top.
  local folder=$source_dir
  [[ $doc != "$source_dir"/* ]] || folder=$(dirname "$doc")
  [ -e "$folder/$target" ] || lacks "the link '$target' leads to no file"
}

# `Name` (`dir/file`), `A`, `B` in `dir/file`, (`Name`, `dir/file`): each
# Name, after any Class::, is a word of that file.
check_placed_names() {
  local line=$1 names path name files file
  # shellcheck disable=SC2016  # the backticks are the documents' own
  local pattern='((`[A-Za-z_][A-Za-z0-9_:~]*(\(\))?`(, | and | or |/))*`[A-Za-z_][A-Za-z0-9_:~]*(\(\))?`)( \(| in |, )`([A-Za-z0-9_.*/-]+/[A-Za-z0-9_.*-]+)`'
  while [[ $line =~ $pattern ]]; do
    names=${BASH_REMATCH[1]}
    path=${BASH_REMATCH[7]}
    line=${line#*"${BASH_REMATCH[0]}"}
    in_checkout "$path" || continue
    # Only files hold names: a folder in the parentheses (a build folder
    # beside a step's name) places nothing.
    files=$(compgen -G "$source_dir/$path" | while read -r file; do [ -f "$file" ] && echo "$file"; done || true)
    [ -n "$files" ] || continue
    while [[ $names =~ \`([A-Za-z_][A-Za-z0-9_:~]*) ]]; do
      name=${BASH_REMATCH[1]}
      names=${names#*"${BASH_REMATCH[0]}"}
      name=${name##*::}
      noted "$name in $path"
      local found=no
      for file in $files; do
        grep -qw -- "$name" "$file" && found=yes && break
      done
      [ $found = yes ] || lacks "'$name' is not in $path"
    done
  done
}

# ---- A recorded run's missed targets ------------------------------------------

# A run of scripts/bench as it records it (docs/PERFORMANCE.md): the table of
# figures, and under it a line for each target the run missed, with the
# reason the code is left as it is:
#   - **FIGURE**: OURS against *PEER*, RATIO; target TARGET. REASON
# Each such line must name, by its figure and its peer, a row of the
# document's table, and that row must miss its target (Holds "no"): a
# reason left beside a row that holds says what the table contradicts.
# Prints LINE<TAB>what is wrong, or LINE<TAB> for a reason that stands.
missed_targets() {
  awk '
    function trim(text) { gsub(/^ +| +$/, "", text); return text }
    /^\| # \| Figure \|/ { table = 1; next }
    table && /^\|---/ { next }
    table && /^\| / {
      split($0, cell, "|")
      holds[trim(cell[3]) "\t" trim(cell[5])] = trim(cell[8])
      next
    }
    { table = 0 }
    /^- \*\*.*\*\*: .* against \*.*\*, / {
      rest = substr($0, 5)
      figure = substr(rest, 1, index(rest, "**: ") - 1)
      rest = substr(rest, index(rest, " against *") + 10)
      peer = substr(rest, 1, index(rest, "*, ") - 1)
      reasons[++count] = NR "\t" figure "\t" peer
    }
    END {
      for (i = 1; i <= count; i++) {
        split(reasons[i], reason, "\t")
        key = reason[2] "\t" reason[3]
        what = "\"" reason[2] "\" against \"" reason[3] "\""
        if (!(key in holds))
          print reason[1] "\tthe missed target " what " is no row of the table"
        else if (holds[key] != "no")
          print reason[1] "\ta reason for missing " what ", whose row holds (" holds[key] ")"
        else
          print reason[1] "\t"
      }
    }' "$1"
}

check_missed_targets() {
  local doc=$1 name=$2 line problem
  while IFS=$'\t' read -r line problem; do
    where="$name:$line"
    noted "a missed target's reason"
    [ -z "$problem" ] || lacks "$problem"
  done < <(missed_targets "$doc")
}

# ---- The documents ----------------------------------------------------------

# Prints each piece of code as LINE<TAB>KIND<TAB>TEXT (KIND: block, a line
# of a fenced or indented block; span; link); a span may run over the end of
# a line into the next.
pieces() {
  awk '
    BEGIN { fenced = 0; open = 0; blank = 1; list = 0; indented = 0 }
    /^[[:space:]]*(```|~~~)/ { fenced = !fenced; next }
    fenced { printf "%d\tblock\t%s\n", NR, $0; next }
    /^[[:space:]]*$/ { open = 0; blank = 1; next }
    # An indented block: after an empty line, and not a list item'"'"'s
    # continuation.
    /^(    |\t)/ && ((blank && !list) || indented) {
      indented = 1
      blank = 0
      printf "%d\tblock\t%s\n", NR, $0
      next
    }
    {
      indented = 0
      if ($0 ~ /^[[:space:]]*([-*+]|[0-9]+\.)[[:space:]]/) list = 1
      else if ($0 !~ /^[[:space:]]/) list = 0
      blank = 0
      line = $0
      rest = ""
      start = NR
      if (open) {
        j = index(line, "`")
        if (j == 0) { span = span " " line; next }
        printf "%d\tspan\t%s\n", spanline, span " " substr(line, 1, j - 1)
        line = substr(line, j + 1)
        open = 0
      }
      while (length(line) > 0) {
        i = index(line, "`")
        if (i == 0) { rest = rest line; break }
        rest = rest substr(line, 1, i - 1)
        line = substr(line, i + 1)
        j = index(line, "`")
        if (j == 0) { open = 1; span = line; spanline = NR; break }
        printf "%d\tspan\t%s\n", start, substr(line, 1, j - 1)
        line = substr(line, j + 1)
        start = NR
      }
      while (match(rest, /\]\([^) ]+\)/)) {
        printf "%d\tlink\t%s\n", NR, substr(rest, RSTART + 2, RLENGTH - 3)
        rest = substr(rest, RSTART + RLENGTH)
      }
    }' "$1"
}

# The build folders the documents' commands make, named anywhere in them.
for doc in "${docs[@]}"; do
  while IFS=$'\t' read -r _ _ text; do
    while [[ $text =~ cmake[[:space:]]([^\;\&\|]*[[:space:]])?-B[[:space:]]*([^[:space:]\;\&\|]+) ]]; do
      made=${BASH_REMATCH[2]%/}
      made=${made#./}
      [[ $made_builds == *" $made "* ]] || made_builds+="$made "
      text=${text#*"${BASH_REMATCH[0]}"}
    done
  done < <(pieces "$doc")
done

for doc in "${docs[@]}"; do
  name=${doc#"$source_dir"/}
  while IFS=$'\t' read -r line kind text; do
    where="$name:$line"
    case "$kind" in
      link) check_link "$doc" "$text" ;;
      *) check_code "$text" "$kind" ;;
    esac
  done < <(pieces "$doc")
  number=0
  while IFS= read -r text; do
    number=$((number + 1))
    where="$name:$number"
    [[ $text == *'`'*'`'* ]] && check_placed_names "$text"
  done < "$doc"
  check_missed_targets "$doc" "$name"
done

echo "named_in_docs: $checked names checked in ${#docs[@]} documents, $missing missing"
[ $missing -eq 0 ]
