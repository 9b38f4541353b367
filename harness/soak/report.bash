# The fault run's figures and report (scripts/soak): the program's memory,
# open files, threads and streams once a minute, the targets judged on them,
# and the table and plot at the end. Sourced by scripts/soak.

figures="$out/figures.tsv"
printf '# minute\tresident KiB\topen files\tthreads\tmost streams on a sink\n' > "$figures"
most_streams=0
figure() {
  local status=/proc/$SESSION_PROGRAM_PID/status
  [ -r "$status" ] || return 0
  local rss fds threads streams
  rss=$(awk '/^VmRSS:/ { print $2 }' "$status")
  fds=$(find "/proc/$SESSION_PROGRAM_PID/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
  threads=$(awk '/^Threads:/ { print $2 }' "$status")
  streams=$(program_streams | awk '{ n[$2]++ } END { m = 0; for (s in n) if (n[s] > m) m = n[s]; print m }')
  [ "$streams" -le "$most_streams" ] || most_streams=$streams
  printf '%s\t%s\t%s\t%s\t%s\n' "$1" "$rss" "$fds" "$threads" "$streams" >> "$figures"
  say "minute $1: resident $rss KiB, $fds open files, $threads threads, at most $streams of its streams on a sink"
}

# The targets, on the figures after the first minute and at the end.
judge_targets() {
  first=$(awk -F'\t' '$1 == 1' "$figures")
  last=$(awk -F'\t' '$1 == "end"' "$figures")
  [ -n "$first" ] || first=$(awk -F'\t' '$1 == 0' "$figures")
  read -r _ rss1 fds1 threads1 _ <<< "$first"
  read -r _ rss9 fds9 threads9 _ <<< "$last"
  if [ "$minutes" -ge 10 ]; then
    check "$([ $((rss9 - rss1)) -le 1024 ] && echo yes || echo no)" "resident memory grew by $((rss9 - rss1)) KiB after the first minute"
  fi
  check "$([ "$fds9" -eq "$fds1" ] && echo yes || echo no)" "$fds9 open files at the end, $fds1 after the first minute"
  check "$([ "$threads9" -eq "$threads1" ] && echo yes || echo no)" "$threads9 threads at the end, $threads1 after the first minute"
  check "$([ "$most_streams" -le 1 ] && echo yes || echo no)" "$most_streams of the program's streams on one sink"
}

# The table (OUT/table.txt) and the plot (OUT/plot.png).
write_report() {
  local table="$out/table.txt"
  {
    echo "Fault run on $server: $minutes minutes, seed $seed, $event_no events"
    echo
    printf '%-14s %6s %14s %14s\n' "event" "count" "failed checks" "slowest ms"
    for kind in "${kinds[@]}"; do
      printf '%-14s %6s %14s %14s\n' "$kind" "${kind_count[$kind]:-0}" "${kind_failed[$kind]:-0}" "${kind_slowest[$kind]:--}"
    done
    echo
    echo "checks: $checks_passed passed, $checks_failed failed"
    echo "beeps with gaps in their sound (cycles the server dropped): $gaps_seen"
    echo
    printf '%-8s %14s %11s %8s %25s\n' "minute" "resident KiB" "open files" "threads" "most streams on a sink"
    awk -F'\t' '!/^#/ { printf "%-8s %14s %11s %8s %25s\n", $1, $2, $3, $4, $5 }' "$figures"
    echo
    echo "memory: $((rss9 - rss1)) KiB since the first minute (target +1024$([ "$minutes" -ge 10 ] || echo ', judged on runs of 10 minutes or more'))"
    echo "open files: $fds1 after the first minute, $fds9 at the end"
    echo "threads: $threads1 after the first minute, $threads9 at the end"
    echo "plot: $out/plot.png"
  } > "$table"
  awk -F'\t' '!/^#/ && $1 != "end"' "$figures" > "$out/memory.dat"
  awk -F'\t' '!/^#/ && $3 != "-"' "$recovery_rows" > "$out/recovery.dat"
  local recovered_kinds
  recovered_kinds=$(cut -f2 "$out/recovery.dat" | sort -u | tr '\n' ' ')
  gnuplot <<PLOT || say "soak: gnuplot could not draw the plot"
set terminal pngcairo size 1100,800 noenhanced
set output "$out/plot.png"
set multiplot layout 2,1 title "Fault run on $server, $minutes minutes, seed $seed"
set grid
set key outside right
set xlabel "minutes"
set ylabel "resident memory (MiB)"
plot "$out/memory.dat" using 1:(\$2 / 1024) with linespoints title "resident memory"
set xlabel "seconds into the run"
set ylabel "recovery (ms)"
set yrange [0:1100<*]
plot for [kind in "$recovered_kinds"] "$out/recovery.dat" using 1:(strcol(2) eq kind ? \$3 : 1/0) \\
       with points pointsize 1.5 title kind, \\
     $RECOVERY_BOUND_MS with lines dashtype 2 title "bound"
unset multiplot
PLOT
}
