// Wave-out devices over PulseAudio's client library. This is the only file of
// the program that talks to the sound server.
//
// One connection per process, served by a threaded main loop: "the server's
// thread". Every function here takes the loop's lock; the library calls our
// callbacks on the server's thread with that lock held, so the state below is
// only ever touched under it. Every wait for the server has a deadline, so a
// server that has gone away or stopped answering costs a caller about a
// second at most, and the next call tries again.
#include "fixed_text.h"
#include "test_hooks.h"
#include "wave_out.h"

#include <pulse/pulseaudio.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>

// ---- The client library ------------------------------------------------------
//
// libpulse, with the dozen libraries it brings along, is loaded when the
// layer is first used rather than when the program starts, and keeps its
// symbols to itself: a program's start need not wait for it (the program
// loads it on a thread of its own with waveOutConnectAhead while Qt
// starts), and on a machine without it the layer finds no sound server. The
// functions used here are defined below under their own names and forward
// to the library's.

namespace {

void* PulseLibrary()
{
    static void* const library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    return library;
}

// The library's function of that name. Nothing calls into the library
// before it has been found (the server's loop is made only then), and
// every function used here is in every version of it in use.
template <typename Function>
Function PulseFunction(const char* name)
{
    void* const library = PulseLibrary();
    if (!library)
        std::abort();
    return reinterpret_cast<Function>(dlsym(library, name));
}

}  // namespace

