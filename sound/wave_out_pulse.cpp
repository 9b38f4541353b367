// The wave-out functions over the sound server: the handles of open devices,
// the checks every call makes, and the left and right levels kept per sink.
// The connection (pulse_connection.h) and each open device (pulse_device.h)
// do the talking to the server. A call that fails for a cause outside the
// program tells it (failure_log.h), but for the levels: they are set on
// every move of the obstacle, their failures are never shown, and the next
// sound asked for tells the same cause.
#include "failure_log.h"
#include "fixed_text.h"
#include "pulse_connection.h"
#include "pulse_device.h"
#include "test_seams.h"
#include "wave_out.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace {

// The longest a caller waits for the server: connecting, opening a device.
constexpr pa_usec_t kReplyTimeout = 1000 * PA_USEC_PER_MSEC;

constexpr uint32_t kCallbackTypeMask = 0x70000;
constexpr uint32_t kCapsVolume = 0x4;    // the device has a volume
constexpr uint32_t kCapsLrVolume = 0x8;  // with separate left and right levels
constexpr uint32_t kBothFull = 0xFFFFFFFF;

// Who learns of new device numbers. Set on any thread and called on the
// server's thread, under a lock of its own, so that setting it needs neither
// the client library nor the server.
std::mutex g_arrivalMutex;
WaveOutArrivalCallback g_arrivalCallback = nullptr;
uintptr_t g_arrivalInstance = 0;

// Server's thread.
void ReportArrival(uint32_t lastDevice)
{
    const std::lock_guard lock(g_arrivalMutex);
    if (g_arrivalCallback)
        g_arrivalCallback(lastDevice, g_arrivalInstance);
}

// Whether a stream could play `format`. The client library's arithmetic
// alone answers: every sink takes every stream format the library accepts,
// so no connection is made and no server asked.
MMRESULT QueryFormat(const WAVEFORMATEX* format)
{
    if (!format)
        return MMSYSERR_INVALPARAM;
    if (!LoadPulseLibrary())
        return MMSYSERR_NODRIVER;
    return StreamFormatOf(*format) ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
}

// What was asked of a device, for the line of its failure: "open device 1".
std::string DeviceAsk(const char* verb, uintptr_t deviceId)
{
    if (deviceId == WAVE_MAPPER || deviceId == static_cast<uintptr_t>(-1))
        return std::string(verb) + " the default device";
    return std::string(verb) + " device " + std::to_string(deviceId);
}

// Why a step of playing cannot go on: the failure a test asked for at this
// step (test_seams.h), or a device whose stream has died, said by each step
// that meets it, so once per request.
Failure StepFailure(test_seams::Step step, PulseDevice& device)
{
    if (test_seams::Used()) {
        if (const MMRESULT injected = test_seams::TakeFailure(step))
            return {injected, "made to fail by a test"};
    }
    return device.Health();
}

// Why a sound's format has no stream: its fields as the file gave them.
std::string FormatRefusal(const WAVEFORMATEX& format)
{
    return "no stream plays format tag " + std::to_string(format.wFormatTag) + ", " +
           std::to_string(format.nChannels) + " channels, " + std::to_string(format.nSamplesPerSec) + " Hz, " +
           std::to_string(format.wBitsPerSample) + " bits";
}

class WaveOut {
public:
    static WaveOut& Instance()
    {
        static WaveOut waveOut;
        return waveOut;
    }

    WaveOut(const WaveOut&) = delete;
    WaveOut& operator=(const WaveOut&) = delete;
    ~WaveOut();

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
    WaveOut() : connection_(&ReportArrival, &ReportSinkGone) {}
    static void ReportSinkGone(uint32_t sinkIndex);

    enum class HeaderUse { Prepare, Unprepare, Write };

