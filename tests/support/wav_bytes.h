#pragma once

// Small WAV files written byte by byte, so that each test can build exactly
// the layout it needs, malformed ones included.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wavtest {

using Bytes = std::vector<uint8_t>;

void Append16(Bytes& bytes, uint16_t value);
void Append32(Bytes& bytes, uint32_t value);
Bytes Concat(std::initializer_list<Bytes> parts);

// A chunk: four characters, the little-endian size (the real one unless
// `declaredSize` is given), the data, and a pad byte after an odd size.
Bytes Chunk(std::string_view id, const Bytes& data, std::optional<uint32_t> declaredSize = std::nullopt);

// "RIFF", its size, the form type, then the chunks.
Bytes Riff(std::string_view formType, std::initializer_list<Bytes> chunks);

struct Format {
    uint16_t tag = 1;  // 1 PCM, 3 float, 6 A-law, 7 mu-law
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    int32_t blockAlign = -1;  // -1: channels * bits / 8
};

// A "fmt " chunk of the common 16 bytes, or of 18 with cbSize.
Bytes FmtChunk(const Format& format, std::optional<uint16_t> cbSize = std::nullopt);

// `frames` frames of a sine tone at `amplitude` (0 to 1 of full scale), the
// same on every channel, encoded in `format`.
Bytes ToneSamples(const Format& format, uint32_t frames, double frequency, double amplitude);

// A whole WAVE file of a tone: 16-byte "fmt " chunk, then "data".
Bytes ToneFile(const Format& format, uint32_t frames, double frequency = 1000, double amplitude = 0.5);

// A fresh folder for one test's files, removed by the caller's fixture.
std::string MakeTempDir();
void RemoveTree(const std::string& path);
std::string WriteFile(const std::string& dir, const std::string& name, const Bytes& bytes);

}  // namespace wavtest
