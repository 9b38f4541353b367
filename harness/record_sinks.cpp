// Records what sinks of the sound server play, from their monitors, into
// one WAV file per sink, with the recorder that the tests and benchmarks use.
//
//   record-sinks [OPTIONS] FOLDER [SINK...]

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sink_recorder.h"
#include "wav_writer.h"

namespace {

constexpr const char* kUsage =
    "usage: record-sinks [OPTIONS] FOLDER [SINK...]\n"
    "\n"
    "Records what sinks of the current sound server (PULSE_SERVER) play, from\n"
    "their monitors, into one WAV file per sink: FOLDER/<sink name>.wav, 16-bit\n"
    "little-endian stereo at 44.1 kHz as the sink produced it. The samples go\n"
    "into the file as they come, and the header's sizes follow them: read while\n"
    "the recording runs (recording-frames), the header counts the frames\n"
    "written so far.\n"
    "\n"
    "SINK is a sink's name or index; none means every sink of the server.\n"
    "  --duration=SECONDS   stop after this long, counted from ready (default:\n"
    "                       record until SIGTERM or SIGINT)\n"
    "  --ready-file=PATH    create PATH once every recorder receives sound and\n"
    "                       the warm-up has passed; remove it first yourself\n"
    "  --warm-up=SECONDS    wait this long after the sound starts flowing\n"
    "                       (default 0.5)\n"
    "  --latency-msec=MS    latency asked of the recorders (default 2)\n"
    "\n"
    "The recorders' latency sets how far ahead an idle null sink renders, and a\n"
    "sound that starts on it loses that much of its beginning in the monitor's\n"
    "recording (the sink rewinds, but what the monitor has sent cannot be taken\n"
    "back): with a 50 ms beep, up to 1.5 ms lost at 2 ms, up to 9 ms at 10 ms,\n"
    "40 ms at 50 ms.\n"
    "\n"
    "A null sink's monitor delivers nothing for up to a couple of seconds after a\n"
    "recorder attaches, and a sound played before then may be missing from the\n"
    "recording or arrive late; so play nothing before ready. Stop it with\n"
    "SIGTERM (a background job of a script ignores SIGINT).\n"
    "Exit status: 0 when the recording was stopped and written, 1 when a\n"
    "recorder failed, no sound came or a file could not be written, 2 on a\n"
    "usage error.\n";

// The pause between two drains, and so roughly how late a signal or the end of a duration is
// noticed.
constexpr auto kPoll = std::chrono::milliseconds(10);
// The message in main spells this out as 20 s; change both together.
constexpr auto kFlowTimeout = std::chrono::seconds(20);

// The type that a signal handler may write. Nothing clears it, so after a signal each later
// KeepFor returns at once and main runs through to Finish.
volatile std::sig_atomic_t g_stop = 0;

struct Options {
    std::string folder;
    std::vector<std::string> sinks;
    double durationSeconds = -1;  // until a signal
    std::string readyFile;
    double warmUpSeconds = 0.5;
    double latencyMs = 2;
};

// Takes a number from 0 up; --latency-msec uses it for milliseconds as well. NaN fails the last
// comparison. As a negative number is refused, a duration without end comes just from leaving the
// option out.
bool ParseSeconds(std::string_view text, double& value)
{
    const std::string copy(text);
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    return !copy.empty() && *end == '\0' && value >= 0;
}

// Empty when the command line is good, otherwise what is wrong with it.
std::string Parse(int argc, char** argv, Options& options)
{
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Without an '=' find gives npos, and npos + 1 wraps to 0, so `value` is then the whole
        // argument; the branches that use it have matched a prefix ending in '='.
        const auto value = arg.substr(arg.find('=') + 1);
        // Ends the options, so that a folder whose name starts with a dash can follow.
        if (arg == "--") {
            ++i;
            break;
        }
        // rfind from position 0 can match just at the start, which makes this a prefix test.
        if (arg.rfind("--duration=", 0) == 0) {
            if (!ParseSeconds(value, options.durationSeconds))
                return "--duration needs a number of seconds";
        } else if (arg.rfind("--ready-file=", 0) == 0) {
            options.readyFile = value;
        } else if (arg.rfind("--warm-up=", 0) == 0) {
            if (!ParseSeconds(value, options.warmUpSeconds))
                return "--warm-up needs a number of seconds";
        } else if (arg.rfind("--latency-msec=", 0) == 0) {
            if (!ParseSeconds(value, options.latencyMs) || options.latencyMs <= 0)
                return "--latency-msec needs a number of milliseconds above 0";
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" is too short to count as an option and is taken as the folder.
            return "unknown option " + std::string(arg);
        } else {
            // The first plain argument ends the options: whatever follows the folder is a sink,
            // even when it starts with a dash.
            break;
        }
    }
    if (i >= argc)
        return "no folder given";
    options.folder = argv[i];
    options.sinks.assign(argv + i + 1, argv + argc);
    return {};
}

