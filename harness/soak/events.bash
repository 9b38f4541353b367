# The events of the fault run (scripts/soak): each ev_KIND does one thing
# that a user or the desktop does to the program, then runs the checks
# (after_event, harness/soak/checks.bash). Places, keys, cards and times are
# drawn from the seed with RANDOM, in the shell that runs the event: never in
# a command substitution, whose subshell draws other numbers. Sourced by
# scripts/soak.

# ---- Driving the window --------------------------------------------------------
# A place of the given kind, drawn from the seed, into place_x and place_y.
# Not to be called in a command substitution: a subshell draws other numbers.
draw_place() {
  local kind=$1 x y
  case "$kind" in
    front) x=$((1455 + RANDOM % 108 * 15)) y=$((480 + RANDOM % 40 * 15)) ;;
    behind) x=$((1455 + RANDOM % 108 * 15)) y=$((5295 + RANDOM % 40 * 15)) ;;
    beside) y=$((1695 + RANDOM % 198 * 15))
            if ((RANDOM % 2)); then x=$((300 + RANDOM % 37 * 15)); else x=$((3675 + RANDOM % 47 * 15)); fi ;;
    beyond) x=$((1455 + RANDOM % 108 * 15))
            if ((RANDOM % 2)); then y=$((300 + RANDOM % 8 * 15)); else y=$((5955 + RANDOM % 9 * 15)); fi ;;
  esac
  place_x=$x place_y=$y
}

drag_to() {
  session_drag "$pos_x" "$pos_y" "$1" "$2" || setup_failed "the obstacle could not be dragged"
  pos_x=$1 pos_y=$2
}

# Opens list NAME, moves from entry FROM to entry TO with the arrow keys and
# takes it with Return; fails when the list shows the same as before.
pick() { session_pick_entry "$1" $(($3 - $2)); }

# The card NAME plugged in under its title, or pulled out.
plug() { session_plug_card "$1" "${card_title[$1]}"; }
unplug() { session_unplug_card "$1"; }

server_pids() {
  cat "$KORMEL_PULSE_DIR/pid"
  if [ "$server" = pipewire ] && [ "$1" = whole ]; then
    cat "$KORMEL_PULSE_DIR/wireplumber.pid" "$KORMEL_PULSE_DIR/pipewire.pid"
  fi
}

# ---- The events ------------------------------------------------------------------
# shellcheck disable=SC2034  # handed to after_event by name
declare -A none=()

ev_drag() {
  local kinds=(front behind beside beyond) kind
  kind=${kinds[RANDOM % 4]}
  draw_place "$kind"
  say "  drag to $kind: ($place_x, $place_y)"
  rec_ensure
  drag_to "$place_x" "$place_y"
  # shellcheck disable=SC2034  # handed to after_event by name
  local -A f0; frames_now f0
  after_event "$EPOCHREALTIME" no f0
}

ev_arrows() {
  local keys=(Left Right Up Down) key n shift x y tries=0
  while :; do
    key=${keys[RANDOM % 4]} n=$((1 + RANDOM % 6)) shift=$((RANDOM % 2))
    local step=$((shift ? 150 : 15))
    x=$pos_x y=$pos_y
    case "$key" in
      Left) x=$((x - n * step)) ;; Right) x=$((x + n * step)) ;;
      Up) y=$((y - n * step)) ;; Down) y=$((y + n * step)) ;;
    esac
    # Every press must land where the obstacle may stand, or the rest start
    # from where it stopped.
    local i good=yes
    for ((i = 1; i <= n; i++)); do
      local px=$pos_x py=$pos_y
      case "$key" in
        Left) px=$((px - i * step)) ;; Right) px=$((px + i * step)) ;;
        Up) py=$((py - i * step)) ;; Down) py=$((py + i * step)) ;;
      esac
      [ "$(classify "$px" "$py" | cut -d' ' -f1)" != other ] || { good=no; break; }
    done
    [ $good = yes ] && break
    tries=$((tries + 1))
    [ $tries -lt 50 ] || { say "  no key moves from ($pos_x, $pos_y) stay where the run can judge"; return 0; }
  done
  local name=$key
  [ $shift -eq 1 ] && name="shift+$key"
  say "  $n x $name: ($pos_x, $pos_y) to ($x, $y)"
  rec_ensure
  local point sx sy
  point=$(session_screen_point "$pos_x" "$pos_y")
  read -r sx sy <<< "$point"
  local presses=()
  for _ in $(seq $n); do presses+=(key "$name" sleep 0.05); done
  # A click where the obstacle stands gives the drawing area the keys.
  xdotool mousemove --sync "$sx" "$sy" click 1 sleep 0.1 "${presses[@]}" \
    mousemove $((SESSION_SCREEN_WIDTH - 8)) $((SESSION_SCREEN_HEIGHT - 8))
  pos_x=$x pos_y=$y
  # shellcheck disable=SC2034  # handed to after_event by name
  local -A f0; frames_now f0
  after_event "$EPOCHREALTIME" no f0
}

