// What a sound server does with the volume of a short sound's stream, and
// where the time of such a sound goes: a bare libpulse client (bare_client.h)
// plays beeps on a sink and its monitor (sink_recorder.h) hears them.
//
//   volume_probe [--sink=NAME]            the volume cases
//   volume_probe --timing [--beeps=N]     the time of a beep
//
// The volume cases play the same eight beeps, one stream each, as the
// warning does while the obstacle moves (left and right levels change from
// beep to beep, twice they stay), each case with the volume set another way:
//
//   at-creation         given to pa_stream_connect_playback
//   after-ready         pa_context_set_sink_input_volume once the stream is
//                       ready, before the write
//   corked              the stream made corked, its volume set, then written
//                       and uncorked
//   *-no-restore        the same with the stream property
//                       state.restore-props = false (PipeWire's session
//                       manager neither remembers nor restores its volume)
//   samples             the levels applied to the samples; the stream's
//                       volume left alone
//
// For each beep it prints the levels asked for and the right/left ratio
// heard over the whole beep and over its first 10 ms; then, on a private
// PipeWire (tests/support/private-pipewire), what WirePlumber remembered of
// the case's program in its state folder. Every case has an application
// name of its own, so that what is remembered of one does not reach another.
//
// --timing: per beep in turns, a new stream (made, ready, written, first
// sample), a new stream with its volume set after it is ready, a stream kept
// corked and flushed between beeps (written, uncorked), and a stream kept
// running; the medians and 90th percentiles of each step in milliseconds.
#include "bare_client.h"
#include "bench_table.h"
#include "sink_recorder.h"

#include "test_seams.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::BareClient;
using bench::StereoLevels;
using namespace std::chrono_literals;

constexpr auto kGap = 250ms;  // between two beeps
constexpr double kTolerance = 0.02;
// The RMS of the beep at full level: a sine at half of full scale.
const double kFullRms = 0.5 / std::sqrt(2.0);

struct Options {
    std::string sink = "front";
    bool timing = false;
    int beeps = 30;
};

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--sink=", 0) == 0)
            options.sink = arg.substr(7);
        else if (arg == "--timing")
            options.timing = true;
        else if (arg.rfind("--beeps=", 0) == 0)
            options.beeps = std::atoi(arg.c_str() + 8);
        else
            return false;
    }
    return options.beeps > 0;
}

// 100 ms of 1 kHz at half of full scale on both channels, 16-bit stereo at
// 44.1 kHz, each channel scaled by its level.
std::vector<int16_t> Beep(const StereoLevels& levels = {})
{
    constexpr int kFrames = 4410;
    std::vector<int16_t> frames(2 * kFrames);
    for (int i = 0; i < kFrames; ++i) {
        const double sample = 0.5 * 32767 * std::sin(2 * M_PI * 1000 * i / 44100.0);
        frames[2 * i] = static_cast<int16_t>(std::lround(sample * levels.left));
        frames[2 * i + 1] = static_cast<int16_t>(std::lround(sample * levels.right));
    }
    return frames;
}

// The warning's levels at balance 26, 74, 74, 41, 100, 0, 50 and 5 %.
const StereoLevels kDrag[] = {
    {1.0, 34078 / 65535.0}, {34078 / 65535.0, 1.0}, {34078 / 65535.0, 1.0}, {1.0, 53739 / 65535.0},
    {0.0, 1.0},             {1.0, 0.0},             {1.0, 1.0},             {1.0, 6554 / 65535.0},
};

struct Case {
    const char* name;
    // Plays one beep at `levels` with `client`; false when a step failed.
    std::function<bool(BareClient& client, const std::string& sink, const StereoLevels& levels)> play;
};

bench::StreamSetup Setup(std::optional<StereoLevels> levels, bool noRestore, bool corked)
{
    bench::StreamSetup setup;
    setup.levels = levels;
    setup.noRestore = noRestore;
    setup.corked = corked;
    return setup;
}

std::vector<Case> Cases()
{
    const std::vector<int16_t> beep = Beep();
    std::vector<Case> cases;
    for (bool noRestore : {false, true}) {
        cases.push_back({noRestore ? "at-creation-no-restore" : "at-creation",
                         [=](BareClient& c, const std::string& sink, const StereoLevels& levels) {
                             return c.Open(sink, Setup(levels, noRestore, false)) && c.Write(beep);
                         }});
        cases.push_back({noRestore ? "after-ready-no-restore" : "after-ready",
                         [=](BareClient& c, const std::string& sink, const StereoLevels& levels) {
                             return c.Open(sink, Setup(std::nullopt, noRestore, false)) && c.SetLevels(levels) &&
                                    c.Write(beep);
                         }});
        cases.push_back({noRestore ? "corked-no-restore" : "corked",
                         [=](BareClient& c, const std::string& sink, const StereoLevels& levels) {
                             return c.Open(sink, Setup(std::nullopt, noRestore, true)) && c.SetLevels(levels) &&
                                    c.Write(beep) && c.Cork(false);
                         }});
    }
    cases.push_back({"samples", [](BareClient& c, const std::string& sink, const StereoLevels& levels) {
                         return c.Open(sink) && c.Write(Beep(levels));
                     }});
    return cases;
}

