# A desktop session for driving the simulator as a user would, shared by the
# warning demonstration (harness/demonstrate-warning), the end-to-end tests
# (tests/e2e/*.sh) and the fault run (scripts/soak).
# Sourced, not run. It gives:
#
#   session_begin FOLDER       where logs and runtime files go; stops what the
#                              session started when the shell exits
#   session_start_display      a virtual X display (Xvfb, 1280x1024, 24 bits)
#   session_start_sound        the sound server that answers, if it has two
#                              sinks; otherwise a private one with "Front
#                              speakers" and "Rear speakers"
#   session_plug_card NAME DESCRIPTION, session_unplug_card NAME
#                              a card (a null sink) plugged in or pulled out
#   session_start_program EXE  the simulator, until its window shows
#   session_drag X Y [X Y]...  a left-button drag of the obstacle through
#                              points of the drawing area (twips)
#   session_pick_entry NAME N  picks the entry N below (above, when N is
#                              negative) the selected one in a list, with the
#                              real pointer and keys
#   session_click NAME         clicks a button
#   session_close_messages, session_close_messages_for SECONDS
#                              closes the program's message boxes, as the
#                              user does
#   session_record_start FOLDER SINK...
#                              records what sinks play, until
#                              session_record_stop
#   session_frames_so_far FILE frames a recording holds so far
#   session_position X Y FRONT REAR COLUMN...
#                              what the warning must do with the obstacle at
#                              (X, Y) (position-oracle)
#   session_end                stops everything the session started
#
# and, from session-measures.bash, session_columns (a column of our tools'
# tables by name), session_near and session_median.
#
# Positions are twips of the drawing area, 15 to a pixel (the display has 96
# dots per inch and the program Qt's default font, so the window keeps its
# designed scale; session_locate_picture fails otherwise), and must lie on
# whole pixels (multiples of 15): the pointer can only stand on whole pixels,
# and what the window computes follows from the pixel it is given. What the
# session knows of the window it learns from the window: the program's
# windows by its process, their title from the main window, a control's box
# from the window's own layout (window-layout), the drawing area from where
# the obstacle shows.
#
# Needs: Xvfb, xdotool and pactl; grab-screen and window-layout, for
# recordings record-sinks and recording-frames, for expectations
# position-oracle, from the caller's GRAB_SCREEN, WINDOW_LAYOUT, RECORD_SINKS,
# RECORDING_FRAMES and POSITION_ORACLE.

# shellcheck disable=SC2034  # the variables below are read by the scripts that source this

readonly SESSION_SCREEN_WIDTH=1280 SESSION_SCREEN_HEIGHT=1024
readonly SESSION_TWIPS_PER_PIXEL=15
SESSION_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly SESSION_HERE
readonly SESSION_PRIVATE_PULSE="$SESSION_HERE/../tests/support/private-pulse"
# shellcheck source=harness/session-measures.bash
source "$SESSION_HERE/session-measures.bash"

SESSION_DIR=""
SESSION_XVFB_PID="" SESSION_PROGRAM_PID="" SESSION_PULSE_DIR=""
# The recorder that runs, the folder it records into and the sinks it records.
SESSION_RECORDER_PID="" SESSION_RECORDING_DIR="" SESSION_RECORDING_SINKS=()
# What the session uses, for reports. A private server is one of the
# session's own or the one the test command started: its sinks play at full
# volume.
SESSION_DISPLAY_KIND="" SESSION_SOUND_KIND="" SESSION_SOUND_PRIVATE=no
SESSION_SINKS=() SESSION_SINK_DESCRIPTIONS=()
# The main window's client area on the screen, and the drawing area's; the
# title the main window shows, which its message boxes share.
WINDOW_ID="" WINDOW_X=0 WINDOW_Y=0 WINDOW_WIDTH=0 WINDOW_HEIGHT=0
PICTURE_X=0 PICTURE_Y=0
SESSION_TITLE=""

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

# A sound card plugged in: a null sink named NAME that mixers show as
# DESCRIPTION.
session_plug_card() {
  pactl load-module module-null-sink sink_name="$1" "sink_properties=\"device.description='$2'\"" > /dev/null
}

