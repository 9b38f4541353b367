#!/usr/bin/env bash
# Through the private sound server: a beep played three times on the rear
# sink, 300 ms and then 600 ms apart, while both monitors are recorded, is
# found three times on rear and never on front. While the recording runs,
# its header counts the frames written so far, as recording-frames reads
# them.
#
#   record_sinks_test.sh RECORD_SINKS BEEP_REPORT RECORDING_FRAMES BEEP_WAV
set -euo pipefail

record_sinks=$1 beep_report=$2 recording_frames=$3 beep_wav=$4
# shellcheck source=harness/session-measures.bash
source "$(dirname "$0")/../../harness/session-measures.bash"
[ -n "${PULSE_SERVER:-}" ] || { echo "FAIL: no PULSE_SERVER; run under tests/support/private-pulse" >&2; exit 1; }

work=$(mktemp -d /tmp/kormel-record-sinks.XXXXXX)
recorder=""
cleanup() {
  if [ -n "$recorder" ]; then
    kill -TERM "$recorder" 2>/dev/null || true
    wait "$recorder" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

"$record_sinks" --ready-file="$work/ready" "$work" front rear &
recorder=$!
for _ in $(seq 300); do
  [ -e "$work/ready" ] && break
  kill -0 "$recorder" 2>/dev/null || fail "record-sinks ended before it was ready"
  sleep 0.1
done
[ -e "$work/ready" ] || fail "record-sinks was not ready within 30 s"

paplay --device=rear "$beep_wav"
sleep 0.3
# Half-way: what the header says so far.
frames_so_far=$("$recording_frames" "$work/rear.wav")
live=$("$beep_report" --tsv "$work/rear.wav")
paplay --device=rear "$beep_wav"
sleep 0.6
paplay --device=rear "$beep_wav"
sleep 0.3   # the quiet after the last beep, so that it is not cut

kill -TERM "$recorder"
status=0
wait "$recorder" || status=$?
recorder=""
[ $status -eq 0 ] || fail "record-sinks ended with status $status"

report=$("$beep_report" --tsv "$work/front.wav" "$work/rear.wav")
echo "$report"

# Fields of the rows of one kind for one sink, by column name, from REPORT
# (the final report unless given).
field() {
  local kind=$1 sink=$2 column=$3 table=${4:-$report}
  session_columns "$kind" file "$column" <<< "$table" | awk -F'\t' -v file="$work/$sink.wav" '$1 == file { print $2 }'
}

# The header while recording: complete, counting the frames so far, which
# hold the first beep; the final recording holds at least as many.
[ "$(field summary rear header "$live")" = complete ] || fail "while recording, the header does not count the frames"
[ "$(field summary rear beeps "$live")" -ge 1 ] || fail "the frames so far do not hold the first beep"
[ "$frames_so_far" -gt 0 ] || fail "recording-frames says $frames_so_far frames while recording"
final_frames=$("$recording_frames" "$work/rear.wav")
[ "$final_frames" -ge "$frames_so_far" ] || fail "$final_frames frames at the end, $frames_so_far half-way"

[ "$(field summary front beeps)" = 0 ] || fail "beeps on front"
[ "$(field summary rear beeps)" = 3 ] || fail "not 3 beeps on rear"
[ "$(field summary rear header)" = complete ] || fail "the rear recording's header is incomplete"
[ "$(field beep rear cut | tr '\n' ' ')" = "- - - " ] || fail "a beep on rear is cut"

# paplay returns once its sound has played, so each onset comes at least the
# pause after the one before: lower bounds only, whatever the machine's load.
intervals=($(field beep rear interval_ms))
awk -v a="${intervals[1]}" -v b="${intervals[2]}" 'BEGIN { exit !(a >= 300 && b >= 600) }' \
  || fail "intervals ${intervals[*]} ms are shorter than the pauses"

# The sink plays the file at full volume, the same on both channels.
for row in $(field beep rear rms_left) $(field beep rear rms_right); do
  awk -v level="$row" 'BEGIN { exit !(level > 0.25 && level < 0.4) }' || fail "level $row"
done
for ratio in $(field beep rear right_over_left); do
  awk -v r="$ratio" 'BEGIN { exit !(r > 0.99 && r < 1.01) }' || fail "right/left $ratio"
done
echo "PASS"
