/*
 * Plays 16-bit stereo sound through one PulseAudio stream at a time, with little between the
 * caller and the library. The public calls that touch the stream take the client's lock and then
 * work on Impl, whose helpers expect that lock to be held. A request that needs an answer goes
 * through Prepare, the library call and Answer, while the callbacks set two shared flags and
 * signal the waiter. Playing only queues the sound and does not wait for its end.
 */
#include "bare_client.h"

#include "pulse_client.h"

#include <pulse/pulseaudio.h>

namespace bench {

namespace {

// The limit for a single wait, not for a whole call.
constexpr std::chrono::seconds kReplyTimeout{2};
// Two samples of two bytes make a frame of 4 bytes, so a second takes 176400 bytes.
const pa_sample_spec kSampleSpec{PA_SAMPLE_S16LE, 44100, 2};

// Levels are linear factors, which PulseAudio maps to its cubic scale: 1 gives PA_VOLUME_NORM, and
// 0.5 about 79 percent of it.
pa_cvolume VolumeOf(const StereoLevels& levels)
{
    pa_cvolume volume;
    volume.channels = 2;
    volume.values[0] = pa_sw_volume_from_linear(levels.left);
    volume.values[1] = pa_sw_volume_from_linear(levels.right);
    return volume;
}

}  // namespace

// The connection, its one stream and the answer to the request under way. There is a single pair
// of answer flags, so requests must run one after another under the lock.
struct BareClient::Impl {
    PulseClient client;  // declared first: stopped last, after the stream
    pa_usec_t targetLatency = 0;
    pa_stream* stream = nullptr;
    std::string sink;  // of the open stream
    std::string error;
    bool answered = false;
    bool succeeded = false;

    ~Impl()
    {
        if (!stream)
            return;
        // The lock is released when this body ends, before the members, the client among them, are
        // destroyed.
        const PulseClient::Lock lock(client);
        CloseStream();
    }

    void CloseStream()
    {
        if (!stream)
            return;
        // The callback goes first, since disconnecting changes the stream's state and would
        // otherwise call back into this object.
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        // A null stream makes a second close do nothing.
        stream = nullptr;
        sink.clear();
    }

    // With the lock held: waits for the answer to `operation`, whose
    // callback is one of the two below.
    bool Answer(pa_operation* operation)
    {
        // Null means the request was never sent, so no callback would come to end the wait.
        if (!operation)
            return false;
        const bool came = client.Wait([this] { return answered; }, kReplyTimeout);
        // After a timeout this keeps a late answer from setting the flags during the next request.
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return came && succeeded;
    }
    // Must run before the request is sent; otherwise Answer would take the previous request's
    // flags for this one's.
    void Prepare()
    {
        answered = false;
        succeeded = false;
    }
    static void OnSuccess(int success, void* self)
    {
        auto* impl = static_cast<Impl*>(self);
        // Both flags are set before the signal, so the woken waiter sees the full result.
        impl->answered = true;
        impl->succeeded = success != 0;
        impl->client.Signal();
    }
    static void OnStreamSuccess(pa_stream*, int success, void* self) { OnSuccess(success, self); }
    static void OnContextSuccess(pa_context*, int success, void* self) { OnSuccess(success, self); }

    bool OpenStream(const std::string& sinkName, const StreamSetup& setup);
    bool WriteAndDrain(const std::vector<int16_t>& frames);
};

// Replaces the open stream, if there is one. When connecting fails, the stream object stays until
// the next close, which is why PlayKept also checks its state.
bool BareClient::Impl::OpenStream(const std::string& sinkName, const StreamSetup& setup)
{
    CloseStream();
    pa_proplist* properties = pa_proplist_new();
    if (setup.noRestore)
        pa_proplist_sets(properties, "state.restore-props", "false");
    stream = pa_stream_new_with_proplist(client.Context(), "bare beep", &kSampleSpec, nullptr, properties);
    // The stream has its own copy of the properties by now.
    pa_proplist_free(properties);
    if (!stream)
        return false;
    sink = sinkName;
    // Set before connecting, so that the wait below is woken by the state changes that follow.
    pa_stream_set_state_callback(
        stream, [](pa_stream*, void* self) { static_cast<Impl*>(self)->client.Signal(); }, this);
    pa_buffer_attr attributes{};
    // The value -1 leaves these sizes to the server.
    attributes.maxlength = attributes.prebuf = attributes.minreq = attributes.fragsize = static_cast<uint32_t>(-1);
    // A latency of 10000 microseconds is 441 frames, or 1764 bytes.
    attributes.tlength = static_cast<uint32_t>(pa_usec_to_bytes(targetLatency, &kSampleSpec));
    // DONT_MOVE keeps the stream on the sink it was opened for, so the recorded name stays true.
    auto flags = PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE;
    if (setup.corked)
        flags |= PA_STREAM_START_CORKED;
    // Without levels a null volume is passed below and this value goes unused.
    const pa_cvolume volume = VolumeOf(setup.levels.value_or(StereoLevels{}));
    // The wait also ends when the stream fails, so the last test tells ready from failed.
    return pa_stream_connect_playback(stream, sinkName.c_str(), &attributes, static_cast<pa_stream_flags_t>(flags),
                                      setup.levels ? &volume : nullptr, nullptr) == 0 &&
           client.Wait([this] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; }, kReplyTimeout) &&
           pa_stream_get_state(stream) == PA_STREAM_READY;
}

