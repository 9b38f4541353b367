#!/usr/bin/env bash
# The test command's own command line: --help prints the usage and a wrong
# argument is a usage error, and neither installs, builds or tests anything.
# Every program that a run would start first (the package tools, cmake,
# ctest) is a stand-in here that only notes that it was started.
#
#   test_command_usage_test.sh SOURCE
set -euo pipefail

source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
for program in dpkg-query apt-get sudo cmake ctest ninja; do
  printf '#!/bin/sh\necho %s >> "%s/started"\nexit 1\n' "$program" "$work" > "$work/bin/$program"
  chmod +x "$work/bin/$program"
done

# Each row: the arguments, the exit status, and text that standard output
# (out:) or standard error (error:) must hold.
rows=(
  '--help|0|out:  scripts/test --quick'
  '-h|0|out:  scripts/test --help'
  '--verbose|2|error:usage: scripts/test [--quick | --help]'
  '--quick --help|2|error:usage: scripts/test [--quick | --help]'
)

failures=0
for row in "${rows[@]}"; do
  IFS='|' read -r arguments want_status want_line <<< "$row"
  rm -f "$work/started"
  status=0
  # shellcheck disable=SC2086  # the row's arguments are words
  PATH="$work/bin:$PATH" "$source_dir/scripts/test" $arguments > "$work/out" 2> "$work/error" || status=$?
  stream=${want_line%%:*}
  line=${want_line#*:}
  problem=""
  [ "$status" = "$want_status" ] || problem="exit status $status, not $want_status"
  grep -qF -- "$line" "$work/$stream" || problem="$problem; no '$line' in its standard $stream"
  [ ! -e "$work/started" ] || problem="$problem; it started $(tr '\n' ' ' < "$work/started")"
  if [ -n "$problem" ]; then
    echo "FAIL scripts/test $arguments: ${problem#; }"
    cat "$work/out" "$work/error"
    failures=$((failures + 1))
  fi
done
echo "${#rows[@]} rows, $failures failed"
[ $failures -eq 0 ]
