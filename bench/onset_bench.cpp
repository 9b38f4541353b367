// Figure 1: how soon the warning is heard. From the call of PlaySound (stop,
// reload, open, write) to the first non-silent sample at the sink's monitor,
// against paplay and pacat playing the same file to the same sink from
// process start, a bare libpulse client from stream open, and a bare client
// that writes into a stream it keeps open (the limit: no stream to make);
// all timed by the same recorder (sink_recorder.h). Also what stopping a
// playing sound costs the caller, against a bare client's flush, and how long
// one warning tick in range holds the window's thread.
//
//   onset_bench --sound=FILE [--beeps=N] [--sink=NAME]
//
// Runs under a private server (KORMEL_SOUND_SERVER names its kind: the
// targets differ) with Qt offscreen; prints table rows on standard output
// (bench_table.h) and its progress on standard error.
#include "bare_client.h"
#include "bench_table.h"
#include "sink_recorder.h"
#include "window_driver.h"

#include "combo_box.h"
#include "desktop.h"
#include "form1.h"
#include "global_module.h"
#include "riff_file.h"
#include "test_seams.h"
#include "wave_out.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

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
// Warning ticks timed, with the obstacle in front of the car (a tick every
// 175 ms), after a few that warm up.
constexpr int kTicks = 60;
constexpr int kWarmUpTicks = 5;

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
            options.sound = std::filesystem::absolute(arg.substr(8)).string();  // the window changes folder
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
        format.wBitsPerSample == 16 && format.nSamplesPerSec == SinkRecorder::kRate) {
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

// The window, timing its playback requests and keeping the messages it
// would show: a message box would stop the run.
class TimedForm : public Form1 {
public:
    void PlaySound(const std::string& sWavFile) override
    {
        const int64_t t0 = MonotonicNs();
        Form1::PlaySound(sWavFile);
        if (onRequest)
            onRequest(static_cast<double>(MonotonicNs() - t0) / 1e6);
    }

    void ShowMessage(const std::string& text) override
    {
        ++messages;
        std::fprintf(stderr, "onset_bench: the window would say: %s\n", text.c_str());
    }

    // Called after each playback request with how long it took, in ms.
    std::function<void(double)> onRequest;
    int messages = 0;
};

// Times how long each tick of the warning timer holds the event thread: the
// delivery of the timer event of Timer1's timer, the one precise, repeating
// QTimer of the window, from the outermost delivery (a tick yields to the
// event loop twice).
class TickTimingApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        const auto* timer = event->type() == QEvent::Timer ? qobject_cast<QTimer*>(receiver) : nullptr;
        if (!timing || depth_ > 0 || !timer || timer->isSingleShot() || timer->timerType() != Qt::PreciseTimer)
            return QApplication::notify(receiver, event);
        ++depth_;
        const int64_t t0 = MonotonicNs();
        const bool handled = QApplication::notify(receiver, event);
        tickMs.push_back(static_cast<double>(MonotonicNs() - t0) / 1e6);
        --depth_;
        return handled;
    }

    bool timing = false;
    std::vector<double> tickMs;

private:
    int depth_ = 0;
};

// The kind of server the figures are taken on, as the test command's
// private server names it; the targets differ.
struct Server {
    std::string name;
    bool pulseAudio;
};

Server ServerOfTheRun()
{
    const char* kind = std::getenv("KORMEL_SOUND_SERVER");
    if (kind && std::string(kind) == "pipewire")
        return {"PipeWire", false};
    return {"PulseAudio", true};
}

class Bench {
public:
    Bench(const Options& options, SinkRecorder& monitor, TimedForm& form, TickTimingApplication& application)
        : options_(options), monitor_(monitor), form_(form), application_(application)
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
    bool MeasureTicks(std::vector<double>& holds, std::vector<double>& playSounds);
    void PrintRows(const std::vector<double>& oursMs, const std::vector<double>& paplayMs,
                   const std::vector<double>& pacatMs, int pacatLatency, const std::vector<double>& bareMs,
                   const std::vector<double>& keptMs) const;

