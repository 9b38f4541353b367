// Reports the beeps in WAV recordings of sink monitors: onset, end, left and
// right RMS levels and the intervals between onsets, per file, as a table
// for people or as tab-separated rows for scripts.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "beep_detector.h"

namespace {

// Turns the command line into detector settings and a list of paths, has AnalyseRecording fill one
// RecordingReport per path, and prints each report in one of two layouts. Both layouts take their
// intervals from IntervalsMs and their totals from Summarise, so the table and the rows agree. The
// whole command line is checked before the first recording is opened. A recording that fails is
// reported and skipped, and the rest are still analysed.
constexpr const char* kUsage =
    "usage: beep-report [--tsv] [--threshold=FRACTION] [--min-silence=MS] FILE.wav...\n"
    "\n"
    "Finds the beeps in each recording (16-bit PCM or 32-bit float WAV, mono or\n"
    "stereo) and reports each beep's onset and end, its left and right RMS\n"
    "levels and their ratio right/left, the interval from the previous onset,\n"
    "the gaps inside it, and a summary per file. Times are milliseconds from\n"
    "the first frame of the recording, levels are fractions of full scale.\n"
    "\n"
    "  --threshold=FRACTION  a frame sounds when its left or right magnitude is\n"
    "                        above this (default 0.001, -60 dBFS; 0 counts any\n"
    "                        sample that is not exactly zero)\n"
    "  --min-silence=MS      quiet that separates two beeps and that must come\n"
    "                        before an onset (default 20)\n"
    "  --tsv                 rows for scripts: 'beep' and 'summary' rows, tab\n"
    "                        separated, each kind announced once by a '#' header\n"
    "\n"
    "A beep not preceded by MS of quiet in the recording is marked cut at the\n"
    "start and starts no interval; one still sounding when the recording ends is\n"
    "marked cut at the end. A quiet stretch of 1 ms or more inside a beep is a\n"
    "gap in its sound: its milliseconds are reported, and the levels are those\n"
    "of the sound around it. Recordings over 4 GiB (RF64) are not read.\n"
    "Exit status: 0 when every file was analysed, 1 when a file could not be\n"
    "read (the reason goes to standard error), 2 on a usage error.\n";

struct Options {
    DetectorSettings settings;
    bool tsv = false;
    std::vector<std::string> files;
};

// Accepts text only when strtod uses it up: "20" passes, while "20ms" stops at the m and fails.
// Empty text also leaves end on the terminator, so it needs its own test, and isfinite turns away
// "nan", "inf" and overflows such as "1e999". The value is overwritten even on failure, so a
// caller must not go on with it after false.
bool ParseNumber(std::string_view text, double& value)
{
    const std::string copy(text);
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    return !copy.empty() && *end == '\0' && std::isfinite(value);
}

bool ParseOptions(int argc, char** argv, Options& options)
{
    bool onlyFiles = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // After "--" a name such as "-take.wav" counts as a file. Before it, anything that starts
        // with a dash must be a known option, a lone "-" included.
        if (onlyFiles || !arg.starts_with("-")) {
            options.files.emplace_back(arg);
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "--tsv") {
            options.tsv = true;
        } else if (arg.starts_with("--threshold=")) {
            // A reference into the settings, so the parsed number lands there directly and a
            // repeated option overrides the earlier one. The 12 below is the length of
            // "--threshold=".
            double& value = options.settings.threshold;
            if (!ParseNumber(arg.substr(12), value) || value < 0) {
                std::fprintf(stderr, "beep-report: --threshold needs a fraction of full scale of 0 or more\n");
                return false;
            }
        } else if (arg.starts_with("--min-silence=")) {
            double& value = options.settings.minSilenceMs;
            // Zero is refused here although the threshold allows it: a separating quiet must have
            // some length.
            if (!ParseNumber(arg.substr(14), value) || value <= 0) {
                std::fprintf(stderr, "beep-report: --min-silence needs a number of milliseconds above 0\n");
                return false;
            }
        } else {
            std::fprintf(stderr, "beep-report: unknown option %s\n", argv[i]);
            return false;
        }
    }
    if (options.files.empty()) {
        std::fprintf(stderr, "beep-report: no recording given\n");
        return false;
    }
    return true;
}

// The format must take exactly one double; it arrives as a run-time argument, so keep it in step
// by hand. snprintf cuts the text at 63 characters instead of running past the buffer.
std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A missing value becomes "-" rather than an empty string, so a row keeps its number of columns.
std::string Milliseconds(std::optional<double> value)
{
    return value ? Format("%.3f", *value) : "-";
}

