# The sweep of the warning demonstration (harness/demonstrate-warning): after
# the five stops the real pointer carries the obstacle in front of the car
# from beyond the warning's range to touching it, then round the car's right
# side and behind it the same way, and each step is recorded and checked as
# a stop is: beeps on the zone's device only, every 100 ms plus the gap
# (median within 10 %), at the levels of the balance; silence beyond the
# range. Sourced by the demonstration, after desktop-session.bash.
#
#   sweep_plan STEPS   appends the steps to the stops' tables: one beyond
#                      the range and STEPS in range on each side
#   run_sweep          drives the obstacle to each step and records it
#   report_sweep       checks each step and writes the sweep's part of the
#                      report
#
# The steps follow the five stops in the stops' tables (stop_x, stop_gap,
# ...), so that the stops' checks judge them; sweep_side says front or rear.

# The front and rear edges of the car's straight section, as the centre of
# an obstacle that touches them (twips). The gaps themselves come from
# position-oracle.
readonly SWEEP_FRONT_TOUCHING=1080 SWEEP_REAR_TOUCHING=5280
# The gap of the step beyond the range, and of the farthest step in range:
# the last whole pixel inside the range of 660. The steps in range come at
# even gaps from there to touching.
readonly SWEEP_BEYOND=705 SWEEP_FARTHEST=645
# The steps run across the car's straight section, from left to right in
# front and back again behind, so that their balances cover it.
readonly SWEEP_LEFT=1560 SWEEP_RIGHT=2955
# Beside the car on the right, on the way from the front to the rear.
readonly SWEEP_ROUND_X=4050
# A step's recording: after the longer of the previous step's period and
# its own, and this margin, every interval recorded was set at the step
# (seconds). In range it lasts 6.5 periods and the margin, so that the
# stops' least number of beeps comes in it; beyond the range, long enough
# for two beeps of the longest period.
readonly SWEEP_MARGIN=0.3 SWEEP_SILENT_LISTEN=2.0

sweep_side=() sweep_first=0 sweep_count=0

# Whole pixels: a multiple of 15 twips, the nearest to VALUE.
sweep_pixel() {
  awk -v v="$1" -v p="$SESSION_TWIPS_PER_PIXEL" 'BEGIN { printf "%d", p * int(v / p + 0.5) }'
}

