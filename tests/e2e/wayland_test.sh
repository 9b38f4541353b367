#!/usr/bin/env bash
# The window on Wayland, as a Wayland desktop shows it: the simulator with
# Qt's wayland plugin under weston's headless compositor, its screen taken
# with weston-screenshooter and compared, pixel for pixel, with what the same
# window shows on X11 (Xvfb). No sound server: the windows are compared with
# the same empty device lists.
#
#   wayland_test.sh SOURCE BUILD STARTUP-PROBE FOLDER
#
# Checked: the window shows, its content as on X11 (the compositor, not the
# program, places it); a message box shows with its text; the window asks
# for the app id of the desktop entry and the program's title; closed as the
# compositor asks a window to close, the program ends cleanly.
#
# The headless compositor has no seat: neither pointer nor keyboard reaches
# a window, so the simulator itself is ended by signal here, and the close
# and the message box's key are given inside the process by the start-up
# probe (tests/app/startup_probe.cpp), through Qt's wayland window. Dragging
# is tested on X11 and offscreen.
#
# FOLDER keeps the screenshots and logs.
set -euo pipefail

source_dir=$1 build=$2 probe=$3 out=$4
fail() { echo "FAIL: $*" >&2; exit 1; }

program="$build/app/kormel-obstacle"
GRAB_SCREEN="$build/harness/grab-screen"
WINDOW_LAYOUT="$build/harness/window-layout"
find_image="$build/harness/find-image"
# The desktop entry, named by the program's desktop id.
desktop_entries=("$source_dir"/app/resources/*.desktop.in)
[ ${#desktop_entries[@]} -eq 1 ] || fail "not one desktop entry in app/resources/: ${desktop_entries[*]}"
desktop_entry=${desktop_entries[0]}
for tool in weston weston-screenshooter; do
  command -v "$tool" > /dev/null || fail "$tool is not installed (scripts/install-deps installs it)"
done

rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
# shellcheck source=harness/desktop-session.bash
source "$source_dir/harness/desktop-session.bash"
session_begin "$out/logs"
export PULSE_SERVER=unix:/nonexistent/kormel-obstacle/native

# Two program folders: the warning sounds, and a first WAV file that is
# none, which start-up reports in a message box.
sounds="$out/sounds" bad_first="$out/bad-first"
mkdir -p "$sounds" "$bad_first"
cp "$program" "$build/app/beep.wav" "$build/app/chirp.wav" "$sounds/"
cp "$program" "$probe" "$bad_first/"
printf 'not a wave file' > "$bad_first/a.wav"
cp "$build/app/beep.wav" "$bad_first/b.wav"

# ---- What X11 shows ----------------------------------------------------------

session_start_display || fail "no virtual X display"
session_start_program "$sounds/kormel-obstacle" || fail "the window did not show on X11"
"$GRAB_SCREEN" "$out/x11-window.png" "$WINDOW_X" "$WINDOW_Y" "$WINDOW_WIDTH" "$WINDOW_HEIGHT" ||
  fail "the X11 window could not be grabbed"
session_stop_program

# The message box shows alone, before the window.
setpriv --pdeathsig TERM -- "$bad_first/kormel-obstacle" > "$SESSION_DIR/program-bad-first.log" 2>&1 < /dev/null &
SESSION_PROGRAM_PID=$!
session_wait_for 30 session_find_window || fail "no message box on X11"
sleep 0.5
session_find_window
box_width=$WINDOW_WIDTH box_height=$WINDOW_HEIGHT
"$GRAB_SCREEN" "$out/x11-message.png" "$WINDOW_X" "$WINDOW_Y" "$box_width" "$box_height" ||
  fail "the X11 message box could not be grabbed"
# Its text, above its button: the button shows whether the box has the focus,
# which differs between the two.
text_box=(0 0 "$box_width" $((box_height / 2)))
xdotool key Return
main_window_shown() { session_find_window && [ "$WINDOW_WIDTH" -gt "$box_width" ]; }
session_wait_for 30 main_window_shown || fail "the window did not show on X11 after the message"
session_stop_program

# ---- Weston -----------------------------------------------------------------

export WAYLAND_DISPLAY=kormel-test
unset DISPLAY
weston_log="$out/logs/weston.log"
setpriv --pdeathsig TERM -- weston --backend=headless-backend.so --use-pixman --debug --no-config \
  --width=1280 --height=1024 --idle-time=0 --socket="$WAYLAND_DISPLAY" \
  --log="$weston_log" --logger-scopes=log,proto > "$out/logs/weston.out" 2>&1 < /dev/null &
weston_pid=$!
trap 'kill -TERM $weston_pid 2>/dev/null; wait $weston_pid 2>/dev/null; session_end' EXIT
session_wait_for 30 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || fail "weston did not start"

# Takes a screenshot into FILE; true once weston-screenshooter has written it.
screenshot() {
  local shots="$out/logs/shots"
  rm -rf "$shots"
  mkdir -p "$shots"
  (cd "$shots" && timeout 10 weston-screenshooter) > /dev/null 2>&1 || return 1
  mv "$shots"/*.png "$1" 2> /dev/null
}

# Waits up to 30 s for PART (or its box X Y W H) to show on the screen; the
# last screenshot stays in SHOT.
wait_until_shown() {
  local shot=$1
  shift
  for _ in $(seq 60); do
    if screenshot "$shot" && "$find_image" "$shot" "$@" > "$shot.at"; then
      return 0
    fi
    sleep 0.5
  done
  return 1
}

# Starts a program folder's simulator on Wayland; its pid in wayland_pid.
start_on_wayland() {
  QT_QPA_PLATFORM=wayland setpriv --pdeathsig TERM -- "$1/kormel-obstacle" > "$out/logs/$2.log" 2>&1 < /dev/null &
  wayland_pid=$!
}

stop_by_signal() {
  kill -TERM "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

failures=0
check() {
  if "${@:2}"; then
    echo "ok: $1"
  else
    echo "NOT AS EXPECTED: $1" >&2
    failures=$((failures + 1))
  fi
}

# ---- The window -------------------------------------------------------------

start_on_wayland "$sounds" wayland-window
check "the window shows on Wayland what it shows on X11" \
  wait_until_shown "$out/wayland-window.png" "$out/x11-window.png"
session_running "$wayland_pid" || fail "the simulator ended on Wayland; its log: $(cat "$out/logs/wayland-window.log")"
stop_by_signal "$wayland_pid"

# The desktop finds the window's menu entry and icon by its app id.
app_ids=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_app_id("\(.*\)").*/\1/p' "$weston_log" | sort -u)
entry=$(basename "$desktop_entry" .desktop.in)
check "the app id is the desktop entry's name, $entry (asked: $app_ids)" test "$app_ids" = "$entry"
titles=$(sed -n 's/.*xdg_toplevel@[0-9]*\.set_title("\(.*\)").*/\1/p' "$weston_log" | sort -u)
check "the title is \"$SESSION_TITLE\" (asked: $titles)" test "$titles" = "$SESSION_TITLE"

# ---- The message box ----------------------------------------------------------

start_on_wayland "$bad_first" wayland-message
check "the message box shows its text as on X11" \
  wait_until_shown "$out/wayland-message.png" "$out/x11-message.png" "${text_box[@]}"
stop_by_signal "$wayland_pid"

# ---- Closing, with the message before it --------------------------------------

probe_status=0
# Under LeakSanitizer, the probe's stacks are unwound in full: Mesa's EGL,
# which Qt's Wayland plugin starts, allocates in a driver it loads without
# frame pointers and unloads at exit, and only the whole stack names the
# library that its suppression is for.
probe_leak_options=${LSAN_OPTIONS:+$LSAN_OPTIONS:fast_unwind_on_malloc=0}
(cd "$out" && LSAN_OPTIONS=$probe_leak_options QT_QPA_PLATFORM=wayland timeout 60 "$bad_first/$(basename "$probe")" close) \
  > "$out/logs/probe.out" 2> "$out/logs/probe.err" || probe_status=$?
says() { grep -qxF "$1" "$out/logs/probe.out"; }
check "the message box says \"Not a wave file\" before the window shows" says "message: Not a wave file | window shown: no"
check "the window shows after it" says "window shown: yes"
check "closed by the compositor's request, the window is closed" says "close event"
check "and the program ends with status 0 (status $probe_status)" test "$probe_status" -eq 0
check "and says nothing on its error output" test ! -s "$out/logs/probe.err"

[ $failures -eq 0 ] || fail "$failures expectation(s) not met; screenshots and logs in $out"
echo "the window behaved on Wayland as on X11"
