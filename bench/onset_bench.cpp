// Figure 1: how soon the warning is heard. From the call of PlaySound (stop,
// reload, open, write) to the first non-silent sample at the sink's monitor,
// against paplay and pacat playing the same file to the same sink from
// process start, and a bare libpulse client from stream open; all timed by
// the same recorder (sink_monitor.h). Also what stopping a playing sound
// costs the caller, against a bare client's flush.
//
//   onset_bench --sound=FILE [--beeps=N] [--sink=NAME]
//
// Runs under a private server with Qt offscreen; prints table rows on
// standard output (bench_table.h) and its progress on standard error.
#include "bare_client.h"
#include "bench_table.h"
#include "sink_monitor.h"

#include "desktop.h"
#include "form1.h"
#include "global_module.h"
#include "riff_file.h"
#include "wave_out.h"
#include "wave_out_probes.h"

#include <QApplication>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using bench::HeardSound;
using bench::Now;
using namespace std::chrono_literals;

// Beeps come this far apart: a 50 ms beep, then quiet for the monitor to
// tell them apart and for the server to settle.
constexpr auto kSpacing = 300ms;
constexpr int kWarmUpBeeps = 3;
constexpr int kCalibrationBeeps = 5;
// Rounds in which a sound was not heard, from a busy machine or a recorder
// that fell behind, are played again, this many times in all.
constexpr int kRetriedRounds = 5;
// Whole-millisecond latencies that pacat is tried with, lowest first.
constexpr int kPacatLatencies[] = {1, 2, 3, 5, 10, 20};

struct Options {
    std::string sound;
    std::string sink = "front";
    int beeps = 30;
};

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--sound=", 0) == 0)
            options.sound = arg.substr(8);
        else if (arg.rfind("--sink=", 0) == 0)
            options.sink = arg.substr(7);
        else if (arg.rfind("--beeps=", 0) == 0)
            options.beeps = std::stoi(arg.substr(8));
        else
            return false;
    }
    return !options.sound.empty() && options.beeps > 0;
}

// The sound's frames as the file holds them: 16-bit stereo, as the warning
// sounds are written. Empty when the file is not such a sound.
std::vector<int16_t> ReadFrames(const std::string& path)
{
    MMIOINFO info{};
    HMMIO file = mmioOpenA(path.c_str(), &info, MMIO_READ);
    if (!file)
        return {};
    std::vector<int16_t> samples;
    MMCKINFO riff{};
    MMCKINFO chunk{};
    WAVEFORMATEX format{};
    riff.fccType = mmioStringToFOURCCA("WAVE", 0);
    chunk.ckid = mmioStringToFOURCCA("fmt", 0);
    if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) == 0 && mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) == 0 &&
        mmioRead(file, reinterpret_cast<char*>(&format), 16) == 16 && format.nChannels == 2 &&
        format.wBitsPerSample == 16 && format.nSamplesPerSec == bench::SinkMonitor::kRate) {
        mmioAscend(file, &chunk, 0);
        chunk.ckid = mmioStringToFOURCCA("data", 0);
        if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) == 0) {
            samples.resize(chunk.cksize / 2);
            const auto bytes = static_cast<int32_t>(samples.size() * 2);
            if (mmioRead(file, reinterpret_cast<char*>(samples.data()), bytes) != bytes)
                samples.clear();
        }
    }
    mmioClose(file, 0);
    return samples;
}

