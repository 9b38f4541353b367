#!/usr/bin/env bash
# The warning end to end, as a user meets it: the demonstration's drags and
# checks, on the private sound server that the test command starts, with a
# sweep of two steps in range on each side; then its report page in
# Chromium. What it saw stays in FOLDER.
#
#   warning_test.sh DEMONSTRATE-WARNING BUILD FOLDER
set -euo pipefail
[ -n "${KORMEL_PULSE_DIR:-}" ] || { echo "FAIL: no private sound server; run under tests/support/private-pulse" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
# The folder belongs to this test: what an earlier run left goes.
rm -rf "$3"
"$1" --build="$2" --sweep-steps=2 "$3"

echo "The report page in Chromium:"
"$here/check_report_page.sh" "$3" "$2"

# The page's check sees a picture that is gone: the first stop's screenshot,
# taken from a copy of the page and its pictures.
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir "$copy/logs"
cp "$3"/report.html "$3"/report.txt "$3"/*.png "$3"/*.svg "$copy"
shot=$(grep -m1 -oE '^  files: [^,]+\.png' "$3/report.txt" | sed 's/^  files: //')
rm "$copy/$shot"
if "$here/check_report_page.sh" "$copy" "$2" > "$copy/check.log"; then
  echo "FAIL: the page's check passed with $shot gone" >&2
  exit 1
fi
grep -qxF "FAIL: the page's picture $shot does not load" "$copy/check.log" || {
  echo "FAIL: the page's check did not name $shot:" >&2
  cat "$copy/check.log" >&2
  exit 1
}
echo "With $shot gone, the page's check says: $(grep -m1 FAIL "$copy/check.log")"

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
