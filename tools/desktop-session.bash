# A desktop session for driving the simulator as a user would, shared by the
# warning demonstration (tools/demonstrate-warning), the end-to-end tests
# (tests/e2e/*.sh) and the fault run (scripts/soak).
# Sourced, not run. It gives:
#
#   session_begin FOLDER       where logs and runtime files go; stops what the
#                              session started when the shell exits
#   session_start_display      a virtual X display (Xvfb, 1280x1024, 24 bits)
#   session_start_sound        the sound server that answers, if it has two
#                              sinks; otherwise a private one with "Front
#                              speakers" and "Rear speakers"
#   session_start_program EXE  the simulator, until its window shows
#   session_drag X Y [X Y]...  a left-button drag of the obstacle through
#                              points of the drawing area (twips)
#   session_pick_entry NAME N  picks the entry N below the selected one in a
#                              list, with the real pointer and keys
#   session_click NAME         clicks a button
#   session_record_start ...   records what the two devices play
#   session_end                stops everything the session started
#
# Positions are twips of the drawing area, 15 to a pixel, and must lie on
# whole pixels (multiples of 15): the pointer can only stand on whole pixels,
# and what the window computes follows from the pixel it is given.
#
# Needs: Xvfb, xdotool and pactl; grab-screen, and for recordings
# record-sinks, from the caller's GRAB_SCREEN and RECORD_SINKS.

# shellcheck disable=SC2034  # the variables below are read by the scripts that source this

readonly SESSION_TITLE="Kormel obstacle detection system"
readonly SESSION_SCREEN_WIDTH=1280 SESSION_SCREEN_HEIGHT=1024
readonly SESSION_TWIPS_PER_PIXEL=15
SESSION_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly SESSION_HERE
readonly SESSION_PRIVATE_PULSE="$SESSION_HERE/../tests/support/private-pulse"

SESSION_DIR=""
SESSION_XVFB_PID="" SESSION_PROGRAM_PID="" SESSION_RECORDER_PID="" SESSION_PULSE_DIR="" SESSION_RECORDING_DIR=""
# What the session uses, for reports. A private server is one of the
# session's own or the one the test command started: its sinks play at full
# volume.
SESSION_DISPLAY_KIND="" SESSION_SOUND_KIND="" SESSION_SOUND_PRIVATE=no
SESSION_SINKS=() SESSION_SINK_DESCRIPTIONS=()
# The main window's client area on the screen, and the drawing area's.
WINDOW_ID="" WINDOW_X=0 WINDOW_Y=0 WINDOW_WIDTH=0 WINDOW_HEIGHT=0
PICTURE_X=0 PICTURE_Y=0

session_fail() {
  echo "session: $*" >&2
  return 1
}

session_begin() {
  SESSION_DIR=$1
  mkdir -p "$SESSION_DIR/runtime"
  chmod 700 "$SESSION_DIR/runtime"
  # Qt wants a runtime folder of its own; a user's session keeps its own.
  export XDG_RUNTIME_DIR="$SESSION_DIR/runtime"
  trap session_end EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# Waits up to SECONDS for COMMAND to succeed.
session_wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

session_start_display() {
  local display_file="$SESSION_DIR/xvfb.display"
  : > "$display_file"
  # -displayfd picks a display number that no other server uses. Like every
  # process of the session it ends should the shell that started it die.
  setpriv --pdeathsig TERM -- Xvfb -displayfd 3 -screen 0 "${SESSION_SCREEN_WIDTH}x${SESSION_SCREEN_HEIGHT}x24" -nolisten tcp -noreset \
    3> "$display_file" > "$SESSION_DIR/xvfb.log" 2>&1 < /dev/null &
  SESSION_XVFB_PID=$!
  session_wait_for 30 test -s "$display_file" || {
    cat "$SESSION_DIR/xvfb.log" >&2
    session_fail "the virtual display did not start"
    return 1
  }
  DISPLAY=":$(head -n1 "$display_file")"
  export DISPLAY
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
  SESSION_DISPLAY_KIND="virtual display $DISPLAY (Xvfb, ${SESSION_SCREEN_WIDTH}x${SESSION_SCREEN_HEIGHT})"
}

# The sinks of the server that PULSE_SERVER (or the user's session) names, by
# ascending index: the simulator's device i is the i-th of them.
session_list_sinks() {
  SESSION_SINKS=()
  SESSION_SINK_DESCRIPTIONS=()
  local listing
  listing=$(timeout 10 pactl list sinks 2>/dev/null) || return 1
  local name="" line
  while IFS= read -r line; do
    case "$line" in
      $'\tName: '*) name=${line#$'\tName: '} ;;
      $'\tDescription: '*)
        SESSION_SINKS+=("$name")
        SESSION_SINK_DESCRIPTIONS+=("${line#$'\tDescription: '}")
        ;;
    esac
  done <<< "$listing"
}

