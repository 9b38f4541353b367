/*
 * Records a sink's monitor and turns the samples into a list of sounds with onset times and
 * levels. The constructor connects the stream through Start. From then on libpulse's loop thread
 * calls OnRead, which feeds each chunk to Take or Silence, and these open, extend and close one
 * current sound at a time. Closed sounds go to a list that the waiting methods search. The sound
 * state is shared between that thread and the callers under one mutex, and a condition variable
 * wakes the callers after each read.
 */
#include "sink_monitor.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <thread>

namespace bench {

int64_t Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    // Widened before multiplying, so the product is 64-bit: 2 s and 5 ns give 2'000'000'005.
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

namespace {

// A sound ends after this much silence, and only a non-silent frame after
// at least this much silence is an onset: 10 ms, shorter than the quiet
// between two warnings, longer than any zero crossing of a tone.
constexpr int64_t kSilenceFrames = SinkMonitor::kRate / 100;
constexpr pa_usec_t kFragmentUsec = 1000;
constexpr std::chrono::seconds kConnectTimeout{5};

}  // namespace

struct SinkMonitor::Impl {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    std::string error;
    double fragmentMs = 0;

    // Written on the loop's thread, read by the caller that waits.
    mutable std::mutex mutex;
    std::condition_variable changed;
    int64_t frame = 0;             // index of the next frame to come
    int64_t silentRun = 0;         // silent frames since the last non-silent one
    bool sounding = false;         // inside a sound that had a true onset
    int64_t onsetFrame = 0;
    HeardSound current;
    // Sums of squares of the current sound, in full-scale units: the whole
    // of it, and its first kSilenceFrames frames.
    double sumLeft = 0, sumRight = 0, firstLeft = 0, firstRight = 0;
    int64_t lastLoudArrivalNs = 0;
    std::vector<HeardSound> heard;

    ~Impl();
    void Start(const std::string& sink);
    void OnRead(pa_stream* s);
    void Take(const int16_t* samples, int64_t frames, int64_t arrivalNs);
    void Silence(int64_t frames);
    void Sum(const int16_t* frame);
    void Close();
};

// Start may have given up at any step, hence the null checks. Stopping the loop joins its thread,
// so no OnRead can run afterwards and the rest is released without the loop's lock. The stop
// itself must be called with that lock not held.
SinkMonitor::Impl::~Impl()
{
    if (!loop)
        return;
    pa_threaded_mainloop_stop(loop);
    if (stream) {
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
    if (context) {
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
    pa_threaded_mainloop_free(loop);
}

// On failure, sets error and returns early, leaving what was built to the destructor. Once the
// loop runs, its lock is held around every libpulse call here, and each return has to release it.
void SinkMonitor::Impl::Start(const std::string& sink)
{
    loop = pa_threaded_mainloop_new();
    if (!loop || pa_threaded_mainloop_start(loop) < 0) {
        error = "no main loop";
        return;
    }
    pa_threaded_mainloop_lock(loop);
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "kormel-bench-monitor");
    if (!context || pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        error = "no sound server";
        pa_threaded_mainloop_unlock(loop);
        return;
    }
    // Polled: this runs once per benchmark, and only the callbacks that
    // time the sound need to be prompt.
    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    // Enter with the loop's lock held; it is held again on return. It is released during the
    // sleep, or the loop's thread could not advance the state being polled. Both waits below share
    // one deadline, so together they take about 5 s at most.
    const auto waitFor = [&](auto ready) {
        while (!ready() && std::chrono::steady_clock::now() < deadline) {
            pa_threaded_mainloop_unlock(loop);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            pa_threaded_mainloop_lock(loop);
        }
        return ready();
    };
    if (!waitFor([&] { return pa_context_get_state(context) == PA_CONTEXT_READY; })) {
        error = "the sound server did not answer";
        pa_threaded_mainloop_unlock(loop);
        return;
    }
    // The null sinks' own format: nothing is converted on the way.
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
    stream = pa_stream_new(context, "kormel-bench-monitor", &spec, nullptr);
    // Set before connecting, so that no early data goes unhandled. The callback keeps this
    // pointer, so the Impl must stay at one address.
    pa_stream_set_read_callback(
        stream, [](pa_stream* s, size_t, void* self) { static_cast<Impl*>(self)->OnRead(s); }, this);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<uint32_t>(-1);
    // Rounded down to whole frames: 1000 us at 44100 Hz is 44 frames of 4 bytes, 176 bytes.
    attributes.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(kFragmentUsec, &spec));
    attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<uint32_t>(-1);
    // The automatic timing updates supply the transport time that OnRead subtracts. DONT_MOVE
    // keeps the stream on the monitor it was opened for.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                                      PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_DONT_MOVE);
    const std::string monitor = sink + ".monitor";
    if (pa_stream_connect_record(stream, monitor.c_str(), &attributes, flags) < 0 ||
        !waitFor([&] { return pa_stream_get_state(stream) == PA_STREAM_READY; })) {
        error = "cannot record " + monitor;
        pa_threaded_mainloop_unlock(loop);
        return;
    }
    if (const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream))
        fragmentMs = static_cast<double>(pa_bytes_to_usec(granted->fragsize, &spec)) / 1000;
    pa_threaded_mainloop_unlock(loop);
}

