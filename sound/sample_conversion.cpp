#include "sample_conversion.h"

#include <cstring>

namespace {

// G.711 A-law: the bits other than the sign are stored inverted in every
// other position; the sign bit set means a positive sample. Gives the
// sample on the 16-bit scale (at most 32256).
int ALawToLinear(uint8_t code)
{
    const unsigned bits = code ^ 0x55u;
    const unsigned exponent = (bits >> 4) & 0x7u;
    const int mantissa = static_cast<int>(bits & 0x0Fu);
    const int magnitude = exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (exponent - 1);
    return (bits & 0x80u) ? magnitude : -magnitude;
}

// G.711 µ-law: every bit stored inverted, the magnitude biased by 0x84 before
// its segment's shift; the sign bit set means a negative sample. Gives the
// sample on the 16-bit scale (at most 32124).
int MuLawToLinear(uint8_t code)
{
    const unsigned bits = ~code & 0xFFu;
    const unsigned exponent = (bits >> 4) & 0x7u;
    const int mantissa = static_cast<int>(bits & 0x0Fu);
    const int magnitude = (((mantissa << 3) + 0x84) << exponent) - 0x84;
    return (bits & 0x80u) ? -magnitude : magnitude;
}

// One sample of `coding` at `p`, little-endian, as a float of full scale 1.
float Decode(SampleCoding coding, const unsigned char* p)
{
    switch (coding) {
    case SampleCoding::Unsigned8:
        return static_cast<float>(p[0] - 128) / 128.0f;
    case SampleCoding::Signed16:
        return static_cast<float>(static_cast<int16_t>(p[0] | p[1] << 8)) / 32768.0f;
    case SampleCoding::Signed24: {
        // The three bytes in the top of 32 bits, so that the sign comes along.
        const auto top = static_cast<int32_t>(uint32_t{p[0]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 24);
        return static_cast<float>(top / 256) / 8388608.0f;
    }
    case SampleCoding::Signed32: {
        const auto value =
            static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
        return static_cast<float>(static_cast<double>(value) / 2147483648.0);
    }
    case SampleCoding::Float32: {
        const uint32_t bits = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    case SampleCoding::Float64: {
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | p[i];
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return static_cast<float>(value);
    }
    case SampleCoding::ALaw:
        return static_cast<float>(ALawToLinear(p[0])) / 32768.0f;
    case SampleCoding::MuLaw:
        return static_cast<float>(MuLawToLinear(p[0])) / 32768.0f;
    }
    return 0.0f;
}

size_t SampleBytes(SampleCoding coding)
{
    switch (coding) {
    case SampleCoding::Unsigned8:
    case SampleCoding::ALaw:
    case SampleCoding::MuLaw:
        return 1;
    case SampleCoding::Signed16:
        return 2;
    case SampleCoding::Signed24:
        return 3;
    case SampleCoding::Signed32:
    case SampleCoding::Float32:
        return 4;
    case SampleCoding::Float64:
        return 8;
    }
    return 0;
}

}  // namespace

size_t SampleLayout::FrameBytes() const
{
    return channels * SampleBytes(coding);
}

void ConvertFrames(const SampleLayout& layout, const void* source, size_t frames, std::span<const float> gains,
                   float* out)
{
    const auto* in = static_cast<const unsigned char*>(source);
    const size_t sampleBytes = SampleBytes(layout.coding);
    if (layout.monoAsStereo) {
        for (size_t frame = 0; frame < frames; ++frame, in += sampleBytes) {
            const float sample = Decode(layout.coding, in);
            *out++ = sample * gains[0];
            *out++ = sample * gains[1];
        }
        return;
    }
    for (size_t frame = 0; frame < frames; ++frame) {
        for (unsigned channel = 0; channel < layout.channels; ++channel, in += sampleBytes)
            *out++ = Decode(layout.coding, in) * gains[channel];
    }
}
