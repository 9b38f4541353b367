// Says how many frames a recording holds, as its header counts them: also
// while record-sinks is still writing it, whose header counts the frames
// written so far.
//
//   recording-frames FILE.wav

#include <cinttypes>
#include <cstdio>
#include <string>
#include <string_view>

#include "recording_reader.h"

namespace {

constexpr const char* kUsage =
    "usage: recording-frames FILE.wav\n"
    "\n"
    "Prints the number of frames that the recording holds (as beep-report and\n"
    "slice-recording read it), also while a recorder is still writing it: its\n"
    "header counts the frames written so far. A header whose sizes are missing\n"
    "is read to the end of the file, in whole frames.\n"
    "Exit status: 0, 1 when the file cannot be read, 2 on a usage error.\n";

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2 || std::string_view(argv[1]).starts_with("-")) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    RecordingReader reader;
    std::string error;
    if (!reader.Open(argv[1], error)) {
        std::fprintf(stderr, "recording-frames: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::printf("%" PRIu64 "\n", reader.FrameCount());
    return 0;
}
