#!/usr/bin/env bash
# The warning end to end, as a user meets it: the demonstration's drags and
# checks, on the private sound server that the test command starts. What it
# saw stays in FOLDER.
#
#   warning_test.sh DEMONSTRATE-WARNING BUILD FOLDER
set -euo pipefail
[ -n "${KORMEL_PULSE_DIR:-}" ] || { echo "FAIL: no private sound server; run under tests/support/private-pulse" >&2; exit 1; }
# The folder belongs to this test: what an earlier run left goes.
rm -rf "$3"
"$1" --build="$2" "$3"

# WirePlumber saves the volumes of every stream it sees (restore-stream) in
# its state folder, the user's on a desktop. The warning's levels are in its
# samples, so what is saved of the program's streams is their full volume,
# whatever the beeps' balance was.
restore=$KORMEL_PULSE_DIR/state/wireplumber/restore-stream
if [ "${KORMEL_SOUND_SERVER:-}" = pipewire ] && [ -f "$restore" ]; then
  saved=$(grep '^Output/Audio:.*:channelVolumes=' "$restore" || true)
  if grep -v '=1\.0;1\.0;$' <<< "$saved" | grep -q .; then
    echo "FAIL: WirePlumber keeps the warning's levels:" >&2
    echo "$saved" >&2
    exit 1
  fi
  echo "WirePlumber's saved stream volumes: ${saved:-none}"
fi
