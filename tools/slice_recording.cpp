// Copies a stretch of a recording into a WAV file of its own, so that what a
// sink played while one thing happened can be kept and analysed apart.
//
//   slice-recording IN.wav OUT.wav FROM_FRAME TO_FRAME

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "recording_reader.h"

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

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool ParseFrame(const char* text, uint64_t& frame)
{
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*text == '\0' || *text == '-' || *end != '\0')
        return false;
    frame = value;
    return true;
}

void PutLe16(std::vector<unsigned char>& bytes, uint16_t value)
{
    bytes.push_back(static_cast<unsigned char>(value & 0xFF));
    bytes.push_back(static_cast<unsigned char>(value >> 8));
}

void PutLe32(std::vector<unsigned char>& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<unsigned char>(value >> shift & 0xFF));
}

void PutId(std::vector<unsigned char>& bytes, const char* id)
{
    bytes.insert(bytes.end(), id, id + 4);
}

// RIFF/WAVE header of 16-bit PCM stereo: 44 bytes.
std::vector<unsigned char> Header(uint32_t rate, uint64_t frames)
{
    const auto dataBytes = static_cast<uint32_t>(frames * 4);
    std::vector<unsigned char> bytes;
    PutId(bytes, "RIFF");
    PutLe32(bytes, 36 + dataBytes);
    PutId(bytes, "WAVE");
    PutId(bytes, "fmt ");
    PutLe32(bytes, 16);
    PutLe16(bytes, 1);  // PCM
    PutLe16(bytes, 2);
    PutLe32(bytes, rate);
    PutLe32(bytes, rate * 4);
    PutLe16(bytes, 4);
    PutLe16(bytes, 16);
    PutId(bytes, "data");
    PutLe32(bytes, dataBytes);
    return bytes;
}

int16_t Pcm16(double sample)
{
    const double scaled = std::round(sample * 32768.0);
    return static_cast<int16_t>(std::fmax(-32768.0, std::fmin(32767.0, scaled)));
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

    File out(std::fopen(argv[2], "wb"));
    if (!out) {
        std::fprintf(stderr, "slice-recording: cannot write %s\n", argv[2]);
        return 1;
    }
    const std::vector<unsigned char> header = Header(reader.Format().rate, end - begin);
    bool written = std::fwrite(header.data(), 1, header.size(), out.get()) == header.size();

    std::vector<StereoFrame> block(4096);
    std::vector<unsigned char> bytes;
    uint64_t position = 0;
    uint64_t copied = 0;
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
            PutLe16(bytes, static_cast<uint16_t>(Pcm16(block[static_cast<size_t>(i)].left)));
            PutLe16(bytes, static_cast<uint16_t>(Pcm16(block[static_cast<size_t>(i)].right)));
            ++copied;
        }
        // A block wholly before the stretch gives nothing to write, and an
        // empty vector's data() may be null, which fwrite must not get.
        if (!bytes.empty())
            written = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
    }
    // Should the file hold fewer frames than announced, the header says so.
    if (written && copied != end - begin) {
        const std::vector<unsigned char> actual = Header(reader.Format().rate, copied);
        written = std::fseek(out.get(), 0, SEEK_SET) == 0 &&
                  std::fwrite(actual.data(), 1, actual.size(), out.get()) == actual.size();
    }
    if (!written || std::fflush(out.get()) != 0) {
        std::fprintf(stderr, "slice-recording: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