session_start_sound() {
  if timeout 10 pactl info > /dev/null 2>&1 && session_list_sinks && [ ${#SESSION_SINKS[@]} -ge 2 ]; then
    SESSION_SOUND_KIND="the sound server that answers ($(timeout 10 pactl info 2>/dev/null | sed -n 's/^Server Name: //p'))"
    if [ -n "${KORMEL_PULSE_DIR:-}" ]; then
      SESSION_SOUND_KIND="the test command's private sound server ($(timeout 10 pactl info 2>/dev/null | sed -n 's/^Server Name: //p'))"
      SESSION_SOUND_PRIVATE=yes
    fi
    return 0
  fi
  local why="no sound server answers"
  timeout 10 pactl info > /dev/null 2>&1 && why="the sound server that answers has fewer than two devices"
  SESSION_PULSE_DIR="$SESSION_DIR/pulse"
  "$SESSION_PRIVATE_PULSE" start "$SESSION_PULSE_DIR" || { session_fail "the private sound server did not start"; return 1; }
  export PULSE_SERVER="unix:$SESSION_PULSE_DIR/native" PULSE_CLIENTCONFIG="$SESSION_PULSE_DIR/client.conf"
  session_list_sinks || { session_fail "the private sound server does not answer"; return 1; }
  SESSION_SOUND_KIND="a private sound server ($why)"
  SESSION_SOUND_PRIVATE=yes
}

# The main window: the largest visible window with the program's title (a
# message box has the same title).
session_find_window() {
  # shellcheck disable=SC2034  # set by the eval
  local id best="" best_area=0 WIDTH HEIGHT X Y WINDOW SCREEN
  for id in $(xdotool search --onlyvisible --name "^${SESSION_TITLE}\$" 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if [ $((WIDTH * HEIGHT)) -gt $best_area ]; then
      best=$id best_area=$((WIDTH * HEIGHT))
      WINDOW_X=$X WINDOW_Y=$Y WINDOW_WIDTH=$WIDTH WINDOW_HEIGHT=$HEIGHT
    fi
  done
  [ -n "$best" ] || return 1
  WINDOW_ID=$best
}

# The number of visible windows with the program's title.
session_count_windows() {
  xdotool search --onlyvisible --name "^${SESSION_TITLE}\$" 2>/dev/null | wc -l
}

# True while process PID runs; a child that has ended but not been waited
# for does not count.
session_running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2> /dev/null) || return 1
  # The state follows the command's name in parentheses.
  [[ ${stat##*) } != Z* ]]
}

session_program_alive() {
  [ -n "$SESSION_PROGRAM_PID" ] && session_running "$SESSION_PROGRAM_PID"
}

session_program_ended() {
  ! session_program_alive
}

session_window_shown() {
  session_program_alive || return 2
  session_find_window
}

# Starts the simulator and waits for its window; then finds the drawing area
# by the obstacle, which starts as a black disc of 40 pixels in its top left
# corner (white fill in exclusive-or mode over the white background).
session_start_program() {
  local exe=$1
  setpriv --pdeathsig TERM -- "$exe" > "$SESSION_DIR/program.log" 2>&1 < /dev/null &
  SESSION_PROGRAM_PID=$!
  local status=0
  for _ in $(seq 300); do
    status=0
    session_window_shown || status=$?
    [ $status -eq 0 ] && break
    [ $status -eq 2 ] && break
    sleep 0.1
  done
  if [ $status -ne 0 ]; then
    cat "$SESSION_DIR/program.log" >&2
    session_fail "the simulator's window did not show"
    return 1
  fi
  # Let the first paint reach the screen.
  sleep 0.5
  session_locate_picture
}

session_locate_picture() {
  # Below the sound file list, left of the front detection area.
  local found
  found=$("$GRAB_SCREEN" --bounds=#000000 - "$WINDOW_X" $((WINDOW_Y + 30)) 70 55 | cut -f3)
  local x y w h
  read -r x y w h <<< "$found"
  if [ "$found" = "-" ] || [ "$w" != 40 ] || [ "$h" != 40 ]; then
    "$GRAB_SCREEN" "$SESSION_DIR/window-at-start.png" "$WINDOW_X" "$WINDOW_Y" "$WINDOW_WIDTH" "$WINDOW_HEIGHT" || true
    session_fail "the obstacle is not where the window starts it (black pixels at: $found); see $SESSION_DIR/window-at-start.png"
    return 1
  fi
  PICTURE_X=$x PICTURE_Y=$y
}

# Screen pixel of a point of the drawing area in twips: "X Y".
session_screen_point() {
  local X=$1 Y=$2
  if [ $((X % SESSION_TWIPS_PER_PIXEL)) -ne 0 ] || [ $((Y % SESSION_TWIPS_PER_PIXEL)) -ne 0 ]; then
    session_fail "($X, $Y) twips is not on a whole pixel"
    return 1
  fi
  echo "$((PICTURE_X + X / SESSION_TWIPS_PER_PIXEL)) $((PICTURE_Y + Y / SESSION_TWIPS_PER_PIXEL))"
}

# Presses the left button at the first point, moves through the others in
# steps of about 8 pixels, releases at the last; then takes the pointer off
# the window, so that it is in no screenshot.
session_drag() {
  local points=() point sx sy
  while [ $# -ge 2 ]; do
    point=$(session_screen_point "$1" "$2") || return 1
    read -r sx sy <<< "$point"
    points+=("$sx" "$sy")
    shift 2
  done
  local args=(mousemove --sync "${points[0]}" "${points[1]}" mousedown 1)
  local i x0 y0 x1 y1 steps step
  for ((i = 2; i < ${#points[@]}; i += 2)); do
    x0=${points[i - 2]} y0=${points[i - 1]} x1=${points[i]} y1=${points[i + 1]}
    steps=$(( (x1 > x0 ? x1 - x0 : x0 - x1) + (y1 > y0 ? y1 - y0 : y0 - y1) ))
    steps=$(( steps / 8 + 1 ))
    for ((step = 1; step <= steps; step++)); do
      args+=(mousemove $((x0 + (x1 - x0) * step / steps)) $((y0 + (y1 - y0) * step / steps)) sleep 0.02)
    done
  done
  args+=(mouseup 1 sleep 0.05 mousemove $((SESSION_SCREEN_WIDTH - 8)) $((SESSION_SCREEN_HEIGHT - 8)))
  xdotool "${args[@]}"
}

# Boxes of the window's controls in twips of the client area (left, top,
# width, height), as the window lays them out.
session_control_box() {
  case "$1" in
    Combo1) echo "960 150 2772 288" ;;
    Combo3) echo "1440 8160 3375 288" ;;  # in Frame1 at (0, 7920)
    Combo4) echo "1440 8520 3375 288" ;;
    Command1) echo "3840 7200 972 255" ;;
    *) session_fail "no control $1"; return 1 ;;
  esac
}

# Screen box of a control: "X Y WIDTH HEIGHT".
session_screen_box() {
  local box left top width height
  box=$(session_control_box "$1") || return 1
  read -r left top width height <<< "$box"
  local x=$((WINDOW_X + left / SESSION_TWIPS_PER_PIXEL)) y=$((WINDOW_Y + top / SESSION_TWIPS_PER_PIXEL))
  echo "$x $y $(((left + width) / SESSION_TWIPS_PER_PIXEL - left / SESSION_TWIPS_PER_PIXEL)) $(((top + height) / SESSION_TWIPS_PER_PIXEL - top / SESSION_TWIPS_PER_PIXEL))"
}

session_click() {
  local box x y width height
  box=$(session_screen_box "$1") || return 1
  read -r x y width height <<< "$box"
  xdotool mousemove --sync $((x + width / 2)) $((y + height / 2)) click 1 sleep 0.05 \
    mousemove $((SESSION_SCREEN_WIDTH - 8)) $((SESSION_SCREEN_HEIGHT - 8))
}

# Opens a list by its arrow, moves N entries down from the selected one with
# the arrow key and takes the entry with Return. Fails when the list shows
# the same afterwards as before.
session_pick_entry() {
  local name=$1 down=$2
  local box x y width height
  box=$(session_screen_box "$name") || return 1
  read -r x y width height <<< "$box"
  local before="$SESSION_DIR/$name-before.png" after="$SESSION_DIR/$name-after.png"
  "$GRAB_SCREEN" "$before" "$x" "$y" "$width" "$height" || return 1
  local keys=()
  for _ in $(seq "$down"); do keys+=(key Down sleep 0.1); done
  xdotool mousemove --sync $((x + width - 8)) $((y + height / 2)) click 1 sleep 0.5 "${keys[@]}" key Return \
    sleep 0.3 mousemove $((SESSION_SCREEN_WIDTH - 8)) $((SESSION_SCREEN_HEIGHT - 8)) || return 1
  "$GRAB_SCREEN" "$after" "$x" "$y" "$width" "$height" || return 1
  if cmp -s "$before" "$after"; then
    session_fail "$name shows the same entry after picking another"
    return 1
  fi
}

# Records the first two devices into FOLDER/<sink name>.wav until
# session_record_stop; returns once the recordings run.
session_record_start() {
  local folder=$1
  mkdir -p "$folder"
  rm -f "$SESSION_DIR/recorder.ready"
  setpriv --pdeathsig TERM -- "$RECORD_SINKS" --ready-file="$SESSION_DIR/recorder.ready" "$folder" "${SESSION_SINKS[0]}" "${SESSION_SINKS[1]}" \
    2> "$SESSION_DIR/recorder.log" &
  SESSION_RECORDER_PID=$!
  SESSION_RECORDING_DIR=$folder
  for _ in $(seq 300); do
    [ -e "$SESSION_DIR/recorder.ready" ] && return 0
    session_running "$SESSION_RECORDER_PID" || break
    sleep 0.1
  done
  cat "$SESSION_DIR/recorder.log" >&2
  session_fail "the recordings did not start"
}

# Frames recorded so far from device D (0 or 1): a recorder writes 16-bit
# stereo behind a 44-byte header as the sound comes, so the file's size
# tells how far it has got.
session_recorded_frames() {
  local size
  size=$(stat -c %s "$SESSION_RECORDING_DIR/${SESSION_SINKS[$1]}.wav")
  echo $(((size - 44) / 4))
}

session_record_stop() {
  [ -n "$SESSION_RECORDER_PID" ] || return 0
  kill -TERM "$SESSION_RECORDER_PID" 2>/dev/null || true
  local status=0
  wait "$SESSION_RECORDER_PID" || status=$?
  SESSION_RECORDER_PID=""
  [ $status -eq 0 ] || session_fail "the recorder ended with status $status"
}

# Ends the simulator with its "Exit" button; by signal when that does not
# work (a message box open, the window gone).
session_stop_program() {
  [ -n "$SESSION_PROGRAM_PID" ] || return 0
  if session_program_alive && [ -n "$WINDOW_ID" ] && [ "$(session_count_windows)" -eq 1 ]; then
    session_click Command1 2>/dev/null || true
    session_wait_for 5 session_program_ended || true
  fi
  if session_program_alive; then
    kill -TERM "$SESSION_PROGRAM_PID" 2>/dev/null || true
    session_wait_for 5 session_program_ended || kill -KILL "$SESSION_PROGRAM_PID" 2>/dev/null || true
  fi
  wait "$SESSION_PROGRAM_PID" 2>/dev/null || true
  SESSION_PROGRAM_PID=""
}

session_end() {
  local status=$?
  trap - EXIT INT TERM
  session_record_stop 2>/dev/null || true
  session_stop_program
  if [ -n "$SESSION_PULSE_DIR" ]; then
    "$SESSION_PRIVATE_PULSE" stop "$SESSION_PULSE_DIR" || true
    SESSION_PULSE_DIR=""
  fi
  if [ -n "$SESSION_XVFB_PID" ]; then
    kill -TERM "$SESSION_XVFB_PID" 2>/dev/null || true
    wait "$SESSION_XVFB_PID" 2>/dev/null || true
    SESSION_XVFB_PID=""
  fi
  return $status
}
