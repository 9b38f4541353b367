# What the fault run (scripts/soak) expects of the program where the
# obstacle stands and the cards are, and the checks after each event: the
# warning on the zone's card (interval, levels, the time until it came back),
# silence on the others, the messages, the program still running. Sourced by
# scripts/soak, which keeps what the run believes the window and the server
# hold (cards, present, front_entry, rear_entry, sound_entry, file_bad,
# pos_x, pos_y).

# The places the run goes to and judges: the obstacle wholly inside the
# drawing area, touching or apart from the car, and in front of or behind
# its straight edges, or beside it.
readonly PLACE_LEFT=300 PLACE_RIGHT=4380 PLACE_TOP=300 PLACE_BOTTOM=6180

# The obstacle at (X, Y) twips, its centre: "ZONE GAP PERCENT", where ZONE is
# front, rear (both in range), side, beyond, or other (a corner, overlapping
# the car or leaving the drawing area: not a place the run goes to).
classify() {
  local x=$1 y=$2
  if ((x < PLACE_LEFT || x > PLACE_RIGHT || y < PLACE_TOP || y > PLACE_BOTTOM)); then
    echo other
    return 0
  fi
  local zone section gap warns percent
  read -r zone section gap warns percent <<< "$(session_position "$x" "$y" 0 0 zone section gap warns balance_percent)"
  case "$section" in
    *-corner|inside) echo other; return 0 ;;
  esac
  if [[ $gap == -* ]]; then
    echo other
  elif [ "$zone" = side ]; then
    echo "side $gap 0"
  elif [ "$warns" = no ]; then
    echo "beyond $gap $percent"
  else
    echo "$zone $gap $percent"
  fi
}

# What the user should meet now: sets want_card (the sink that warns, "-"
# for none), want_interval, want_left, want_right and want_message (yes when
# each warning must say it cannot play).
expect() {
  local zone warns device period left right
  read -r zone warns device period left right <<< "$(session_position "$pos_x" "$pos_y" "$front_entry" "$rear_entry" \
    zone warns device period_ms left_level right_level)"
  want_card=- want_message=no want_interval=0 want_left=0 want_right=0
  [ "$(classify "$pos_x" "$pos_y" | cut -d' ' -f1)" != other ] || return 0
  [ "$warns" = yes ] || return 0
  want_card=${cards[device]}
  if [ -z "${present[$want_card]:-}" ] || [ "$file_bad" = yes ]; then
    want_card=- want_message=yes
    return 0
  fi
  want_interval=$period
  local s=${sounds[sound_entry]}
  read -r want_left want_right <<< "$(awk -v l="$left" -v r="$right" -v rl="${ref_left[$s]}" -v rr="${ref_right[$s]}" \
    'BEGIN { print rl * l / 65535, rr * r / 65535 }')"
}

# ---- Messages ---------------------------------------------------------------
# Boxes seen in the current stretch, and the most open at once.
boxes=0 boxes_at_once=0
# Closes, with Return, every message open now, as the user does.
close_messages() {
  local open
  open=$(session_close_messages)
  boxes=$((boxes + open))
  [ "$open" -le $boxes_at_once ] || boxes_at_once=$open
}
# Closes messages as they come for SECONDS.
close_messages_for() {
  local total most
  read -r total most <<< "$(session_close_messages_for "$1")"
  boxes=$((boxes + total))
  [ "$most" -le $boxes_at_once ] || boxes_at_once=$most
}
boxes_reset() { boxes=0 boxes_at_once=0; }

# ---- The checks ---------------------------------------------------------------
event_no=0 event_kind="" checks_passed=0 checks_failed=0
declare -A kind_count kind_slowest kind_failed
check() {
  local ok=$1
  shift
  if [ "$ok" = yes ]; then
    checks_passed=$((checks_passed + 1))
  else
    checks_failed=$((checks_failed + 1))
    kind_failed[$event_kind]=$((${kind_failed[$event_kind]:-0} + 1))
    say "  FAILED: $*"
  fi
}
gaps_seen=0
recovery_rows="$out/recovery.tsv"
printf '# seconds\tkind\trecovery ms\n' > "$recovery_rows"
run_start=$EPOCHREALTIME
since_start() { awk -v now="$EPOCHREALTIME" -v start="$run_start" 'BEGIN { printf "%.1f", now - start }'; }
ms_since() { awk -v now="$EPOCHREALTIME" -v t="$1" 'BEGIN { printf "%.0f", (now - t) * 1000 }'; }

# The program's streams: "INDEX SINK CORKED" a line.
program_streams() {
  local sinks
  sinks=$(timeout 5 pactl list short sinks 2>/dev/null | cut -f1,2) || return 0
  timeout 5 pactl list sink-inputs 2>/dev/null | awk -v pid="$SESSION_PROGRAM_PID" -v sinks="$sinks" '
    BEGIN { n = split(sinks, rows, "\n"); for (i = 1; i <= n; i++) { split(rows[i], f, "\t"); name[f[1]] = f[2] } }
    /^Sink Input #/ { index_ = substr($3, 2) }
    /^\tSink: / { sink = $2 }
    /^\tCorked: / { corked = $2 }
    /application.process.id = / { if ($3 == "\"" pid "\"") print index_, (sink in name ? name[sink] : sink), corked }'
}