#define KORMEL_PULSE(Return, Name, Params, Args)                                          \
    extern "C" Return Name Params                                                        \
    {                                                                                   \
        static const auto function = PulseFunction<decltype(&Name)>(#Name);            \
        return function Args;                                                         \
    }

KORMEL_PULSE(pa_usec_t, pa_bytes_to_usec, (uint64_t length, const pa_sample_spec* spec), (length, spec))
KORMEL_PULSE(pa_channel_map*, pa_channel_map_init_extend, (pa_channel_map* m, unsigned channels, pa_channel_map_def_t def), (m, channels, def))
KORMEL_PULSE(pa_channel_map*, pa_channel_map_init_stereo, (pa_channel_map* m), (m))
KORMEL_PULSE(int, pa_context_connect, (pa_context* c, const char* server, pa_context_flags_t flags, const pa_spawn_api* api), (c, server, flags, api))
KORMEL_PULSE(void, pa_context_disconnect, (pa_context* c), (c))
KORMEL_PULSE(int, pa_context_errno, (const pa_context* c), (c))
KORMEL_PULSE(pa_operation*, pa_context_get_server_info, (pa_context* c, pa_server_info_cb_t cb, void* userdata), (c, cb, userdata))
KORMEL_PULSE(pa_operation*, pa_context_get_sink_info_by_index, (pa_context* c, uint32_t idx, pa_sink_info_cb_t cb, void* userdata), (c, idx, cb, userdata))
KORMEL_PULSE(pa_operation*, pa_context_get_sink_info_list, (pa_context* c, pa_sink_info_cb_t cb, void* userdata), (c, cb, userdata))
KORMEL_PULSE(pa_context_state_t, pa_context_get_state, (const pa_context* c), (c))
KORMEL_PULSE(pa_context*, pa_context_new_with_proplist, (pa_mainloop_api* mainloop, const char* name, const pa_proplist* proplist), (mainloop, name, proplist))
KORMEL_PULSE(pa_time_event*, pa_context_rttime_new, (const pa_context* c, pa_usec_t usec, pa_time_event_cb_t cb, void* userdata), (c, usec, cb, userdata))
KORMEL_PULSE(pa_operation*, pa_context_set_sink_input_volume, (pa_context* c, uint32_t idx, const pa_cvolume* volume, pa_context_success_cb_t cb, void* userdata), (c, idx, volume, cb, userdata))
KORMEL_PULSE(void, pa_context_set_state_callback, (pa_context* c, pa_context_notify_cb_t cb, void* userdata), (c, cb, userdata))
KORMEL_PULSE(void, pa_context_set_subscribe_callback, (pa_context* c, pa_context_subscribe_cb_t cb, void* userdata), (c, cb, userdata))
KORMEL_PULSE(pa_operation*, pa_context_subscribe, (pa_context* c, pa_subscription_mask_t m, pa_context_success_cb_t cb, void* userdata), (c, m, cb, userdata))
KORMEL_PULSE(void, pa_context_unref, (pa_context* c), (c))
KORMEL_PULSE(pa_cvolume*, pa_cvolume_init, (pa_cvolume* a), (a))
KORMEL_PULSE(size_t, pa_frame_size, (const pa_sample_spec* spec), (spec))
KORMEL_PULSE(void, pa_mainloop_api_once, (pa_mainloop_api* m, void (*callback)(pa_mainloop_api*, void*), void* userdata), (m, callback, userdata))
KORMEL_PULSE(void, pa_operation_cancel, (pa_operation* o), (o))
KORMEL_PULSE(void, pa_operation_unref, (pa_operation* o), (o))
KORMEL_PULSE(void, pa_proplist_free, (pa_proplist* p), (p))
KORMEL_PULSE(pa_proplist*, pa_proplist_new, (), ())
KORMEL_PULSE(int, pa_proplist_sets, (pa_proplist* p, const char* key, const char* value), (p, key, value))
KORMEL_PULSE(pa_usec_t, pa_rtclock_now, (), ())
KORMEL_PULSE(int, pa_sample_spec_valid, (const pa_sample_spec* spec), (spec))
KORMEL_PULSE(int, pa_stream_begin_write, (pa_stream* p, void** data, size_t* nbytes), (p, data, nbytes))
KORMEL_PULSE(int, pa_stream_cancel_write, (pa_stream* p), (p))
KORMEL_PULSE(int, pa_stream_connect_playback, (pa_stream* s, const char* dev, const pa_buffer_attr* attr, pa_stream_flags_t flags, const pa_cvolume* volume, pa_stream* sync_stream), (s, dev, attr, flags, volume, sync_stream))
KORMEL_PULSE(int, pa_stream_disconnect, (pa_stream* s), (s))
KORMEL_PULSE(pa_operation*, pa_stream_drain, (pa_stream* s, pa_stream_success_cb_t cb, void* userdata), (s, cb, userdata))
KORMEL_PULSE(pa_operation*, pa_stream_flush, (pa_stream* s, pa_stream_success_cb_t cb, void* userdata), (s, cb, userdata))
KORMEL_PULSE(const pa_buffer_attr*, pa_stream_get_buffer_attr, (pa_stream* s), (s))
KORMEL_PULSE(pa_context*, pa_stream_get_context, (const pa_stream* p), (p))
KORMEL_PULSE(uint32_t, pa_stream_get_index, (const pa_stream* s), (s))
KORMEL_PULSE(pa_stream_state_t, pa_stream_get_state, (const pa_stream* p), (p))
KORMEL_PULSE(pa_stream*, pa_stream_new_with_proplist, (pa_context* c, const char* name, const pa_sample_spec* ss, const pa_channel_map* map, pa_proplist* p), (c, name, ss, map, p))
KORMEL_PULSE(void, pa_stream_set_state_callback, (pa_stream* s, pa_stream_notify_cb_t cb, void* userdata), (s, cb, userdata))
KORMEL_PULSE(void, pa_stream_set_write_callback, (pa_stream* p, pa_stream_request_cb_t cb, void* userdata), (p, cb, userdata))
KORMEL_PULSE(void, pa_stream_unref, (pa_stream* s), (s))
KORMEL_PULSE(int, pa_stream_write, (pa_stream* p, const void* data, size_t nbytes, pa_free_cb_t free_cb, int64_t offset, pa_seek_mode_t seek), (p, data, nbytes, free_cb, offset, seek))
KORMEL_PULSE(pa_volume_t, pa_sw_volume_from_linear, (double v), (v))
KORMEL_PULSE(void, pa_threaded_mainloop_free, (pa_threaded_mainloop* m), (m))
KORMEL_PULSE(pa_mainloop_api*, pa_threaded_mainloop_get_api, (pa_threaded_mainloop* m), (m))
KORMEL_PULSE(int, pa_threaded_mainloop_in_thread, (pa_threaded_mainloop* m), (m))
KORMEL_PULSE(void, pa_threaded_mainloop_lock, (pa_threaded_mainloop* m), (m))
KORMEL_PULSE(pa_threaded_mainloop*, pa_threaded_mainloop_new, (), ())
KORMEL_PULSE(void, pa_threaded_mainloop_set_name, (pa_threaded_mainloop* m, const char* name), (m, name))
KORMEL_PULSE(void, pa_threaded_mainloop_signal, (pa_threaded_mainloop* m, int wait_for_accept), (m, wait_for_accept))
KORMEL_PULSE(int, pa_threaded_mainloop_start, (pa_threaded_mainloop* m), (m))
KORMEL_PULSE(void, pa_threaded_mainloop_stop, (pa_threaded_mainloop* m), (m))
KORMEL_PULSE(void, pa_threaded_mainloop_unlock, (pa_threaded_mainloop* m), (m))
KORMEL_PULSE(void, pa_threaded_mainloop_wait, (pa_threaded_mainloop* m), (m))
KORMEL_PULSE(size_t, pa_usec_to_bytes, (pa_usec_t t, const pa_sample_spec* spec), (t, spec))

#undef KORMEL_PULSE

namespace {

constexpr const char* kApplicationName = "Kormel obstacle detection system";
constexpr const char* kIconName = "kormel-obstacle";
constexpr const char* kStreamName = "Obstacle warning";

// A beep must start when it is asked for: about 20 ms of buffer instead of
// the server's default of seconds. Prebuffering then comes out at half of it,
// below the length of any beep.
constexpr pa_usec_t kTargetLatency = 20 * PA_USEC_PER_MSEC;
// A long sound is fed in steps of about this much while it plays.
constexpr pa_usec_t kFeedStep = 500 * PA_USEC_PER_MSEC;
// The longest a caller waits for the server: connecting, opening a device.
constexpr pa_usec_t kReplyTimeout = 1000 * PA_USEC_PER_MSEC;
// The longest waveOutReset waits for the server to confirm that it dropped
// the sound; the buffer is reported done in any case.
constexpr pa_usec_t kFlushTimeout = 500 * PA_USEC_PER_MSEC;

constexpr uint32_t kCallbackTypeMask = 0x70000;
constexpr uint32_t kCapsVolume = 0x4;    // the device has a volume
constexpr uint32_t kCapsLrVolume = 0x8;  // with separate left and right levels
constexpr uint32_t kBothFull = 0xFFFFFFFF;

std::atomic<MMRESULT> g_failNextPrepare{MMSYSERR_NOERROR};
std::atomic<MMRESULT> g_failNextWrite{MMSYSERR_NOERROR};

struct OperationUnref {
    void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};
using Operation = std::unique_ptr<pa_operation, OperationUnref>;

struct ProplistFree {
    void operator()(pa_proplist* list) const { pa_proplist_free(list); }
};
using Proplist = std::unique_ptr<pa_proplist, ProplistFree>;

// A request whose answer nobody waits for.
void FireAndForget(pa_operation* operation)
{
    if (operation)
        pa_operation_unref(operation);
}

// Drops a pending request so that its callback never comes.
void Cancel(Operation& operation)
{
    if (operation) {
        pa_operation_cancel(operation.get());
        operation.reset();
    }
}

struct Sink {
    std::string name;
    std::string description;
    uint8_t channels = 0;
};

// A sound's format as its stream plays it.
struct StreamFormat {
    pa_sample_spec spec{};
    pa_channel_map map{};
    size_t sourceFrameBytes = 0;  // one frame of the caller's buffer
    bool monoAsStereo = false;    // a mono frame is played on both channels
};

std::optional<pa_sample_format_t> SampleFormatOf(const WAVEFORMATEX& format)
{
    switch (format.wFormatTag) {
    case WAVE_FORMAT_PCM:
        switch (format.wBitsPerSample) {
        case 8: return PA_SAMPLE_U8;
        case 16: return PA_SAMPLE_S16LE;
        case 24: return PA_SAMPLE_S24LE;
        case 32: return PA_SAMPLE_S32LE;
        }
        break;
    case WAVE_FORMAT_IEEE_FLOAT:
        if (format.wBitsPerSample == 32)
            return PA_SAMPLE_FLOAT32LE;
        break;
    case WAVE_FORMAT_ALAW:
        if (format.wBitsPerSample == 8)
            return PA_SAMPLE_ALAW;
        break;
    case WAVE_FORMAT_MULAW:
        if (format.wBitsPerSample == 8)
            return PA_SAMPLE_ULAW;
        break;
    }
    return std::nullopt;
}

// The stream format for a sound, or nothing when the server cannot play it.
// The frame size must agree with the channels and the sample width, or the
// buffer could not be cut into frames. A mono sound is played as stereo so
// that the device's left and right levels both apply to it.
std::optional<StreamFormat> StreamFormatOf(const WAVEFORMATEX& format)
{
    const std::optional<pa_sample_format_t> sampleFormat = SampleFormatOf(format);
    if (!sampleFormat || format.nChannels == 0 || format.nChannels > PA_CHANNELS_MAX)
        return std::nullopt;
    const size_t frameBytes = size_t{format.nChannels} * (format.wBitsPerSample / 8u);
    if (format.nBlockAlign != frameBytes)
        return std::nullopt;

    StreamFormat stream;
    stream.sourceFrameBytes = frameBytes;
    stream.monoAsStereo = format.nChannels == 1;
    stream.spec.format = *sampleFormat;
    stream.spec.rate = format.nSamplesPerSec;
    stream.spec.channels = static_cast<uint8_t>(stream.monoAsStereo ? 2 : format.nChannels);
    if (!pa_sample_spec_valid(&stream.spec))
        return std::nullopt;
    if (stream.spec.channels == 2)
        pa_channel_map_init_stereo(&stream.map);
    else if (!pa_channel_map_init_extend(&stream.map, stream.spec.channels, PA_CHANNEL_MAP_WAVEEX))
        return std::nullopt;
    return stream;
}

bool OnLeft(pa_channel_position_t position)
{
    switch (position) {
    case PA_CHANNEL_POSITION_FRONT_LEFT:
    case PA_CHANNEL_POSITION_REAR_LEFT:
    case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
    case PA_CHANNEL_POSITION_SIDE_LEFT:
    case PA_CHANNEL_POSITION_TOP_FRONT_LEFT:
    case PA_CHANNEL_POSITION_TOP_REAR_LEFT:
        return true;
    default:
        return false;
    }
}

bool OnRight(pa_channel_position_t position)
{
    switch (position) {
    case PA_CHANNEL_POSITION_FRONT_RIGHT:
    case PA_CHANNEL_POSITION_REAR_RIGHT:
    case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
    case PA_CHANNEL_POSITION_SIDE_RIGHT:
    case PA_CHANNEL_POSITION_TOP_FRONT_RIGHT:
    case PA_CHANNEL_POSITION_TOP_REAR_RIGHT:
        return true;
    default:
        return false;
    }
}

// The stream volume for a device's levels: left level in the low 16 bits,
// right in the high 16 bits, each linear amplitude from 0 to 0xFFFF. Channels
// in the middle (centre, bass) get the louder of the two.
pa_cvolume VolumeFor(uint32_t levels, const pa_channel_map& map)
{
    const pa_volume_t left = pa_sw_volume_from_linear((levels & 0xFFFF) / 65535.0);
    const pa_volume_t right = pa_sw_volume_from_linear((levels >> 16) / 65535.0);
    pa_cvolume volume;
    pa_cvolume_init(&volume);
    volume.channels = map.channels;
    for (unsigned i = 0; i < map.channels; ++i) {
        if (OnLeft(map.map[i]))
            volume.values[i] = left;
        else if (OnRight(map.map[i]))
            volume.values[i] = right;
        else
            volume.values[i] = std::max(left, right);
    }
    return volume;
}

HWAVEOUT HandleOf(uintptr_t id)
{
    return reinterpret_cast<HWAVEOUT>(id);
}

class Server;

// An open device: one playback stream on one sink, and at most one buffer in
// flight on it.
struct Device {
    Server* server = nullptr;
    uintptr_t id = 0;  // 0 until the open has succeeded
    std::string sinkName;
    WaveOutCallback callback = nullptr;
    uintptr_t instance = 0;
    StreamFormat format;
    pa_stream* stream = nullptr;
    size_t maxQueuedBytes = 0;  // what the server holds for the stream at most
    pa_usec_t grantedLatency = 0;  // the target buffer the server granted
    MMRESULT broken = MMSYSERR_NOERROR;  // why the stream can play no more

    WAVEHDR* queued = nullptr;  // the buffer in flight
    uint64_t writes = 0;         // buffers handed over so far
    const char* next = nullptr;  // its first byte not yet handed to the server
    size_t framesLeft = 0;       // its whole frames not yet handed over
    Operation drain;             // answered when the server has played it all
    Operation flush;             // answered when the server has dropped it

    Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device()
    {
        Cancel(drain);
        Cancel(flush);
        if (!stream)
            return;
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        if (pa_stream_get_state(stream) == PA_STREAM_CREATING) {
            // The server has not answered yet (an open that timed out), and
            // a stream cannot be disconnected before it has: left alone, it
            // would stay on the server as a silent sound until the program
            // ends. It ends itself once the answer comes, and takes our
            // reference with it.
            pa_stream_set_state_callback(stream, &EndOnceCreated, nullptr);
            return;
        }
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }

    // Server's thread: the state of a stream that its device gave up while
    // the server was creating it.
    static void EndOnceCreated(pa_stream* stream, void*)
    {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY) {
            pa_stream_disconnect(stream);
        } else if (!PA_STREAM_IS_GOOD(state)) {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_unref(stream);
        }
    }
};

class Server {
public:
    static Server& Instance()
    {
        static Server server;
        return server;
    }

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server();

    void ConnectAhead();
    uint32_t NumDevs();
    MMRESULT DevCaps(uintptr_t deviceId, WAVEOUTCAPSA* caps, uint32_t size);
    MMRESULT Open(HWAVEOUT* handle, uint32_t deviceId, const WAVEFORMATEX* format, WaveOutCallback callback,
                  uintptr_t instance, uint32_t flags);
    MMRESULT Prepare(HWAVEOUT handle, WAVEHDR* header, uint32_t size);
    MMRESULT Unprepare(HWAVEOUT handle, WAVEHDR* header, uint32_t size);
    MMRESULT Write(HWAVEOUT handle, WAVEHDR* header, uint32_t size);
    MMRESULT Reset(HWAVEOUT handle);
    MMRESULT Close(HWAVEOUT handle);
    MMRESULT StreamLatency(HWAVEOUT handle, uint32_t* requestedUsec, uint32_t* grantedUsec);
    MMRESULT SetVolume(uint32_t deviceId, uint32_t volume);
    MMRESULT GetVolume(uint32_t deviceId, uint32_t* volume);

private:
    Server();

    // Holds the main loop's lock for a call from outside the server's thread.
    class Lock {
    public:
        explicit Lock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
        ~Lock() { pa_threaded_mainloop_unlock(loop_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    // A call from the callback (the server's thread) would deadlock on the
    // loop's lock; it is refused instead.
    bool Usable() const { return loop_ && !pa_threaded_mainloop_in_thread(loop_); }
    void Signal() { pa_threaded_mainloop_signal(loop_, 0); }
    static pa_usec_t Deadline(pa_usec_t timeout) { return pa_rtclock_now() + timeout; }
    template <typename Done>
    bool Wait(pa_context* context, pa_usec_t deadline, Done done);

    // The connection and the sink cache.
    MMRESULT Connect(pa_usec_t deadline);
    MMRESULT StartConnecting();
    void DropContext();
    bool Ready() const;
    bool Connecting() const;
    void OnContextState(pa_context* context);
    void OnSubscription(pa_context* context, pa_subscription_event_type_t event, uint32_t index);
    void RequestServerInfo(pa_context* context);
    void UpdateSink(const pa_sink_info& info);
    const Sink* Resolve(uint32_t deviceId) const;
    uint32_t LevelsOf(const std::string& sinkName) const;

    // The devices.
    Device* Find(HWAVEOUT handle);
    MMRESULT ConnectStream(Device& device, pa_usec_t deadline);
    MMRESULT Health(Device& device);
    MMRESULT WhyBroken(const Device& device) const;
    MMRESULT StreamError(Device& device);
    MMRESULT Feed(Device& device, size_t budgetBytes);
    bool StartDrain(Device& device);
    void Finish(Device& device);
    void ApplyLevels(Device& device, uint32_t levels);
    void OnStreamState(Device& device);
    void OnWriteRequest(Device& device, size_t bytes);
    void FinishEmpty(uintptr_t id, uint64_t write);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    // Sinks by their server index: device i is the i-th entry.
    std::map<uint32_t, Sink> sinks_;
    std::string defaultSink_;
    bool sinksListed_ = false;
    bool serverKnown_ = false;
    // Levels by sink name, so that they stay with the sink when the server
    // restarts, and WAVE_MAPPER shares those of the default sink.
    std::map<std::string, uint32_t> levels_;
    std::map<uintptr_t, std::unique_ptr<Device>> devices_;
    uintptr_t nextId_ = 1;  // handles are never reused
};

Server::Server()
{
    if (!PulseLibrary())
        return;
    loop_ = pa_threaded_mainloop_new();
    if (!loop_)
        return;
    pa_threaded_mainloop_set_name(loop_, "kormel-sound");
    if (pa_threaded_mainloop_start(loop_) < 0) {
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }
}

Server::~Server()
{
    if (!loop_)
        return;
    {
        Lock lock(loop_);
        devices_.clear();
        if (context_)
            DropContext();
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

// Waits, with the lock held, until `done` holds or the deadline passes. Every
// callback signals the loop, so `done` is looked at again after each event.
template <typename Done>
bool Server::Wait(pa_context* context, pa_usec_t deadline, Done done)
{
    pa_time_event* timer = nullptr;
    bool met = done();
    while (!met && pa_rtclock_now() < deadline) {
        if (!timer) {
            timer = pa_context_rttime_new(
                context, deadline,
                [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
                    static_cast<Server*>(self)->Signal();
                },
                this);
            if (!timer)
                break;
        }
        pa_threaded_mainloop_wait(loop_);
        met = done();
    }
    if (timer)
        pa_threaded_mainloop_get_api(loop_)->time_free(timer);
    return met;
}

bool Server::Ready() const
{
    return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY && sinksListed_ && serverKnown_;
}

bool Server::Connecting() const
{
    return context_ && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) && !Ready();
}

// Makes sure there is a connection with a filled sink cache. A connection
// that failed (the server went away) is dropped and made again.
MMRESULT Server::Connect(pa_usec_t deadline)
{
    if (context_ && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)))
        DropContext();
    if (!context_) {
        if (const MMRESULT result = StartConnecting())
            return result;
    }
    const bool settled =
        Wait(context_, deadline, [this] { return Ready() || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); });
    if (Ready())
        return MMSYSERR_NOERROR;
    if (!settled)
        return MMSYSERR_NOTANSWERING;
    DropContext();
    return MMSYSERR_NODRIVER;
}

MMRESULT Server::StartConnecting()
{
    Proplist properties(pa_proplist_new());
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_NAME, kApplicationName);
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ICON_NAME, kIconName);
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), kApplicationName, properties.get());
    if (!context_)
        return MMSYSERR_NOMEM;
    pa_context_set_state_callback(
        context_, [](pa_context* context, void* self) { static_cast<Server*>(self)->OnContextState(context); }, this);
    // No autospawn: a missing server is reported, not started behind the
    // user's back. A missing socket fails here at once.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        DropContext();
        return MMSYSERR_NODRIVER;
    }
    return MMSYSERR_NOERROR;
}

