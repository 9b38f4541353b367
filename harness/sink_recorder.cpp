#include "sink_recorder.h"

#include "pulse_client.h"
#include "silence.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>

int64_t MonotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

namespace {

// A sound ends after this much silence, and only a non-silent frame after
// at least this much silence is an onset.
constexpr auto kSilenceFrames = static_cast<int64_t>(kQuietEndingAHeardSoundMs * SinkRecorder::kRate / 1000);
// A sound's first 10 ms, whose levels are reported apart: a level that
// reaches the sound late shows there.
constexpr int64_t kFirstFrames = SinkRecorder::kRate / 100;
constexpr std::chrono::seconds kConnectTimeout{5};

}  // namespace

struct SinkRecorder::Impl {
    PulseClient client;  // declared first: stopped last, after the stream
    pa_stream* stream = nullptr;
    std::string monitor;
    double fragmentMs = 0;
    pa_sample_spec sampleSpec{PA_SAMPLE_S16LE, SinkRecorder::kRate, 2};
    pa_channel_map map{};

    // Written on the loop's thread, read by the callers that wait.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::string error;
    // Kept, interleaved, sampleSpec.channels a frame. A deque, so that a long recording never
    // makes the loop's thread copy it all to grow, late for the next chunk.
    std::deque<int16_t> samples;
    int64_t frame = 0;             // index of the next frame to come
    int64_t silentRun = 0;         // silent frames since the last non-silent one
    bool sounding = false;         // inside a sound that had a true onset
    int64_t onsetFrame = 0;
    HeardSound current;
    // Sums of squares of the current sound, in full-scale units: the whole
    // of it, and its first kFirstFrames frames.
    double sumLeft = 0, sumRight = 0, firstLeft = 0, firstRight = 0;
    int64_t lastLoudArrivalNs = 0;
    int64_t leastTransportNs = INT64_MAX;  // loop's thread only
    std::vector<HeardSound> heard;

    ~Impl();
    std::string Start(const std::string& sink, std::chrono::microseconds fragment, const std::string& channelMap);
    void OnState(pa_stream* s);
    void OnRead(pa_stream* s);
    void Take(const int16_t* frames, int64_t count, int64_t arrivalNs);
    void Silence(int64_t count);
    void Sum(const int16_t* first);  // a frame's first two channels
    void Close();
    const HeardSound* EndedSince(int64_t sinceNs) const;
};

SinkRecorder::Impl::~Impl()
{
    if (!stream)
        return;
    const PulseClient::Lock lock(client);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

std::string SinkRecorder::Impl::Start(const std::string& sink, std::chrono::microseconds fragment,
                                      const std::string& channelMap)
{
    monitor = sink + ".monitor";
    if (!pa_channel_map_parse(&map, channelMap.c_str()) || map.channels < 2)
        return "cannot record " + monitor + ": no channel map of two or more channels: " + channelMap;
    sampleSpec.channels = map.channels;
    if (std::string why = client.Connect("kormel-sink-recorder", kConnectTimeout); !why.empty())
        return why;
    const PulseClient::Lock lock(client);
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, "node.dont-reconnect", "true");
    stream = pa_stream_new_with_proplist(client.Context(), "kormel-sink-recorder", &sampleSpec, &map, properties);
    pa_proplist_free(properties);
    if (!stream)
        return "cannot record " + monitor + ": " + client.Error();
    pa_stream_set_state_callback(
        stream, [](pa_stream* s, void* self) { static_cast<Impl*>(self)->OnState(s); }, this);
    pa_stream_set_read_callback(
        stream, [](pa_stream* s, size_t, void* self) { static_cast<Impl*>(self)->OnRead(s); }, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    attributes.fragsize =
        static_cast<uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(fragment.count()), &sampleSpec));
    attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                                      PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream, monitor.c_str(), &attributes, flags) < 0 ||
        !client.Wait([&] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; }, kConnectTimeout) ||
        pa_stream_get_state(stream) != PA_STREAM_READY)
        return "cannot record " + monitor + ": " + client.Error();
    if (const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream))
        fragmentMs = static_cast<double>(pa_bytes_to_usec(granted->fragsize, &sampleSpec)) / 1000;
    return {};
}

