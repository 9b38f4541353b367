/*
 * Drives a libpulse connection whose callbacks run on a loop thread: the state callback and the
 * deadline timer merely signal, and a waiter holding the lock then tests its condition again.
 * Connect must come first, since the lock, the context and the timers rest on the loop it makes.
 * The destructor undoes as much of Connect as was reached.
 */
#include "pulse_client.h"

PulseClient::~PulseClient()
{
    if (!loop_)
        return;
    // Joins the loop's thread, so the caller must not hold the lock here.
    pa_threaded_mainloop_stop(loop_);
    if (context_) {
        // Disconnecting changes the state, which would otherwise call back into the object being
        // destroyed.
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    pa_threaded_mainloop_free(loop_);
}

std::string PulseClient::Connect(const std::string& name, std::chrono::milliseconds timeout)
{
    loop_ = pa_threaded_mainloop_new();
    if (!loop_ || pa_threaded_mainloop_start(loop_) < 0)
        return "no main loop";
    const Lock lock(*this);
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), name.c_str());
    if (!context_)
        return "no sound server";
    pa_context_set_state_callback(
        context_, [](pa_context*, void* self) { static_cast<PulseClient*>(self)->Signal(); }, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return "no sound server";
    const auto settled = [this] {
        const pa_context_state_t state = pa_context_get_state(context_);
        // A failed or terminated context ends the wait too, so a refusal is reported without
        // sitting out the timeout.
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    };
    if (!Wait(settled, timeout))
        return "the sound server did not answer";
    if (pa_context_get_state(context_) != PA_CONTEXT_READY)
        return "no sound server";
    return {};
}

PulseClient::Lock::Lock(const PulseClient& client) : loop_(client.loop_)
{
    pa_threaded_mainloop_lock(loop_);
}

PulseClient::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(loop_);
}

std::string PulseClient::Error() const
{
    return pa_strerror(pa_context_errno(context_));
}

pa_time_event* PulseClient::WakeAt(pa_usec_t deadline)
{
    return pa_context_rttime_new(
        context_, deadline,
        [](pa_mainloop_api*, pa_time_event*, const timeval*, void* self) { static_cast<PulseClient*>(self)->Signal(); },
        this);
}

void PulseClient::Free(pa_time_event* timer)
{
    if (timer)
        pa_threaded_mainloop_get_api(loop_)->time_free(timer);
}