void Server::DropContext()
{
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
    sinks_.clear();
    defaultSink_.clear();
    sinksListed_ = false;
    serverKnown_ = false;
}

// Server's thread.
void Server::OnContextState(pa_context* context)
{
    if (context != context_)
        return;
    const pa_context_state_t state = pa_context_get_state(context);
    if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state)) {
        sinks_.clear();
        defaultSink_.clear();
        sinksListed_ = false;
        serverKnown_ = false;
    }
    if (state == PA_CONTEXT_READY) {
        // Subscribe first, so that no change after the listing is missed.
        pa_context_set_subscribe_callback(
            context,
            [](pa_context* c, pa_subscription_event_type_t event, uint32_t index, void* self) {
                static_cast<Server*>(self)->OnSubscription(c, event, index);
            },
            this);
        FireAndForget(pa_context_subscribe(
            context, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER),
            nullptr, nullptr));
        FireAndForget(pa_context_get_sink_info_list(
            context,
            [](pa_context* c, const pa_sink_info* info, int end, void* data) {
                auto* self = static_cast<Server*>(data);
                if (c != self->context_)
                    return;
                if (end)
                    self->sinksListed_ = true;
                else
                    self->UpdateSink(*info);
                self->Signal();
            },
            this));
        RequestServerInfo(context);
    }
    Signal();
}