// The loop's thread: the recording ends when its stream does, with the
// server or the sink.
void SinkRecorder::Impl::OnState(pa_stream* s)
{
    client.Signal();
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED)
        return;
    {
        std::lock_guard lock(mutex);
        if (error.empty())
            error = "the recording of " + monitor + " ended: " + client.Error();
    }
    changed.notify_all();
}

// The loop's thread: everything readable, stamped with this one arrival.
void SinkRecorder::Impl::OnRead(pa_stream* s)
{
    const int64_t arrival = MonotonicNs();
    const pa_timing_info* timing = pa_stream_get_timing_info(s);
    // libpulse measures the transport as half of a timing request's round
    // trip, which takes in this process's own delay in reading the answer:
    // on a loaded machine or under a sanitizer, tens of milliseconds, which
    // would place a sound before it was played. The least measure seen is
    // the transport's best estimate, and never more than it.
    if (timing && timing->transport_usec > 0)
        leastTransportNs = std::min(leastTransportNs, static_cast<int64_t>(timing->transport_usec) * 1000);
    const int64_t transport = leastTransportNs == INT64_MAX ? 0 : leastTransportNs;
    while (pa_stream_readable_size(s) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0)
            break;
        const int64_t channels = sampleSpec.channels;
        const auto count = static_cast<int64_t>(bytes / (2 * channels));
        {
            std::lock_guard lock(mutex);
            if (data) {
                const auto* frames = static_cast<const int16_t*>(data);
                samples.insert(samples.end(), frames, frames + channels * count);
                Take(frames, count, arrival - transport);
            } else {
                samples.resize(samples.size() + static_cast<size_t>(channels * count), 0);
                Silence(count);  // a hole: nothing was recorded there
            }
        }
        pa_stream_drop(s);
    }
    changed.notify_all();
}

void SinkRecorder::Impl::Take(const int16_t* frames, int64_t count, int64_t arrivalNs)
{
    const unsigned channels = sampleSpec.channels;
    for (int64_t i = 0; i < count; ++i) {
        if (IsDigitalSilence(frames + channels * i, channels)) {
            Silence(1);
            continue;
        }
        if (sounding) {
            current.longestGapFrames = std::max(current.longestGapFrames, silentRun);
        } else if (silentRun >= kSilenceFrames) {
            sounding = true;
            onsetFrame = frame;
            current = HeardSound{arrivalNs, 0, 0};
            sumLeft = sumRight = firstLeft = firstRight = 0;
        }
        if (sounding) {
            current.frames = frame - onsetFrame + 1;
            Sum(frames + channels * i);
        }
        silentRun = 0;
        lastLoudArrivalNs = arrivalNs;
        ++frame;
    }
}

void SinkRecorder::Impl::Silence(int64_t count)
{
    frame += count;
    silentRun += count;
    if (sounding && silentRun >= kSilenceFrames) {
        sounding = false;
        Close();
        heard.push_back(current);
    }
}

void SinkRecorder::Impl::Sum(const int16_t* first)
{
    const double left = first[0] / 32768.0;
    const double right = first[1] / 32768.0;
    sumLeft += left * left;
    sumRight += right * right;
    if (frame - onsetFrame < kFirstFrames) {
        firstLeft += left * left;
        firstRight += right * right;
    }
}

// The levels of a sound that has ended; its silent frames count as zeros.
void SinkRecorder::Impl::Close()
{
    const auto all = static_cast<double>(current.frames);
    const auto first = static_cast<double>(std::min(current.frames, kFirstFrames));
    current.rmsLeft = std::sqrt(sumLeft / all);
    current.rmsRight = std::sqrt(sumRight / all);
    current.firstRmsLeft = std::sqrt(firstLeft / first);
    current.firstRmsRight = std::sqrt(firstRight / first);
}

// With the mutex held: the first sound that has ended and whose onset came
// at or after `sinceNs`, or null.
const HeardSound* SinkRecorder::Impl::EndedSince(int64_t sinceNs) const
{
    for (const HeardSound& sound : heard) {
        if (sound.onsetNs >= sinceNs)
            return &sound;
    }
    return nullptr;
}

