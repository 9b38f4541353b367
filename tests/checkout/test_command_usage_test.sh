#!/usr/bin/env bash
# The test commands' own command lines (scripts/test, scripts/check-debian):
# --help prints the usage and a wrong argument is a usage error, and neither
# installs, builds or tests anything. Every program that a run would start
# first (the package tools, cmake, ctest, debootstrap, unshare, git) is a
# stand-in here that only notes that it was started.
#
#   test_command_usage_test.sh SOURCE
set -euo pipefail

source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
for program in dpkg-query apt-get sudo cmake ctest ninja debootstrap unshare chroot git; do
  printf '#!/bin/sh\necho %s >> "%s/started"\nexit 1\n' "$program" "$work" > "$work/bin/$program"
  chmod +x "$work/bin/$program"
done

# Each row: the script, its arguments, the exit status, and text that
# standard output (out:) or standard error (error:) must hold.
rows=(
  'test|--help|0|out:  scripts/test --quick'
  'test|-h|0|out:  scripts/test --help'
  'test|--verbose|2|error:usage: scripts/test [--quick | --help]'
  'test|--quick --help|2|error:usage: scripts/test [--quick | --help]'
  'check-debian|--help|0|out:  scripts/check-debian [RELEASE]'
  'check-debian|14|2|error:usage: scripts/check-debian [12 | 13 | --help]'
  'check-debian|13 --help|2|error:usage: scripts/check-debian [12 | 13 | --help]'
)

failures=0
for row in "${rows[@]}"; do
  IFS='|' read -r script arguments want_status want_line <<< "$row"
  rm -f "$work/started"
  status=0
  # shellcheck disable=SC2086  # the row's arguments are words
  PATH="$work/bin:$PATH" "$source_dir/scripts/$script" $arguments > "$work/out" 2> "$work/error" || status=$?
  stream=${want_line%%:*}
  line=${want_line#*:}
  problem=""
  [ "$status" = "$want_status" ] || problem="exit status $status, not $want_status"
  grep -qF -- "$line" "$work/$stream" || problem="$problem; no '$line' in its standard $stream"
  [ ! -e "$work/started" ] || problem="$problem; it started $(tr '\n' ' ' < "$work/started")"
  if [ -n "$problem" ]; then
    echo "FAIL scripts/$script $arguments: ${problem#; }"
    cat "$work/out" "$work/error"
    failures=$((failures + 1))
  fi
done
echo "${#rows[@]} rows, $failures failed"
[ $failures -eq 0 ]
