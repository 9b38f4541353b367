#pragma once

// What a sink played, as the tests judge it: the samples of its recorder
// (SinkRecorder, from the harness) in windows of 10 ms.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sink_recorder.h"

namespace soundtest {

// Signed 16-bit stereo at this rate.
inline constexpr unsigned kRecordRate = SinkRecorder::kRate;
// Recordings are judged in windows of 10 ms.
inline constexpr size_t kWindowFrames = kRecordRate / 100;

// The loudness of one 10 ms window: RMS of each channel, in sample units, and
// the rising zero crossings of the left channel.
struct Window {
    double left = 0;
    double right = 0;
    double loudest = 0;  // of all the channels
    int leftCrossings = 0;
    bool gap = false;  // holds part of a gap (kGapFrames)
};

// A gap: at least 1 ms of digital silence, as the beep analyser counts one,
// with sound before and after it in what is judged, up to kLongestGapFrames.
// A loaded server leaves one when it misses a cycle (about 20 ms on
// PipeWire), and so does a recorder that lost a fragment; no tone of the
// tests has one (a zero crossing is a frame or two). A quiet of more than
// 100 ms is a pause between sounds, not a gap: the tests that judge gaps
// pause 150 ms or more between the sounds they judge together. Where sounds
// come closer (a warning's beeps), quiet is not told apart this way.
inline constexpr size_t kGapFrames = kRecordRate / 1000;
inline constexpr size_t kLongestGapFrames = kRecordRate / 10;

// The windows of interleaved `samples` of `channels` (left and right the
// first two), from frame `fromFrame`. A frame is silent when all its
// channels are.
std::vector<Window> Windows(const std::vector<int16_t>& samples, size_t fromFrame = 0, unsigned channels = 2);

// A tone of `hertz`, a whole number of periods in a window (a multiple of
// 100 Hz), as heard on `channel` of such samples in the window from frame
// `firstFrame`: its RMS, and the RMS of the rest of what the channel held
// there, in sample units. Window by window, a server's slight drift of the
// rate, which turns a tone's phase over a second, counts for nothing.
struct ToneHeard {
    double rms = 0;
    double rest = 0;
};
ToneHeard ToneInWindow(const std::vector<int16_t>& samples, unsigned channels, size_t firstFrame, unsigned channel,
                       double hertz);

// What a window's RMS says, in sample units. Sounding: a test's tone is
// heard in it (-30 dBFS and up). Silent: nothing was played in it (-61 dBFS
// and down; the null sinks give exact digital silence). These judge tones
// window by window; a sound's onset is timed by the recorder (silence.h), and
// a recording's beeps are found by the beep analyser (beep_detector.h), each
// to the frame.
inline constexpr double kSounding = 1000;
inline constexpr double kSilent = 30;

}  // namespace soundtest
