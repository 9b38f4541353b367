# What the warning demonstration (harness/demonstrate-warning) measured and
# judged at each stop and sweep step, kept as tables for the report page
# (harness/demonstration/report-page). Sourced by the demonstration.
#
#   record_expectation I TEXT  what station I must do, in words
#   record_failure TEXT        a failed check of the current station
#   record_measure I DEVICE COUNT MEDIAN LEFT RIGHT
#                              what device DEVICE played at station I: its
#                              beeps, median interval (ms) and median levels
#   record_gaps I DEVICE TEXT  the gaps a loaded server left in its beeps
#   record_gain I GAIN         the sink volume that scales station I's levels
#   write_results FILE         the tables: '#run', '#station' and '#failure'
#                              rows, as our tools write them
#
# A station is a stop (0 to 4) or a sweep step (from sweep_first on), by its
# index in the stops' tables; current_station is the one being judged. Its
# name in the tables is where its files are: N-NAME.png, .device0.wav and
# .device1.wav in the folder, and logs/N-NAME.tsv, beep-report's answer;
# sweep/NAME... for a step.

current_station=0
station_failures=() station_expected=()
declare -A station_measure=() station_gaps=() station_gain=()

record_expectation() {
  station_expected[$1]=$2
}

record_failure() {
  station_failures[current_station]+="$*"$'\n'
}

record_measure() {
  station_measure["$1,$2"]="$3"$'\t'"$4"$'\t'"$5"$'\t'"$6"
}

record_gaps() {
  station_gaps["$1,$2"]=$3
}

record_gain() {
  station_gain[$1]=$2
}

# NAME VALUE: one '#run' row.
results_run_row() {
  printf 'run\t%s\t%s\n' "$1" "$2"
}

results_station_row() {
  local i=$1 kind=stop label=${stop_labels[$1]} name="$(($1 + 1))-${stop_names[$1]}" shots=- colours=-
  if [ "$i" -ge "$sweep_first" ]; then
    kind=${sweep_side[i]} name="sweep/${stop_names[i]}"
  else
    shots="$name.png"
    [ ! -e "$out/$name.blink.png" ] || shots+=",$name.blink.png"
    colours=${probe_colours[i]% }
    colours=${colours// /,}
  fi
  local verdict=as-expected
  [ -z "${station_failures[i]:-}" ] || verdict=not-as-expected
  local measures
  measures="${station_measure["$i,0"]:-0	-	-	-}	${station_measure["$i,1"]:-0	-	-	-}"
  printf 'station\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' \
    "$i" "$kind" "$label" "$name" "${stop_titles[i]}" "${stop_x[i]}" "${stop_y[i]}" "${stop_gap[i]}" \
    "${stop_device[i]}" "${stop_interval[i]}" "${stop_balance[i]}" "${stop_left[i]}" "${stop_right[i]}" \
    "${stop_listen[i]}" "$verdict" "$shots" "$colours" "${station_gain[i]:-1}" "$measures" "${station_expected[i]:-}" \
    "${station_gaps["$i,0"]:--}" "${station_gaps["$i,1"]:--}"
}

write_results() {
  local file=$1 i
  {
    printf '#run\tname\tvalue\n'
    results_run_row verdict "$verdict_text"
    results_run_row display "$SESSION_DISPLAY_KIND"
    results_run_row sound "$SESSION_SOUND_KIND"
    results_run_row device0 "${SESSION_SINK_DESCRIPTIONS[0]} (${SESSION_SINKS[0]})"
    results_run_row device1 "${SESSION_SINK_DESCRIPTIONS[1]} (${SESSION_SINKS[1]})"
    results_run_row sound_file "$sound"
    results_run_row ref_left "$ref_left"
    results_run_row ref_right "$ref_right"
    results_run_row date "$run_date"
    results_run_row program "$program_version"
    results_run_row commit "$program_commit"
    results_run_row machine "$run_machine"
    results_run_row stops "$sweep_first"
    printf '#station\tstation\tkind\tlabel\tname\ttitle\tx\ty\tgap\tdevice\tinterval_ms\tbalance_percent'
    printf '\tleft_level\tright_level\tlisten_s\tverdict\tshots\tcolours\tgain'
    printf '\tbeeps0\tmedian0_ms\tleft0\tright0\tbeeps1\tmedian1_ms\tleft1\tright1\texpected\tgaps0\tgaps1\n'
    for ((i = 0; i < ${#stop_x[@]}; i++)); do
      results_station_row "$i"
    done
    printf '#failure\tstation\ttext\n'
    for ((i = 0; i < ${#stop_x[@]}; i++)); do
      local line
      while IFS= read -r line; do
        [ -z "$line" ] || printf 'failure\t%s\t%s\n' "$i" "$line"
      done <<< "${station_failures[i]:-}"
    done
  } > "$file"
}
