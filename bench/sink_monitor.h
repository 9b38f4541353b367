#pragma once

// The benchmarks' ear on a sink: an in-process record stream on the sink's
// monitor that timestamps every sound as it reaches the monitor.
//
// When a stream starts on a null sink, the sink renders the new sound at
// once and posts it to its monitor, which sends it on to this recorder
// without waiting for a fragment to fill: the first sample of a sound opens
// a chunk of its own. The time a sound reached the monitor is therefore the
// arrival time of the chunk that holds its first non-silent sample, less
// the one-way transport from the server to this process that libpulse
// measures on the stream (some microseconds). The recorder asks for 1 ms
// fragments, so the sink renders at most about 1 ms ahead.
//
// The same recorder times every program measured, ours and its peers, in
// CLOCK_MONOTONIC nanoseconds, the clock of Now().

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// CLOCK_MONOTONIC in nanoseconds; comparable across processes.
int64_t Now();

// One sound heard on the monitor, from its first non-silent frame up to the
// first silence of 10 ms after it.
struct HeardSound {
    int64_t onsetNs = 0;          // when its first non-silent frame reached the monitor
    int64_t frames = 0;           // from the first to the last non-silent frame
    int64_t longestGapFrames = 0;  // the longest run of silent frames inside it
    // RMS of each channel, fractions of full scale: over the whole sound,
    // and over its first 10 ms.
    double rmsLeft = 0;
    double rmsRight = 0;
    double firstRmsLeft = 0;
    double firstRmsRight = 0;
};

class SinkMonitor {
public:
    // Starts recording the monitor of sink `sink` ("front") on the server of
    // PULSE_SERVER. Check Failed() afterwards.
    explicit SinkMonitor(const std::string& sink);
    ~SinkMonitor();
    SinkMonitor(const SinkMonitor&) = delete;
    SinkMonitor& operator=(const SinkMonitor&) = delete;

    // Empty when the recorder runs; otherwise why it does not.
    std::string Failed() const;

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

    // Milliseconds of the fragments the server granted the recorder.
    double FragmentMs() const;

    static constexpr unsigned kRate = 44100;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bench