    const Options& options_;
    SinkRecorder& monitor_;
    TimedForm& form_;
    TickTimingApplication& application_;
    bench::BareClient bare_{waveOutGetRequestedLatency()};
    bench::BareClient kept_{waveOutGetRequestedLatency(), "kormel-bench-kept-stream"};
    Server server_ = ServerOfTheRun();
    uint32_t requested_ = 0;
    uint32_t granted_ = 0;
    std::vector<double> stopMs_, flushMs_, tickMs_, tickPlaySoundMs_;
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
    const int64_t quietSince = MonotonicNs();
    std::this_thread::sleep_for(20ms);
    if (!monitor_.SilentSince(quietSince))
        std::fprintf(stderr, "onset_bench: %s: the sink was not quiet before the sound\n", what);
    const int64_t t0 = MonotonicNs();
    bool ok = start();
    const std::optional<HeardSound> sound = ok ? monitor_.WaitForSound(t0, 3s) : std::nullopt;
    for (pid_t pid : running_)
        ok = Reap(pid) && ok;
    running_.clear();
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + kSpacing -
                                  std::chrono::nanoseconds(MonotonicNs() - t0));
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
    // Stricter than the beep analyser's gap of 1 ms: a whole sound has no run of zeros beyond a zero crossing.
    constexpr int64_t kLongestZeroRun = 10;  // frames; a tone's zero crossing is one or two
    const auto startLoss = static_cast<int64_t>(2 * monitor_.FragmentMs() * SinkRecorder::kRate / 1000);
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
    // A pair in which a sound was not heard is played again, as the rounds
    // are.
    int retries = 0;
    for (int i = 0; i < options_.beeps; ++i) {
        int64_t since = MonotonicNs();
        form_.PlaySound(options_.sound);
        const bool oursHeard = monitor_.WaitForOnset(since, 2s).has_value();
        int64_t t0 = MonotonicNs();
        GlobalModule::StopSound();
        const double oursMs = static_cast<double>(MonotonicNs() - t0) / 1e6;

        std::this_thread::sleep_for(kSpacing);
        since = MonotonicNs();
        const bool bareHeard = bare_.Play(options_.sink, frames_) && monitor_.WaitForOnset(since, 2s);
        t0 = MonotonicNs();
        const bool flushed = bare_.Flush();
        const double bareMs = static_cast<double>(MonotonicNs() - t0) / 1e6;
        std::this_thread::sleep_for(kSpacing);
        if (!oursHeard || !bareHeard || !flushed) {
            std::fprintf(stderr, "onset_bench: stopping: %s\n",
                         !oursHeard ? "the warning was not heard" : !bareHeard ? "the bare client was not heard"
                                                                               : "the flush got no answer");
            if (++retries > kRetriedRounds)
                return false;
            --i;
            continue;
        }
        ours.push_back(oursMs);
        bare.push_back(bareMs);
    }
    return true;
}

