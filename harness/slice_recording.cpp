// Copies a stretch of a recording into a WAV file of its own, so that what a
// sink played while one thing happened can be kept and analysed apart.
//
//   slice-recording IN.wav OUT.wav FROM_FRAME TO_FRAME

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "recording_reader.h"
#include "wav_writer.h"

namespace {

constexpr const char* kUsage =
    "usage: slice-recording IN.wav OUT.wav FROM_FRAME TO_FRAME\n"
    "\n"
    "Writes the frames FROM_FRAME (counted from 0) up to, not including,\n"
    "TO_FRAME of the recording IN.wav (as beep-report reads it, also while a\n"
    "recorder is still writing it) to OUT.wav as 16-bit PCM stereo at the same\n"
    "rate. A range beyond the recording's end is cut at the end.\n"
    "Exit status: 0 on success, 1 when a file could not be read or written,\n"
    "2 on a usage error.\n";

bool ParseFrame(const char* text, uint64_t& frame)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*text == '\0' || *text == '-' || *end != '\0')
        return false;
    frame = value;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    uint64_t from = 0, to = 0;
    if (argc != 5 || !ParseFrame(argv[3], from) || !ParseFrame(argv[4], to) || to < from) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    RecordingReader reader;
    std::string error;
    if (!reader.Open(argv[1], error)) {
        std::fprintf(stderr, "slice-recording: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The frame count is taken once: a recorder may still be adding to the file.
    const uint64_t available = reader.FrameCount();
    const uint64_t end = std::min(to, available);
    const uint64_t begin = std::min(from, end);
    // A RIFF size is 32 bits: 16-bit stereo at 44.1 kHz fills it after 6 h 45 min.
    if ((end - begin) * 4 > 0xFFFFFFFFull - 36) {
        std::fprintf(stderr, "slice-recording: the slice is too long for a WAV file\n");
        return 1;
    }

    const wav::Format format{1, 2, reader.Format().rate, 16};
    wav::Stream out;
    if (const std::string why = out.Open(argv[2], format); !why.empty()) {
        std::fprintf(stderr, "slice-recording: %s\n", why.c_str());
        return 1;
    }
    std::vector<StereoFrame> block(4096);
    wav::Bytes bytes;
    uint64_t position = 0;
    bool written = true;
    while (written && position < end) {
        const long count = reader.Read(block, error);
        if (count < 0) {
            std::fprintf(stderr, "slice-recording: %s: %s\n", argv[1], error.c_str());
            return 1;
        }
        if (count == 0)
            break;
        bytes.clear();
        for (long i = 0; i < count && position < end; ++i, ++position) {
            if (position < begin)
                continue;
            wav::AppendSample(bytes, format, block[static_cast<size_t>(i)].left);
            wav::AppendSample(bytes, format, block[static_cast<size_t>(i)].right);
        }
        written = out.Append(bytes);
    }
    // The header gives the frames the file holds, which may be fewer than
    // asked for should the recording end early.
    if (!out.Finish() || !written) {
        std::fprintf(stderr, "slice-recording: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