// Right over left; "inf" when the left channel is silent.
std::string Ratio(const Beep& beep, const char* format)
{
    // The test keeps a silent left channel from dividing by zero. With left 0.2 and right 0.1 the
    // ratio is 0.5, printed as "0.5000" by "%.4f" and as "0.5" by "%.6g".
    return beep.rmsLeft > 0 ? Format(format, beep.rmsRight / beep.rmsLeft) : "inf";
}

std::string Cut(const Beep& beep)
{
    // Both ends are tested first; otherwise a beep cut at both would be reported as "start" alone.
    if (beep.cutAtStart && beep.cutAtEnd)
        return "start,end";
    if (beep.cutAtStart)
        return "start";
    if (beep.cutAtEnd)
        return "end";
    return "-";
}

// An empty optional means there is nothing to report, which the printers show as "-" or words,
// never as 0. The smallest and largest interval are set together, and only when at least one
// interval exists.
struct Summary {
    std::optional<double> firstOnsetMs;
    std::optional<double> medianIntervalMs;
    std::optional<double> minIntervalMs;
    std::optional<double> maxIntervalMs;
    std::optional<double> medianRatio;  // over beeps whose left channel sounds
};

Summary Summarise(const RecordingReport& report)
{
    Summary summary;
    const uint32_t rate = report.format.rate;
    if (!report.beeps.empty())
        summary.firstOnsetMs = FramesToMs(report.beeps.front().onsetFrame, rate);
    // Beeps without an interval are left out instead of counting as 0. Entries of none, 1000, none
    // and 1010 leave two intervals, with 1000 as the smallest and 1010 as the largest.
    std::vector<double> intervals;
    for (const std::optional<double>& interval : IntervalsMs(report)) {
        if (interval)
            intervals.push_back(*interval);
    }
    summary.medianIntervalMs = Median(intervals);
    // On an empty vector min_element returns the end iterator, which must not be dereferenced.
    if (!intervals.empty()) {
        summary.minIntervalMs = *std::min_element(intervals.begin(), intervals.end());
        summary.maxIntervalMs = *std::max_element(intervals.begin(), intervals.end());
    }
    // The ratio is taken per beep and the median afterwards, so one odd beep moves it little.
    // Beeps with a silent left channel have no finite ratio and are left out.
    std::vector<double> ratios;
    for (const Beep& beep : report.beeps) {
        if (beep.rmsLeft > 0)
            ratios.push_back(beep.rmsRight / beep.rmsLeft);
    }
    summary.medianRatio = Median(ratios);
    return summary;
}

std::string Describe(const RecordingFormat& format)
{
    // Anything but Pcm16 is named float, and any channel count but 1 is named stereo. A further
    // encoding or channel layout needs its own case here.
    const char* samples = format.encoding == SampleEncoding::Pcm16 ? "16-bit PCM" : "32-bit float";
    const char* channels = format.channels == 1 ? "mono" : "stereo";
    return std::to_string(format.rate) + " Hz, " + samples + " " + channels;
}

void PrintTableSummary(const RecordingReport& report)
{
    if (report.beeps.empty()) {
        std::printf("  summary: no beeps\n");
        return;
    }
    const Summary summary = Summarise(report);
    std::string intervals = "no interval";
    if (summary.medianIntervalMs) {
        intervals = "median interval " + Milliseconds(summary.medianIntervalMs) + " ms ("
                    + Milliseconds(summary.minIntervalMs) + " to " + Milliseconds(summary.maxIntervalMs) + ")";
    }
    // Beeps exist at this point, so an empty median means that no beep had sound on the left.
    const std::string ratio = summary.medianRatio ? Format("%.4f", *summary.medianRatio) : "inf";
    std::printf("  summary: %zu beep%s, first onset %s ms, %s, median right/left %s\n", report.beeps.size(),
                report.beeps.size() == 1 ? "" : "s", Milliseconds(summary.firstOnsetMs).c_str(), intervals.c_str(),
                ratio.c_str());
}

