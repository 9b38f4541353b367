#pragma once

// Records what a sink of the private sound server actually plays, through its
// monitor source, with the server's own recorder (parec) at low latency. A
// recorder stays attached for the whole test: it also keeps the idle null
// sink from buffering seconds ahead.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace soundtest {

// Signed 16-bit stereo at this rate.
inline constexpr unsigned kRecordRate = 44100;
// Recordings are judged in windows of 10 ms.
inline constexpr size_t kWindowFrames = kRecordRate / 100;

class MonitorRecorder {
public:
    // Records the monitor of the sink named `sink` ("front", "rear").
    explicit MonitorRecorder(const std::string& sink);
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    // Frames received so far.
    size_t Frames() const;
    // Waits until at least `frames` frames have arrived; false after `timeout`.
    bool WaitForFrames(size_t frames, std::chrono::milliseconds timeout) const;
    // Interleaved left, right samples of everything received so far.
    std::vector<int16_t> Samples() const;

private:
    void ReadLoop(int fd);

    pid_t pid_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<int16_t> samples_;
};

// The loudness of one 10 ms window: RMS of each channel, in sample units, and
// the rising zero crossings of the left channel.
struct Window {
    double left = 0;
    double right = 0;
    int leftCrossings = 0;
};

std::vector<Window> Windows(const std::vector<int16_t>& samples, size_t fromFrame = 0);

// A window counts as sounding above this RMS and as silent below the other;
// the null sinks give exact digital silence.
inline constexpr double kSounding = 1000;
inline constexpr double kSilent = 30;

}  // namespace soundtest
