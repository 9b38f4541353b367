#pragma once

// The one recorder of what sinks play, for the tests, record-sinks and the
// benchmarks: an in-process record stream on a sink's monitor, on the sound
// server of PULSE_SERVER, that keeps every sample it receives and times every
// sound as it reaches the monitor.
//
// When a stream starts on a null sink, the sink renders the new sound at
// once and posts it to its monitor, which sends it on to this recorder
// without waiting for a fragment to fill: the first sample of a sound opens
// a chunk of its own. The time a sound reached the monitor is therefore the
// arrival time of the chunk that holds its first non-silent sample, less
// the one-way transport from the server to this process that libpulse
// measures on the stream (some microseconds; the least it has measured, as
// one measure on a loaded machine holds this process's own delay and would
// place a sound before it was played). The fragments asked for bound
// how far ahead an idle null sink renders, and so how much of a sound's
// start the monitor may miss: 1 ms for timing, 10 ms for checking what was
// played. A recorder attached also keeps an idle null sink from buffering
// seconds ahead.
//
// The recorder stays on its sink: PulseAudio does not move it, and on
// PipeWire node.dont-reconnect keeps WirePlumber from moving it along when
// the default sink changes. Times are CLOCK_MONOTONIC nanoseconds, those of
// MonotonicNs(), comparable across processes.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

int64_t MonotonicNs();

// One sound heard on the monitor, from its first non-silent frame up to the
// first silence of kQuietEndingAHeardSoundMs (silence.h, 10 ms) after it.
// A frame is silent when all its channels are; the levels are those of the
// first two channels.
struct HeardSound {
    int64_t onsetNs = 0;           // when its first non-silent frame reached the monitor
    int64_t frames = 0;            // from the first to the last non-silent frame
    int64_t longestGapFrames = 0;  // the longest run of silent frames inside it
    // RMS of each channel, fractions of full scale: over the whole sound,
    // and over its first 10 ms.
    double rmsLeft = 0;
    double rmsRight = 0;
    double firstRmsLeft = 0;
    double firstRmsRight = 0;
};

class SinkRecorder {
public:
    // Signed 16-bit stereo at this rate: the null sinks' own format.
    static constexpr unsigned kRate = 44100;
    static constexpr const char* kStereo = "front-left,front-right";

    // Starts recording the monitor of the sink named `sink` ("front"), asking
    // for fragments of `fragment`, in the channels of `channelMap` (the
    // server's names, "front-left,front-right,front-center,lfe,..."): a
    // sink's own map gives what it played on each of its channels. Returns
    // once it records or has failed: check Failed().
    explicit SinkRecorder(const std::string& sink,
                          std::chrono::microseconds fragment = std::chrono::milliseconds(10),
                          const std::string& channelMap = kStereo);
    ~SinkRecorder();
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;

    // Empty while it records; otherwise why it does not, or no longer does
    // (the server went away, the sink was removed).
    std::string Failed() const;
    // Milliseconds of the fragments the server granted.
    double FragmentMs() const;

    // What it received: frames counted from the first, holes as silence.
    size_t Frames() const;
    // Waits until at least `frames` frames have arrived; false after `timeout`.
    bool WaitForFrames(size_t frames, std::chrono::milliseconds timeout) const;
    // The channels of a frame: those of the channel map.
    unsigned Channels() const;
    // Interleaved samples of what is kept, left, right for stereo:
    // everything received, less what TakeSamples has handed over.
    std::vector<int16_t> Samples() const;
    // What is kept, handed over and kept no longer: for a recording of any
    // length that goes to a file as it comes.
    std::vector<int16_t> TakeSamples();

    // Waits until frames flow and then `warmUp` more: a fresh null sink
    // delivers late or not at all for a while.
    bool WaitUntilFlowing(std::chrono::milliseconds warmUp, std::chrono::milliseconds timeout);

    // The first sound whose onset reached the monitor at or after `sinceNs`,
    // once it has ended; nothing when none has within `timeout`.
    std::optional<HeardSound> WaitForSound(int64_t sinceNs, std::chrono::milliseconds timeout);

    // The onset time of the first sound that began at or after `sinceNs`, as
    // soon as it has arrived; nothing when none has within `timeout`.
    std::optional<int64_t> WaitForOnset(int64_t sinceNs, std::chrono::milliseconds timeout);

    // True when nothing but silence has reached the monitor since `sinceNs`.
    bool SilentSince(int64_t sinceNs) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Frames from the first to the last non-silent one of interleaved stereo
// `samples`: what the recorder hears of them when they are played whole
// (HeardSound::frames).
int64_t SoundingFrames(const std::vector<int16_t>& samples);

// The sinks of the sound server, by index and name, in the server's order.
struct SinkEntry {
    uint32_t index = 0;
    std::string name;
};

// Empty on success, otherwise why the server could not be asked.
std::string ListSinks(std::vector<SinkEntry>& sinks);
