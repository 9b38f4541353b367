# The fault run's recorder (scripts/soak): every card present, recorded
# until a fault ends the recording or a card comes that it does not cover.
# Sourced by scripts/soak.

rec_count=0
rec_stop() {
  [ -n "$SESSION_RECORDER_PID" ] || return 0
  session_record_stop 2>/dev/null || true
  rm -rf "$SESSION_RECORDING_DIR"
}
# True when the recorder runs and records every card present.
rec_covers() {
  session_recording || return 1
  local sink
  for sink in "${!present[@]}"; do
    [[ " ${SESSION_RECORDING_SINKS[*]} " == *" $sink "* ]] || return 1
  done
}
rec_start() {
  rec_stop
  rec_count=$((rec_count + 1))
  session_record_start "$out/recording-$rec_count" "${!present[@]}" || setup_failed "the cards cannot be recorded"
}
rec_ensure() { rec_covers || rec_start; }
# Frames recorded so far from CARD.
frames_of() { session_frames_so_far "$SESSION_RECORDING_DIR/$1.wav"; }

# The recorder's frames now, into the associative array named $1.
frames_now() {
  local -n into=$1
  local sink
  into=()
  session_recording || return 0
  for sink in "${SESSION_RECORDING_SINKS[@]}"; do
    # shellcheck disable=SC2034  # a name reference
    [ -n "${present[$sink]:-}" ] && into["$sink"]=$(frames_of "$sink")
  done
}
