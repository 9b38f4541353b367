// Says what a recording holds in short windows: the lowest and highest
// sample of each channel in each, the outline that a plot of the recording
// against time draws, in a few hundred rows instead of one per frame.
//
//   recording-envelope [--window-ms=MS] FILE.wav

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "beep_detector.h"
#include "recording_reader.h"

namespace {

constexpr const char* kUsage =
    "usage: recording-envelope [--window-ms=MS] FILE.wav\n"
    "\n"
    "Reads the recording (16-bit PCM or 32-bit float WAV, mono or stereo, as\n"
    "beep-report reads it) in windows of MS milliseconds (default 5; the last\n"
    "one may be shorter) and writes an 'envelope' row a window, tab separated,\n"
    "its columns named once by the '#envelope' header:\n"
    "\n"
    "  start_ms               the window's first frame, in ms from the\n"
    "                         recording's first frame\n"
    "  left_low, left_high    the lowest and highest left sample in it, in\n"
    "                         full-scale units (-1 to 1)\n"
    "  right_low, right_high  the same of the right channel\n"
    "\n"
    "Exit status: 0, 1 when the file cannot be read, 2 on a usage error.\n";

// Starts out inverted, so that the first sample sets both ends.
struct Extremes {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();

    void Take(double sample)
    {
        // With the kept value as first argument, a NaN sample compares false and leaves the
        // extremes as they are; swapped, it would replace them.
        low = std::min(low, sample);
        high = std::max(high, sample);
    }
};

// `first` counts from the start of the recording, `frames` what the window has taken so far.
struct Window {
    uint64_t first = 0;  // frame
    uint64_t frames = 0;
    Extremes left;
    Extremes right;
};

// Frames a window holds, at least one.
uint64_t WindowFrames(double windowMs, uint32_t rate)
{
    // 5 ms at 44100 Hz is 220.5 frames, rounded up to 221, so the second window starts at 5.011 ms
    // rather than 5.
    const double frames = std::round(windowMs * rate / 1000.0);
    // A size of 0 would never equal the count in PrintEnvelope, and the whole recording would end
    // up in one window.
    return frames < 1 ? 1 : static_cast<uint64_t>(frames);
}

void PrintWindow(const Window& window, uint32_t rate)
{
    std::printf("envelope\t%.3f\t%.4f\t%.4f\t%.4f\t%.4f\n", FramesToMs(window.first, rate), window.left.low,
                window.left.high, window.right.low, window.right.high);
}

bool PrintEnvelope(RecordingReader& reader, double windowMs, std::string& error)
{
    const uint32_t rate = reader.Format().rate;
    const uint64_t size = WindowFrames(windowMs, rate);
    std::printf("#envelope\tstart_ms\tleft_low\tleft_high\tright_low\tright_high\n");
    // The block's size has no bearing on the windows: `window` lives outside the read loop and
    // carries on from one block into the next.
    std::vector<StereoFrame> block(4096);
    Window window;
    for (;;) {
        const long count = reader.Read(block, error);
        // The rows of the windows filled so far stay printed; the unfinished one is dropped.
        if (count < 0)
            return false;
        if (count == 0)
            break;
        for (long i = 0; i < count; ++i) {
            const StereoFrame& frame = block[static_cast<size_t>(i)];
            window.left.Take(frame.left);
            window.right.Take(frame.right);
            if (++window.frames == size) {
                PrintWindow(window, rate);
                // Taken before the reset clears it. Starts add up in whole frames, so rounding
                // does not build up over a long recording.
                const uint64_t next = window.first + size;
                window = Window{};
                window.first = next;
            }
        }
    }
    // The shorter last window. A recording that ends on a window's edge adds no row here, and one
    // without frames gives just the header.
    if (window.frames > 0)
        PrintWindow(window, rate);
    return true;
}

bool ParseWindow(std::string_view text, double& windowMs)
{
    const std::string copy(text);
    char* end = nullptr;
    windowMs = std::strtod(copy.c_str(), &end);
    // "inf" and "nan" are numbers to strtod, so they are refused here.
    return !copy.empty() && *end == '\0' && std::isfinite(windowMs) && windowMs > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    double windowMs = 5;
    int first = 1;
    // The option counts just as the first of two arguments; 12 is its length up to the value.
    // After the file, or without one, it ends in the usage text below.
    if (argc == 3 && std::string_view(argv[1]).starts_with("--window-ms=")) {
        if (!ParseWindow(std::string_view(argv[1]).substr(12), windowMs)) {
            std::fprintf(stderr, "recording-envelope: --window-ms needs a number of milliseconds above 0\n");
            return 2;
        }
        first = 2;
    }
    if (argc != first + 1 || std::string_view(argv[first]).starts_with("-")) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* path = argv[first];
    RecordingReader reader;
    std::string error;
    // Open must succeed first, as PrintEnvelope asks the reader for its rate; either one leaves
    // its reason in `error`.
    if (!reader.Open(path, error) || !PrintEnvelope(reader, windowMs, error)) {
        // Sends out the rows already written before the message.
        std::fflush(stdout);
        std::fprintf(stderr, "recording-envelope: %s: %s\n", path, error.c_str());
        return 1;
    }
    return 0;
}