    MMRESULT HandleRefusal() const;
    PulseDevice* Find(HWAVEOUT handle);
    template <typename Call>
    MMRESULT WithDevice(HWAVEOUT handle, Call call);
    template <typename Call>
    MMRESULT WithHeader(HWAVEOUT handle, const WAVEHDR* header, uint32_t size, HeaderUse use, Call call);
    uint32_t LevelsOf(const std::string& sinkName) const;
    std::unique_ptr<PulseDevice> OpenDevice(const Sink& sink, const StreamFormat& format, WaveOutCallback callback,
                                            uintptr_t instance, pa_usec_t deadline, Failure& failure);
    void Keep(std::unique_ptr<PulseDevice> device);

    PulseConnection connection_;
    std::map<uintptr_t, std::unique_ptr<PulseDevice>> devices_;
    // The stream of the device last closed on each sink, corked, for the next
    // open there: a warning's beeps, each opening its device anew, need no
    // new stream each.
    std::map<std::string, std::unique_ptr<PulseDevice>> kept_;
    // Levels by sink name, so that they stay with the sink when the server
    // restarts or its card is plugged in again, and WAVE_MAPPER shares those
    // of the default sink.
    std::map<std::string, uint32_t> levels_;
    uintptr_t nextId_ = 1;  // handles are never reused
};

WaveOut::~WaveOut()
{
    if (connection_.Refusal().code == MMSYSERR_NODRIVER)
        return;
    PulseConnection::Lock lock(connection_);
    devices_.clear();
    kept_.clear();
    // No report of a sink gone may reach the maps once they are gone.
    connection_.Disconnect();
}

// A call on a handle: with no client library no device can be open.
MMRESULT WaveOut::HandleRefusal() const
{
    const MMRESULT refused = connection_.Refusal().code;
    return refused == MMSYSERR_NODRIVER ? MMSYSERR_INVALHANDLE : refused;
}

PulseDevice* WaveOut::Find(HWAVEOUT handle)
{
    const auto found = devices_.find(reinterpret_cast<uintptr_t>(handle));
    return found == devices_.end() ? nullptr : found->second.get();
}

// `call` with the open device of `handle`, the lock held.
template <typename Call>
MMRESULT WaveOut::WithDevice(HWAVEOUT handle, Call call)
{
    if (const MMRESULT refused = HandleRefusal())
        return refused;
    PulseConnection::Lock lock(connection_);
    PulseDevice* device = Find(handle);
    if (!device)
        return MMSYSERR_INVALHANDLE;
    return call(*device);
}

// The checks that every call with a header makes, in this order: the open
// device of `handle`, the header, and whether the header may be used now;
// then `call` with the device, the lock held.
template <typename Call>
MMRESULT WaveOut::WithHeader(HWAVEOUT handle, const WAVEHDR* header, uint32_t size, HeaderUse use, Call call)
{
    return WithDevice(handle, [&](PulseDevice& device) {
        if (!header || size < sizeof(WAVEHDR))
            return MMSYSERR_INVALPARAM;
        if (use == HeaderUse::Write && !(header->dwFlags & WHDR_PREPARED))
            return WAVERR_UNPREPARED;
        if ((header->dwFlags & WHDR_INQUEUE) || (use == HeaderUse::Write && device.Busy()))
            return WAVERR_STILLPLAYING;
        return call(device);
    });
}

uint32_t WaveOut::LevelsOf(const std::string& sinkName) const
{
    const auto found = levels_.find(sinkName);
    return found == levels_.end() ? kBothFull : found->second;
}

// Server's thread, the lock held: every stream on the sink that went, open
// or kept, learns of it.
void WaveOut::ReportSinkGone(uint32_t sinkIndex)
{
    WaveOut& self = Instance();
    for (auto& [id, device] : self.devices_)
        device->SinkGone(sinkIndex);
    for (auto& [name, device] : self.kept_)
        device->SinkGone(sinkIndex);
}

