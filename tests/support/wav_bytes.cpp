/*
 * Builds WAV files in memory from nested pieces and can store them in a temporary folder. Append16
 * and Append32 lay down little-endian numbers, Chunk puts an identifier and a size before its
 * data, and Riff wraps finished chunks in the outer header. Sizes come from the bytes handed in,
 * so an inner piece must be complete before it is wrapped. ToneFile follows that path: ToneSamples
 * encodes a sine through AppendSample, and FmtChunk describes the same Format.
 */
#include "wav_bytes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace wavtest {

namespace {

// Writes exactly four characters: a shorter identifier is filled up with spaces, so "fmt" becomes
// "fmt ", and a longer one is cut.
void AppendId(Bytes& bytes, std::string_view id)
{
    for (size_t i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(i < id.size() ? id[i] : ' '));
}

// ITU-T G.711 companding of a 16-bit sample.
uint8_t MuLaw(int16_t sample)
{
    constexpr int kBias = 0x84;
    constexpr int kClip = 32635;
    int value = sample;
    const int sign = value < 0 ? 0x80 : 0;
    if (value < 0)
        value = -value;
    // Clipping comes before the bias so that the sum stays within 15 bits: 32635 + 132 = 32767.
    // The bias also puts a set bit at position 7 or higher, even for sample 0, which the search
    // below relies on.
    value = std::min(value, kClip) + kBias;
    int exponent = 7;
    // Finds the highest set bit, from bit 14 (exponent 7) down to bit 7 (exponent 0). Sample 1000
    // becomes 1132, whose top bit is 10, so the exponent is 3, the mantissa is 1132 >> 6 = 17,
    // masked to 1, and the result is ~0x31 = 0xCE.
    for (int mask = 0x4000; (value & mask) == 0 && exponent > 0; mask >>= 1)
        --exponent;
    const int mantissa = (value >> (exponent + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | exponent << 4 | mantissa));
}

uint8_t ALaw(int16_t sample)
{
    int value = sample >> 3;
    int mask = 0xD5;
    if (value < 0) {
        mask = 0x55;
        // Folds -1 to 0 and -4096 to 4095, so both signs share the range 0 to 4095.
        value = -value - 1;
    }
    int segment = 0;
    // Segment s ends at (32 << s) - 1, that is at 31, 63, 127 and so on. Sample 1000 gives value
    // 125 and stops in segment 2; the low bits are 125 >> 2 = 31, masked to 15, so the code is
    // 0x2F and the byte 0x2F ^ 0xD5 = 0xFA.
    while (segment < 8 && value > (0x20 << segment) - 1)
        ++segment;
    if (segment >= 8)
        return static_cast<uint8_t>(0x7F ^ mask);
    int code = segment << 4;
    // Segments 0 and 1 both have steps of 2, hence the fixed shift by 1 for them.
    code |= segment < 2 ? (value >> 1) & 0x0F : (value >> segment) & 0x0F;
    return static_cast<uint8_t>(code ^ mask);
}

void AppendSample(Bytes& bytes, const Format& format, double x)
{
    const auto s16 = static_cast<int16_t>(std::lround(x * 32767));
    // Tags 3, 6 and 7 settle the encoding without looking at format.bits; for other tags the bit
    // count alone decides.
    switch (format.tag) {
    case 3: {
        const auto f = static_cast<float>(x);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Append32(bytes, bits);
        return;
    }
    case 6:
        bytes.push_back(ALaw(s16));
        return;
    case 7:
        bytes.push_back(MuLaw(s16));
        return;
    }
    switch (format.bits) {
    case 8:
        // 8-bit samples are unsigned around 128: x = 0 gives 128 and x = 0.5 gives 192.
        bytes.push_back(static_cast<uint8_t>(std::lround(128 + x * 127)));
        return;
    case 16:
        Append16(bytes, static_cast<uint16_t>(s16));
        return;
    case 24: {
        // The conversion to unsigned keeps the two's complement bits, so negative samples come out
        // right: x = -1 is 0xFF800001, written as 01 00 80.
        const auto v = static_cast<uint32_t>(std::lround(x * 8388607));
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v >> 16));
        return;
    }
    case 32:
        Append32(bytes, static_cast<uint32_t>(std::lround(x * 2147483647.0)));
        return;
    }
    throw std::invalid_argument("no tone for this format");
}

}  // namespace

void Append16(Bytes& bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void Append32(Bytes& bytes, uint32_t value)
{
    Append16(bytes, static_cast<uint16_t>(value));
    Append16(bytes, static_cast<uint16_t>(value >> 16));
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Chunk(std::string_view id, const Bytes& data, std::optional<uint32_t> declaredSize)
{
    Bytes bytes;
    AppendId(bytes, id);
    // A declared size changes this field alone; the data is still written in full, and the pad
    // below follows the real size.
    Append32(bytes, declaredSize.value_or(static_cast<uint32_t>(data.size())));
    bytes.insert(bytes.end(), data.begin(), data.end());
    if (data.size() % 2 == 1)
        bytes.push_back(0);
    return bytes;
}

Bytes Riff(std::string_view formType, std::initializer_list<Bytes> chunks)
{
    Bytes body;
    AppendId(body, formType);
    for (const Bytes& chunk : chunks)
        body.insert(body.end(), chunk.begin(), chunk.end());
    Bytes bytes;
    AppendId(bytes, "RIFF");
    // Counts the form type and the chunks but not the eight bytes before them, so a file without
    // chunks says 4.
    Append32(bytes, static_cast<uint32_t>(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

Bytes FmtChunk(const Format& format, std::optional<uint16_t> cbSize)
{
    // Zero is taken literally, and a negative value asks for the derived one: 2 channels of 24
    // bits give 6.
    const auto blockAlign = static_cast<uint16_t>(format.blockAlign >= 0 ? format.blockAlign
                                                                          : format.channels * (format.bits / 8));
    Bytes data;
    Append16(data, format.tag);
    Append16(data, format.channels);
    Append32(data, format.rate);
    Append32(data, format.rate * blockAlign);
    Append16(data, blockAlign);
    Append16(data, format.bits);
    // Adds just the two-byte field, with no extension bytes after it, even when the value is not
    // zero.
    if (cbSize)
        Append16(data, *cbSize);
    return Chunk("fmt", data);
}

Bytes ToneSamples(const Format& format, uint32_t frames, double frequency, double amplitude)
{
    Bytes bytes;
    for (uint32_t i = 0; i < frames; ++i) {
        const double x = amplitude * std::sin(2 * M_PI * frequency * i / format.rate);
        for (int c = 0; c < format.channels; ++c)
            AppendSample(bytes, format, x);
    }
    return bytes;
}

Bytes ToneFile(const Format& format, uint32_t frames, double frequency, double amplitude)
{
    return Riff("WAVE", {FmtChunk(format), Chunk("data", ToneSamples(format, frames, frequency, amplitude))});
}

std::string MakeTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kormel-test.XXXXXX").string();
    // mkdtemp replaces the X characters inside the string, so pattern then holds the real path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

void RemoveTree(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string WriteFile(const std::string& dir, const std::string& name, const Bytes& bytes)
{
    const std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

}  // namespace wavtest
