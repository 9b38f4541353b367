// A sound's samples as they go to the server: every coding decoded to float
// at full scale 1, each channel at its gain, mono on two channels. No server,
// no library.
#include "sample_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using enum SampleCoding;

struct ConversionCase {
    const char* name;
    SampleLayout layout;
    Bytes source;
    std::vector<float> gains;     // of each output channel
    std::vector<float> expected;  // interleaved output
};

void PrintTo(const ConversionCase& c, std::ostream* out)
{
    *out << c.name;
}

// The little-endian bytes of floats, of 32 or 64 bits.
template <typename Real>
Bytes FloatBytes(std::initializer_list<Real> values)
{
    using Bits = std::conditional_t<sizeof(Real) == 4, uint32_t, uint64_t>;
    Bytes bytes;
    for (const Real value : values) {
        Bits bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (size_t shift = 0; shift < 8 * sizeof bits; shift += 8)
            bytes.push_back(static_cast<unsigned char>(bits >> shift));
    }
    return bytes;
}

class ConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTest, DecodesEachSampleAtItsChannelsGain)
{
    const ConversionCase& c = GetParam();
    const size_t frames = c.source.size() / c.layout.FrameBytes();
    ASSERT_EQ(frames * c.layout.OutputChannels(), c.expected.size()) << "a row with a partial frame";
    // One byte in, so that the source lies at an odd address as a play range
    // may start it.
    Bytes shifted(1);
    shifted.insert(shifted.end(), c.source.begin(), c.source.end());
    std::vector<float> out(c.expected.size() + 1, 99.0f);

    ConvertFrames(c.layout, shifted.data() + 1, frames, c.gains, out.data());

    for (size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_FLOAT_EQ(out[i], c.expected[i]) << "sample " << i;
    EXPECT_EQ(out.back(), 99.0f) << "written beyond the frames asked for";
}

INSTANTIATE_TEST_SUITE_P(
    Codings, ConversionTest,
    ::testing::Values(
        // Unsigned 8-bit: 128 is silence.
        ConversionCase{"Unsigned8Mono", {Unsigned8, 1, true}, {0x00, 0x80, 0xFF, 0x40}, {1, 0.5f},
                       {-1, -0.5f, 0, 0, 127 / 128.0f, 127 / 256.0f, -0.5f, -0.25f}},
        ConversionCase{"Signed16Stereo", {Signed16, 2, false}, {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x40, 0xFF, 0xFF},
                       {1, 0.25f}, {-1, 32767 / 32768.0f / 4, 0.5f, -1 / 32768.0f / 4}},
        ConversionCase{"Signed16Mono", {Signed16, 1, true}, {0x00, 0x40}, {0.5f, 0}, {0.25f, 0}},
        ConversionCase{"Signed24Stereo", {Signed24, 2, false}, {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x40,
                                                                0xFF, 0xFF, 0xFF},
                       {1, 1}, {-1, 8388607 / 8388608.0f, 0.5f, -1 / 8388608.0f}},
        ConversionCase{"Signed32Mono", {Signed32, 1, true}, {0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0xC0},
                       {1, 0.5f}, {-1, -0.5f, -0.5f, -0.25f}},
        ConversionCase{"Float32Stereo", {Float32, 2, false}, FloatBytes<float>({0.75f, -0.25f, 1.5f, 0}), {0.5f, 2},
                       {0.375f, -0.5f, 0.75f, 0}},
        // 64-bit float goes out as the nearest 32-bit one.
        ConversionCase{"Float64Stereo", {Float64, 2, false}, FloatBytes<double>({0.75, -0.25, 1.0 / 3, -1}),
                       {0.5f, 2}, {0.375f, -0.5f, static_cast<float>(1.0 / 3) * 0.5f, -2}},
        ConversionCase{"Float64Mono", {Float64, 1, true}, FloatBytes<double>({-0.5, 0.125}), {1, 0.5f},
                       {-0.5f, -0.25f, 0.125f, 0.0625f}},
        // 20 bits in the top of three bytes, the low four zero: as 24 bits.
        ConversionCase{"Signed20In24Stereo", {Signed24, 2, false}, {0x10, 0x00, 0x80, 0xF0, 0xFF, 0x7F}, {1, 1},
                       {-524287 / 524288.0f, 524287 / 524288.0f}},
        // A-law: 0xD5 and 0x55 are the smallest steps either side of zero,
        // 0xAA and 0x2A the loudest.
        ConversionCase{"ALawMono", {ALaw, 1, true}, {0xD5, 0x55, 0xAA, 0x2A}, {1, 1},
                       {8 / 32768.0f, 8 / 32768.0f, -8 / 32768.0f, -8 / 32768.0f, 32256 / 32768.0f,
                        32256 / 32768.0f, -32256 / 32768.0f, -32256 / 32768.0f}},
        // 0xFF and 0x7F lie in the third segment: 848 either side.
        ConversionCase{"ALawStereo", {ALaw, 2, false}, {0xFF, 0x7F}, {1, 1}, {848 / 32768.0f, -848 / 32768.0f}},
        // µ-law: 0xFF and 0x7F are zero, 0x80 and 0x00 the loudest, 0xFE the
        // smallest step, 0xEF and 0x6F the first of the second segment.
        ConversionCase{"MuLawStereo", {MuLaw, 2, false}, {0xFF, 0x7F, 0x80, 0x00, 0xFE, 0x7E, 0xEF, 0x6F}, {1, 0.5f},
                       {0, 0, 32124 / 32768.0f, -32124 / 32768.0f / 2, 8 / 32768.0f, -8 / 32768.0f / 2,
                        132 / 32768.0f, -132 / 32768.0f / 2}},
        // Six channels, each at its own gain; a silent gain gives silence.
        ConversionCase{"Signed16SixChannels", {Signed16, 6, false},
                       {0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40},
                       {1, 0.5f, 0.25f, 0, 2, 1}, {0.5f, 0.25f, 0.125f, 0, 1, 0.5f}},
        ConversionCase{"NoFrames", {Signed16, 2, false}, {}, {1, 1}, {}}),
    [](const ::testing::TestParamInfo<ConversionCase>& row) { return std::string(row.param.name); });

TEST(SampleLayoutTest, FrameBytesAndOutputChannels)
{
    EXPECT_EQ((SampleLayout{Signed24, 2, false}.FrameBytes()), 6u);
    EXPECT_EQ((SampleLayout{MuLaw, 1, true}.FrameBytes()), 1u);
    EXPECT_EQ((SampleLayout{MuLaw, 1, true}.OutputChannels()), 2u);
    EXPECT_EQ((SampleLayout{Float32, 6, false}.OutputChannels()), 6u);
}

}  // namespace
