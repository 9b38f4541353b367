#!/usr/bin/env bash
# A sound card unplugged and plugged in again during the warning, as a user
# meets it: the real simulator on a virtual display, driven by the real
# pointer and keys, with three cards on the test command's private sound
# server: "Front speakers", "Rear speakers" and "USB-card". The second card is
# picked for the rear and the obstacle put behind the car; then the rear card
# is unplugged (its sink unloaded) and plugged in again (loaded again, so it
# comes back at a new index, after the USB card). While it is gone each
# warning says so in a message, which the user closes; once it is back the
# warning sounds on it again, with no message. From the moment the obstacle
# is behind the car no other card sounds. What it heard stays in FOLDER.
#
#   card_replug_test.sh SOURCE BUILD FOLDER
set -euo pipefail

source_dir=$1 build=$2 out=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -n "${KORMEL_PULSE_DIR:-}" ] || fail "no private sound server; run under tests/support/private-pulse"

GRAB_SCREEN="$build/harness/grab-screen"
WINDOW_LAYOUT="$build/harness/window-layout"
RECORD_SINKS="$build/harness/record-sinks"
RECORDING_FRAMES="$build/harness/recording-frames"
beep_report="$build/harness/beep-report"
slice_recording="$build/harness/slice-recording"
# shellcheck source=harness/desktop-session.bash
source "$source_dir/harness/desktop-session.bash"

# The folder belongs to this test: what an earlier run left goes.
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

finish() {
  local status=$?
  session_end || true
  # The private server as the other tests expect it: front and rear only.
  session_unplug_card usb || true
  pactl list short sinks | grep -qP '\trear\t' || session_plug_card rear "Rear speakers" || true
  exit $status
}
session_begin "$out/session"
trap finish EXIT

# Beeps in a recording: "COUNT".
beeps() {
  "$beep_report" --tsv "$1" | session_columns summary beeps
}

# Closes messages as they come for SECONDS; prints how many there were.
messages_for() {
  local total
  read -r total _ <<< "$(session_close_messages_for "$1")"
  echo "$total"
}

# --- The three cards, the program, the rear card picked, the obstacle behind.
session_start_display
session_plug_card usb "USB-card"
session_start_sound
[ "${SESSION_SINKS[*]}" = "front rear usb" ] || fail "the private server's cards are ${SESSION_SINKS[*]}"

session_record_start "$out/whole-run" front usb || fail "the front and USB cards cannot be recorded"

session_start_program "$build/app/kormel-obstacle"
session_pick_entry Combo4 1
# Down the left of the car. Where the obstacle starts it is in front of
# the car, within range, and the front card may warn until it has left.
session_drag 300 300 300 5505 2385 5505
sleep 1
behind_front=$(session_frames_so_far "$out/whole-run/front.wav")
behind_usb=$(session_frames_so_far "$out/whole-run/usb.wav")

# --- The warning on the rear card.
"$RECORD_SINKS" --duration=3 "$out/before" rear 2> "$out/session/before.log" || fail "the rear card cannot be recorded"
before=$(beeps "$out/before/rear.wav")
echo "before: $before beeps on the rear card"

# --- Unplugged: a message for the warnings, which the user closes.
session_unplug_card rear || fail "the rear card could not be unplugged"
messages_gone=$(messages_for 3)
echo "while unplugged: $messages_gone messages"

# --- Plugged in again: after the message still open, if any, the warning
# sounds on the rear card again, with no message.
session_plug_card rear "Rear speakers" || fail "the rear card could not be plugged in again"
messages_for 1 > /dev/null
"$RECORD_SINKS" --duration=3 "$out/after" rear 2> "$out/session/after.log" &
after_recording=$!
messages_back=$(messages_for 4)
wait "$after_recording" || fail "the rear card cannot be recorded after it came back"
after=$(beeps "$out/after/rear.wav")
echo "after it came back: $after beeps on the rear card, $messages_back messages"

end_front=$(session_frames_so_far "$out/whole-run/front.wav")
end_usb=$(session_frames_so_far "$out/whole-run/usb.wav")
session_stop_program
session_record_stop || fail "the recording of the front and USB cards failed"
"$slice_recording" "$out/whole-run/front.wav" "$out/front-behind.wav" "$behind_front" "$end_front"
"$slice_recording" "$out/whole-run/usb.wav" "$out/usb-behind.wav" "$behind_usb" "$end_usb"
front=$(beeps "$out/front-behind.wav")
usb=$(beeps "$out/usb-behind.wav")
echo "with the obstacle behind the car: $front beeps on the front card, $usb on the USB card"

[ "$before" -ge 4 ] || fail "the rear card did not warn before it was unplugged"
[ "$messages_gone" -ge 1 ] || fail "no message while the rear card was unplugged"
[ "$after" -ge 4 ] || fail "the warning did not come back on the rear card"
[ "$messages_back" -eq 0 ] || fail "messages after the rear card came back"
[ "$front" -eq 0 ] || fail "the front card sounded"
[ "$usb" -eq 0 ] || fail "the USB card sounded"
echo "PASS"