// The names of the sinks asked for, every sink when none is. 0 when found,
// otherwise the exit status, with the reason on standard error.
int FindSinks(const std::vector<std::string>& wanted, std::vector<std::string>& names)
{
    // Turns each name or index into the sink's name, which later names the file: asked for as 3, a
    // sink is still recorded into <sink name>.wav. The names keep the order they were asked in.
    std::vector<SinkEntry> sinks;
    if (!ListSinks(sinks).empty()) {
        std::fprintf(stderr, "record-sinks: no sound server answers\n");
        return 1;
    }
    for (const SinkEntry& sink : sinks) {
        if (wanted.empty())
            names.push_back(sink.name);
    }
    for (const std::string& name : wanted) {
        std::string found;
        for (const SinkEntry& sink : sinks) {
            if (name == sink.name || name == std::to_string(sink.index))
                found = sink.name;
        }
        if (found.empty()) {
            std::string all;
            for (const SinkEntry& sink : sinks)
                all += sink.name + " ";
            std::fprintf(stderr, "record-sinks: no sink '%s'; the sinks are: %s\n", name.c_str(), all.c_str());
            // An unknown sink counts as a usage error, unlike a server that does not answer or has
            // no sink, which gives 1.
            return 2;
        }
        names.push_back(found);
    }
    // Reached with nothing in hand just when no sink was asked for and the server listed none.
    // Past this, `names` holds at least one, which Flowing needs to mean anything.
    if (names.empty()) {
        std::fprintf(stderr, "record-sinks: the server has no sink\n");
        return 1;
    }
    return 0;
}

// One sink's recorder and the file its samples go to.
struct Recording {
    std::string path;
    std::unique_ptr<SinkRecorder> recorder;
    wav::Stream file;

    // Moves what the recorder has received into the file.
    bool Drain()
    {
        const std::vector<int16_t> samples = recorder->TakeSamples();
        wav::Bytes bytes;
        // Two bytes a sample.
        bytes.reserve(2 * samples.size());
        // The cast keeps the sample's bits: -1 becomes 65535, that is 0xFFFF.
        for (int16_t sample : samples)
            wav::Append16(bytes, static_cast<uint16_t>(sample));
        return file.Append(bytes);
    }
};

class Recordings {
public:
    // Empty when every recording runs, otherwise why one does not.
    std::string Start(const Options& options, const std::vector<std::string>& sinks)
    {
        std::error_code error;
        std::filesystem::create_directories(options.folder, error);
        // Milliseconds to whole microseconds, so fractions of a millisecond count: 2 gives 2000
        // and 0.5 gives 500.
        const auto fragment = std::chrono::microseconds(static_cast<int64_t>(options.latencyMs * 1000));
        for (const std::string& sink : sinks) {
            // The reference holds for this pass alone, since the next emplace_back may move the
            // elements.
            Recording& recording = all_.emplace_back();
            recording.path = options.folder + "/" + sink + ".wav";
            if (std::string why = recording.file.Open(recording.path, wav::Format{1, 2, SinkRecorder::kRate, 16});
                !why.empty())
                return why;
            recording.recorder = std::make_unique<SinkRecorder>(sink, fragment);
            if (std::string why = recording.recorder->Failed(); !why.empty())
                return why;
        }
        return {};
    }

    // Keeps the files up to date for `duration` (forever when negative), or
    // until a signal, a recorder's end, or `done`. False when a recorder
    // ended or a file could not be written; `why` says which.
    template <typename Done>
    bool KeepFor(double seconds, Done done, std::string& why)
    {
        // With negative `seconds` this lies in the past, but the loop tests the sign first and
        // does not look at it. The steady clock keeps a change of the system time from stretching
        // or cutting the recording.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The tests come before the sleep, so a duration of 0 returns at once without draining;
        // what has come in by then waits for the next KeepFor or for Finish.
        while (!g_stop && (seconds < 0 || std::chrono::steady_clock::now() < end) && !done()) {
            std::this_thread::sleep_for(kPoll);
            if (!DrainAll(why))
                return false;
        }
        // True for a signal, the end of the time and `done` alike; a caller that must tell them
        // apart looks at g_stop or at its condition again.
        return true;
    }

