/*
 * Decodes the samples of a WAV file into left/right pairs of doubles. Open checks the RIFF/WAVE
 * header and walks the chunks, handing "fmt " to ReadFormat, and stops with the file positioned on
 * the first byte of "data". Read continues from that position block by block, so nothing else may
 * move it in between. The two share the format, the frame count and the frames already read; until
 * Open succeeds the count is 0 and Read delivers no frames.
 */
#include "recording_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace {

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;

uint16_t Le16(const unsigned char* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t Le32(const unsigned char* bytes)
{
    // Only the top byte needs the unsigned type: shifted by 24, a value of 0x80 or more would not
    // fit in an int, while the lower three bytes do.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
}

bool SameId(const unsigned char* bytes, const char* id)
{
    return std::memcmp(bytes, id, 4) == 0;
}

int BytesPerSample(SampleEncoding encoding)
{
    return encoding == SampleEncoding::Pcm16 ? 2 : 4;
}

double Sample(SampleEncoding encoding, const unsigned char* bytes)
{
    // The cast restores the sign: bytes 00 80 give 0x8000, which is -32768 and so -1.0, while
    // 0x7FFF stays just below 1.
    if (encoding == SampleEncoding::Pcm16)
        return static_cast<int16_t>(Le16(bytes)) / 32768.0;
    return std::bit_cast<float>(Le32(bytes));
}

}  // namespace

bool RecordingReader::ReadBytes(unsigned char* dest, size_t count)
{
    return std::fread(dest, 1, count, file_.get()) == count;
}

bool RecordingReader::Open(const std::string& path, std::string& error)
{
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_) {
        error = std::strerror(errno);
        return false;
    }
    // The walk below measures every chunk against the file's size and seeks between them, which a
    // pipe could not offer.
    struct stat info {};
    if (fstat(fileno(file_.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return false;
    }
    const auto fileSize = static_cast<uint64_t>(info.st_size);

    unsigned char header[12];
    if (!ReadBytes(header, sizeof header)) {
        error = "too short for a WAV file";
        return false;
    }
    if (SameId(header, "RF64")) {
        error = "RF64 recordings (over 4 GiB) are not supported";
        return false;
    }
    if (!SameId(header, "RIFF") || !SameId(header + 8, "WAVE")) {
        error = "not a RIFF/WAVE file";
        return false;
    }

    // The RIFF size is not trusted: a recorder that did not finish leaves it
    // unwritten, so the chunks are walked to the end of the file.
    uint64_t position = sizeof header;
    bool haveFormat = false;
    // Each pass leaves position at or below fileSize, or else the loop ends, so this unsigned
    // subtraction does not wrap on the next one.
    while (fileSize - position >= 8) {
        unsigned char chunk[8];
        if (!ReadBytes(chunk, sizeof chunk))
            break;
        position += 8;
        const uint32_t size = Le32(chunk + 4);
        const uint64_t available = fileSize - position;
        if (SameId(chunk, "fmt ")) {
            // ReadFormat sets no text when its read falls short, so an empty error means a cut-off
            // chunk. This relies on the caller passing in an empty string.
            if (size > available || !ReadFormat(size, error)) {
                if (error.empty())
                    error = "the \"fmt \" chunk is cut off";
                return false;
            }
            haveFormat = true;
        } else if (SameId(chunk, "data")) {
            if (!haveFormat) {
                error = "the \"data\" chunk comes before any \"fmt \" chunk";
                return false;
            }
            uint64_t bytes = size;
            if (size == 0 || size == 0xFFFFFFFF || size > available) {
                bytes = available;
                // A size of 0 with no bytes after it is a complete, empty recording, not an
                // unfinished header.
                headerIncomplete_ = size != available;
            }
            // The division drops a partial last frame: 1003 bytes of 16-bit stereo are 250 frames,
            // with 3 bytes left over. ReadFormat has ensured one or two channels, so the divisor
            // is not zero.
            frameCount_ = bytes / (BytesPerSample(format_.encoding) * format_.channels);
            return true;
        } else if (size > available) {
            break;
        }
        // Chunks start at even offsets, so one of 5 bytes advances the position by 6.
        position += size + (size & 1);
        if (position > fileSize || fseeko(file_.get(), static_cast<off_t>(position), SEEK_SET) != 0)
            break;
    }
    error = haveFormat ? "no \"data\" chunk" : "no \"fmt \" chunk";
    return false;
}

bool RecordingReader::ReadFormat(uint32_t size, std::string& error)
{
    // The fields read below end with the bit depth in bytes 14 and 15.
    if (size < 16) {
        error = "the \"fmt \" chunk is shorter than 16 bytes";
        return false;
    }
    std::vector<unsigned char> fmt(size + (size & 1));
    if (!ReadBytes(fmt.data(), size))
        return false;
    if (size & 1)
        std::fgetc(file_.get());

    uint16_t tag = Le16(&fmt[0]);
    const uint16_t channels = Le16(&fmt[2]);
    const uint32_t rate = Le32(&fmt[4]);
    const uint16_t bits = Le16(&fmt[14]);
    // An extensible format names its real tag in the first two bytes of the
    // subformat GUID, at offset 24.
    if (tag == kTagExtensible && size >= 40)
        tag = Le16(&fmt[24]);

    // An extensible chunk shorter than 40 bytes keeps its tag 0xFFFE and is refused here, reported
    // as 65534.
    if (tag == kTagPcm && bits == 16) {
        format_.encoding = SampleEncoding::Pcm16;
    } else if (tag == kTagFloat && bits == 32) {
        format_.encoding = SampleEncoding::Float32;
    } else {
        error = "unsupported samples: format tag " + std::to_string(tag) + ", " + std::to_string(bits)
                + " bits (16-bit PCM or 32-bit float are read)";
        return false;
    }
    if (channels < 1 || channels > 2) {
        error = "unsupported channel count " + std::to_string(channels) + " (1 or 2 are read)";
        return false;
    }
    if (rate == 0) {
        error = "sample rate 0";
        return false;
    }
    format_.channels = channels;
    format_.rate = rate;
    return true;
}

long RecordingReader::Read(std::span<StereoFrame> out, std::string& error)
{
    const int sampleBytes = BytesPerSample(format_.encoding);
    const auto frameBytes = static_cast<size_t>(sampleBytes * format_.channels);
    // framesRead_ never passes frameCount_, so the remainder falls to 0 at the end and Read then
    // returns 0.
    const auto frames = static_cast<size_t>(std::min<uint64_t>(out.size(), frameCount_ - framesRead_));
    bytes_.resize(frames * frameBytes);
    if (frames > 0 && !ReadBytes(bytes_.data(), bytes_.size())) {
        error = std::ferror(file_.get()) ? std::strerror(errno) : "the file ended early";
        return -1;
    }
    // With one channel the offset is 0, so left and right decode the same bytes.
    const int rightOffset = format_.channels == 2 ? sampleBytes : 0;
    for (size_t i = 0; i < frames; ++i) {
        const unsigned char* frame = &bytes_[i * frameBytes];
        out[i].left = Sample(format_.encoding, frame);
        out[i].right = Sample(format_.encoding, frame + rightOffset);
    }
    framesRead_ += frames;
    return static_cast<long>(frames);
}