// With no server, the window lists no sound card: that is told too.
uint32_t WaveOut::NumDevs()
{
    constexpr const char* kAsk = "list the sound devices";
    if (const Failure refused = connection_.Refusal()) {
        Told(kAsk, refused);
        return 0;
    }
    PulseConnection::Lock lock(connection_);
    if (const Failure failed = connection_.Connect(PulseConnection::Deadline(kReplyTimeout))) {
        Told(kAsk, failed);
        return 0;
    }
    return connection_.DeviceCount();
}

MMRESULT WaveOut::DevCaps(uintptr_t deviceId, WAVEOUTCAPSA* caps, uint32_t size)
{
    if (!caps)
        return MMSYSERR_INVALPARAM;
    if (const Failure refused = connection_.Refusal())
        return Told(DeviceAsk("describe", deviceId), refused);
    PulseConnection::Lock lock(connection_);
    if (const Failure failed = connection_.Connect(PulseConnection::Deadline(kReplyTimeout)))
        return Told(DeviceAsk("describe", deviceId), failed);
    // The default device may come as a 32-bit -1 or as a pointer-wide one.
    const bool mapper = deviceId == WAVE_MAPPER || deviceId == static_cast<uintptr_t>(-1);
    if (!mapper && deviceId > UINT32_MAX)
        return MMSYSERR_BADDEVICEID;
    const uint32_t device = mapper ? WAVE_MAPPER : static_cast<uint32_t>(deviceId);
    const Sink* sink = connection_.Resolve(device);
    if (!sink)
        return Told(DeviceAsk("describe", deviceId), {MMSYSERR_BADDEVICEID, connection_.Absence(device)});
    WAVEOUTCAPSA full{};
    full.vDriverVersion = 0x0100;
    CopyTextCut(sink->description, full.szPname, sizeof full.szPname);
    full.wChannels = sink->channels;
    full.dwSupport = kCapsVolume | kCapsLrVolume;
    std::memcpy(caps, &full, std::min<size_t>(size, sizeof full));
    return MMSYSERR_NOERROR;
}

MMRESULT WaveOut::Open(HWAVEOUT* handle, uint32_t deviceId, const WAVEFORMATEX* format, WaveOutCallback callback,
                       uintptr_t instance, uint32_t flags)
{
    if (handle)
        *handle = nullptr;
    const uint32_t callbackType = flags & kCallbackTypeMask;
    if (!handle || !format || (callbackType != 0 && callbackType != CALLBACK_FUNCTION))
        return MMSYSERR_INVALPARAM;
    if (const Failure refused = connection_.Refusal())
        return Told(DeviceAsk("open", deviceId), refused);
    const WaveOutCallback reports = callbackType == CALLBACK_FUNCTION ? callback : nullptr;
    uintptr_t id = 0;
    {
        PulseConnection::Lock lock(connection_);
        const pa_usec_t deadline = PulseConnection::Deadline(kReplyTimeout);
        if (const Failure failed = connection_.Connect(deadline))
            return Told(DeviceAsk("open", deviceId), failed);
        const Sink* sink = connection_.Resolve(deviceId);
        if (!sink)
            return Told(DeviceAsk("open", deviceId), {MMSYSERR_BADDEVICEID, connection_.Absence(deviceId)});
        const std::optional<StreamFormat> streamFormat = StreamFormatOf(*format);
        if (!streamFormat)
            return Told(DeviceAsk("open", deviceId) + " on sink \"" + sink->name + "\"",
                        {WAVERR_BADFORMAT, FormatRefusal(*format)});

        Failure failed;
        std::unique_ptr<PulseDevice> device = OpenDevice(*sink, *streamFormat, reports, instance, deadline, failed);
        if (!device)
            return Told(DeviceAsk("open", deviceId) + " on sink \"" + sink->name + "\"", failed);
        id = nextId_++;
        device->Opened(id);
        devices_.emplace(id, std::move(device));
        *handle = HandleOf(id);
    }
    // Opening and closing are reported on the caller's thread.
    if (reports)
        reports(HandleOf(id), WOM_OPEN, instance, 0, 0);
    return MMSYSERR_NOERROR;
}