// Server's thread: the default sink, now and after every change.
void Server::RequestServerInfo(pa_context* context)
{
    FireAndForget(pa_context_get_server_info(
        context,
        [](pa_context* c, const pa_server_info* info, void* data) {
            auto* self = static_cast<Server*>(data);
            if (c != self->context_)
                return;
            self->defaultSink_ = info && info->default_sink_name ? info->default_sink_name : "";
            self->serverKnown_ = true;
            self->Signal();
        },
        this));
}

// Server's thread: keeps the sink cache and the default sink up to date.
void Server::OnSubscription(pa_context* context, pa_subscription_event_type_t event, uint32_t index)
{
    if (context != context_)
        return;
    const auto facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK) {
        if (type == PA_SUBSCRIPTION_EVENT_REMOVE) {
            sinks_.erase(index);
            return;
        }
        FireAndForget(pa_context_get_sink_info_by_index(
            context, index,
            [](pa_context* c, const pa_sink_info* info, int end, void* data) {
                auto* self = static_cast<Server*>(data);
                if (c == self->context_ && !end)
                    self->UpdateSink(*info);
            },
            this));
    } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        RequestServerInfo(context);
    }
}

void Server::UpdateSink(const pa_sink_info& info)
{
    Sink& sink = sinks_[info.index];
    sink.name = info.name ? info.name : "";
    sink.description = info.description && *info.description ? info.description : sink.name;
    sink.channels = info.channel_map.channels;
}

