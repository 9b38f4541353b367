#!/usr/bin/env bash
# The installed program as the desktop menu starts it: the command of its
# desktop entry, from no folder of ours, on a virtual display, its window of
# the entry's class, playing both warning sounds that it lists from its own
# folder in a stream that mixers show with the program's name and icon. The
# package's test runs it once the package is installed, and so does
# scripts/check-debian on a fresh root of another Debian release, where the
# package brought in nothing but what it depends on.
#
#   launcher_plays.sh SOURCE BUILD ENTRY
#
# ENTRY is the installed desktop entry; BUILD gives the tools that see and
# hear the window. It plays on the sound server that PULSE_SERVER names
# (tests/support/private-pulse), which needs two sinks.
set -euo pipefail

source_dir=$1 build=$2 entry=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

GRAB_SCREEN="$build/harness/grab-screen"
WINDOW_LAYOUT="$build/harness/window-layout"
RECORD_SINKS="$build/harness/record-sinks"
RECORDING_FRAMES="$build/harness/recording-frames"
beep_report="$build/harness/beep-report"
slice_recording="$build/harness/slice-recording"
# shellcheck source=harness/desktop-session.bash
source "$source_dir/harness/desktop-session.bash"

work=$(mktemp -d /tmp/kormel-launcher.XXXXXX)
session_begin "$work/session"
finish() {
  local status=$?
  session_end || true
  rm -rf "$work"
  exit $status
}
trap finish EXIT

command=$(sed -n 's/^Exec=//p' "$entry")
session_start_display
session_start_sound
session_record_start "$work/recording" "${SESSION_SINKS[0]}" "${SESSION_SINKS[1]}"
cd /
session_start_program "$command"
cd - > /dev/null
# X11 desktops find the window's entry and icon by its class.
window_class=$(xprop -id "$WINDOW_ID" WM_CLASS)
echo "$window_class"
grep -qF "\"$(sed -n 's/^StartupWMClass=//p' "$entry")\"" <<< "${window_class#*=}" ||
  fail "the entry's StartupWMClass is not the window's class ($window_class)"

# Records device 0 for a few seconds with the obstacle in front; the beeps'
# lengths tell the two warning sounds apart (50 and 70 ms).
listen() {
  local name=$1 from to device0="$SESSION_RECORDING_DIR/${SESSION_SINKS[0]}.wav"
  sleep 1.0
  from=$(session_frames_so_far "$device0")
  sleep 2.5
  to=$(session_frames_so_far "$device0")
  "$slice_recording" "$device0" "$work/$name.wav" "$from" "$to"
  "$beep_report" --tsv "$work/$name.wav" | tee "$work/$name.tsv" | grep -v '^#' >&2 || true
}
# Median length in ms and number of beeps that the recording did not cut:
# "LENGTH COUNT".
lengths() {
  local whole
  whole=$(session_columns beep cut length_ms < "$work/$1.tsv" | awk -F'\t' '$1 == "-" { print $2 }')
  [ -n "$whole" ] || { echo "- 0"; return 0; }
  echo "$(session_median <<< "$whole") $(grep -c . <<< "$whole" || true)"
}

# What a desktop's mixer shows of the warning: the program's name and icon,
# and the "event" role.
stream_properties() {
  local listing
  listing=$(pactl list sink-inputs)
  grep -qF 'application.name = "Kormel obstacle detection system"' <<< "$listing" &&
    grep -qF 'application.icon_name = "kormel-obstacle"' <<< "$listing" &&
    grep -qF 'media.role = "event"' <<< "$listing"
}

session_drag 300 300 2010 900
listen first-sound
session_wait_for 5 stream_properties || fail "the warning's stream lacks the program's name, icon or the event role"
session_pick_entry Combo1 1
listen second-sound
session_stop_program

read -r first_length first_count <<< "$(lengths first-sound)"
read -r second_length second_count <<< "$(lengths second-sound)"
echo "first listed sound: $first_count beeps of $first_length ms; second: $second_count beeps of $second_length ms"
[ "$first_count" -ge 4 ] || fail "the first listed sound did not play"
[ "$second_count" -ge 4 ] || fail "the second listed sound did not play"
awk -v a="$first_length" -v b="$second_length" 'BEGIN { exit !(a > 40 && a < 60 && b > 60 && b < 80) }' ||
  fail "the sounds played were not beep.wav (50 ms) and then chirp.wav (70 ms)"
echo "PASS"
