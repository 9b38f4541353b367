#pragma once

// The process's one connection to the sound server, served by a threaded
// main loop: "the server's thread". The library calls our callbacks on that
// thread with the loop's lock held; every other thread takes the lock
// (Lock) before it touches the connection, the sink cache or an open
// device, so all of them are only ever touched under it. Every wait for the
// server has a deadline, so a server that has gone away or stopped
// answering costs a caller about a second at most, and the next call tries
// again.
//
// The sink cache (sink_cache.h) follows the server's sinks and its default
// sink as they change, for as long as the connection lasts.
//
// A server that refuses the program is told apart from none by Unconnected,
// which reads libpulse's error once the connection has failed: "Access
// denied" (the server wants a cookie the program lacks) gives
// MMSYSERR_SERVERREFUSED, "The sound server refused the connection"; anything
// else, "Connection refused" for a missing socket among it, stays
// MMSYSERR_NODRIVER.

#include "failure_log.h"
#include "mm_types.h"
#include "pulse_library.h"
#include "sink_cache.h"

#include <cstdint>

class PulseConnection {
public:
    // Called on the server's thread, the lock held, whenever sinks have got
    // device numbers, with the last number given.
    using NumberedReport = void (*)(uint32_t lastDevice);
    // Called on the server's thread, the lock held, when the sink of this
    // server index has gone.
    using SinkGoneReport = void (*)(uint32_t sinkIndex);

    // Loads the client library and starts the server's thread; connects
    // nothing yet.
    PulseConnection(NumberedReport numbered, SinkGoneReport sinkGone);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Why this thread can have nothing of the server: no usable client
    // library (MMSYSERR_NODRIVER), or a call from the server's own thread,
    // which would deadlock on the loop's lock (MMSYSERR_ERROR). No failure
    // when it can.
    Failure Refusal() const;

    // Holds the main loop's lock for a call from outside the server's thread.
    class Lock {
    public:
        explicit Lock(PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    // The rest with the lock held.

    // Makes sure there is a connection with a filled sink cache. A
    // connection that failed (the server went away) is dropped and made
    // again. MMSYSERR_NOTANSWERING when the deadline passed first,
    // MMSYSERR_SERVERREFUSED when a server answered and would not let the
    // program in, MMSYSERR_NODRIVER when none is there.
    Failure Connect(pa_usec_t deadline);
    // A connection is under way but not ready yet.
    bool Connecting() const;
    // Drops the connection, if any: none of its reports comes after this.
    void Disconnect();
    pa_context* Context() const { return context_; }
    pa_threaded_mainloop* Loop() const { return loop_; }

    const Sink* Resolve(uint32_t deviceId) const { return cache_.Resolve(deviceId); }
    std::string Absence(uint32_t deviceId) const { return cache_.Absence(deviceId); }
    uint32_t DeviceCount() const { return cache_.DeviceCount(); }

    static pa_usec_t Deadline(pa_usec_t timeout) { return Pulse().rtclock_now() + timeout; }
    // Wakes a caller in Wait; any thread.
    void Signal() { Pulse().threaded_mainloop_signal(loop_, 0); }
    // Waits until `done` holds or the deadline passes; true when it holds.
    // Every callback signals the loop, so `done` is looked at again after
    // each event. `context` keeps the deadline's timer.
    template <typename Done>
    bool Wait(pa_context* context, pa_usec_t deadline, Done done);

private:
    Failure StartConnecting();
    Failure Unconnected() const;
    void DropContext();
    bool Ready() const;
    void OnContextState(pa_context* context);
    void OnSubscription(pa_context* context, pa_subscription_event_type_t event, uint32_t index);
    void RequestServerInfo(pa_context* context);
    void UpdateSink(const pa_sink_info& info);
    void ListingDone();
    void ReportNumbers(uint32_t givenBefore);

    NumberedReport numbered_;
    SinkGoneReport sinkGone_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    SinkCache cache_;
};

template <typename Done>
bool PulseConnection::Wait(pa_context* context, pa_usec_t deadline, Done done)
{
    pa_time_event* timer = nullptr;
    bool met = done();
    while (!met && Pulse().rtclock_now() < deadline) {
        if (!timer) {
            timer = Pulse().context_rttime_new(
                context, deadline,
                [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
                    static_cast<PulseConnection*>(self)->Signal();
                },
                this);
            if (!timer)
                break;
        }
        Pulse().threaded_mainloop_wait(loop_);
        met = done();
    }
    if (timer)
        Pulse().threaded_mainloop_get_api(loop_)->time_free(timer);
    return met;
}