void PrintTable(const RecordingReport& report)
{
    const uint32_t rate = report.format.rate;
    std::printf("%s: %s, %.3f s%s\n", report.path.c_str(), Describe(report.format).c_str(),
                FramesToMs(report.frames, rate) / 1000,
                report.headerIncomplete ? " (header sizes incomplete: read what the file holds)" : "");
    // The column widths here repeat those of the row format below; change both together.
    if (!report.beeps.empty()) {
        std::printf("  %4s %11s %11s %10s %9s %9s %10s %12s %7s  %s\n", "beep", "onset ms", "end ms", "length ms",
                    "left RMS", "right RMS", "right/left", "interval ms", "gaps ms", "cut");
    }
    // Read by the same index as the beeps and without a bounds check, so it must hold one entry
    // per beep, empty where a beep has no interval.
    const std::vector<std::optional<double>> intervals = IntervalsMs(report);
    for (size_t i = 0; i < report.beeps.size(); ++i) {
        const Beep& beep = report.beeps[i];
        std::printf("  %4zu %11.3f %11.3f %10.3f %9.4f %9.4f %10s %12s %7.3f  %s\n", i + 1,
                    FramesToMs(beep.onsetFrame, rate), FramesToMs(beep.endFrame, rate),
                    FramesToMs(beep.endFrame - beep.onsetFrame, rate), beep.rmsLeft, beep.rmsRight,
                    Ratio(beep, "%.4f").c_str(), Milliseconds(intervals[i]).c_str(),
                    FramesToMs(beep.gapFrames, rate), Cut(beep).c_str());
    }
    PrintTableSummary(report);
}

// The column names must follow the order of the values in PrintTsv, where the cut comes before the
// gaps, unlike in the table. The first column names the kind of row.
void PrintTsvHeader()
{
    std::printf("#beep\tfile\tbeep\tonset_frame\tonset_ms\tend_ms\tlength_ms\trms_left\trms_right\tright_over_left"
                "\tinterval_ms\tcut\tgap_ms\n");
    std::printf("#summary\tfile\trate\tduration_ms\tbeeps\tfirst_onset_ms\tmedian_interval_ms\tmin_interval_ms"
                "\tmax_interval_ms\tmedian_right_over_left\theader\n");
}

void PrintTsv(const RecordingReport& report)
{
    const uint32_t rate = report.format.rate;
    const std::vector<std::optional<double>> intervals = IntervalsMs(report);
    for (size_t i = 0; i < report.beeps.size(); ++i) {
        const Beep& beep = report.beeps[i];
        // Beep numbers start at 1. The cast makes the frame number match %llu whatever integer
        // type the field has.
        std::printf("beep\t%s\t%zu\t%llu\t%.3f\t%.3f\t%.3f\t%.6g\t%.6g\t%s\t%s\t%s\t%.3f\n", report.path.c_str(),
                    i + 1, static_cast<unsigned long long>(beep.onsetFrame), FramesToMs(beep.onsetFrame, rate),
                    FramesToMs(beep.endFrame, rate), FramesToMs(beep.endFrame - beep.onsetFrame, rate), beep.rmsLeft,
                    beep.rmsRight, Ratio(beep, "%.6g").c_str(), Milliseconds(intervals[i]).c_str(), Cut(beep).c_str(),
                    FramesToMs(beep.gapFrames, rate));
    }
    const Summary summary = Summarise(report);
    // Three cases are kept apart: "-" when there are no beeps, "inf" when there are beeps but none
    // sounds on the left, and the median otherwise.
    std::string ratio = "-";
    if (summary.medianRatio)
        ratio = Format("%.6g", *summary.medianRatio);
    else if (!report.beeps.empty())
        ratio = "inf";
    std::printf("summary\t%s\t%u\t%.3f\t%zu\t%s\t%s\t%s\t%s\t%s\t%s\n", report.path.c_str(), rate,
                FramesToMs(report.frames, rate), report.beeps.size(), Milliseconds(summary.firstOnsetMs).c_str(),
                Milliseconds(summary.medianIntervalMs).c_str(), Milliseconds(summary.minIntervalMs).c_str(),
                Milliseconds(summary.maxIntervalMs).c_str(), ratio.c_str(),
                report.headerIncomplete ? "incomplete" : "complete");
}

}  // namespace

int main(int argc, char** argv)
{
    // Help is recognised only as the sole argument; next to others it reaches ParseOptions and is
    // refused as an unknown option.
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (options.tsv)
        PrintTsvHeader();
    int status = 0;
    for (const std::string& path : options.files) {
        // Made afresh for each file, so no beeps or error text carry over from the one before.
        RecordingReport report;
        std::string error;
        if (!AnalyseRecording(path, options.settings, report, error)) {
            // Standard output may be buffered while standard error is not; flushing first keeps
            // the message after the results of earlier files when both go to the same place.
            std::fflush(stdout);
            std::fprintf(stderr, "beep-report: %s: %s\n", path.c_str(), error.c_str());
            status = 1;
            continue;
        }
        if (options.tsv)
            PrintTsv(report);
        else
            PrintTable(report);
    }
    return status;
}