// Device i is the i-th sink by ascending server index; WAVE_MAPPER is the
// server's default sink.
const Sink* Server::Resolve(uint32_t deviceId) const
{
    if (deviceId == WAVE_MAPPER) {
        for (const auto& [index, sink] : sinks_) {
            if (sink.name == defaultSink_)
                return &sink;
        }
        return nullptr;
    }
    if (deviceId >= sinks_.size())
        return nullptr;
    return &std::next(sinks_.begin(), deviceId)->second;
}

uint32_t Server::LevelsOf(const std::string& sinkName) const
{
    const auto found = levels_.find(sinkName);
    return found == levels_.end() ? kBothFull : found->second;
}

Device* Server::Find(HWAVEOUT handle)
{
    const auto found = devices_.find(reinterpret_cast<uintptr_t>(handle));
    return found == devices_.end() ? nullptr : found->second.get();
}

MMRESULT Server::WhyBroken(const Device& device) const
{
    pa_context* context = pa_stream_get_context(device.stream);
    if (pa_context_get_state(context) != PA_CONTEXT_READY)
        return MMSYSERR_SERVERLOST;
    if (pa_context_errno(context) == PA_ERR_TIMEOUT)
        return MMSYSERR_NOTANSWERING;
    return MMSYSERR_DEVICEREMOVED;
}

MMRESULT Server::Health(Device& device)
{
    if (!device.broken && pa_stream_get_state(device.stream) != PA_STREAM_READY)
        device.broken = WhyBroken(device);
    return device.broken;
}

// Why a call on a stream failed: its death, or a refusal of the call.
MMRESULT Server::StreamError(Device& device)
{
    const MMRESULT result = Health(device);
    return result ? result : MMSYSERR_ERROR;
}