// Ticks in range, timed: the window started, the obstacle put in front of
// the car by a press and release through the window, the test sound the
// selected file. Each tick plays it; both it and its PlaySound are timed.
bool Bench::MeasureTicks(std::vector<double>& holds, std::vector<double>& playSounds)
{
    // The window starts as the program's does: devices listed, shown.
    form_.Start();
    while (!form_.windowHandle() || !form_.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    WindowDriver driver(form_);
    auto* files = driver.Find<ComboBox>("Combo1");
    files->AddItem(QString::fromStdString(options_.sound));
    files->SetListIndex(static_cast<int16_t>(files->ListCount() - 1));
    driver.Click(driver.AtPicture(2265, 1005));
    QEventLoop loop;
    int requests = 0;
    form_.onRequest = [&](double ms) {
        ++requests;
        if (requests == kWarmUpTicks) {
            application_.tickMs.clear();
            application_.timing = true;
        } else if (requests > kWarmUpTicks) {
            playSounds.push_back(ms);
        }
        if (requests == kWarmUpTicks + kTicks)
            loop.quit();
    };
    // 175 ms a tick, and as much again for a busy machine.
    QTimer::singleShot((kWarmUpTicks + kTicks) * 350, &loop, &QEventLoop::quit);
    loop.exec();
    application_.timing = false;
    form_.onRequest = nullptr;
    form_.hide();
    GlobalModule::StopSound();
    holds = application_.tickMs;
    if (requests < kWarmUpTicks + kTicks || form_.messages > 0) {
        std::fprintf(stderr, "onset_bench: %d ticks played, %d messages\n", requests, form_.messages);
        return false;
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
    if (frames_.empty() || !bare_.Failed().empty() || !kept_.Failed().empty()) {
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
    const Start kept = [&] { return kept_.PlayKept(options_.sink, frames_); };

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
        if (!Once("warm-up", ours) || !Once("warm-up", paplay) || !Once("warm-up", bare) || !Once("warm-up", kept)) {
            if (!retry())
                return false;
            --i;
        }
    }
    waveOutGetStreamLatency(GlobalModule::WaveOutHandle, &requested_, &granted_);

    const int pacatLatency = CalibratePacat();
    if (pacatLatency == 0)
        return false;
    const Start pacat = [&] { return SpawnAndReap(PacatCommand(pacatLatency)); };

    // In turns, so that a change of load falls on all alike.
    std::vector<double> oursMs, paplayMs, pacatMs, bareMs, keptMs;
    int incomplete = 0;
    for (int i = 0; i < options_.beeps; ++i) {
        const auto a = Once("PlaySound", ours);
        const auto b = Once("paplay", paplay);
        const auto c = Once("pacat", pacat);
        const auto d = Once("bare client", bare);
        const auto e = Once("kept stream", kept);
        if (!a || !b || !c || !d || !e) {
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
        keptMs.push_back(e->onsetMs);
    }
    if (incomplete > 0)
        std::fprintf(stderr, "onset_bench: %d of the program's beeps were not heard whole\n", incomplete);

    if (!MeasureStop(stopMs_, flushMs_) || !MeasureTicks(tickMs_, tickPlaySoundMs_))
        return false;
    PrintRows(oursMs, paplayMs, pacatMs, pacatLatency, bareMs, keptMs);
    std::fprintf(stderr, "onset_bench: recorder fragments %.2f ms\n", monitor_.FragmentMs());
    return true;
}

// The targets: on every server the onset within 1.5x of a stream kept open
// and 0.3x of paplay, a tick holding the window 3 ms at most; on PulseAudio
// also within 1.2x of the bare client's open to first sample, 0.2x of
// paplay, and a 90th percentile of 4 ms at most.
void Bench::PrintRows(const std::vector<double>& oursMs, const std::vector<double>& paplayMs,
                      const std::vector<double>& pacatMs, int pacatLatency, const std::vector<double>& bareMs,
                      const std::vector<double>& keptMs) const
{
    const std::string on = " on " + server_.name;
    const double median = bench::Median(oursMs);
    const double p90 = bench::Percentile(oursMs, 90);
    const double paplayMedian = bench::Median(paplayMs);
    const double bareMedian = bench::Median(bareMs);
    const double keptMedian = bench::Median(keptMs);
    const double paplayShare = server_.pulseAudio ? 0.2 : 0.3;
    const std::string beeps = std::to_string(options_.beeps) + " beeps";
    bench::PrintRow({"1", "warning onset" + on + ", median of " + beeps + " (PlaySound call to first sample at the monitor)",
                     Ms(median), "bare client writing into a stream it keeps open " + Ms(keptMedian),
                     bench::Ratio(median, keptMedian), "<= 1.5x", bench::Holds(median <= 1.5 * keptMedian),
                     "That peer's whole cost is one write into a stream that is open and running; a warning's "
                     "PlaySound also stops the sound before, loads the file afresh, opens the device and converts "
                     "the samples to the device's levels. Not making a new stream is what the kept stream saves; "
                     "where making one is quick, as on PulseAudio, that is a small part of the onset, which the "
                     "rows below weigh whole against the bare client that opens a stream and against paplay."});
    // Only a server that starts sounds at its cycles (PipeWire) excuses a miss
    // against paplay.
    const std::string paplayWhy =
        server_.pulseAudio ? ""
                           : "A sound starts playing at one of the server's cycles, whoever sends it; the bare "
                             "client writing into a stream it keeps open meets the same wait. What paplay adds is "
                             "a process start and a new stream, which shrink on a faster machine while the "
                             "server's cycle does not, so the ratio to it says more about the machine than about "
                             "the program.";
    bench::PrintRow({"1", "warning onset" + on + ", median", Ms(median),
                     "paplay " + Ms(paplayMedian) + " (process start)", bench::Ratio(median, paplayMedian),
                     "<= " + bench::Fixed(paplayShare, 1) + "x paplay",
                     bench::Holds(median <= paplayShare * paplayMedian), paplayWhy});
    bench::PrintRow({"1", "warning onset" + on + ", median", Ms(median),
                     "bare libpulse client, stream open to first sample " + Ms(bareMedian),
                     bench::Ratio(median, bareMedian), server_.pulseAudio ? "<= 1.2x" : "-",
                     server_.pulseAudio ? bench::Holds(median <= 1.2 * bareMedian) : "-"});
    bench::PrintRow({"1", "warning onset" + on + ", 90th percentile", Ms(p90),
                     "bare client, stream open to first sample " + Ms(bench::Percentile(bareMs, 90)) +
                         "; kept stream " + Ms(bench::Percentile(keptMs, 90)),
                     bench::Ratio(p90, bench::Percentile(bareMs, 90)), server_.pulseAudio ? "<= 4 ms" : "-",
                     server_.pulseAudio ? bench::Holds(p90 <= 4) : "-"});
    bench::PrintRow({"1", "warning onset" + on + ", median / 90th percentile", Ms(median) + " / " + Ms(p90),
                     "pacat --latency-msec=" + std::to_string(pacatLatency) + " (lowest stable) " +
                         Ms(bench::Median(pacatMs)) + " / " + Ms(bench::Percentile(pacatMs, 90)),
                     bench::Ratio(median, bench::Median(pacatMs)), "-", "-"});
    const double tick = bench::Median(tickMs_);
    bench::PrintRow({"1", "one warning tick in range" + on + ", how long it holds the window's thread, median of " +
                              std::to_string(tickMs_.size()) + " (90th percentile " +
                              Ms(bench::Percentile(tickMs_, 90)) + ")",
                     Ms(tick), "its PlaySound " + Ms(bench::Median(tickPlaySoundMs_)),
                     bench::Ratio(tick, bench::Median(tickPlaySoundMs_)), "<= 3 ms", bench::Holds(tick <= 3)});
    bench::PrintRow({"1", "stream latency the layer asks for (granted)" + on,
                     Ms(requested_ / 1000.0) + " (" + Ms(granted_ / 1000.0) + ")",
                     "pacat " + std::to_string(pacatLatency) + " ms", "-", "<= 20 ms",
                     bench::Holds(requested_ > 0 && requested_ <= 20'000)});
    bench::PrintRow({"1", "StopSound of a playing warning" + on + ", median call", Ms(bench::Median(stopMs_)),
                     "bare client's pa_stream_flush " + Ms(bench::Median(flushMs_)),
                     bench::Ratio(bench::Median(stopMs_), bench::Median(flushMs_)), "-", "-"});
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
    TickTimingApplication application(argc, argv);

    // 1 ms fragments: the sink renders at most about 1 ms ahead.
    SinkRecorder monitor(options.sink, 1ms);
    if (!monitor.Failed().empty() || !monitor.WaitUntilFlowing(1s, 10s)) {
        std::fprintf(stderr, "onset_bench: %s\n",
                     monitor.Failed().empty() ? "the monitor delivers nothing" : monitor.Failed().c_str());
        return 1;
    }
    // The window is made but not shown while the beeps are timed: PlaySound
    // needs nothing of the screen, and no event is served meanwhile. It is
    // shown for the ticks.
    TimedForm form;
    Bench bench(options, monitor, form, application);
    const bool ok = bench.Run();
    GlobalModule::StopSound();
    return ok ? 0 : 1;
}