// The sink's kept stream when it serves this format, else a new one.
std::unique_ptr<PulseDevice> WaveOut::OpenDevice(const Sink& sink, const StreamFormat& format,
                                                 WaveOutCallback callback, uintptr_t instance, pa_usec_t deadline,
                                                 Failure& failure)
{
    const auto kept = kept_.find(sink.name);
    if (kept != kept_.end()) {
        std::unique_ptr<PulseDevice> device = std::move(kept->second);
        kept_.erase(kept);
        switch (device->Reuse(format, callback, instance, LevelsOf(sink.name), deadline)) {
        case PulseDevice::Reused::Yes:
            return device;
        case PulseDevice::Reused::NotAnswering:
            failure = {MMSYSERR_NOTANSWERING, "its kept stream's corking got no answer in time"};
            return nullptr;
        case PulseDevice::Reused::Unfit:
            break;
        }
    }
    auto device = std::make_unique<PulseDevice>(connection_, sink.name, format, callback, instance);
    failure = device->Open(LevelsOf(sink.name), deadline);
    if (failure)
        return nullptr;
    return device;
}

// A closed device's stream waits, corked, for the next open of its sink; the
// one kept there before is let go.
void WaveOut::Keep(std::unique_ptr<PulseDevice> device)
{
    if (device->Park())
        kept_[device->SinkName()] = std::move(device);
}

MMRESULT WaveOut::Prepare(HWAVEOUT handle, WAVEHDR* header, uint32_t size)
{
    return WithHeader(handle, header, size, HeaderUse::Prepare, [header](PulseDevice& device) {
        if (const Failure failed = StepFailure(test_seams::Step::Prepare, device))
            return device.Tell("prepare", failed);
        header->dwFlags |= WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    });
}

MMRESULT WaveOut::Unprepare(HWAVEOUT handle, WAVEHDR* header, uint32_t size)
{
    return WithHeader(handle, header, size, HeaderUse::Unprepare, [header](PulseDevice&) {
        header->dwFlags &= ~WHDR_PREPARED;
        return MMSYSERR_NOERROR;
    });
}

MMRESULT WaveOut::Write(HWAVEOUT handle, WAVEHDR* header, uint32_t size)
{
    return WithHeader(handle, header, size, HeaderUse::Write, [header](PulseDevice& device) {
        if (const Failure failed = StepFailure(test_seams::Step::Write, device))
            return device.Tell("write", failed);
        return device.Tell("write", device.Write(header));
    });
}

MMRESULT WaveOut::Reset(HWAVEOUT handle)
{
    return WithDevice(handle, [](PulseDevice& device) {
        device.Reset();
        return MMSYSERR_NOERROR;
    });
}