MMRESULT Server::ConnectStream(Device& device, pa_usec_t deadline)
{
    Proplist properties(pa_proplist_new());
    pa_proplist_sets(properties.get(), PA_PROP_MEDIA_ROLE, "event");
    pa_proplist_sets(properties.get(), PA_PROP_APPLICATION_ICON_NAME, kIconName);
    device.stream =
        pa_stream_new_with_proplist(context_, kStreamName, &device.format.spec, &device.format.map, properties.get());
    if (!device.stream)
        return pa_context_errno(context_) == PA_ERR_INVALID ? WAVERR_BADFORMAT : MMSYSERR_NOMEM;
    pa_stream_set_state_callback(
        device.stream, [](pa_stream*, void* data) {
            auto* d = static_cast<Device*>(data);
            d->server->OnStreamState(*d);
        },
        &device);
    pa_stream_set_write_callback(
        device.stream, [](pa_stream*, size_t bytes, void* data) {
            auto* d = static_cast<Device*>(data);
            d->server->OnWriteRequest(*d, bytes);
        },
        &device);

    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kTargetLatency, &device.format.spec));
    attributes.prebuf = static_cast<uint32_t>(-1);
    attributes.minreq = static_cast<uint32_t>(-1);
    attributes.fragsize = static_cast<uint32_t>(-1);
    const pa_cvolume volume = VolumeFor(LevelsOf(device.sinkName), device.format.map);
    // The sound stays on the device asked for: if that sink goes away, the
    // sound ends rather than moving to another one.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_playback(device.stream, device.sinkName.c_str(), &attributes, flags, &volume, nullptr) < 0)
        return MMSYSERR_ERROR;

    const bool settled = Wait(context_, deadline, [&device] {
        const pa_stream_state_t state = pa_stream_get_state(device.stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (pa_stream_get_state(device.stream) == PA_STREAM_READY) {
        const pa_buffer_attr* granted = pa_stream_get_buffer_attr(device.stream);
        device.maxQueuedBytes = granted ? granted->maxlength : 0;
        device.grantedLatency = granted ? pa_bytes_to_usec(granted->tlength, &device.format.spec) : 0;
        return MMSYSERR_NOERROR;
    }
    if (!settled)
        return MMSYSERR_NOTANSWERING;
    switch (pa_context_errno(context_)) {
    case PA_ERR_NOENTITY:
        return MMSYSERR_BADDEVICEID;  // the sink went away since it was listed
    case PA_ERR_INVALID:
    case PA_ERR_NOTSUPPORTED:
        return WAVERR_BADFORMAT;
    case PA_ERR_CONNECTIONTERMINATED:
        return MMSYSERR_SERVERLOST;
    case PA_ERR_TIMEOUT:
        return MMSYSERR_NOTANSWERING;
    default:
        return MMSYSERR_ERROR;
    }
}

// Hands the server up to `budgetBytes` of the buffer in flight, in whole
// frames. A mono sound is written as stereo straight into the server's
// memory, each sample on both channels.
MMRESULT Server::Feed(Device& device, size_t budgetBytes)
{
    const size_t outputFrameBytes = pa_frame_size(&device.format.spec);
    size_t frames = std::min(device.framesLeft, budgetBytes / outputFrameBytes);
    if (!device.format.monoAsStereo) {
        const size_t bytes = frames * device.format.sourceFrameBytes;
        if (bytes > 0 && pa_stream_write(device.stream, device.next, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return StreamError(device);
        device.next += bytes;
        device.framesLeft -= frames;
        return MMSYSERR_NOERROR;
    }
    const size_t sampleBytes = device.format.sourceFrameBytes;
    while (frames > 0) {
        void* buffer = nullptr;
        size_t bytes = frames * outputFrameBytes;
        if (pa_stream_begin_write(device.stream, &buffer, &bytes) < 0)
            return StreamError(device);
        const size_t count = std::min(frames, bytes / outputFrameBytes);
        if (count == 0) {
            pa_stream_cancel_write(device.stream);
            return MMSYSERR_NOMEM;
        }
        auto* out = static_cast<char*>(buffer);
        for (size_t i = 0; i < count; ++i) {
            std::memcpy(out, device.next, sampleBytes);
            std::memcpy(out + sampleBytes, device.next, sampleBytes);
            out += outputFrameBytes;
            device.next += sampleBytes;
        }
        if (pa_stream_write(device.stream, buffer, count * outputFrameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return StreamError(device);
        device.framesLeft -= count;
        frames -= count;
    }
    return MMSYSERR_NOERROR;
}

// Once everything is written: the server answers the drain when the last
// sample has been played, which is when the buffer is done.
bool Server::StartDrain(Device& device)
{
    device.drain.reset(pa_stream_drain(
        device.stream,
        [](pa_stream*, int, void* data) {
            auto* d = static_cast<Device*>(data);
            d->drain.reset();
            d->server->Finish(*d);
        },
        &device));
    return device.drain != nullptr;
}

// The buffer in flight is done: played to its end, dropped by a reset, or
// lost with its stream. Reported once, on the thread that finds it done.
void Server::Finish(Device& device)
{
    if (!device.queued)
        return;
    Cancel(device.drain);
    WAVEHDR* header = device.queued;
    device.queued = nullptr;
    device.next = nullptr;
    device.framesLeft = 0;
    header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    if (device.callback)
        device.callback(HandleOf(device.id), WOM_DONE, device.instance, reinterpret_cast<uintptr_t>(header), 0);
}

void Server::ApplyLevels(Device& device, uint32_t levels)
{
    if (pa_stream_get_state(device.stream) != PA_STREAM_READY)
        return;
    const pa_cvolume volume = VolumeFor(levels, device.format.map);
    FireAndForget(pa_context_set_sink_input_volume(pa_stream_get_context(device.stream),
                                                   pa_stream_get_index(device.stream), &volume, nullptr, nullptr));
}

// Server's thread: a stream that fails (server gone, sink removed) ends the
// buffer in flight, which will never be played.
void Server::OnStreamState(Device& device)
{
    if (device.id != 0 && !PA_STREAM_IS_GOOD(pa_stream_get_state(device.stream))) {
        Health(device);
        Finish(device);
    }
    Signal();
}

// Server's thread: the server has room for more of a long sound.
void Server::OnWriteRequest(Device& device, size_t bytes)
{
    if (!device.queued || device.framesLeft == 0 || device.drain)
        return;
    // More than asked, so that a busy machine does not starve the sink, but
    // never more than the server's queue takes.
    size_t budget = std::max(bytes, pa_usec_to_bytes(kFeedStep, &device.format.spec));
    if (device.maxQueuedBytes)
        budget = std::min(budget, std::max(bytes, device.maxQueuedBytes / 2));
    if (Feed(device, budget) != MMSYSERR_NOERROR) {
        Finish(device);
        return;
    }
    if (device.framesLeft == 0 && !StartDrain(device))
        Finish(device);
}

// Server's thread: a buffer without a whole frame is done as soon as it is
// handed over, unless a reset has ended it already.
void Server::FinishEmpty(uintptr_t id, uint64_t write)
{
    const auto found = devices_.find(id);
    if (found != devices_.end() && found->second->writes == write)
        Finish(*found->second);
}

void Server::ConnectAhead()
{
    if (!Usable())
        return;
    Lock lock(loop_);
    if (context_ && !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)))
        DropContext();
    if (!context_)
        StartConnecting();
}

uint32_t Server::NumDevs()
{
    if (!Usable())
        return 0;
    Lock lock(loop_);
    if (Connect(Deadline(kReplyTimeout)) != MMSYSERR_NOERROR)
        return 0;
    return static_cast<uint32_t>(sinks_.size());
}

MMRESULT Server::DevCaps(uintptr_t deviceId, WAVEOUTCAPSA* caps, uint32_t size)
{
    if (!caps)
        return MMSYSERR_INVALPARAM;
    if (!Usable())
        return MMSYSERR_ERROR;
    Lock lock(loop_);
    if (const MMRESULT result = Connect(Deadline(kReplyTimeout)))
        return result;
    // The default device may come as a 32-bit -1 or as a pointer-wide one.
    const bool mapper = deviceId == WAVE_MAPPER || deviceId == static_cast<uintptr_t>(-1);
    if (!mapper && deviceId > UINT32_MAX)
        return MMSYSERR_BADDEVICEID;
    const Sink* sink = Resolve(mapper ? WAVE_MAPPER : static_cast<uint32_t>(deviceId));
    if (!sink)
        return MMSYSERR_BADDEVICEID;
    WAVEOUTCAPSA full{};
    full.vDriverVersion = 0x0100;
    CopyTextCut(sink->description, full.szPname, sizeof full.szPname);
    full.wChannels = sink->channels;
    full.dwSupport = kCapsVolume | kCapsLrVolume;
    std::memcpy(caps, &full, std::min<size_t>(size, sizeof full));
    return MMSYSERR_NOERROR;
}

MMRESULT Server::Open(HWAVEOUT* handle, uint32_t deviceId, const WAVEFORMATEX* format, WaveOutCallback callback,
                      uintptr_t instance, uint32_t flags)
{
    if (handle)
        *handle = nullptr;
    const uint32_t callbackType = flags & kCallbackTypeMask;
    if (!handle || !format || (callbackType != 0 && callbackType != CALLBACK_FUNCTION))
        return MMSYSERR_INVALPARAM;
    if (!Usable())
        return MMSYSERR_ERROR;
    uintptr_t id = 0;
    {
        Lock lock(loop_);
        const pa_usec_t deadline = Deadline(kReplyTimeout);
        if (const MMRESULT result = Connect(deadline))
            return result;
        const Sink* sink = Resolve(deviceId);
        if (!sink)
            return MMSYSERR_BADDEVICEID;
        const std::optional<StreamFormat> streamFormat = StreamFormatOf(*format);
        if (!streamFormat)
            return WAVERR_BADFORMAT;

        auto device = std::make_unique<Device>();
        device->server = this;
        device->sinkName = sink->name;
        device->callback = callbackType == CALLBACK_FUNCTION ? callback : nullptr;
        device->instance = instance;
        device->format = *streamFormat;
        if (const MMRESULT result = ConnectStream(*device, deadline))
            return result;
        id = nextId_++;
        device->id = id;
        devices_.emplace(id, std::move(device));
        *handle = HandleOf(id);
    }
    // Opening and closing are reported on the caller's thread.
    if (callbackType == CALLBACK_FUNCTION && callback)
        callback(HandleOf(id), WOM_OPEN, instance, 0, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT Server::Prepare(HWAVEOUT handle, WAVEHDR* header, uint32_t size)
{
    if (!Usable())
        return MMSYSERR_ERROR;
    Lock lock(loop_);
    Device* device = Find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    if (const MMRESULT injected = g_failNextPrepare.exchange(MMSYSERR_NOERROR))
        return injected;
    // A device whose stream has died says so here, once per request.
    if (const MMRESULT result = Health(*device))
        return result;
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT Server::Unprepare(HWAVEOUT handle, WAVEHDR* header, uint32_t size)
{
    if (!Usable())
        return MMSYSERR_ERROR;
    Lock lock(loop_);
    if (!Find(handle))
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    if (header->dwFlags & WHDR_INQUEUE)
        return WAVERR_STILLPLAYING;
    header->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

MMRESULT Server::Write(HWAVEOUT handle, WAVEHDR* header, uint32_t size)
{
    if (!Usable())
        return MMSYSERR_ERROR;
    Lock lock(loop_);
    Device* device = Find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!header || size < sizeof(WAVEHDR))
        return MMSYSERR_INVALPARAM;
    if (!(header->dwFlags & WHDR_PREPARED))
        return WAVERR_UNPREPARED;
    if ((header->dwFlags & WHDR_INQUEUE) || device->queued)
        return WAVERR_STILLPLAYING;
    if (const MMRESULT injected = g_failNextWrite.exchange(MMSYSERR_NOERROR))
        return injected;
    if (const MMRESULT result = Health(*device))
        return result;
    // Only whole frames are played: the server refuses a partial one.
    const size_t frames = header->dwBufferLength / device->format.sourceFrameBytes;
    if (frames > 0 && !header->lpData)
        return MMSYSERR_INVALPARAM;

    header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    device->queued = header;
    device->next = header->lpData;
    device->framesLeft = frames;
    ++device->writes;
    if (frames == 0) {
        struct EmptyWrite {
            uintptr_t id;
            uint64_t write;
        };
        pa_mainloop_api_once(
            pa_threaded_mainloop_get_api(loop_),
            [](pa_mainloop_api*, void* data) {
                const std::unique_ptr<EmptyWrite> empty(static_cast<EmptyWrite*>(data));
                Instance().FinishEmpty(empty->id, empty->write);
            },
            new EmptyWrite{device->id, device->writes});
        return MMSYSERR_NOERROR;
    }
    // A beep goes over in one write; a sound longer than the server holds is
    // fed on from the server's requests while it plays.
    const size_t budget =
        device->maxQueuedBytes ? device->maxQueuedBytes : pa_usec_to_bytes(kFeedStep, &device->format.spec);
    MMRESULT result = Feed(*device, budget);
    if (result == MMSYSERR_NOERROR && device->framesLeft == 0 && !StartDrain(*device))
        result = StreamError(*device);
    if (result != MMSYSERR_NOERROR) {
        device->queued = nullptr;
        device->next = nullptr;
        device->framesLeft = 0;
        header->dwFlags &= ~WHDR_INQUEUE;
    }
    return result;
}

MMRESULT Server::Reset(HWAVEOUT handle)
{
    if (!Usable())
        return MMSYSERR_ERROR;
    Lock lock(loop_);
    Device* device = Find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    if (!device->queued)
        return MMSYSERR_NOERROR;
    device->framesLeft = 0;
    Cancel(device->drain);
    if (pa_stream_get_state(device->stream) == PA_STREAM_READY) {
        // Drops what the server still holds of the sound: silence within one
        // sink buffer. Its answer reports the buffer done on the server's
        // thread.
        device->flush.reset(pa_stream_flush(
            device->stream,
            [](pa_stream*, int, void* data) {
                auto* d = static_cast<Device*>(data);
                d->flush.reset();
                d->server->Finish(*d);
                // Wakes the caller waiting below.
                d->server->Signal();
            },
            device));
        if (device->flush)
            Wait(pa_stream_get_context(device->stream), Deadline(kFlushTimeout), [device] { return !device->queued; });
        Cancel(device->flush);
    }
    // No answer in time: the buffer is done all the same, reported here.
    Finish(*device);
    return MMSYSERR_NOERROR;
}

MMRESULT Server::Close(HWAVEOUT handle)
{
    if (!Usable())
        return MMSYSERR_ERROR;
    WaveOutCallback callback = nullptr;
    uintptr_t instance = 0;
    {
        Lock lock(loop_);
        const auto found = devices_.find(reinterpret_cast<uintptr_t>(handle));
        if (found == devices_.end())
            return MMSYSERR_INVALHANDLE;
        if (found->second->queued)
            return WAVERR_STILLPLAYING;
        callback = found->second->callback;
        instance = found->second->instance;
        devices_.erase(found);
    }
    if (callback)
        callback(handle, WOM_CLOSE, instance, 0, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT Server::StreamLatency(HWAVEOUT handle, uint32_t* requestedUsec, uint32_t* grantedUsec)
{
    if (!requestedUsec || !grantedUsec)
        return MMSYSERR_INVALPARAM;
    if (!Usable())
        return MMSYSERR_ERROR;
    Lock lock(loop_);
    const Device* device = Find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    *requestedUsec = static_cast<uint32_t>(kTargetLatency);
    *grantedUsec = static_cast<uint32_t>(device->grantedLatency);
    return MMSYSERR_NOERROR;
}

// Called on every mouse move: it never waits for the server twice in a row.
// With a connection, it costs no round trip: the levels go out unanswered.
MMRESULT Server::SetVolume(uint32_t deviceId, uint32_t volume)
{
    if (!Usable())
        return MMSYSERR_ERROR;
    Lock lock(loop_);
    const pa_usec_t deadline = Connecting() ? pa_rtclock_now() : Deadline(kReplyTimeout);
    if (const MMRESULT result = Connect(deadline))
        return result;
    const Sink* sink = Resolve(deviceId);
    if (!sink)
        return MMSYSERR_BADDEVICEID;
    levels_[sink->name] = volume;
    for (auto& [id, device] : devices_) {
        if (device->sinkName == sink->name)
            ApplyLevels(*device, volume);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT Server::GetVolume(uint32_t deviceId, uint32_t* volume)
{
    if (!volume)
        return MMSYSERR_INVALPARAM;
    if (!Usable())
        return MMSYSERR_ERROR;
    Lock lock(loop_);
    if (const MMRESULT result = Connect(Deadline(kReplyTimeout)))
        return result;
    const Sink* sink = Resolve(deviceId);
    if (!sink)
        return MMSYSERR_BADDEVICEID;
    *volume = LevelsOf(sink->name);
    return MMSYSERR_NOERROR;
}

}  // namespace

void waveOutConnectAhead()
{
    Server::Instance().ConnectAhead();
}

uint32_t waveOutGetNumDevs()
{
    return Server::Instance().NumDevs();
}

MMRESULT waveOutGetDevCapsA(uintptr_t deviceId, WAVEOUTCAPSA* caps, uint32_t size)
{
    return Server::Instance().DevCaps(deviceId, caps, size);
}

MMRESULT waveOutOpen(HWAVEOUT* device, uint32_t deviceId, const WAVEFORMATEX* format, WaveOutCallback callback,
                     uintptr_t instance, uint32_t flags)
{
    return Server::Instance().Open(device, deviceId, format, callback, instance, flags);
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t size)
{
    return Server::Instance().Prepare(device, header, size);
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, uint32_t size)
{
    return Server::Instance().Write(device, header, size);
}

MMRESULT waveOutReset(HWAVEOUT device)
{
    return Server::Instance().Reset(device);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t size)
{
    return Server::Instance().Unprepare(device, header, size);
}

MMRESULT waveOutClose(HWAVEOUT device)
{
    return Server::Instance().Close(device);
}

MMRESULT waveOutGetStreamLatency(HWAVEOUT device, uint32_t* requestedUsec, uint32_t* grantedUsec)
{
    return Server::Instance().StreamLatency(device, requestedUsec, grantedUsec);
}

MMRESULT waveOutSetVolume(uint32_t deviceId, uint32_t volume)
{
    return Server::Instance().SetVolume(deviceId, volume);
}

MMRESULT waveOutGetVolume(uint32_t deviceId, uint32_t* volume)
{
    return Server::Instance().GetVolume(deviceId, volume);
}

void waveOutFailNextPrepare(MMRESULT code)
{
    g_failNextPrepare = code;
}

void waveOutFailNextWrite(MMRESULT code)
{
    g_failNextWrite = code;
}
