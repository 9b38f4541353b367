#include "bare_client.h"

#include <pulse/pulseaudio.h>

namespace bench {

namespace {

constexpr pa_usec_t kTargetLatency = 20'000;   // microseconds, as the program asks
constexpr pa_usec_t kReplyTimeout = 2'000'000;
const pa_sample_spec kSpec{PA_SAMPLE_S16LE, 44100, 2};

pa_cvolume VolumeOf(const StereoLevels& levels)
{
    pa_cvolume volume;
    volume.channels = 2;
    volume.values[0] = pa_sw_volume_from_linear(levels.left);
    volume.values[1] = pa_sw_volume_from_linear(levels.right);
    return volume;
}

}  // namespace

struct BareClient::Impl {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    std::string sink;  // of the open stream
    std::string error;
    bool answered = false;
    bool succeeded = false;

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
        sink.clear();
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

    // With the lock held: waits for the answer to `operation`, whose
    // callback is one of the two below.
    bool Answer(pa_operation* operation)
    {
        if (!operation)
            return false;
        const bool came = Wait([this] { return answered; });
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return came && succeeded;
    }
    void Prepare()
    {
        answered = false;
        succeeded = false;
    }
    static void OnSuccess(int success, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        impl->answered = true;
        impl->succeeded = success != 0;
        impl->Signal();
    }
    static void OnStreamSuccess(pa_stream*, int success, void* self) { OnSuccess(success, self); }
    static void OnContextSuccess(pa_context*, int success, void* self) { OnSuccess(success, self); }

    bool OpenStream(const std::string& sinkName, const StreamSetup& setup);
    bool WriteAndDrain(const std::vector<int16_t>& frames);
};

bool BareClient::Impl::OpenStream(const std::string& sinkName, const StreamSetup& setup)
{
    CloseStream();
    pa_proplist* properties = pa_proplist_new();
    if (setup.noRestore)
        pa_proplist_sets(properties, "state.restore-props", "false");
    stream = pa_stream_new_with_proplist(context, "bare beep", &kSpec, nullptr, properties);
    pa_proplist_free(properties);
    if (!stream)
        return false;
    sink = sinkName;
    pa_stream_set_state_callback(
        stream, [](pa_stream*, void* self) { static_cast<Impl*>(self)->Signal(); }, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = attributes.prebuf = attributes.minreq = attributes.fragsize = static_cast<uint32_t>(-1);
    attributes.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kTargetLatency, &kSpec));
    auto flags = PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE;
    if (setup.corked)
        flags |= PA_STREAM_START_CORKED;
    const pa_cvolume volume = VolumeOf(setup.levels.value_or(StereoLevels{}));
    return pa_stream_connect_playback(stream, sinkName.c_str(), &attributes, static_cast<pa_stream_flags_t>(flags),
                                      setup.levels ? &volume : nullptr, nullptr) == 0 &&
           Wait([this] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; }) &&
           pa_stream_get_state(stream) == PA_STREAM_READY;
}

bool BareClient::Impl::WriteAndDrain(const std::vector<int16_t>& frames)
{
    if (!stream ||
        pa_stream_write(stream, frames.data(), frames.size() * sizeof(int16_t), nullptr, 0, PA_SEEK_RELATIVE) != 0)
        return false;
    if (pa_operation* drain = pa_stream_drain(stream, nullptr, nullptr))
        pa_operation_unref(drain);
    return true;
}

BareClient::BareClient(const std::string& name) : impl_(std::make_unique<Impl>())
{
    Impl& d = *impl_;
    d.loop = pa_threaded_mainloop_new();
    if (!d.loop || pa_threaded_mainloop_start(d.loop) < 0) {
        d.error = "no main loop";
        return;
    }
    pa_threaded_mainloop_lock(d.loop);
    d.context = pa_context_new(pa_threaded_mainloop_get_api(d.loop), name.c_str());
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
    const bool played = d.OpenStream(sink, {}) && d.WriteAndDrain(frames);
    pa_threaded_mainloop_unlock(d.loop);
    return played;
}

bool BareClient::PlayKept(const std::string& sink, const std::vector<int16_t>& frames)
{
    Impl& d = *impl_;
    pa_threaded_mainloop_lock(d.loop);
    const bool open = (d.stream && d.sink == sink && pa_stream_get_state(d.stream) == PA_STREAM_READY) ||
                      d.OpenStream(sink, {});
    const bool played = open && d.WriteAndDrain(frames);
    pa_threaded_mainloop_unlock(d.loop);
    return played;
}

bool BareClient::Flush()
{
    Impl& d = *impl_;
    pa_threaded_mainloop_lock(d.loop);
    d.Prepare();
    const bool answered = d.stream && d.Answer(pa_stream_flush(d.stream, Impl::OnStreamSuccess, &d));
    pa_threaded_mainloop_unlock(d.loop);
    return answered;
}

bool BareClient::Open(const std::string& sink, const StreamSetup& setup)
{
    Impl& d = *impl_;
    pa_threaded_mainloop_lock(d.loop);
    const bool open = d.OpenStream(sink, setup);
    pa_threaded_mainloop_unlock(d.loop);
    return open;
}

bool BareClient::Write(const std::vector<int16_t>& frames)
{
    Impl& d = *impl_;
    pa_threaded_mainloop_lock(d.loop);
    const bool written = d.WriteAndDrain(frames);
    pa_threaded_mainloop_unlock(d.loop);
    return written;
}

bool BareClient::SetLevels(const StereoLevels& levels)
{
    Impl& d = *impl_;
    pa_threaded_mainloop_lock(d.loop);
    d.Prepare();
    const pa_cvolume volume = VolumeOf(levels);
    const bool set = d.stream && d.Answer(pa_context_set_sink_input_volume(d.context, pa_stream_get_index(d.stream),
                                                                          &volume, Impl::OnContextSuccess, &d));
    pa_threaded_mainloop_unlock(d.loop);
    return set;
}

bool BareClient::Cork(bool corked)
{
    Impl& d = *impl_;
    pa_threaded_mainloop_lock(d.loop);
    d.Prepare();
    const bool done = d.stream && d.Answer(pa_stream_cork(d.stream, corked ? 1 : 0, Impl::OnStreamSuccess, &d));
    pa_threaded_mainloop_unlock(d.loop);
    return done;
}

void BareClient::Close()
{
    Impl& d = *impl_;
    pa_threaded_mainloop_lock(d.loop);
    d.CloseStream();
    pa_threaded_mainloop_unlock(d.loop);
}

}  // namespace bench