sweep_plan() {
  local steps=$1 side k
  sweep_first=${#stop_x[@]}
  for side in front rear; do
    for ((k = 0; k <= steps; k++)); do
      local gap x y i=${#stop_x[@]}
      if [ $k -eq 0 ]; then
        gap=$SWEEP_BEYOND
      elif [ $k -eq "$steps" ]; then
        gap=0
      else
        # Behind the car the gaps lie halfway between those in front, so
        # that the plot shows both sides apart.
        local shift=0
        [ $side = front ] || shift=0.5
        gap=$(sweep_pixel "$(awk -v f=$SWEEP_FARTHEST -v k=$k -v n="$steps" -v s=$shift \
          'BEGIN { print f * (n - k - s) / (n - 1) }')")
      fi
      if [ $side = front ]; then
        y=$((SWEEP_FRONT_TOUCHING - gap))
        x=$(sweep_pixel "$(awk -v a=$SWEEP_LEFT -v b=$SWEEP_RIGHT -v k=$k -v n="$steps" 'BEGIN { print a + (b - a) * k / n }')")
      else
        y=$((SWEEP_REAR_TOUCHING + gap))
        x=$(sweep_pixel "$(awk -v a=$SWEEP_RIGHT -v b=$SWEEP_LEFT -v k=$k -v n="$steps" 'BEGIN { print a + (b - a) * k / n }')")
      fi
      stop_x[i]=$x stop_y[i]=$y sweep_side[i]=$side
      local label=F
      [ $side = front ] || label=R
      stop_names[i]="$side-$(printf '%02d' $((k + 1)))"
      stop_labels[i]="$label$((k + 1))"
      stop_rear[i]=1
      if [ $side = front ]; then stop_titles[i]="in front of the car"; else stop_titles[i]="behind the car"; fi
      local expected
      if ! expected=$(session_position "$x" "$y" 0 1 gap device period_ms balance_percent left_level right_level warns) ||
         [ -z "$expected" ]; then
        echo "demonstrate-warning: no expectation for sweep step ${stop_labels[i]}" >&2
        return 1
      fi
      local warns
      read -r "stop_gap[i]" "stop_device[i]" "stop_interval[i]" "stop_balance[i]" "stop_left[i]" "stop_right[i]" warns \
        <<< "$expected"
      # The plan holds only when the oracle puts each step where it is meant.
      if { [ $k -eq 0 ] && [ "$warns" != no ]; } || { [ $k -gt 0 ] && [ "$warns" != yes ]; }; then
        echo "demonstrate-warning: sweep step ${stop_labels[i]} at ($x, $y) is not where the sweep needs it" >&2
        return 1
      fi
    done
  done
  sweep_count=$((${#stop_x[@]} - sweep_first))
}

# The pointer's way to step I from the one before: round the car's right
# side from the front to the rear, round its left side from the last stop.
sweep_path_to() {
  local i=$1
  if [ "$i" -eq "$sweep_first" ]; then
    echo "510 3000 510 ${stop_y[i]} ${stop_x[i]} ${stop_y[i]}"
  elif [ "${sweep_side[i]}" != "${sweep_side[i - 1]}" ]; then
    echo "${stop_x[i - 1]} ${stop_y[i - 1]} $SWEEP_ROUND_X ${stop_y[i - 1]} $SWEEP_ROUND_X ${stop_y[i]} ${stop_x[i]} ${stop_y[i]}"
  else
    echo "${stop_x[i - 1]} ${stop_y[i - 1]} ${stop_x[i]} ${stop_y[i]}"
  fi
}

# The period a step's warning ticks at, in ms: 100 out of range.
sweep_period() {
  local i=$1
  if [ "${stop_device[i]}" = - ]; then echo 100; else echo "${stop_interval[i]}"; fi
}

run_sweep_step() {
  local i=$1 name=${stop_names[$1]}
  local previous=100
  [ "$i" -eq "$sweep_first" ] || previous=$(sweep_period $((i - 1)))
  local settle listen
  settle=$(awk -v a="$previous" -v b="$(sweep_period "$i")" -v m=$SWEEP_MARGIN \
    'BEGIN { print (a > b ? a : b) / 1000 + m }')
  listen=$SWEEP_SILENT_LISTEN
  if [ "${stop_device[i]}" != - ]; then
    listen=$(awk -v p="${stop_interval[i]}" -v m=$SWEEP_MARGIN 'BEGIN { print 6.5 * p / 1000 + m }')
  fi
  # shellcheck disable=SC2046
  session_drag $(sweep_path_to "$i") || setup_failed "the obstacle could not be dragged"
  sleep "$settle"
  local device0="$SESSION_RECORDING_DIR/${SESSION_SINKS[0]}.wav" device1="$SESSION_RECORDING_DIR/${SESSION_SINKS[1]}.wav"
  local from0 from1 to0 to1
  from0=$(session_frames_so_far "$device0") from1=$(session_frames_so_far "$device1")
  sleep "$listen"
  to0=$(session_frames_so_far "$device0") to1=$(session_frames_so_far "$device1")
  stop_listen[i]=$(printf '%.2f' "$listen")
  "$SLICE_RECORDING" "$device0" "$out/sweep/$name.device0.wav" "$from0" "$to0" ||
    setup_failed "the recording of device 0 could not be cut"
  "$SLICE_RECORDING" "$device1" "$out/sweep/$name.device1.wav" "$from1" "$to1" ||
    setup_failed "the recording of device 1 could not be cut"
}

run_sweep() {
  mkdir -p "$out/sweep" "$out/logs/sweep"
  local i
  for ((i = sweep_first; i < sweep_first + sweep_count; i++)); do
    run_sweep_step "$i"
  done
}

# One side's part of the report: a summary line, then each step as the
# stops are written; the labels of its missed steps join sweep_missed.
report_sweep_side() {
  local side=$1 title=$2 i
  local missed=() in_range=0 beyond=0
  for ((i = sweep_first; i < sweep_first + sweep_count; i++)); do
    [ "${sweep_side[i]}" = "$side" ] || continue
    if [ "${stop_device[i]}" = - ]; then beyond=$((beyond + 1)); else in_range=$((in_range + 1)); fi
  done
  note
  note "Sweep $title: from beyond the range to touching, $in_range steps in range and $beyond beyond"
  for ((i = sweep_first; i < sweep_first + sweep_count; i++)); do
    [ "${sweep_side[i]}" = "$side" ] || continue
    local name=${stop_names[i]}
    local tsv="$out/logs/sweep/$name.tsv" wav0="$out/sweep/$name.device0.wav" wav1="$out/sweep/$name.device1.wav"
    "$BEEP_REPORT" --tsv "$wav0" "$wav1" > "$tsv"
    note
    note "Step ${stop_labels[i]}, ${stop_titles[i]}: (${stop_x[i]}, ${stop_y[i]}) twips, gap ${stop_gap[i]}"
    note_expectation "$i"
    note "  recorded: ${stop_listen[i]} s"
    current_station=$i
    local before=$failures
    check_device "$i" 0 "$(beeps_of "$wav0" "$tsv")"
    check_device "$i" 1 "$(beeps_of "$wav1" "$tsv")"
    note "  files: sweep/$name.device0.wav, sweep/$name.device1.wav"
    if [ $failures -eq $before ]; then
      note "  as expected"
    else
      missed+=("${stop_labels[i]} (gap ${stop_gap[i]})")
    fi
  done
  note
  if [ ${#missed[@]} -eq 0 ]; then
    note "Sweep $title: every step as expected"
  else
    note "Sweep $title: steps missed: $(sweep_join "${missed[@]}")"
    sweep_missed+=("${missed[@]}")
  fi
}

# The arguments, comma separated.
sweep_join() {
  local joined="" item
  for item in "$@"; do joined+="${joined:+, }$item"; done
  echo "$joined"
}

sweep_missed=()
report_sweep() {
  report_sweep_side front "in front of the car"
  report_sweep_side rear "behind the car"
}
