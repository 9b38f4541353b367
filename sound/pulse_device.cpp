#include "pulse_device.h"

#include "product.h"
#include "pulse_causes.h"
#include "test_seams.h"

#include <algorithm>

namespace {

// A sound is handed over in pieces of about this length, each converted at
// the levels of its moment: a level change reaches a sound that is playing
// after at most this much, and a beep of the warning goes in one piece,
// whole, so that a busy machine cannot make it run dry half-way. A long
// sound is fed a piece at a time from the server's requests.
constexpr pa_usec_t kPieceLength = 100 * PA_USEC_PER_MSEC;

constexpr const char* kStreamName = "Obstacle warning";

// The longest Reset waits for the server to confirm that it dropped the
// sound; the buffer is reported done in any case.
constexpr pa_usec_t kFlushTimeout = 500 * PA_USEC_PER_MSEC;

}  // namespace

PulseDevice::PulseDevice(PulseConnection& connection, const std::string& sinkName, const StreamFormat& format,
                         WaveOutCallback callback, uintptr_t instance)
    : connection_(connection), sinkName_(sinkName), format_(format), callback_(callback), instance_(instance)
{
}

PulseDevice::~PulseDevice()
{
    Cancel(drain_);
    Cancel(flush_);
    Cancel(park_);
    if (finishEmpty_)
        LoopApi()->defer_free(finishEmpty_);
    if (!stream_)
        return;
    Pulse().stream_set_write_callback(stream_, nullptr, nullptr);
    Pulse().stream_set_underflow_callback(stream_, nullptr, nullptr);
    if (Pulse().stream_get_state(stream_) == PA_STREAM_CREATING) {
        // The server has not answered yet (an open that timed out), and a
        // stream cannot be disconnected before it has: left alone, it would
        // stay on the server as a silent sound until the program ends. It
        // ends itself once the answer comes, and takes our reference with it.
        Pulse().stream_set_state_callback(stream_, &EndOnceCreated, nullptr);
        return;
    }
    Pulse().stream_set_state_callback(stream_, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(Pulse().stream_get_state(stream_)))
        Pulse().stream_disconnect(stream_);
    Pulse().stream_unref(stream_);
}

// Server's thread: the state of a stream that its device gave up while the
// server was creating it.
void PulseDevice::EndOnceCreated(pa_stream* stream, void*)
{
    const pa_stream_state_t state = Pulse().stream_get_state(stream);
    if (state == PA_STREAM_READY) {
        Pulse().stream_disconnect(stream);
    } else if (!PA_STREAM_IS_GOOD(state)) {
        Pulse().stream_set_state_callback(stream, nullptr, nullptr);
        Pulse().stream_unref(stream);
    }
}

pa_mainloop_api* PulseDevice::LoopApi() const
{
    return Pulse().threaded_mainloop_get_api(connection_.Loop());
}

