#pragma once

// One client connection to the sound server of PULSE_SERVER, for the harness
// and the benchmarks: a threaded main loop, a context on it, and waits for
// the server that end at a deadline. Linked to libpulse as its clients are;
// the simulator's own layer (sound/) is apart from it, so that the bare
// client that the layer is measured against stays a peer.
//
// The loop's thread calls the library's callbacks with the loop's lock held;
// every other thread takes the lock (Lock) before it touches the context or
// a stream on it. A callback that a waiter depends on calls Signal().

#include <pulse/pulseaudio.h>

#include <chrono>
#include <string>

class PulseClient {
public:
    PulseClient() = default;
    // Stops the loop's thread first, so that no callback runs while the
    // context goes; streams on it are their owners' to end before.
    ~PulseClient();
    PulseClient(const PulseClient&) = delete;
    PulseClient& operator=(const PulseClient&) = delete;

    // Starts the loop and connects as `name` within `timeout`, without
    // starting a server. Empty once connected; otherwise why not.
    std::string Connect(const std::string& name, std::chrono::milliseconds timeout);

    class Lock {
    public:
        explicit Lock(const PulseClient& client);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    // With the lock held: waits until `done` holds, looking again whenever a
    // callback signals, at most `timeout`; true when it holds.
    template <typename Done>
    bool Wait(Done done, std::chrono::milliseconds timeout);

    // Wakes a waiter; the loop's thread.
    void Signal() const { pa_threaded_mainloop_signal(loop_, 0); }

    pa_context* Context() const { return context_; }
    // The server's last error on this connection, in its words.
    std::string Error() const;

private:
    // A timer that signals at `deadline` (pa_rtclock_now's microseconds), so
    // that a wait ends then even when no callback comes; null when none can
    // be had.
    pa_time_event* WakeAt(pa_usec_t deadline);
    void Free(pa_time_event* timer);
    void Block() const { pa_threaded_mainloop_wait(loop_); }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

template <typename Done>
bool PulseClient::Wait(Done done, std::chrono::milliseconds timeout)
{
    const pa_usec_t deadline =
        pa_rtclock_now() + static_cast<pa_usec_t>(std::chrono::microseconds(timeout).count());
    pa_time_event* timer = nullptr;
    bool met = done();
    while (!met && pa_rtclock_now() < deadline) {
        if (!timer && !(timer = WakeAt(deadline)))
            break;
        Block();
        met = done();
    }
    Free(timer);
    return met;
}