// The loop's thread: everything readable, stamped with this one arrival.
void SinkMonitor::Impl::OnRead(pa_stream* s)
{
    const int64_t arrival = Now();
    const pa_timing_info* timing = pa_stream_get_timing_info(s);
    // Microseconds to nanoseconds; zero until the first timing update has come in.
    const int64_t transport = timing ? static_cast<int64_t>(timing->transport_usec) * 1000 : 0;
    while (pa_stream_readable_size(s) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0)
            break;
        const auto frames = static_cast<int64_t>(bytes / 4);
        {
            std::lock_guard lock(mutex);
            if (data)
                Take(static_cast<const int16_t*>(data), frames, arrival - transport);
            else
                Silence(frames);  // a hole: nothing was recorded there
        }
        // Holes must be dropped too: until then, peek returns the same fragment again.
        pa_stream_drop(s);
    }
    changed.notify_all();
}

// Needs the mutex held. With loud frames at 1000 and 1101 and silence between, the sound has 102
// frames and a longest gap of 100.
void SinkMonitor::Impl::Take(const int16_t* samples, int64_t frames, int64_t arrivalNs)
{
    for (int64_t i = 0; i < frames; ++i) {
        if (samples[2 * i] == 0 && samples[2 * i + 1] == 0) {
            // Silence advances the frame index itself, so the continue must skip the increment
            // below.
            Silence(1);
            continue;
        }
        if (sounding) {
            current.longestGapFrames = std::max(current.longestGapFrames, silentRun);
        } else if (silentRun >= kSilenceFrames) {
            // silentRun starts at zero, so a sound already playing when recording begins is not
            // taken for an onset.
            sounding = true;
            onsetFrame = frame;
            current = HeardSound{arrivalNs, 0, 0};
            sumLeft = sumRight = firstLeft = firstRight = 0;
        }
        if (sounding) {
            current.frames = frame - onsetFrame + 1;
            Sum(samples + 2 * i);
        }
        // Reset only after the gap and onset checks above have read it.
        silentRun = 0;
        lastLoudArrivalNs = arrivalNs;
        ++frame;
    }
}

// Needs the mutex held. A run of 441 frames closes the sound, so a gap inside one is at most 440.
void SinkMonitor::Impl::Silence(int64_t frames)
{
    frame += frames;
    silentRun += frames;
    if (sounding && silentRun >= kSilenceFrames) {
        sounding = false;
        Close();
        heard.push_back(current);
    }
}

void SinkMonitor::Impl::Sum(const int16_t* samples)
{
    const double left = samples[0] / 32768.0;
    const double right = samples[1] / 32768.0;
    sumLeft += left * left;
    sumRight += right * right;
    // Counted by position from the onset, silent frames included: offsets 0 to 440.
    if (frame - onsetFrame < kSilenceFrames) {
        firstLeft += left * left;
        firstRight += right * right;
    }
}

// The levels of a sound that has ended; its silent frames count as zeros.
void SinkMonitor::Impl::Close()
{
    const auto all = static_cast<double>(current.frames);
    // A sound shorter than 10 ms is averaged over its own length, which is at least one frame.
    const auto first = static_cast<double>(std::min(current.frames, kSilenceFrames));
    current.rmsLeft = std::sqrt(sumLeft / all);
    current.rmsRight = std::sqrt(sumRight / all);
    current.firstRmsLeft = std::sqrt(firstLeft / first);
    current.firstRmsRight = std::sqrt(firstRight / first);
}

SinkMonitor::SinkMonitor(const std::string& sink) : impl_(std::make_unique<Impl>())
{
    impl_->Start(sink);
}

SinkMonitor::~SinkMonitor() = default;

std::string SinkMonitor::Failed() const
{
    return impl_->error;
}

double SinkMonitor::FragmentMs() const
{
    return impl_->fragmentMs;
}

bool SinkMonitor::WaitUntilFlowing(std::chrono::milliseconds warmUp, std::chrono::milliseconds timeout)
{
    {
        std::unique_lock lock(impl_->mutex);
        if (!impl_->changed.wait_for(lock, timeout, [this] { return impl_->frame > 0; }))
            return false;
    }
    // Slept without the mutex, which OnRead needs to take in more frames.
    std::this_thread::sleep_for(warmUp);
    return true;
}

// Sounds are stored in onset order, so the first match is the earliest. With onsets at 100 and
// 500, a sinceNs of 200 gives the second, even if the first ended after 200.
std::optional<HeardSound> SinkMonitor::WaitForSound(int64_t sinceNs, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(impl_->mutex);
    std::optional<HeardSound> found;
    impl_->changed.wait_for(lock, timeout, [&] {
        for (const HeardSound& sound : impl_->heard) {
            if (sound.onsetNs >= sinceNs) {
                found = sound;
                return true;
            }
        }
        return false;
    });
    return found;
}

std::optional<int64_t> SinkMonitor::WaitForOnset(int64_t sinceNs, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(impl_->mutex);
    std::optional<int64_t> found;
    impl_->changed.wait_for(lock, timeout, [&] {
        for (const HeardSound& sound : impl_->heard) {
            if (sound.onsetNs >= sinceNs) {
                found = sound.onsetNs;
                return true;
            }
        }
        // The current sound is newer than all finished ones, so it is looked at last.
        if (impl_->sounding && impl_->current.onsetNs >= sinceNs)
            found = impl_->current.onsetNs;
        return found.has_value();
    });
    return found;
}

bool SinkMonitor::SilentSince(int64_t sinceNs) const
{
    std::lock_guard lock(impl_->mutex);
    // A sound counts as going on until its 10 ms of silence are complete, so this can be false
    // shortly after the last loud frame.
    return impl_->lastLoudArrivalNs < sinceNs && !impl_->sounding;
}

}  // namespace bench