SinkRecorder::SinkRecorder(const std::string& sink, std::chrono::microseconds fragment,
                           const std::string& channelMap)
    : impl_(std::make_unique<Impl>())
{
    const std::string why = impl_->Start(sink, fragment, channelMap);
    std::lock_guard lock(impl_->mutex);
    if (!why.empty())
        impl_->error = why;
}

SinkRecorder::~SinkRecorder() = default;

std::string SinkRecorder::Failed() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->error;
}

double SinkRecorder::FragmentMs() const
{
    return impl_->fragmentMs;
}

size_t SinkRecorder::Frames() const
{
    std::lock_guard lock(impl_->mutex);
    return static_cast<size_t>(impl_->frame);
}

bool SinkRecorder::WaitForFrames(size_t frames, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return static_cast<size_t>(impl_->frame) >= frames; });
}

unsigned SinkRecorder::Channels() const
{
    return impl_->sampleSpec.channels;
}

std::vector<int16_t> SinkRecorder::Samples() const
{
    std::lock_guard lock(impl_->mutex);
    return {impl_->samples.begin(), impl_->samples.end()};
}

std::vector<int16_t> SinkRecorder::TakeSamples()
{
    std::deque<int16_t> taken;
    {
        std::lock_guard lock(impl_->mutex);
        taken.swap(impl_->samples);
    }
    return {taken.begin(), taken.end()};
}

bool SinkRecorder::WaitUntilFlowing(std::chrono::milliseconds warmUp, std::chrono::milliseconds timeout)
{
    if (!WaitForFrames(1, timeout))
        return false;
    std::this_thread::sleep_for(warmUp);
    return true;
}

std::optional<HeardSound> SinkRecorder::WaitForSound(int64_t sinceNs, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(impl_->mutex);
    impl_->changed.wait_for(lock, timeout, [&] { return impl_->EndedSince(sinceNs) != nullptr; });
    const HeardSound* sound = impl_->EndedSince(sinceNs);
    return sound ? std::optional<HeardSound>(*sound) : std::nullopt;
}

std::optional<int64_t> SinkRecorder::WaitForOnset(int64_t sinceNs, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(impl_->mutex);
    const auto onset = [&]() -> std::optional<int64_t> {
        if (const HeardSound* sound = impl_->EndedSince(sinceNs))
            return sound->onsetNs;
        if (impl_->sounding && impl_->current.onsetNs >= sinceNs)
            return impl_->current.onsetNs;
        return std::nullopt;
    };
    impl_->changed.wait_for(lock, timeout, [&] { return onset().has_value(); });
    return onset();
}

bool SinkRecorder::SilentSince(int64_t sinceNs) const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->lastLoudArrivalNs < sinceNs && !impl_->sounding;
}

int64_t SoundingFrames(const std::vector<int16_t>& samples)
{
    int64_t first = -1;
    int64_t last = -1;
    for (size_t frame = 0; frame < samples.size() / 2; ++frame) {
        if (!IsDigitalSilence(samples[2 * frame], samples[2 * frame + 1])) {
            if (first < 0)
                first = static_cast<int64_t>(frame);
            last = static_cast<int64_t>(frame);
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

std::string ListSinks(std::vector<SinkEntry>& sinks)
{
    PulseClient client;
    if (std::string why = client.Connect("kormel-sink-recorder", kConnectTimeout); !why.empty())
        return why;
    struct Listing {
        PulseClient* client;
        std::vector<SinkEntry>* sinks;
        bool done = false;
    } listing{&client, &sinks};
    const PulseClient::Lock lock(client);
    pa_operation* operation = pa_context_get_sink_info_list(
        client.Context(),
        [](pa_context*, const pa_sink_info* info, int eol, void* user) {
            auto* l = static_cast<Listing*>(user);
            if (eol)
                l->done = true;
            else if (info)
                l->sinks->push_back({info->index, info->name});
            l->client->Signal();
        },
        &listing);
    const bool listed = operation && client.Wait([&] { return listing.done; }, kConnectTimeout);
    if (operation) {
        // A late answer must not land in `listing` once this returns.
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
    return listed ? std::string() : "the sound server did not list its sinks";
}
