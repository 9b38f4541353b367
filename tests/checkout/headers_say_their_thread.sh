#!/usr/bin/env bash
# The map (docs/ARCHITECTURE.md) sends a reader to the opening comment of a
# header of app/, sound/ or detection/ to learn which thread may call it:
# every such header's opening comment names a thread. Lists each header
# whose opening comment does not.
#
#   headers_say_their_thread.sh SOURCE
set -euo pipefail

source_dir=$1
silent=0
for header in "$source_dir"/app/*.h "$source_dir"/sound/*.h "$source_dir"/detection/*.h; do
  # The comment lines from the top down to the first line of code.
  opening=$(awk '/^#pragma once$/ || /^$/ || /^\/\// { print; next } { exit }' "$header")
  if ! grep -qi 'thread' <<< "$opening"; then
    echo "${header#"$source_dir"/}: its opening comment names no thread"
    silent=$((silent + 1))
  fi
done
echo "headers_say_their_thread: $silent headers say nothing of their thread"
[ $silent -eq 0 ]
