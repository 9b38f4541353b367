#!/usr/bin/env bash
# The documents' check (named_in_docs.sh) on documents of one line each:
# what exists passes, and each kind of name that has lost what it names, as
# after a rename, fails on its line.
#
#   named_in_docs_test.sh SOURCE BUILD
set -euo pipefail

source_dir=$1 build=$2
check="$(dirname "$0")/named_in_docs.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A run as scripts/bench records it, one figure against two peers, with
# '¦' for the table's '|': against paplay it misses its target, against the
# kept stream it holds.
run='¦ # ¦ Figure ¦ Ours ¦ Peer in the same run ¦ Ratio ¦ Target ¦ Holds ¦|¦---¦---¦---¦---¦---¦---¦---¦'
run+='|¦ 1 ¦ onset, median ¦ 11 ms ¦ paplay 27 ms ¦ 0.41x ¦ <= 0.3x paplay ¦ no ¦'
run+='|¦ 1 ¦ onset, median ¦ 11 ms ¦ kept stream 9 ms ¦ 1.25x ¦ <= 1.5x ¦ yes ¦|'

# shellcheck disable=SC2016  # the backticks are the documents' own
# Each row: what the check must say, then the document's text, in which a
# line of "~~~" fences a block. "ok N": everything exists, and the check
# looks up N names (so none goes unread); "missing": the check fails, and
# names the line.
rows=(
  'ok 1|The session is in `harness/desktop-session.bash`.'
  'missing|The session is in `harness/desktop-sessions.bash`.'
  'missing|The recorder is in `tool/sink_recorder.h`.'
  'ok 2|The loader is `riff_file.*` and its owner `global_module.h`.'
  'missing|The loader is `riff_files.*`.'
  'ok 3|Run `scripts/soak --seed 7 --minutes 3`.'
  'missing|Run `scripts/soak --seeds 7`.'
  'ok 3|A span may run on: `scripts/soak|--seed 7` and `harness/silence.h`.'
  'missing|A span may run on: `scripts/soak|--seeds 7`.'
  'ok 2|~~~|scripts/test --quick   # a comment --not-an-option|~~~'
  'missing|~~~|scripts/test --fast|~~~'
  'ok 2|`<build>/harness/beep-report --tsv FILE.wav`'
  'missing|`<build>/harness/beep-report --csv FILE.wav`'
  'missing|`<build>/harness/beep-reporter`'
  'ok 2|`kormel-obstacle -h` and `kormel-obstacle --version`'
  'missing|`kormel-obstacle --verbose`'
  'ok 4|`tests/support/private-pulse run ctest --test-dir build/test -L plays -R warning_end_to_end`'
  'missing|`tests/support/private-pulse run ctest --test-dir build/test -L playing`'
  'missing|`ctest --test-dir build/test -R warning_from_end_to_end`'
  'ok 2|`cmake --build build/test --target window_sound_tests`'
  'missing|`cmake --build build/test --target window_sounds_tests`'
  'ok 2|`build/test/tests/detection/detection_tests --gtest_filter=WorkedExamples/*`'
  'missing|`build/test/tests/detection/detection_tests --gtest_filter=NoSuchTable/*`'
  'ok 2|See [the map](docs/ARCHITECTURE.md) and ![the window](docs/window.png).'
  'missing|See [the map](docs/MAP.md).'
  'ok 5|`PulseDevice::Finish` (`sound/pulse_device.cpp`) and `mmioDescend`, `mmioRead` in `sound/riff_file.cpp`'
  'missing|`PulseDevice::Finnish` (`sound/pulse_device.cpp`)'
  'ok 2|installed as `/usr/share/man/man1/kormel-obstacle.1.gz` and `/usr/local/bin/kormel-obstacle`'
  'missing|installed as `/usr/share/man/man1/kormel.1.gz`'
  'ok 2|reports go to `build/demonstration/report.txt` and `build/soak/SERVER-seedS/table.txt`'
  'missing|reports go to `build/demonstrations/`'
  'missing|reports go to `build/demonstration/verdict.txt`'
  'ok 2|the warning sounds `beep.wav` and `<build>/app/chirp.wav`'
  'missing|the warning sound `<build>/app/bleep.wav`'
  'ok 2|~~~|cmake -S . -B my-build -DKORMEL_BUILD_TESTS=OFF|my-build/app/kormel-obstacle|~~~'
  'missing|~~~|cmake -S . -B my-build|my-build/app/kormel-obstacles|~~~'
  'missing|`my-build/app/kormel-obstacle`, where no command makes my-build'
  'ok 2|`sudo apt-get install g++ qt6-base-dev`'
  'missing|`sudo apt-get install qt6-base-devel`'
  'ok 2|`cmake -S . -B build/test -DKORMEL_WERROR=ON`'
  'missing|`cmake -S . -B build/test -DKORMEL_WERRORS=ON`'
  "ok 1|$run|- **onset, median**: 11 ms against *paplay 27 ms*, 0.41x; target <= 0.3x paplay. The server's cycle."
  "missing|$run|- **onset, median**: 11 ms against *kept stream 9 ms*, 1.25x; target <= 1.5x. Its row holds."
  "missing|$run|- **onset, median**: 11 ms against *paplay 30 ms*, 0.37x; target <= 0.3x paplay. No such row."
)

failures=0
number=0
for row in "${rows[@]}"; do
  number=$((number + 1))
  want=${row%%|*}
  names=""
  [[ $want != "ok "* ]] || { names=${want#ok }; want=ok; }
  doc="$work/row$number.md"
  tr '|' '\n' <<< "${row#*|}" | sed 's/¦/|/g' > "$doc"
  status=0
  "$check" "$source_dir" "$build" "$doc" > "$work/out" 2>&1 || status=$?
  case "$want:$status" in
    ok:0)
      grep -q "^named_in_docs: $names names checked" "$work/out" || {
        echo "FAIL row $number: expected $names names looked up: ${row#*|}"
        cat "$work/out"
        failures=$((failures + 1))
      } ;;
    missing:1)
      grep -q "^$doc:[0-9]*: " "$work/out" || {
        echo "FAIL row $number: the missing name is not reported on its line: ${row#*|}"
        cat "$work/out"
        failures=$((failures + 1))
      } ;;
    *)
      echo "FAIL row $number: expected $want, the check exited with $status: ${row#*|}"
      cat "$work/out"
      failures=$((failures + 1)) ;;
  esac
done
echo "$number rows, $failures failed"
[ $failures -eq 0 ]