# Waits up to 5 s for the program's stream on CARD to play; prints the
# milliseconds from T0, or "-". Meanwhile presses OK on a message still open
# from the fault, as the user does: the warning waits for it.
stream_recovery() {
  local card=$1 t0=$2
  for _ in $(seq 100); do
    close_messages
    if program_streams | awk -v card="$card" '$2 == card && $3 == "no" { found = 1 } END { exit !found }'; then
      ms_since "$t0"
      return 0
    fi
    sleep 0.05
  done
  echo -
}

# The checks after an event whose end was at wall time T0 (EPOCHREALTIME),
# with the recorder's frames at T0 in F0 (an associative array; empty when
# the recorder was started after T0). FAULT is yes when the event was a fault
# that has just ended: a message still open from it may be closed in the
after_event() {
  local t0=$1 fault=$2
  local -n at_t0=$3
  expect
  local recovery=-
  # The warning's return, by the server, when the recorder did not hear T0.
  rec_covers || at_t0=()
  if [ "$want_card" != - ] && [ -z "${at_t0[$want_card]:-}" ]; then
    recovery=$(stream_recovery "$want_card" "$t0")
  fi
  rec_ensure
  # Settle: the previous position's last beep and a message already on its
  # way may still come.
  boxes_reset
  close_messages_for "$SETTLE"
  local settle_boxes=$boxes
  local -A fa fb
  local sink
  for sink in "${SESSION_RECORDING_SINKS[@]}"; do fa[$sink]=$(frames_of "$sink"); done
  boxes_reset
  close_messages_for "$LISTEN"
  local tb=$EPOCHREALTIME
  for sink in "${SESSION_RECORDING_SINKS[@]}"; do fb[$sink]=$(frames_of "$sink"); done
  local listen_boxes=$boxes listen_at_once=$boxes_at_once

  check "$(session_program_alive && echo yes || echo no)" "the program is not running"
  local dir="$out/checks/$event_no"
  mkdir -p "$dir"
  for sink in "${SESSION_RECORDING_SINKS[@]}"; do
    [ -n "${present[$sink]:-}" ] || continue
    "$SLICE_RECORDING" "$SESSION_RECORDING_DIR/$sink.wav" "$dir/$sink.wav" "${fa[$sink]}" "${fb[$sink]}" ||
      setup_failed "the recording of $sink could not be cut"
    "$BEEP_REPORT" --tsv "$dir/$sink.wav" > "$dir/$sink.tsv"
    local rows count
    rows=$(session_columns beep onset_ms rms_left rms_right interval_ms cut gap_ms < "$dir/$sink.tsv")
    count=$(grep -c . <<< "$rows" || true)
    local gaps
    gaps=$(awk '$6 > 0' <<< "$rows" | grep -c . || true)
    gaps_seen=$((gaps_seen + gaps))
    [ "$gaps" -eq 0 ] || say "  $gaps beeps on $sink with gaps in their sound (the server's)"
    if [ "$sink" != "$want_card" ]; then
      check "$([ "$count" -eq 0 ] && echo yes || echo no)" "$count beeps on $sink, which should be silent"
      continue
    fi
    local interval left right
    interval=$(awk '$4 != "-" { print $4 }' <<< "$rows" | session_median)
    left=$(awk '{ print $2 }' <<< "$rows" | session_median)
    right=$(awk '{ print $3 }' <<< "$rows" | session_median)
    say "  $sink: $count beeps, median interval $interval ms (want $want_interval), levels $left $right (want $want_left $want_right)"
    check "$([ "$count" -ge 3 ] && echo yes || echo no)" "only $count beeps on $sink in $LISTEN s"
    local tol
    tol=$(awk -v v="$want_interval" -v t=$INTERVAL_TOLERANCE 'BEGIN { print v * t }')
    check "$([ "$interval" != - ] && session_near "$interval" "$want_interval" "$tol" && echo yes || echo no)" \
      "median interval $interval ms on $sink, want $want_interval ms within 10 %"
    local ltol rtol
    ltol=$(awk -v r="${ref_left[${sounds[sound_entry]}]}" -v t=$LEVEL_TOLERANCE 'BEGIN { print r * t }')
    rtol=$(awk -v r="${ref_right[${sounds[sound_entry]}]}" -v t=$LEVEL_TOLERANCE 'BEGIN { print r * t }')
    local off
    off=$(awk -v wl="$want_left" -v wr="$want_right" -v lt="$ltol" -v rt="$rtol" '
      function far(a, b, t) { d = a - b; if (d < 0) d = -d; return d > t }
      $5 == "-" && (far($2, wl, lt) || far($3, wr, rt)) { printf "%s%.0f ms (%.4f, %.4f)", (n++ ? ", " : ""), $1, $2, $3 }
    ' <<< "$rows")
    check "$([ -z "$off" ] && echo yes || echo no)" "beeps on $sink at other levels than ($want_left, $want_right): $off"
  done
  if [ "$want_card" != - ] && [ -n "${at_t0[$want_card]:-}" ]; then
    # The first beep heard after T0, from the recording that ran through it.
    # Its time is counted back from the end of the recording, where the
    # frames run with the clock: a server let go after a freeze renders the
    # time it missed at once, so the frames just after T0 are not T0's.
    "$SLICE_RECORDING" "$SESSION_RECORDING_DIR/$want_card.wav" "$dir/$want_card.since-event.wav" "${at_t0[$want_card]}" "${fb[$want_card]}" ||
      setup_failed "the recording of $want_card could not be cut"
    local since="$dir/$want_card.since-event.tsv" rate back_ms
    "$BEEP_REPORT" --tsv "$dir/$want_card.since-event.wav" > "$since"
    rate=$(session_columns summary rate < "$since")
    back_ms=$(awk -v t0="$t0" -v tb="$tb" -v frames="$((${fb[$want_card]} - ${at_t0[$want_card]}))" -v rate="$rate" \
      'BEGIN { printf "%.3f", (tb - t0) * 1000 - frames * 1000 / rate }')
    recovery=$(session_columns beep onset_ms < "$since" | awk -v back="$back_ms" '
      !found && back + $1 >= 0 { printf "%.0f", back + $1; found = 1 } END { if (!found) print "-" }')
  fi
  if [ "$want_card" != - ]; then
    check "$([ "$recovery" != - ] && [ "$recovery" -le $RECOVERY_BOUND_MS ] && echo yes || echo no)" \
      "the warning came back on $want_card after ${recovery} ms, not within $RECOVERY_BOUND_MS ms"
    printf '%s\t%s\t%s\n' "$(since_start)" "$event_kind" "$recovery" >> "$recovery_rows"
    if [ "$recovery" != - ] && [ "$recovery" -gt "${kind_slowest[$event_kind]:--1}" ]; then
      kind_slowest[$event_kind]=$recovery
    fi
  fi
  # Messages: while the fault lasts, one at a time, each closed; once over,
  # none after the first second.
  if [ "$want_message" = yes ]; then
    check "$([ "$listen_boxes" -ge 1 ] && echo yes || echo no)" "no message while the warning cannot play"
    check "$([ "$listen_at_once" -le 1 ] && echo yes || echo no)" "$listen_at_once messages open at once"
  else
    check "$([ "$listen_boxes" -eq 0 ] && echo yes || echo no)" "$listen_boxes messages after the event had ended"
    [ "$fault" = yes ] || check "$([ "$settle_boxes" -eq 0 ] && echo yes || echo no)" \
      "$settle_boxes messages after an event that is no fault"
  fi
  say "  expected: card ${want_card}, messages $want_message; recovery ${recovery} ms; messages while settling $settle_boxes, while listening $listen_boxes"
  # Keep the cut recordings of a failed event only.
  [ "${kind_failed[$event_kind]:-0}" -gt 0 ] || rm -rf "$dir"
}

# While a sound file is bad, each request plays the previous sound whole or
# nothing. Every beep heard on a card between the frames in FROM and TO
# (associative arrays by card) lasts no longer than SOUND's own: the
# previous samples played in the bad file's format would last several times
# as long. A beep that a loaded server split is shorter, not longer, and
# one that the stretch cut is not judged.
check_whole_beeps() {
  local -n from=$1 to=$2
  local s=$3 sink dir="$out/checks/$event_no-while-bad"
  mkdir -p "$dir"
  for sink in "${!from[@]}"; do
    [ -n "${to[$sink]:-}" ] || continue
    "$SLICE_RECORDING" "$SESSION_RECORDING_DIR/$sink.wav" "$dir/$sink.wav" "${from[$sink]}" "${to[$sink]}" ||
      setup_failed "the recording of $sink could not be cut"
    local long
    long=$("$BEEP_REPORT" --tsv "$dir/$sink.wav" | session_columns beep onset_ms length_ms cut |
      awk -v most="$((${ref_length[$s]} + LENGTH_TOLERANCE_MS))" '
        $3 == "-" && $2 > most { printf "%s%.0f ms at %.0f ms", (n++ ? ", " : ""), $2, $1 }')
    check "$([ -z "$long" ] && echo yes || echo no)" \
      "sounds on $sink while $s was bad longer than its own ${ref_length[$s]} ms: $long"
  done
  [ "${kind_failed[$event_kind]:-0}" -gt 0 ] || rm -rf "$dir"
}