double RatioOf(double left, double right)
{
    return left > 0 ? right / left : 0;
}

// What WirePlumber remembered of application `name`, when the server is a
// private PipeWire.
void PrintRemembered(const std::string& name)
{
    const char* dir = std::getenv("KORMEL_PULSE_DIR");
    std::ifstream state(std::string(dir ? dir : "") + "/state/wireplumber/restore-stream");
    if (!state)
        return;
    std::string line;
    bool any = false;
    while (std::getline(state, line)) {
        if (line.find(":" + name + ":") != std::string::npos) {
            std::printf("    state: %s\n", line.c_str());
            any = true;
        }
    }
    if (!any)
        std::printf("    state: nothing remembered\n");
}

bool RunCase(const Case& c, const Options& options, SinkRecorder& monitor)
{
    const std::string name = std::string("kormel-volume-probe-") + c.name;
    BareClient client(waveOutGetRequestedLatency(), name);
    if (!client.Failed().empty())
        return false;
    std::printf("%s\n", c.name);
    int right = 0;
    int firstRight = 0;
    for (const StereoLevels& levels : kDrag) {
        const int64_t since = MonotonicNs();
        if (!c.play(client, options.sink, levels)) {
            std::printf("  a step failed\n");
            return false;
        }
        const auto heard = monitor.WaitForSound(since, 3s);
        std::this_thread::sleep_for(kGap);
        client.Close();
        if (!heard) {
            std::printf("  asked L %.3f R %.3f: nothing heard\n", levels.left, levels.right);
            continue;
        }
        const double whole = RatioOf(heard->rmsLeft, heard->rmsRight);
        const double first = RatioOf(heard->firstRmsLeft, heard->firstRmsRight);
        // Levels with the left silent are told by the left alone.
        const double want = RatioOf(levels.left, levels.right);
        const bool wholeOk =
            levels.left == 0 ? heard->rmsLeft < 1e-3 : std::abs(whole - want) <= kTolerance;
        const bool firstOk =
            levels.left == 0 ? heard->firstRmsLeft < 1e-3 : std::abs(first - want) <= kTolerance;
        right += wholeOk;
        firstRight += firstOk;
        std::printf("  asked L %.3f R %.3f: heard L %.3f R %.3f (R/L %.3f), first 10 ms R/L %.3f  %s\n", levels.left,
                    levels.right, heard->rmsLeft / kFullRms, heard->rmsRight / kFullRms,
                    whole, first, wholeOk && firstOk ? "right" : "WRONG");
    }
    std::printf("  %d of %zu beeps at their levels, %d of them from the first 10 ms\n", right, std::size(kDrag),
                firstRight);
    // WirePlumber writes its state a second after the last change.
    std::this_thread::sleep_for(1500ms);
    PrintRemembered(name);
    return true;
}

// ---- Timing ----------------------------------------------------------------

struct Steps {
    std::vector<double> ready, levels, write, firstSample, total;
};

double Ms(int64_t from, int64_t to)
{
    return static_cast<double>(to - from) / 1e6;
}

void PrintSteps(const char* what, const char* step, const std::vector<double>& values)
{
    if (values.empty())
        return;
    std::printf("  %-44s %-34s median %7.2f ms, p90 %7.2f ms\n", what, step, bench::Median(values),
                bench::Percentile(values, 90));
}