MMRESULT WaveOut::Close(HWAVEOUT handle)
{
    if (const MMRESULT refused = HandleRefusal())
        return refused;
    WaveOutCallback callback = nullptr;
    uintptr_t instance = 0;
    {
        PulseConnection::Lock lock(connection_);
        const auto found = devices_.find(reinterpret_cast<uintptr_t>(handle));
        if (found == devices_.end())
            return MMSYSERR_INVALHANDLE;
        if (found->second->Busy())
            return WAVERR_STILLPLAYING;
        callback = found->second->Callback();
        instance = found->second->Instance();
        Keep(std::move(found->second));
        devices_.erase(found);
    }
    if (callback)
        callback(handle, WOM_CLOSE, instance, 0, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveOut::StreamLatency(HWAVEOUT handle, uint32_t* requestedUsec, uint32_t* grantedUsec)
{
    if (!requestedUsec || !grantedUsec)
        return MMSYSERR_INVALPARAM;
    return WithDevice(handle, [&](PulseDevice& device) {
        *requestedUsec = waveOutGetRequestedLatency();
        *grantedUsec = static_cast<uint32_t>(device.GrantedLatency());
        return MMSYSERR_NOERROR;
    });
}

// Called on every mouse move: it never waits for the server twice in a row.
// With a connection, it costs no round trip: the levels go out unanswered.
MMRESULT WaveOut::SetVolume(uint32_t deviceId, uint32_t volume)
{
    if (const MMRESULT refused = connection_.Refusal().code)
        return refused;
    PulseConnection::Lock lock(connection_);
    const pa_usec_t deadline =
        connection_.Connecting() ? Pulse().rtclock_now() : PulseConnection::Deadline(kReplyTimeout);
    if (const MMRESULT result = connection_.Connect(deadline).code)
        return result;
    const Sink* sink = connection_.Resolve(deviceId);
    if (!sink)
        return MMSYSERR_BADDEVICEID;
    levels_[sink->name] = volume;
    for (auto& [id, device] : devices_) {
        if (device->SinkName() == sink->name)
            device->ApplyLevels(volume);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT WaveOut::GetVolume(uint32_t deviceId, uint32_t* volume)
{
    if (!volume)
        return MMSYSERR_INVALPARAM;
    if (const MMRESULT refused = connection_.Refusal().code)
        return refused;
    PulseConnection::Lock lock(connection_);
    if (const MMRESULT result = connection_.Connect(PulseConnection::Deadline(kReplyTimeout)).code)
        return result;
    const Sink* sink = connection_.Resolve(deviceId);
    if (!sink)
        return MMSYSERR_BADDEVICEID;
    *volume = LevelsOf(sink->name);
    return MMSYSERR_NOERROR;
}

}  // namespace

uint32_t waveOutGetNumDevs()
{
    return WaveOut::Instance().NumDevs();
}

void waveOutSetArrivalCallback(WaveOutArrivalCallback callback, uintptr_t instance)
{
    const std::lock_guard lock(g_arrivalMutex);
    g_arrivalCallback = callback;
    g_arrivalInstance = instance;
}

MMRESULT waveOutGetDevCapsA(uintptr_t deviceId, WAVEOUTCAPSA* caps, uint32_t size)
{
    return WaveOut::Instance().DevCaps(deviceId, caps, size);
}

MMRESULT waveOutOpen(HWAVEOUT* device, uint32_t deviceId, const WAVEFORMATEX* format, WaveOutCallback callback,
                     uintptr_t instance, uint32_t flags)
{
    if (flags & WAVE_FORMAT_QUERY)
        return QueryFormat(format);
    return WaveOut::Instance().Open(device, deviceId, format, callback, instance, flags);
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t size)
{
    return WaveOut::Instance().Prepare(device, header, size);
}

MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, uint32_t size)
{
    return WaveOut::Instance().Write(device, header, size);
}

MMRESULT waveOutReset(HWAVEOUT device)
{
    return WaveOut::Instance().Reset(device);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t size)
{
    return WaveOut::Instance().Unprepare(device, header, size);
}

MMRESULT waveOutClose(HWAVEOUT device)
{
    return WaveOut::Instance().Close(device);
}

MMRESULT waveOutSetVolume(uint32_t deviceId, uint32_t volume)
{
    return WaveOut::Instance().SetVolume(deviceId, volume);
}

// What the tests and the benchmarks read back of the layer (test_seams.h);
// the program never asks.

MMRESULT waveOutGetStreamLatency(HWAVEOUT device, uint32_t* requestedUsec, uint32_t* grantedUsec)
{
    return WaveOut::Instance().StreamLatency(device, requestedUsec, grantedUsec);
}

MMRESULT waveOutGetVolume(uint32_t deviceId, uint32_t* volume)
{
    return WaveOut::Instance().GetVolume(deviceId, volume);
}
