#!/usr/bin/env bash
# The window's catalogues of translations, complete: lupdate, run on the
# window's sources into a copy of each committed catalogue with the options
# the build's update target uses, must change nothing (a text of the code
# that the catalogue lacks, one it keeps that the code no longer has, or a
# changed translator's comment each make it stale: `cmake --build <build>
# --target update_translations` brings it up to date); and lrelease must find
# every text translated and none unfinished. Nothing of the checkout is
# written.
#
#   catalogues_test.sh LUPDATE LRELEASE SOURCE_FOLDER SOURCE_LIST "CATALOGUE;..." "OPTION;..."
#
# SOURCE_LIST names the sources one a line, from SOURCE_FOLDER; those that
# are not there (the build's generated files, which hold no text) are left
# out, as the update target leaves out what it does not find.
set -euo pipefail

lupdate=$1 lrelease=$2 sources_folder=$3 source_list=$4
IFS=';' read -r -a catalogues <<< "$5"
IFS=';' read -r -a options <<< "$6"
sources=()
while IFS= read -r source; do
  [ -n "$source" ] && [ -f "$sources_folder/$source" ] && sources+=("$source")
done < "$source_list"
[ ${#sources[@]} -gt 0 ] || { echo "no sources in $source_list"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failed=0
for catalogue in "${catalogues[@]}"; do
  name=$(basename "$catalogue")
  copy="$work/$name"
  cp "$catalogue" "$copy"
  if ! (cd "$sources_folder" && "$lupdate" -silent "${options[@]}" "${sources[@]}" -ts "$copy") > "$work/lupdate.log" 2>&1; then
    echo "$name: lupdate failed:"; cat "$work/lupdate.log"
    failed=1
    continue
  fi
  if grep -qi 'warning\|error' "$work/lupdate.log"; then
    echo "$name: lupdate warns of the sources:"; cat "$work/lupdate.log"
    failed=1
  fi
  if ! diff -u "$catalogue" "$copy" > "$work/stale.diff"; then
    echo "$name: stale, the sources' texts differ from the catalogue's (update_translations brings it up to date):"
    cat "$work/stale.diff"
    failed=1
  fi

  # "Generated N translation(s) (N finished and U unfinished)", and
  # "Ignored M untranslated source text(s)" when there are any.
  report=$("$lrelease" "$catalogue" -qm "$work/${name%.ts}.qm" 2>&1) || { echo "$name: lrelease failed: $report"; failed=1; continue; }
  unfinished=$(sed -n 's/.* and \([0-9]*\) unfinished).*/\1/p' <<< "$report")
  untranslated=$(sed -n 's/.*Ignored \([0-9]*\) untranslated.*/\1/p' <<< "$report")
  if [ -z "$unfinished" ]; then
    echo "$name: no count of unfinished texts in lrelease's report: $report"
    failed=1
  elif [ "$unfinished" != 0 ] || [ -n "$untranslated" ]; then
    echo "$name: ${unfinished} unfinished and ${untranslated:-0} untranslated texts:"
    echo "$report"
    failed=1
  fi
done
[ "$failed" = 0 ] && echo "catalogues complete: ${catalogues[*]##*/}"
exit "$failed"
