#pragma once

// WAV files written byte by byte: the warning sounds, slices of recordings,
// recordings of sinks, and the files of the tests and benchmarks, malformed
// ones included. A chunk is four characters, a little-endian size, the data
// and a pad byte after an odd size; a file is the "RIFF" chunk of the form
// "WAVE" around a "fmt " and a "data" chunk, or whatever else a caller
// builds from the same pieces.

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wav {

using Bytes = std::vector<uint8_t>;

void Append16(Bytes& bytes, uint16_t value);
void Append32(Bytes& bytes, uint32_t value);
Bytes Concat(std::initializer_list<Bytes> parts);

// The data with its header: the real size unless `declaredSize` is given.
Bytes Chunk(std::string_view id, const Bytes& data, std::optional<uint32_t> declaredSize = std::nullopt);

// "RIFF", its size, the form type, then the chunks as they are.
Bytes Riff(std::string_view formType, std::initializer_list<Bytes> chunks,
           std::optional<uint32_t> declaredSize = std::nullopt);

inline constexpr uint16_t kExtensible = 0xFFFE;

struct Format {
    uint16_t tag = 1;  // 1 PCM, 3 float, 6 A-law, 7 mu-law, kExtensible
    uint16_t channels = 1;
    uint32_t rate = 44100;  // frames per second
    uint16_t bits = 16;       // of a sample's container, whole bytes of it
    int32_t blockAlign = -1;  // -1: channels * whole bytes of `bits`
    // The extensible form's: the coding's tag, which its SubFormat names;
    // the top bits of each container that carry the sample (0: all, and
    // what `bits` holds for the plain tags, fewer than a container's); and
    // the channels' positions, SPEAKER_* bits.
    uint16_t subFormat = 1;
    uint16_t validBits = 0;
    uint32_t channelMask = 0;
};

// The coding of `format`'s samples: its tag, or its SubFormat's.
uint16_t CodingTag(const Format& format);

// The 22 bytes that follow cbSize in the extensible form: valid bits, mask
// and the SubFormat's GUID.
Bytes Extension(const Format& format);

// A "fmt " chunk of the common 16 bytes, or for kExtensible of 40, cbSize 22
// and the extension; with `cbSize`, 18 bytes and then `extension` as given.
Bytes FmtChunk(const Format& format, std::optional<uint16_t> cbSize = std::nullopt, const Bytes& extension = {});

// One sample `x` (-1 to 1 of full scale) in `format`'s encoding. 16-bit PCM
// is x * 32768, rounded and clipped, so that a sample read back as
// value / 32768 is written as it was. PCM of fewer valid bits than its
// container is rounded to those bits, the spare low bits zero; float is 32
// or 64 bits. A width with no encoding throws std::invalid_argument: the
// caller asked for what no file holds.
void AppendSample(Bytes& bytes, const Format& format, double x);

// `frames` frames of a sine tone at `amplitude` (0 to 1 of full scale), the
// same on every channel.
Bytes ToneSamples(const Format& format, uint32_t frames, double frequency, double amplitude);

// The well-formed file: RIFF, "WAVE", the "fmt " chunk (FmtChunk) and "data".
Bytes Header(const Format& format, uint32_t dataBytes);  // up to the samples: 44 bytes, 68 extensible
Bytes File(const Format& format, const Bytes& samples);
Bytes ToneFile(const Format& format, uint32_t frames, double frequency = 1000, double amplitude = 0.5);

// Writes `bytes` under a temporary name and renames that to `path`, so that
// no reader ever sees half a file. Empty on success, otherwise why not.
std::string Save(const std::string& path, const Bytes& bytes);

// A well-formed file written as its samples come, for recordings of any
// length: the header first with no samples, then each append on disk at
// once with the header's sizes brought up to it, so that a reader learns
// from the header how many frames the file holds so far, and a writer that
// is killed leaves a whole file up to its last append; the pad byte of an
// odd size when it is finished.
class Stream {
public:
    // Empty on success, otherwise why not.
    std::string Open(const std::string& path, const Format& format);
    bool Append(const Bytes& samples);
    // Writes the sizes and closes the file; false when anything failed.
    bool Finish();
    uint64_t DataBytes() const { return dataBytes_; }

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    Format format_;
    uint64_t dataBytes_ = 0;
    bool failed_ = false;

    // The header with the sizes of the samples appended so far.
    bool WriteHeader();
};

}  // namespace wav