Failure PulseDevice::Open(uint32_t levels, pa_usec_t deadline)
{
    gains_ = GainsFor(levels, format_.map);
    pa_context* const context = connection_.Context();
    Proplist properties(Pulse().proplist_new());
    Pulse().proplist_sets(properties.get(), PA_PROP_MEDIA_ROLE, "event");
    Pulse().proplist_sets(properties.get(), PA_PROP_APPLICATION_ICON_NAME, Product::kIconName);
    stream_ = Pulse().stream_new_with_proplist(context, kStreamName, &format_.sampleSpec, &format_.map,
                                               properties.get());
    if (!stream_) {
        const int error = Pulse().context_errno(context);
        return {error == PA_ERR_INVALID ? WAVERR_BADFORMAT : MMSYSERR_NOMEM,
                "make a stream: " + PulseErrorText(error)};
    }
    Pulse().stream_set_state_callback(
        stream_, [](pa_stream*, void* self) { static_cast<PulseDevice*>(self)->OnStreamState(); }, this);
    Pulse().stream_set_write_callback(
        stream_, [](pa_stream*, size_t bytes, void* self) { static_cast<PulseDevice*>(self)->OnWriteRequest(bytes); },
        this);
    Pulse().stream_set_underflow_callback(
        stream_, [](pa_stream*, void* self) { static_cast<PulseDevice*>(self)->OnUnderflow(); }, this);

    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = static_cast<uint32_t>(Pulse().usec_to_bytes(kTargetLatency, &format_.sampleSpec));
    attributes.prebuf = static_cast<uint32_t>(-1);
    attributes.minreq = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(-1);
    // The sound stays on the device asked for: if that sink goes away, the
    // sound ends rather than moving to another one. No volume is given: the
    // levels are in the samples, and the stream's volume is the user's.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (Pulse().stream_connect_playback(stream_, sinkName_.c_str(), &attributes, flags, nullptr, nullptr) < 0)
        return {MMSYSERR_ERROR, "connect the stream: " + StreamCause(stream_)};

    const bool settled = connection_.Wait(context, deadline, [this] {
        const pa_stream_state_t state = Pulse().stream_get_state(stream_);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (Pulse().stream_get_state(stream_) != PA_STREAM_READY)
        return OpenFailure(settled);
    const pa_buffer_attr* granted = Pulse().stream_get_buffer_attr(stream_);
    grantedLatency_ = granted ? Pulse().bytes_to_usec(granted->tlength, &format_.sampleSpec) : 0;
    pieceBytes_ = std::max<size_t>(granted ? granted->tlength : 0,
                                   Pulse().usec_to_bytes(kPieceLength, &format_.sampleSpec));
    return {};
}

Failure PulseDevice::OpenFailure(bool settled) const
{
    if (!settled)
        return {MMSYSERR_NOTANSWERING, "the stream got no answer in time: " + StreamCause(stream_)};
    const std::string cause = "the stream failed: " + StreamCause(stream_);
    switch (Pulse().context_errno(Pulse().stream_get_context(stream_))) {
    case PA_ERR_NOENTITY:
        return {MMSYSERR_BADDEVICEID, cause};  // the sink went away since it was listed
    case PA_ERR_INVALID:
    case PA_ERR_NOTSUPPORTED:
        return {WAVERR_BADFORMAT, cause};
    case PA_ERR_CONNECTIONTERMINATED:
        return {MMSYSERR_SERVERLOST, cause};
    case PA_ERR_TIMEOUT:
        return {MMSYSERR_NOTANSWERING, cause};
    default:
        return {MMSYSERR_ERROR, cause};
    }
}

void PulseDevice::Opened(uintptr_t id)
{
    id_ = id;
}

MMRESULT PulseDevice::WhyBroken() const
{
    pa_context* context = Pulse().stream_get_context(stream_);
    if (Pulse().context_get_state(context) != PA_CONTEXT_READY)
        return MMSYSERR_SERVERLOST;
    if (Pulse().context_errno(context) == PA_ERR_TIMEOUT)
        return MMSYSERR_NOTANSWERING;
    return MMSYSERR_DEVICEREMOVED;
}

bool PulseDevice::Playable() const
{
    return !broken_ && Pulse().stream_get_state(stream_) == PA_STREAM_READY;
}

Failure PulseDevice::Health()
{
    if (!broken_ && Pulse().stream_get_state(stream_) != PA_STREAM_READY) {
        broken_ = WhyBroken();
        brokenCause_ = "the stream failed: " + StreamCause(stream_);
    }
    if (!broken_)
        return {};
    return {broken_, brokenCause_};
}

// Why a call on a stream failed: its death, or a refusal of `step`.
Failure PulseDevice::StreamError(const char* step)
{
    if (Failure died = Health())
        return died;
    return {MMSYSERR_ERROR, std::string(step) + ": " + StreamCause(stream_)};
}

MMRESULT PulseDevice::Tell(const char* verb, const Failure& failure) const
{
    if (failure && !failure.cause.empty())
        LogFailure(std::string(verb) + " on sink \"" + sinkName_ + "\"", failure.cause);
    return failure.code;
}

Failure PulseDevice::Write(WAVEHDR* header)
{
    // Only whole frames are played: the server refuses a partial one.
    const size_t frames = header->dwBufferLength / format_.source.FrameBytes();
    if (frames > 0 && !header->lpData)
        return {MMSYSERR_INVALPARAM, {}};

    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    queued_ = header;
    next_ = header->lpData;
    framesLeft_ = frames;
    Failure result;
    if (frames == 0) {
        // Done as soon as it is handed over, on the server's thread, unless
        // a reset ends it first.
        finishEmpty_ = LoopApi()->defer_new(
            LoopApi(),
            [](pa_mainloop_api* api, pa_defer_event* event, void* data) {
                auto* self = static_cast<PulseDevice*>(data);
                api->defer_free(event);
                self->finishEmpty_ = nullptr;
                self->Finish();
            },
            this);
        if (!finishEmpty_)
            result = {MMSYSERR_NOMEM, "the main loop made no deferred event"};
    } else {
        // The first piece now, the rest from the server's requests while it
        // plays. A parked stream is let go first, so that the piece starts
        // it as it starts a new one.
        result = Uncork();
        if (!result)
            result = Feed(pieceBytes_);
        if (!result && framesLeft_ == 0 && !StartDrain())
            result = StreamError("drain");
    }
    if (result) {
        ClearQueue();
        header->dwFlags &= ~WHDR_INQUEUE;
    }
    return result;
}

// Hands the server up to `budgetBytes` of the buffer in flight, in whole
// frames of the stream, converted at the device's levels straight into the
// server's memory.
Failure PulseDevice::Feed(size_t budgetBytes)
{
    const size_t outputFrameBytes = Pulse().frame_size(&format_.sampleSpec);
    const size_t sourceFrameBytes = format_.source.FrameBytes();
    size_t frames = std::min(framesLeft_, budgetBytes / outputFrameBytes);
    while (frames > 0) {
        void* buffer = nullptr;
        size_t bytes = frames * outputFrameBytes;
        if (Pulse().stream_begin_write(stream_, &buffer, &bytes) < 0)
            return StreamError("begin a write");
        const size_t count = std::min(frames, bytes / outputFrameBytes);
        if (count == 0) {
            Pulse().stream_cancel_write(stream_);
            return {MMSYSERR_NOMEM, "the server gave room for " + std::to_string(bytes) + " bytes, less than a frame"};
        }
        ConvertFrames(format_.source, next_, count, gains_, static_cast<float*>(buffer));
        if (Pulse().stream_write(stream_, buffer, count * outputFrameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return StreamError("write");
        next_ += count * sourceFrameBytes;
        framesLeft_ -= count;
        frames -= count;
    }
    return {};
}

// A parked stream plays again: it starts as soon as a piece is there.
Failure PulseDevice::Uncork()
{
    if (!corked_)
        return {};
    pa_operation* uncork = Pulse().stream_cork(stream_, 0, nullptr, nullptr);
    if (!uncork)
        return StreamError("uncork");
    FireAndForget(uncork);
    corked_ = false;
    return {};
}

// Once everything is written: the server answers the drain when the last
// sample has been played, which is when the buffer is done.
bool PulseDevice::StartDrain()
{
    drain_.reset(Pulse().stream_drain(
        stream_,
        [](pa_stream*, int, void* data) {
            auto* self = static_cast<PulseDevice*>(data);
            self->drain_.reset();
            self->Finish();
        },
        this));
    return drain_ != nullptr;
}

void PulseDevice::ClearQueue()
{
    queued_ = nullptr;
    next_ = nullptr;
    framesLeft_ = 0;
}

// The buffer in flight is done: played to its end, dropped by a reset, or
// lost with its stream. Reported once, on the thread that finds it done.
void PulseDevice::Finish()
{
    if (!queued_)
        return;
    Cancel(drain_);
    if (finishEmpty_) {
        LoopApi()->defer_free(finishEmpty_);
        finishEmpty_ = nullptr;
    }
    WAVEHDR* header = queued_;
    ClearQueue();
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    if (callback_)
        callback_(HandleOf(id_), WOM_DONE, instance_, reinterpret_cast<uintptr_t>(header), 0);
}

void PulseDevice::Reset()
{
    if (!queued_)
        return;
    framesLeft_ = 0;
    Cancel(drain_);
    if (Pulse().stream_get_state(stream_) == PA_STREAM_READY) {
        // Drops what the server still holds of the sound: silence within one
        // sink buffer. Its answer reports the buffer done on the server's
        // thread.
        flush_.reset(Pulse().stream_flush(
            stream_,
            [](pa_stream*, int, void* data) {
                auto* self = static_cast<PulseDevice*>(data);
                self->flush_.reset();
                self->Finish();
                // Wakes the caller waiting below.
                self->connection_.Signal();
            },
            this));
        if (!flush_)
            Tell("flush", {MMSYSERR_ERROR, "the flush was refused: " + StreamCause(stream_)});
        else if (!connection_.Wait(Pulse().stream_get_context(stream_), PulseConnection::Deadline(kFlushTimeout),
                                   [this] { return !queued_; }))
            Tell("flush", {MMSYSERR_NOTANSWERING, "no answer within " + std::to_string(kFlushTimeout / PA_USEC_PER_MSEC) +
                                                      " ms: " + StreamCause(stream_)});
        Cancel(flush_);
    }
    // No answer in time: the buffer is done all the same, reported here.
    Finish();
}

void PulseDevice::ApplyLevels(uint32_t levels)
{
    gains_ = GainsFor(levels, format_.map);
}

bool PulseDevice::Park()
{
    if (queued_ || !Playable())
        return false;
    // Stops the stream where it is, and the flush sets its write position
    // back to where the server reads: nothing plays until the next write,
    // and that starts at its first frame. Needed even after a sound that
    // played to its end: pipewire-pulse goes on reading a drained stream
    // until the cork takes effect (up to a cycle, 5 ms), and would skip as
    // much of the next sound's beginning.
    park_.reset(Pulse().stream_cork(
        stream_, 1,
        [](pa_stream*, int, void* data) {
            auto* self = static_cast<PulseDevice*>(data);
            self->park_.reset();
            self->connection_.Signal();
        },
        this));
    if (!park_)
        return false;
    FireAndForget(Pulse().stream_flush(stream_, nullptr, nullptr));
    corked_ = true;
    id_ = 0;
    callback_ = nullptr;
    instance_ = 0;
    return true;
}

PulseDevice::Reused PulseDevice::Reuse(const StreamFormat& format, WaveOutCallback callback, uintptr_t instance,
                                       uint32_t levels, pa_usec_t deadline)
{
    pa_context* const context = connection_.Context();
    if (!Playable() || Pulse().stream_get_context(stream_) != context || !SameStream(format_, format))
        return Reused::Unfit;
    if (!connection_.Wait(context, deadline, [this] { return !park_ || !Playable(); }))
        return Reused::NotAnswering;
    if (!Playable())
        return Reused::Unfit;
    format_ = format;
    gains_ = GainsFor(levels, format_.map);
    callback_ = callback;
    instance_ = instance;
    return Reused::Yes;
}

// Server's thread. A stream on a sink that goes away can play no more.
// PulseAudio kills it before it tells of the sink; pipewire-pulse tells of
// the sink first, and with WirePlumber 0.4 kills the stream a moment later,
// but pipewire-pulse 1.4 with WirePlumber 0.5 leaves it on no sink for
// good: a sound written to it would never be done. So a stream still on the
// sink when the news comes is ended here as the server ends it: the buffer
// in flight with it, and the stream taken off the server.
void PulseDevice::SinkGone(uint32_t sinkIndex)
{
    if (!stream_ || broken_ || Pulse().stream_get_state(stream_) != PA_STREAM_READY ||
        Pulse().stream_get_device_index(stream_) != sinkIndex)
        return;
    broken_ = MMSYSERR_DEVICEREMOVED;
    brokenCause_ = "its sink was removed while the stream was on it";
    if (queued_)
        Tell("play", {broken_, brokenCause_});
    Finish();
    Pulse().stream_disconnect(stream_);
    connection_.Signal();
}

// Server's thread: a stream that fails (server gone, sink removed) ends the
// buffer in flight, which will never be played.
void PulseDevice::OnStreamState()
{
    if (id_ != 0 && !PA_STREAM_IS_GOOD(Pulse().stream_get_state(stream_))) {
        const Failure died = Health();
        if (queued_)
            Tell("play", died);
        Finish();
    }
    connection_.Signal();
}

// The server's thread: the stream ran dry. Late only while part of the
// buffer in flight has not been handed over; after that, it is its end.
void PulseDevice::OnUnderflow()
{
    if (queued_ && framesLeft_ > 0)
        test_seams::CountLateUnderflow();
}

// Server's thread: the server has room for more of the sound: a piece at the
// levels of now, or more when it asks for more.
void PulseDevice::OnWriteRequest(size_t bytes)
{
    if (!queued_ || framesLeft_ == 0 || drain_)
        return;
    Failure failed = Feed(std::max(bytes, pieceBytes_));
    if (!failed && framesLeft_ == 0 && !StartDrain())
        failed = StreamError("drain");
    if (failed) {
        Tell("play", failed);
        Finish();
    }
}
