#include "bare_client.h"

#include <pulse/pulseaudio.h>

namespace bench {

namespace {

constexpr pa_usec_t kTargetLatency = 20'000;   // microseconds, as the program asks
constexpr pa_usec_t kReplyTimeout = 2'000'000;

}  // namespace

struct BareClient::Impl {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    std::string error;
    bool flushed = false;

    ~Impl()
    {
        if (!loop)
            return;
        pa_threaded_mainloop_stop(loop);
        CloseStream();
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        pa_threaded_mainloop_free(loop);
    }

    void CloseStream()
    {
        if (!stream)
            return;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    void Signal() { pa_threaded_mainloop_signal(loop, 0); }

    // With the lock held: waits for `done`, woken by the callbacks or by a
    // timer at the deadline.
    template <typename Done>
    bool Wait(Done done)
    {
        const pa_usec_t deadline = pa_rtclock_now() + kReplyTimeout;
        pa_time_event* timer = pa_context_rttime_new(
            context, deadline, [](pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
                static_cast<Impl*>(self)->Signal();
            },
            this);
        while (!done() && pa_rtclock_now() < deadline)
            pa_threaded_mainloop_wait(loop);
        pa_threaded_mainloop_get_api(loop)->time_free(timer);
        return done();
    }
};

BareClient::BareClient() : impl_(std::make_unique<Impl>())
{
    Impl& d = *impl_;
    d.loop = pa_threaded_mainloop_new();
    if (!d.loop || pa_threaded_mainloop_start(d.loop) < 0) {
        d.error = "no main loop";
        return;
    }
    pa_threaded_mainloop_lock(d.loop);
    d.context = pa_context_new(pa_threaded_mainloop_get_api(d.loop), "kormel-bench-bare-client");
    pa_context_set_state_callback(
        d.context, [](pa_context*, void* self) { static_cast<Impl*>(self)->Signal(); }, &d);
    if (pa_context_connect(d.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        !d.Wait([&d] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(d.context)) ||
                              pa_context_get_state(d.context) == PA_CONTEXT_READY; }) ||
        pa_context_get_state(d.context) != PA_CONTEXT_READY)
        d.error = "no sound server";
    pa_threaded_mainloop_unlock(d.loop);
}

BareClient::~BareClient() = default;

std::string BareClient::Failed() const
{
    return impl_->error;
}

bool BareClient::Play(const std::string& sink, const std::vector<int16_t>& frames)
{
    Impl& d = *impl_;
    pa_threaded_mainloop_lock(d.loop);
    d.CloseStream();
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 2};
    d.stream = pa_stream_new(d.context, "bare beep", &spec, nullptr);
    bool played = d.stream != nullptr;
    if (played) {
        pa_stream_set_state_callback(
            d.stream, [](pa_stream*, void* self) { static_cast<Impl*>(self)->Signal(); }, &d);
        pa_buffer_attr attributes{};
        attributes.maxlength = attributes.prebuf = attributes.minreq = attributes.fragsize =
            static_cast<uint32_t>(-1);
        attributes.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kTargetLatency, &spec));
        played = pa_stream_connect_playback(d.stream, sink.c_str(), &attributes, PA_STREAM_ADJUST_LATENCY, nullptr,
                                            nullptr) == 0 &&
                 d.Wait([&d] { return pa_stream_get_state(d.stream) != PA_STREAM_CREATING; }) &&
                 pa_stream_get_state(d.stream) == PA_STREAM_READY &&
                 pa_stream_write(d.stream, frames.data(), frames.size() * sizeof(int16_t), nullptr, 0,
                                 PA_SEEK_RELATIVE) == 0;
        if (played) {
            if (pa_operation* drain = pa_stream_drain(d.stream, nullptr, nullptr))
                pa_operation_unref(drain);
        }
    }
    pa_threaded_mainloop_unlock(d.loop);
    return played;
}

bool BareClient::Flush()
{
    Impl& d = *impl_;
    pa_threaded_mainloop_lock(d.loop);
    bool answered = false;
    if (d.stream) {
        d.flushed = false;
        pa_operation* flush = pa_stream_flush(
            d.stream,
            [](pa_stream*, int, void* self) {
                auto* impl = static_cast<Impl*>(self);
                impl->flushed = true;
                impl->Signal();
            },
            &d);
        if (flush) {
            answered = d.Wait([&d] { return d.flushed; });
            pa_operation_cancel(flush);
            pa_operation_unref(flush);
        }
    }
    pa_threaded_mainloop_unlock(d.loop);
    return answered;
}

}  // namespace bench