# The card NAME pulled out: its sink's module unloaded.
session_unplug_card() {
  local index
  index=$(pactl list short modules | awk -v arg="sink_name=$1" '!found && $2 == "module-null-sink" && index($0, arg) { print $1; found = 1 }')
  [ -n "$index" ] && pactl unload-module "$index"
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

# The program's visible windows: with TITLE, those that show it.
session_program_windows() {
  [ -n "$SESSION_PROGRAM_PID" ] || return 0
  if [ $# -gt 0 ]; then
    # xdotool matches names as regular expressions.
    local pattern
    pattern=$(sed 's/[][\.^$*+?(){}|]/\\&/g' <<< "$1")
    xdotool search --all --onlyvisible --pid "$SESSION_PROGRAM_PID" --name "^$pattern\$" 2>/dev/null || true
  else
    xdotool search --all --onlyvisible --pid "$SESSION_PROGRAM_PID" 2>/dev/null || true
  fi
}

# The main window: the program's largest visible window (a message box that
# shows before it is smaller). Its title is the program's.
session_find_window() {
  # shellcheck disable=SC2034  # set by the eval
  local id best="" best_area=0 WIDTH HEIGHT X Y WINDOW SCREEN
  for id in $(session_program_windows); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if [ $((WIDTH * HEIGHT)) -gt $best_area ]; then
      best=$id best_area=$((WIDTH * HEIGHT))
      WINDOW_X=$X WINDOW_Y=$Y WINDOW_WIDTH=$WIDTH WINDOW_HEIGHT=$HEIGHT
    fi
  done
  [ -n "$best" ] || return 1
  WINDOW_ID=$best
  SESSION_TITLE=$(xdotool getwindowname "$best")
}

# The number of the program's visible windows with its title.
session_count_windows() {
  session_program_windows "$SESSION_TITLE" | grep -c . || true
}

# Closes, with Return, each message box of the program open now (a window
# with its title besides the main one), as the user does; prints how many
# were open.
session_close_messages() {
  local id open=0
  for id in $(session_program_windows "$SESSION_TITLE"); do
    [ "$id" = "$WINDOW_ID" ] && continue
    open=$((open + 1))
    xdotool windowfocus --sync "$id" key Return 2>/dev/null || true
  done
  echo $open
}

# Closes message boxes as they come for SECONDS; prints how many there were,
# and the most open at once: "TOTAL MOST".
session_close_messages_for() {
  local end total=0 most=0 open
  end=$(awk -v now="$EPOCHREALTIME" -v s="$1" 'BEGIN { printf "%.3f", now + s }')
  while awk -v now="$EPOCHREALTIME" -v end="$end" 'BEGIN { exit !(now < end) }'; do
    open=$(session_close_messages)
    total=$((total + open))
    [ "$open" -le $most ] || most=$open
    sleep 0.1
  done
  echo "$total $most"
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
  session_read_layout || return 1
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
  # In the drawing area's top left corner, inside its border.
  local box left top
  box=$(session_control_box Picture1) || return 1
  read -r left top _ <<< "$box"
  local found
  found=$("$GRAB_SCREEN" --bounds=#000000 - $((WINDOW_X + left)) $((WINDOW_Y + top)) 70 55 | cut -f3)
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

# Where the window lays out its controls, from the window's own layout code.
session_read_layout() {
  "$WINDOW_LAYOUT" > "$SESSION_DIR/layout.tsv" 2> "$SESSION_DIR/layout.log" || {
    cat "$SESSION_DIR/layout.log" >&2
    session_fail "the window's layout could not be read"
    return 1
  }
}

# Box of a control in pixels of the client area: "LEFT TOP WIDTH HEIGHT".
session_control_box() {
  local box
  box=$(session_columns control name left top width height < "$SESSION_DIR/layout.tsv" |
        awk -F'\t' -v name="$1" '$1 == name { print $2, $3, $4, $5 }')
  [ -n "$box" ] || { session_fail "no control $1"; return 1; }
  echo "$box"
}

# Screen box of a control: "X Y WIDTH HEIGHT".
session_screen_box() {
  local box left top width height
  box=$(session_control_box "$1") || return 1
  read -r left top width height <<< "$box"
  echo "$((WINDOW_X + left)) $((WINDOW_Y + top)) $width $height"
}

session_click() {
  local box x y width height
  box=$(session_screen_box "$1") || return 1
  read -r x y width height <<< "$box"
  xdotool mousemove --sync $((x + width / 2)) $((y + height / 2)) click 1 sleep 0.05 \
    mousemove $((SESSION_SCREEN_WIDTH - 8)) $((SESSION_SCREEN_HEIGHT - 8))
}

# Opens a list by its arrow, moves N entries down from the selected one with
# the arrow key (up, when N is negative) and takes the entry with Return.
# Fails when the list shows the same afterwards as before.
session_pick_entry() {
  local name=$1 steps=$2
  local box x y width height
  box=$(session_screen_box "$name") || return 1
  read -r x y width height <<< "$box"
  local before="$SESSION_DIR/$name-before.png" after="$SESSION_DIR/$name-after.png"
  "$GRAB_SCREEN" "$before" "$x" "$y" "$width" "$height" || return 1
  local keys=() key=Down
  [ "$steps" -ge 0 ] || { key=Up; steps=$((-steps)); }
  for _ in $(seq "$steps"); do keys+=(key "$key" sleep 0.1); done
  xdotool mousemove --sync $((x + width - 8)) $((y + height / 2)) click 1 sleep 0.5 "${keys[@]}" key Return \
    sleep 0.3 mousemove $((SESSION_SCREEN_WIDTH - 8)) $((SESSION_SCREEN_HEIGHT - 8)) || return 1
  "$GRAB_SCREEN" "$after" "$x" "$y" "$width" "$height" || return 1
  if cmp -s "$before" "$after"; then
    session_fail "$name shows the same entry after picking another"
    return 1
  fi
}

# Records SINKs into FOLDER/<sink name>.wav until session_record_stop;
# returns once the recordings run. Its log is the session's
# recorder-<folder's name>.log.
session_record_start() {
  local folder=$1
  shift
  session_record_stop 2>/dev/null || true
  mkdir -p "$folder"
  local ready="$folder/.ready" log
  log="$SESSION_DIR/recorder-$(basename "$folder").log"
  rm -f "$ready"
  setpriv --pdeathsig TERM -- "$RECORD_SINKS" --ready-file="$ready" "$folder" "$@" 2> "$log" &
  SESSION_RECORDER_PID=$!
  SESSION_RECORDING_DIR=$folder
  SESSION_RECORDING_SINKS=("$@")
  for _ in $(seq 300); do
    [ -e "$ready" ] && { rm -f "$ready"; return 0; }
    session_running "$SESSION_RECORDER_PID" || break
    sleep 0.1
  done
  cat "$log" >&2
  session_fail "the recordings did not start"
}

# True while the recorder runs.
session_recording() {
  [ -n "$SESSION_RECORDER_PID" ] && session_running "$SESSION_RECORDER_PID"
}

# Frames that the recording FILE holds so far, as its header counts them
# (the recorder brings it up to date as the sound comes).
session_frames_so_far() {
  "$RECORDING_FRAMES" "$1"
}

session_record_stop() {
  [ -n "$SESSION_RECORDER_PID" ] || return 0
  kill -TERM "$SESSION_RECORDER_PID" 2>/dev/null || true
  local status=0
  wait "$SESSION_RECORDER_PID" || status=$?
  SESSION_RECORDER_PID=""
  [ $status -eq 0 ] || session_fail "the recorder ended with status $status"
}

# What the warning must do with the obstacle's centre at (X, Y) twips, with
# device FRONT picked in the front list and REAR in the rear one: the named
# COLUMNs of position-oracle's answer, tab separated.
session_position() {
  local x=$1 y=$2 front=$3 rear=$4
  shift 4
  "$POSITION_ORACLE" --front-device="$front" --rear-device="$rear" "$x" "$y" | session_columns position "$@"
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
