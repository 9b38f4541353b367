#include "monitor_recorder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace soundtest {

MonitorRecorder::MonitorRecorder(const std::string& sink)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const std::string device = "--device=" + sink + ".monitor";
    const std::string rate = "--rate=" + std::to_string(kRecordRate);
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        // The recorder dies with the test, whatever happens to the test.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        dup2(pipeFds[1], STDOUT_FILENO);
        // PipeWire's session manager would move a recorder of the default
        // sink's monitor along when the default changes; this property (of
        // PipeWire's, passed through by pipewire-pulse) keeps it where it
        // is, as PulseAudio does.
        execlp("parec", "parec", device.c_str(), "--raw", "--format=s16le", rate.c_str(), "--channels=2",
               "--latency-msec=10", "--client-name=kormel-test-recorder", "--property=node.dont-reconnect=true",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    reader_ = std::thread([this, fd = pipeFds[0]] { ReadLoop(fd); });
}

MonitorRecorder::~MonitorRecorder()
{
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reader_.join();
}

void MonitorRecorder::ReadLoop(int fd)
{
    std::vector<char> buffer(8192);
    std::vector<char> pending;
    for (;;) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.insert(pending.end(), buffer.begin(), buffer.begin() + n);
        const size_t whole = pending.size() / 4 * 4;
        std::lock_guard lock(mutex_);
        const size_t old = samples_.size();
        samples_.resize(old + whole / 2);
        std::memcpy(samples_.data() + old, pending.data(), whole);
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
        arrived_.notify_all();
    }
    close(fd);
}

size_t MonitorRecorder::Frames() const
{
    std::lock_guard lock(mutex_);
    return samples_.size() / 2;
}

bool MonitorRecorder::WaitForFrames(size_t frames, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return samples_.size() / 2 >= frames; });
}

std::vector<int16_t> MonitorRecorder::Samples() const
{
    std::lock_guard lock(mutex_);
    return samples_;
}

std::vector<Window> Windows(const std::vector<int16_t>& samples, size_t fromFrame)
{
    std::vector<Window> windows;
    const size_t frames = samples.size() / 2;
    for (size_t start = fromFrame; start + kWindowFrames <= frames; start += kWindowFrames) {
        double left = 0;
        double right = 0;
        Window window;
        for (size_t i = start; i < start + kWindowFrames; ++i) {
            const double l = samples[2 * i];
            const double r = samples[2 * i + 1];
            left += l * l;
            right += r * r;
            // The pair that straddles the window's start counts too, so a window of
            // whole periods always holds the same number of crossings.
            if (i > 0 && samples[2 * (i - 1)] < 0 && l >= 0)
                ++window.leftCrossings;
        }
        window.left = std::sqrt(left / kWindowFrames);
        window.right = std::sqrt(right / kWindowFrames);
        windows.push_back(window);
    }
    return windows;
}

}  // namespace soundtest