// Frames from the first to the last non-silent one: what the monitor hears
// of the sound when it is played whole.
int64_t SoundingFrames(const std::vector<int16_t>& samples)
{
    int64_t first = -1;
    int64_t last = -1;
    for (size_t frame = 0; frame < samples.size() / 2; ++frame) {
        if (samples[2 * frame] != 0 || samples[2 * frame + 1] != 0) {
            if (first < 0)
                first = static_cast<int64_t>(frame);
            last = static_cast<int64_t>(frame);
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// Starts a program and returns its process id, or -1.
pid_t Spawn(const std::vector<std::string>& command)
{
    std::vector<char*> args;
    for (const std::string& arg : command)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    return pid;
}

bool Reap(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class Bench {
public:
    Bench(const Options& options, bench::SinkMonitor& monitor, Form1& form)
        : options_(options), monitor_(monitor), form_(form)
    {
    }

    bool Run();

private:
    struct Trial {
        double onsetMs = 0;
        HeardSound sound;
    };
    // Starts one sound and returns at once, or when `Start` has returned.
    using Start = std::function<bool()>;

    std::optional<Trial> Once(const char* what, const Start& start);
    bool Complete(const HeardSound& sound) const;
    int CalibratePacat();
    std::vector<std::string> PaplayCommand() const;
    std::vector<std::string> PacatCommand(int latencyMs) const;
    bool SpawnAndReap(const std::vector<std::string>& command);
    bool MeasureStop(std::vector<double>& ours, std::vector<double>& bare);

    const Options& options_;
    bench::SinkMonitor& monitor_;
    Form1& form_;
    bench::BareClient bare_;
    std::vector<int16_t> frames_;
    int64_t expectedFrames_ = 0;
    std::vector<pid_t> running_;
};

std::vector<std::string> Bench::PaplayCommand() const
{
    return {"paplay", "--device=" + options_.sink, options_.sound};
}

std::vector<std::string> Bench::PacatCommand(int latencyMs) const
{
    return {"pacat", "--playback", "--device=" + options_.sink, "--latency-msec=" + std::to_string(latencyMs),
            "--file-format=wav", options_.sound};
}

// A peer is timed from its start; it is reaped once its sound has been
// heard, so that waiting for it does not delay the timing.
bool Bench::SpawnAndReap(const std::vector<std::string>& command)
{
    const pid_t pid = Spawn(command);
    if (pid < 0)
        return false;
    running_.push_back(pid);
    return true;
}

// One sound, timed from just before `start`: waits for quiet, starts it,
// waits until it has been heard whole, then keeps the spacing.
std::optional<Bench::Trial> Bench::Once(const char* what, const Start& start)
{
    const int64_t quietSince = Now();
    std::this_thread::sleep_for(20ms);
    if (!monitor_.SilentSince(quietSince))
        std::fprintf(stderr, "onset_bench: %s: the sink was not quiet before the sound\n", what);
    const int64_t t0 = Now();
    bool ok = start();
    const std::optional<HeardSound> sound = ok ? monitor_.WaitForSound(t0, 3s) : std::nullopt;
    for (pid_t pid : running_)
        ok = Reap(pid) && ok;
    running_.clear();
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + kSpacing - (std::chrono::nanoseconds(Now() - t0)));
    if (!ok || !sound) {
        std::fprintf(stderr, "onset_bench: %s: %s\n", what, ok ? "nothing was heard" : "it failed to play");
        return std::nullopt;
    }
    return Trial{static_cast<double>(sound->onsetNs - t0) / 1e6, *sound};
}

// Played without a gap and not drawn out: a stream that ran dry shows as a
// gap or as a sound longer than the file's. The monitor may miss up to what
// the sink had rendered ahead of a sound's start (the sink rewinds for it,
// but what the monitor has sent stays sent), so the start may be short by
// up to two of the recorder's fragments.
bool Bench::Complete(const HeardSound& sound) const
{
    constexpr int64_t kFrameSlack = 2;
    constexpr int64_t kLongestZeroRun = 10;  // frames; a tone's zero crossing is one or two
    const auto startLoss = static_cast<int64_t>(2 * monitor_.FragmentMs() * bench::SinkMonitor::kRate / 1000);
    return sound.frames <= expectedFrames_ + kFrameSlack && sound.frames >= expectedFrames_ - startLoss &&
           sound.longestGapFrames <= kLongestZeroRun;
}

// The lowest latency at which pacat plays the sound whole every time; 0 when
// none does.
int Bench::CalibratePacat()
{
    for (int latency : kPacatLatencies) {
        bool stable = true;
        for (int i = 0; i < kCalibrationBeeps && stable; ++i) {
            const auto trial = Once("pacat", [&] { return SpawnAndReap(PacatCommand(latency)); });
            stable = trial && Complete(trial->sound);
            if (trial && !stable)
                std::fprintf(stderr, "onset_bench: pacat --latency-msec=%d: heard %lld frames of %lld, a gap of %lld\n",
                             latency, static_cast<long long>(trial->sound.frames),
                             static_cast<long long>(expectedFrames_),
                             static_cast<long long>(trial->sound.longestGapFrames));
        }
        std::fprintf(stderr, "onset_bench: pacat --latency-msec=%d: %s\n", latency, stable ? "stable" : "not stable");
        if (stable)
            return latency;
    }
    return 0;
}

// StopSound while the warning plays, against a bare client's flush: both
// timed from the call until it returns, once the sound has been heard.
bool Bench::MeasureStop(std::vector<double>& ours, std::vector<double>& bare)
{
    for (int i = 0; i < options_.beeps; ++i) {
        int64_t since = Now();
        form_.PlaySound(options_.sound);
        if (!monitor_.WaitForOnset(since, 2s))
            return false;
        int64_t t0 = Now();
        GlobalModule::StopSound();
        ours.push_back(static_cast<double>(Now() - t0) / 1e6);

        std::this_thread::sleep_for(kSpacing);
        since = Now();
        if (!bare_.Play(options_.sink, frames_) || !monitor_.WaitForOnset(since, 2s))
            return false;
        t0 = Now();
        if (!bare_.Flush())
            return false;
        bare.push_back(static_cast<double>(Now() - t0) / 1e6);
        std::this_thread::sleep_for(kSpacing);
    }
    return true;
}

std::string Ms(double value)
{
    return bench::Fixed(value, 2) + " ms";
}

bool Bench::Run()
{
    frames_ = ReadFrames(options_.sound);
    expectedFrames_ = SoundingFrames(frames_);
    if (frames_.empty() || !bare_.Failed().empty()) {
        std::fprintf(stderr, "onset_bench: need a 16-bit stereo 44.1 kHz WAV file and a server\n");
        return false;
    }
    GlobalModule::DeviceID = 0;
    const Start ours = [&] {
        form_.PlaySound(options_.sound);
        return GlobalModule::SoundPlaying != GlobalModule::kFalse;
    };
    const Start paplay = [&] { return SpawnAndReap(PaplayCommand()); };
    const Start bare = [&] { return bare_.Play(options_.sink, frames_); };

    // The first use connects to the server; the first sounds of each kind
    // warm up the server, the caches and the recorder.
    int retries = 0;
    const auto retry = [&] {
        if (++retries > kRetriedRounds)
            return false;
        std::fprintf(stderr, "onset_bench: the round is played again\n");
        return true;
    };
    for (int i = 0; i < kWarmUpBeeps; ++i) {
        if (!Once("warm-up", ours) || !Once("warm-up", paplay) || !Once("warm-up", bare)) {
            if (!retry())
                return false;
            --i;
        }
    }
    uint32_t requested = 0;
    uint32_t granted = 0;
    waveOutGetStreamLatency(GlobalModule::WaveOutHandle, &requested, &granted);

    const int pacatLatency = CalibratePacat();
    if (pacatLatency == 0)
        return false;
    const Start pacat = [&] { return SpawnAndReap(PacatCommand(pacatLatency)); };

    // In turns, so that a change of load falls on all alike.
    std::vector<double> oursMs, paplayMs, pacatMs, bareMs;
    int incomplete = 0;
    for (int i = 0; i < options_.beeps; ++i) {
        const auto a = Once("PlaySound", ours);
        const auto b = Once("paplay", paplay);
        const auto c = Once("pacat", pacat);
        const auto d = Once("bare client", bare);
        if (!a || !b || !c || !d) {
            if (!retry())
                return false;
            --i;
            continue;
        }
        incomplete += !Complete(a->sound);
        oursMs.push_back(a->onsetMs);
        paplayMs.push_back(b->onsetMs);
        pacatMs.push_back(c->onsetMs);
        bareMs.push_back(d->onsetMs);
    }
    if (incomplete > 0)
        std::fprintf(stderr, "onset_bench: %d of the program's beeps were not heard whole\n", incomplete);

    std::vector<double> stopMs, flushMs;
    if (!MeasureStop(stopMs, flushMs))
        return false;

    const double median = bench::Median(oursMs);
    const double p90 = bench::Percentile(oursMs, 90);
    const double paplayMedian = bench::Median(paplayMs);
    const double paplayP90 = bench::Percentile(paplayMs, 90);
    const std::string beeps = std::to_string(options_.beeps) + " beeps";
    bench::PrintRow({"1", "warning onset, median of " + beeps + " (PlaySound call to first sample at the monitor)",
                     Ms(median), "paplay " + Ms(paplayMedian) + " (process start)",
                     bench::Ratio(median, paplayMedian), "<= 2 ms, <= 0.4x paplay",
                     bench::Holds(median <= 2 && median <= 0.4 * paplayMedian)});
    bench::PrintRow({"1", "warning onset, 90th percentile", Ms(p90), "paplay " + Ms(paplayP90),
                     bench::Ratio(p90, paplayP90), "<= 4 ms", bench::Holds(p90 <= 4)});
    bench::PrintRow({"1", "warning onset, median / 90th percentile", Ms(median) + " / " + Ms(p90),
                     "pacat --latency-msec=" + std::to_string(pacatLatency) + " (lowest stable) " +
                         Ms(bench::Median(pacatMs)) + " / " + Ms(bench::Percentile(pacatMs, 90)),
                     bench::Ratio(median, bench::Median(pacatMs)), "-", "-"});
    bench::PrintRow({"1", "warning onset, median / 90th percentile", Ms(median) + " / " + Ms(p90),
                     "bare libpulse client, stream open to first sample " + Ms(bench::Median(bareMs)) + " / " +
                         Ms(bench::Percentile(bareMs, 90)),
                     bench::Ratio(median, bench::Median(bareMs)), "-", "-"});
    bench::PrintRow({"1", "stream latency the layer asks for (granted)",
                     Ms(requested / 1000.0) + " (" + Ms(granted / 1000.0) + ")",
                     "pacat " + std::to_string(pacatLatency) + " ms", "-", "<= 20 ms",
                     bench::Holds(requested > 0 && requested <= 20'000)});
    bench::PrintRow({"1", "StopSound of a playing warning, median call", Ms(bench::Median(stopMs)),
                     "bare client's pa_stream_flush " + Ms(bench::Median(flushMs)),
                     bench::Ratio(bench::Median(stopMs), bench::Median(flushMs)), "-", "-"});
    std::fprintf(stderr, "onset_bench: recorder fragments %.2f ms\n", monitor_.FragmentMs());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: onset_bench --sound=FILE [--beeps=N] [--sink=NAME]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Desktop::PrepareApplication();
    QApplication application(argc, argv);

    bench::SinkMonitor monitor(options.sink);
    if (!monitor.Failed().empty() || !monitor.WaitUntilFlowing(1s, 10s)) {
        std::fprintf(stderr, "onset_bench: %s\n",
                     monitor.Failed().empty() ? "the monitor delivers nothing" : monitor.Failed().c_str());
        return 1;
    }
    // The window is made but not shown: PlaySound needs nothing of the
    // screen, and no event is served while the beeps are timed.
    Form1 form;
    Bench bench(options, monitor, form);
    const bool ok = bench.Run();
    GlobalModule::StopSound();
    return ok ? 0 : 1;
}