ev_card_list() {
  local list=$((RANDOM % 2)) entries=() i
  for i in "${!cards[@]}"; do [ -n "${present[${cards[i]}]:-}" ] && entries+=("$i"); done
  local from
  if [ $list -eq 0 ]; then from=$front_entry; else from=$rear_entry; fi
  local choices=()
  for i in "${entries[@]}"; do [ "$i" != "$from" ] && choices+=("$i"); done
  [ ${#choices[@]} -gt 0 ] || { say "  no other card to pick"; return 0; }
  local to=${choices[RANDOM % ${#choices[@]}]}
  local name=Combo3 what=front
  [ $list -eq 0 ] || name=Combo4 what=rear
  say "  the $what list: ${cards[from]} to ${cards[to]}"
  rec_ensure
  pick "$name" "$from" "$to" || setup_failed "the $what list could not be opened"
  if [ $list -eq 0 ]; then front_entry=$to; else rear_entry=$to; fi
  # shellcheck disable=SC2034  # handed to after_event by name
  local -A f0; frames_now f0
  after_event "$EPOCHREALTIME" no f0
}

ev_unplug() {
  expect
  local card=$want_card
  if [ "$card" = - ]; then
    local choices=("${!present[@]}")
    card=${choices[RANDOM % ${#choices[@]}]}
  fi
  local away=$((2 + RANDOM % 4))
  say "  unplug $card for $away s"
  # The recorder ends with a card it records.
  rec_stop
  unplug "$card" || setup_failed "$card could not be unplugged"
  unset "present[$card]"
  expect
  boxes_reset
  close_messages_for "$away"
  say "  while unplugged: $boxes messages, at most $boxes_at_once open at once"
  if [ "$want_message" = yes ]; then
    check "$([ $boxes -ge 1 ] && echo yes || echo no)" "no message while $card was unplugged"
    check "$([ $boxes_at_once -le 1 ] && echo yes || echo no)" "$boxes_at_once messages open at once while $card was unplugged"
  fi
  plug "$card" || setup_failed "$card could not be plugged in again"
  present[$card]=1
  after_event "$EPOCHREALTIME" yes none
}

ev_third_card() {
  if [ -z "${present[usb]:-}" ]; then
    say "  add the USB card"
    rec_ensure
    plug usb || setup_failed "the USB card could not be added"
    present[usb]=1
    [[ " ${cards[*]} " == *" usb "* ]] || cards+=(usb)
  else
    # A list that warns on it is first switched to the front card: a card
    # gone while it warns is the unplugging's business.
    if [ "${cards[front_entry]}" = usb ]; then
      say "  the front list: usb to front"
      pick Combo3 "$front_entry" 0 || setup_failed "the front list could not be opened"
      front_entry=0
    fi
    if [ "${cards[rear_entry]}" = usb ]; then
      say "  the rear list: usb to rear"
      pick Combo4 "$rear_entry" 1 || setup_failed "the rear list could not be opened"
      rear_entry=1
    fi
    say "  remove the USB card"
    rec_stop
    unplug usb || setup_failed "the USB card could not be removed"
    unset "present[usb]"
  fi
  # The recorder starts again with the cards present; meanwhile the program's
  # stream tells whether the warning goes on.
  after_event "$EPOCHREALTIME" no none
}

ev_default_sink() {
  local now choices=() sink
  now=$(pactl get-default-sink 2>/dev/null || true)
  for sink in "${!present[@]}"; do [ "$sink" != "$now" ] && choices+=("$sink"); done
  sink=${choices[RANDOM % ${#choices[@]}]}
  say "  default sink $now to $sink"
  rec_ensure
  pactl set-default-sink "$sink" || setup_failed "the default sink could not be set"
  # shellcheck disable=SC2034  # handed to after_event by name
  local -A f0; frames_now f0
  after_event "$EPOCHREALTIME" no f0
}

ev_kill() {
  local what=server
  [ "$server" = pipewire ] && { if ((RANDOM % 2)); then what=whole; else what=pipewire-pulse; fi; }
  local down=$((1 + RANDOM % 3))
  say "  kill the sound server ($what) for $down s"
  rec_stop
  local usb=no
  [ -z "${present[usb]:-}" ] || usb=yes
  local pids
  pids=$(server_pids "$what")
  # shellcheck disable=SC2086
  kill -KILL $pids 2>/dev/null || true
  for pid in $pids; do session_wait_for 5 bash -c "! kill -0 $pid 2>/dev/null" || true; done
  present=([front]=1 [rear]=1)
  expect
  boxes_reset
  close_messages_for "$down"
  say "  while down: $boxes messages, at most $boxes_at_once open at once"
  if [ "$want_card" = - ] && [ "$want_message" = no ]; then :; else
    # In range, each warning meets no server.
    check "$([ $boxes -ge 1 ] && echo yes || echo no)" "no message while the server was down"
    check "$([ $boxes_at_once -le 1 ] && echo yes || echo no)" "$boxes_at_once messages open at once while the server was down"
  fi
  "$KORMEL_PRIVATE_PULSE" start "$KORMEL_PULSE_DIR" > "$out/session/restart.log" 2>&1 ||
    setup_failed "the sound server did not start again: $(cat "$out/session/restart.log")"
  # The third card comes back with the server, as a desktop's cards do.
  if [ "$usb" = yes ]; then
    plug usb || setup_failed "the USB card could not be added again"
    present[usb]=1
  fi
  after_event "$EPOCHREALTIME" yes none
}

ev_freeze() {
  say "  freeze the sound server for 3 s"
  local pid
  pid=$(cat "$KORMEL_PULSE_DIR/pid")
  kill -STOP "$pid"
  boxes_reset
  close_messages_for 3
  kill -CONT "$pid"
  say "  while frozen: $boxes messages, at most $boxes_at_once open at once"
  local t0=$EPOCHREALTIME
  # The recorder's stream may not have lived through it.
  # shellcheck disable=SC2034  # handed to after_event by name
  local -A f0; frames_now f0
  rec_covers || f0=()
  after_event "$t0" yes f0
}

ev_bad_file() {
  local s=${sounds[sound_entry]} how
  local away=$((2 + RANDOM % 4))
  rec_ensure
  if ((RANDOM % 2)); then
    # Cut before its data: a file cut inside its samples still plays. It is
    # in another format than the sound it replaces, so that samples played
    # in the wrong format would be heard.
    how="cut after its format"
    sox "$out/good/$s" -r 8000 -c 1 -b 8 -e unsigned-integer "$out/other-format.wav" ||
      setup_failed "sox could not convert $s"
    head -c 40 "$out/other-format.wav" > "$progdir/$s.new"
  else
    how="not a WAV file"
    printf 'This is no sound.\n' > "$progdir/$s.new"
  fi
  mv "$progdir/$s.new" "$progdir/$s"
  file_bad=yes
  say "  $s replaced by a bad one ($how) for $away s"
  expect
  boxes_reset
  # shellcheck disable=SC2034  # handed to check_whole_beeps by name
  local -A bad0 bad1; frames_now bad0
  close_messages_for "$away"
  frames_now bad1
  say "  while bad: $boxes messages, at most $boxes_at_once open at once"
  check_whole_beeps bad0 bad1 "$s"
  if [ "$want_message" = yes ]; then
    check "$([ $boxes -ge 1 ] && echo yes || echo no)" "no message while $s was bad"
    check "$([ $boxes_at_once -le 1 ] && echo yes || echo no)" "$boxes_at_once messages open at once while $s was bad"
  fi
  cp "$out/good/$s" "$progdir/$s.new"
  mv "$progdir/$s.new" "$progdir/$s"
  file_bad=no
  local t0=$EPOCHREALTIME
  # shellcheck disable=SC2034  # handed to after_event by name
  local -A f0; frames_now f0
  after_event "$t0" yes f0
}

ev_other_sound() {
  local to=$((1 - sound_entry))
  say "  the sound list: ${sounds[sound_entry]} to ${sounds[to]}"
  rec_ensure
  pick Combo1 "$sound_entry" "$to" || setup_failed "the sound list could not be opened"
  sound_entry=$to
  # shellcheck disable=SC2034  # handed to after_event by name
  local -A f0; frames_now f0
  after_event "$EPOCHREALTIME" no f0
}