bool BareClient::Impl::WriteAndDrain(const std::vector<int16_t>& frames)
{
    // With no free callback the library copies the samples, so `frames` may go once this returns.
    // It must hold whole left-right pairs.
    if (!stream ||
        pa_stream_write(stream, frames.data(), frames.size() * sizeof(int16_t), nullptr, 0, PA_SEEK_RELATIVE) != 0)
        return false;
    // The drain lets a sound shorter than the prebuffer start. Its answer is not awaited: true
    // means queued, not played.
    if (pa_operation* drain = pa_stream_drain(stream, nullptr, nullptr))
        pa_operation_unref(drain);
    return true;
}

BareClient::BareClient(uint32_t targetLatencyUsec, const std::string& name) : impl_(std::make_unique<Impl>())
{
    impl_->targetLatency = targetLatencyUsec;
    // A failed connection does not throw; its text is kept for Failed.
    impl_->error = impl_->client.Connect(name, kReplyTimeout);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
BareClient::~BareClient() = default;

std::string BareClient::Failed() const
{
    return impl_->error;
}

// Opens a new stream on every call, which drops what an earlier one had still to play.
bool BareClient::Play(const std::string& sink, const std::vector<int16_t>& frames)
{
    Impl& d = *impl_;
    const PulseClient::Lock lock(d.client);
    return d.OpenStream(sink, {}) && d.WriteAndDrain(frames);
}

bool BareClient::PlayKept(const std::string& sink, const std::vector<int16_t>& frames)
{
    Impl& d = *impl_;
    const PulseClient::Lock lock(d.client);
    // Reuses the stream only if it is on the same sink and still ready; otherwise a new one
    // replaces it.
    const bool open = (d.stream && d.sink == sink && pa_stream_get_state(d.stream) == PA_STREAM_READY) ||
                      d.OpenStream(sink, {});
    return open && d.WriteAndDrain(frames);
}

bool BareClient::Flush()
{
    Impl& d = *impl_;
    const PulseClient::Lock lock(d.client);
    d.Prepare();
    // Throws away what is queued but keeps the stream open. False without a stream.
    return d.stream && d.Answer(pa_stream_flush(d.stream, Impl::OnStreamSuccess, &d));
}

bool BareClient::Open(const std::string& sink, const StreamSetup& setup)
{
    Impl& d = *impl_;
    const PulseClient::Lock lock(d.client);
    return d.OpenStream(sink, setup);
}

bool BareClient::Write(const std::vector<int16_t>& frames)
{
    Impl& d = *impl_;
    const PulseClient::Lock lock(d.client);
    return d.WriteAndDrain(frames);
}

bool BareClient::SetLevels(const StereoLevels& levels)
{
    Impl& d = *impl_;
    const PulseClient::Lock lock(d.client);
    d.Prepare();
    const pa_cvolume volume = VolumeOf(levels);
    // The volume belongs to the server's sink input, so it is set through the context by the
    // stream's index.
    return d.stream && d.Answer(pa_context_set_sink_input_volume(d.client.Context(), pa_stream_get_index(d.stream),
                                                                 &volume, Impl::OnContextSuccess, &d));
}

// True pauses the stream, false lets it run; this also starts one opened corked.
bool BareClient::Cork(bool corked)
{
    Impl& d = *impl_;
    const PulseClient::Lock lock(d.client);
    d.Prepare();
    return d.stream && d.Answer(pa_stream_cork(d.stream, corked ? 1 : 0, Impl::OnStreamSuccess, &d));
}

void BareClient::Close()
{
    Impl& d = *impl_;
    const PulseClient::Lock lock(d.client);
    d.CloseStream();
}

}  // namespace bench