bool RunTiming(const Options& options, SinkRecorder& monitor)
{
    const std::vector<int16_t> beep = Beep();
    const uint32_t latency = waveOutGetRequestedLatency();
    BareClient fresh(latency, "kormel-volume-probe-timing");
    BareClient corked(latency, "kormel-volume-probe-timing-corked");
    BareClient running(latency, "kormel-volume-probe-timing-running");
    if (!fresh.Failed().empty() || !corked.Open(options.sink, Setup(std::nullopt, false, true)))
        return false;
    Steps newStream, newWithLevels, keptCorked, keptRunning;
    const StereoLevels levels{1.0, 34078 / 65535.0};
    for (int i = 0; i < options.beeps; ++i) {
        // A new stream per beep.
        int64_t t0 = MonotonicNs();
        if (!fresh.Open(options.sink))
            return false;
        int64_t t1 = MonotonicNs();
        if (!fresh.Write(beep))
            return false;
        int64_t t2 = MonotonicNs();
        auto heard = monitor.WaitForOnset(t0, 3s);
        if (!heard)
            return false;
        newStream.ready.push_back(Ms(t0, t1));
        newStream.write.push_back(Ms(t1, t2));
        newStream.firstSample.push_back(Ms(t2, *heard));
        newStream.total.push_back(Ms(t0, *heard));
        std::this_thread::sleep_for(kGap);
        fresh.Close();

        // A new stream, its volume set once it is ready.
        t0 = MonotonicNs();
        if (!fresh.Open(options.sink))
            return false;
        t1 = MonotonicNs();
        if (!fresh.SetLevels(levels))
            return false;
        const int64_t tLevels = MonotonicNs();
        if (!fresh.Write(beep))
            return false;
        t2 = MonotonicNs();
        heard = monitor.WaitForOnset(t0, 3s);
        if (!heard)
            return false;
        newWithLevels.ready.push_back(Ms(t0, t1));
        newWithLevels.levels.push_back(Ms(t1, tLevels));
        newWithLevels.firstSample.push_back(Ms(t2, *heard));
        newWithLevels.total.push_back(Ms(t0, *heard));
        std::this_thread::sleep_for(kGap);
        fresh.Close();

        // A stream kept corked and flushed between beeps.
        t0 = MonotonicNs();
        if (!corked.SetLevels(levels) || !corked.Write(beep))
            return false;
        t1 = MonotonicNs();
        if (!corked.Cork(false))
            return false;
        t2 = MonotonicNs();
        heard = monitor.WaitForOnset(t0, 3s);
        if (!heard)
            return false;
        keptCorked.levels.push_back(Ms(t0, t1));
        keptCorked.write.push_back(Ms(t1, t2));
        keptCorked.firstSample.push_back(Ms(t2, *heard));
        keptCorked.total.push_back(Ms(t0, *heard));
        std::this_thread::sleep_for(kGap);
        if (!corked.Cork(true) || !corked.Flush())
            return false;

        // A stream kept running.
        t0 = MonotonicNs();
        if (!running.PlayKept(options.sink, beep))
            return false;
        t1 = MonotonicNs();
        heard = monitor.WaitForOnset(t0, 3s);
        if (!heard)
            return false;
        keptRunning.write.push_back(Ms(t0, t1));
        keptRunning.firstSample.push_back(Ms(t1, *heard));
        keptRunning.total.push_back(Ms(t0, *heard));
        std::this_thread::sleep_for(kGap);
    }
    std::printf("%d beeps each, in turns, on %s:\n", options.beeps, options.sink.c_str());
    PrintSteps("new stream", "made to ready", newStream.ready);
    PrintSteps("new stream", "write (returns)", newStream.write);
    PrintSteps("new stream", "write to first sample", newStream.firstSample);
    PrintSteps("new stream", "made to first sample", newStream.total);
    PrintSteps("new stream, volume set once ready", "made to ready", newWithLevels.ready);
    PrintSteps("new stream, volume set once ready", "volume set (answered)", newWithLevels.levels);
    PrintSteps("new stream, volume set once ready", "write to first sample", newWithLevels.firstSample);
    PrintSteps("new stream, volume set once ready", "made to first sample", newWithLevels.total);
    PrintSteps("kept corked and flushed", "volume set and written", keptCorked.levels);
    PrintSteps("kept corked and flushed", "uncork (answered)", keptCorked.write);
    PrintSteps("kept corked and flushed", "uncorked to first sample", keptCorked.firstSample);
    PrintSteps("kept corked and flushed", "volume set to first sample", keptCorked.total);
    PrintSteps("kept running", "write (returns)", keptRunning.write);
    PrintSteps("kept running", "write to first sample", keptRunning.total);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: volume_probe [--sink=NAME] | --timing [--beeps=N] [--sink=NAME]\n");
        return 2;
    }
    // 1 ms fragments: the sink renders at most about 1 ms ahead.
    SinkRecorder monitor(options.sink, 1ms);
    if (!monitor.Failed().empty() || !monitor.WaitUntilFlowing(1s, 10s)) {
        std::fprintf(stderr, "volume_probe: %s\n",
                     monitor.Failed().empty() ? "the monitor delivers nothing" : monitor.Failed().c_str());
        return 1;
    }
    if (options.timing)
        return RunTiming(options, monitor) ? 0 : 1;
    for (const Case& c : Cases()) {
        if (!RunCase(c, options, monitor)) {
            std::fprintf(stderr, "volume_probe: %s could not be played\n", c.name);
            return 1;
        }
    }
    return 0;
}