    // True once each recorder has received at least one frame; one silent monitor holds back the
    // rest. KeepFor drains between two calls, so Frames() must not fall when samples are taken.
    bool Flowing() const
    {
        for (const Recording& recording : all_) {
            if (recording.recorder->Frames() == 0)
                return false;
        }
        return true;
    }

    // The last samples, and the sizes into the headers.
    bool Finish(std::string& why)
    {
        // Must be the last call, as it gives up the recorders that KeepFor and Flowing use.
        bool ok = DrainAll(why);
        for (Recording& recording : all_) {
            recording.recorder.reset();
            // The file's Finish stands before `ok`, so that each file is finished even after an
            // earlier failure; `why` keeps the first reason.
            if (!recording.file.Finish() && ok) {
                why = "cannot write " + recording.path;
                ok = false;
            }
        }
        return ok;
    }

private:
    bool DrainAll(std::string& why)
    {
        for (Recording& recording : all_) {
            // Draining comes before the question whether the recorder failed, so samples received
            // before a failure still reach the file. The first failure ends the pass, and the
            // recordings after it are not drained in it.
            if (!recording.Drain()) {
                why = "cannot write " + recording.path;
                return false;
            }
            if (std::string failed = recording.recorder->Failed(); !failed.empty()) {
                why = failed;
                return false;
            }
        }
        return true;
    }

    std::vector<Recording> all_;
};

void OnSignal(int)
{
    // Sets the flag and no more; files and streams are left to the main thread, as a handler may
    // not touch them.
    g_stop = 1;
}

// Ends the recordings as well as they can be, and says why they ended.
int Fail(Recordings& recordings, const std::string& why)
{
    // A further failure while finishing is dropped, so that the message names the one that ended
    // the recording.
    std::string ignored;
    recordings.Finish(ignored);
    std::fprintf(stderr, "record-sinks: %s\n", why.c_str());
    return 1;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string all;
    for (const std::string& name : names)
        all += (all.empty() ? "" : " ") + name;
    return all;
}

}  // namespace

int main(int argc, char** argv)
{
    // Set up before anything is recorded, so that a signal during the start also ends through
    // Finish, with status 0 when the files are written.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Options options;
    if (const std::string wrong = Parse(argc, argv, options); !wrong.empty()) {
        std::fprintf(stderr, "record-sinks: %s\n%s", wrong.c_str(), kUsage);
        return 2;
    }
    std::vector<std::string> sinks;
    // Comes before Start, so a mistyped sink leaves no folder or file behind.
    if (const int status = FindSinks(options.sinks, sinks); status != 0)
        return status;

    Recordings recordings;
    std::string why = recordings.Start(options, sinks);
    if (!why.empty())
        return Fail(recordings, why);
    // Bounded: the sound usually flows within 2 s.
    const double flowSeconds = std::chrono::duration<double>(kFlowTimeout).count();
    // First stage: drain until sound flows from each monitor. What arrives is already kept in the
    // files.
    if (!recordings.KeepFor(flowSeconds, [&] { return recordings.Flowing(); }, why))
        return Fail(recordings, why);
    // KeepFor also returns true when the time runs out, hence the second look. A signal in this
    // stage is an ordinary stop, not a failure.
    if (!g_stop && !recordings.Flowing())
        return Fail(recordings, "no sound came from the monitors within 20 s");
    // The warm-up is recorded too, so the files hold more than the duration: --duration=3 with the
    // default warm-up gives about 3.5 s from the moment sound flows everywhere.
    if (!recordings.KeepFor(options.warmUpSeconds, [] { return false; }, why))
        return Fail(recordings, why);

    // After an early signal there is no ready file and no message, so a script waiting for the
    // file is not told to play into a recording that is ending.
    if (!g_stop) {
        // The temporary stream creates the file empty, or empties an old one, and closes it before
        // the duration starts to count.
        if (!options.readyFile.empty() && !std::ofstream(options.readyFile))
            return Fail(recordings, "cannot create " + options.readyFile);
        std::fprintf(stderr, "record-sinks: recording %s into %s\n", Joined(sinks).c_str(), options.folder.c_str());
        if (!recordings.KeepFor(options.durationSeconds, [] { return false; }, why))
            return Fail(recordings, why);
    }
    // Not through Fail, which would call Finish a second time on recorders already gone.
    if (!recordings.Finish(why)) {
        std::fprintf(stderr, "record-sinks: %s\n", why.c_str());
        return 1;
    }
    return 0;
}
