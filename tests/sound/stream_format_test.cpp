// How a sound's format and a device's levels map onto a playback stream,
// with no sound server: the client library's arithmetic only.
#include "pulse_library.h"
#include "stream_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// ---- Formats ----------------------------------------------------------------

struct FormatCase {
    const char* name;
    // The 18 bytes, and for the extensible form the extension after them.
    WAVEFORMATEXTENSIBLE format;
    // The stream's channel positions; empty when the format is refused.
    std::vector<pa_channel_position_t> positions;
    bool monoAsStereo;
    std::optional<SampleCoding> coding = std::nullopt;  // of the caller's samples
};

void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << c.name;
}

constexpr pa_channel_position_t kFL = PA_CHANNEL_POSITION_FRONT_LEFT;
constexpr pa_channel_position_t kFR = PA_CHANNEL_POSITION_FRONT_RIGHT;
constexpr pa_channel_position_t kFC = PA_CHANNEL_POSITION_FRONT_CENTER;
constexpr pa_channel_position_t kLFE = PA_CHANNEL_POSITION_LFE;
constexpr pa_channel_position_t kRL = PA_CHANNEL_POSITION_REAR_LEFT;
constexpr pa_channel_position_t kRR = PA_CHANNEL_POSITION_REAR_RIGHT;
constexpr pa_channel_position_t kSL = PA_CHANNEL_POSITION_SIDE_LEFT;
constexpr pa_channel_position_t kSR = PA_CHANNEL_POSITION_SIDE_RIGHT;
constexpr pa_channel_position_t kAux0 = PA_CHANNEL_POSITION_AUX0;
using enum SampleCoding;

// tag, channels, rate, bytes a second, block size, bits, extra size
constexpr WAVEFORMATEXTENSIBLE Plain(uint16_t tag, uint16_t channels, uint16_t bits, uint16_t blockAlign,
                                     uint32_t rate = 44100)
{
    return {{tag, channels, rate, rate * blockAlign, blockAlign, bits, 0}, {}};
}

constexpr WAVEFORMATEXTENSIBLE Pcm(uint16_t channels, uint16_t bits, uint16_t blockAlign, uint32_t rate = 44100)
{
    return Plain(WAVE_FORMAT_PCM, channels, bits, blockAlign, rate);
}

// The extensible form, as sox and ffmpeg write it: the coding `tag` as its
// SubFormat, `bits` of container, `validBits` of them the sample's.
constexpr WAVEFORMATEXTENSIBLE Extensible(uint16_t tag, uint16_t channels, uint16_t bits, uint16_t validBits,
                                          uint32_t mask)
{
    const auto blockAlign = static_cast<uint16_t>(channels * bits / 8);
    GUID subFormat = kSubFormatBase;
    subFormat.Data1 = tag;
    return {{WAVE_FORMAT_EXTENSIBLE, channels, 48000, 48000u * blockAlign, blockAlign, bits, 22},
            {validBits, mask, subFormat}};
}

// The same with other bytes than the form's in cbSize or the SubFormat.
constexpr WAVEFORMATEXTENSIBLE WithCbSize(WAVEFORMATEXTENSIBLE format, uint16_t cbSize)
{
    format.Format.cbSize = cbSize;
    return format;
}

constexpr WAVEFORMATEXTENSIBLE WithSubFormat(WAVEFORMATEXTENSIBLE format, uint32_t data1, uint8_t lastByte)
{
    format.Extension.SubFormat.Data1 = data1;
    format.Extension.SubFormat.Data4[7] = lastByte;
    return format;
}

class StreamFormatTest : public ::testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override { ASSERT_NE(LoadPulseLibrary(), nullptr) << "libpulse.so.0 cannot be loaded"; }
};

TEST_P(StreamFormatTest, PlaysWhatTheServerCanAndRefusesTheRest)
{
    const FormatCase& c = GetParam();

    const std::optional<StreamFormat> stream = StreamFormatOf(c.format.Format);

    if (c.positions.empty()) {
        EXPECT_FALSE(stream.has_value());
        return;
    }
    ASSERT_TRUE(stream.has_value());
    EXPECT_EQ(stream->sampleSpec.channels, c.positions.size());
    EXPECT_EQ(stream->sampleSpec.rate, c.format.Format.nSamplesPerSec);
    ASSERT_EQ(stream->map.channels, c.positions.size());
    for (size_t i = 0; i < c.positions.size(); ++i)
        EXPECT_EQ(stream->map.map[i], c.positions[i]) << "channel " << i;
    EXPECT_EQ(stream->source.monoAsStereo, c.monoAsStereo);
    // The caller's buffer is cut into frames of the sound's own size, and
    // goes out as float whatever its coding.
    EXPECT_EQ(stream->source.FrameBytes(), c.format.Format.nBlockAlign);
    EXPECT_EQ(stream->sampleSpec.format, PA_SAMPLE_FLOAT32NE);
    if (c.coding) {
        EXPECT_EQ(stream->source.coding, *c.coding);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, StreamFormatTest,
    ::testing::Values(
        FormatCase{"MonoPlayedAsStereo", Pcm(1, 16, 2), {kFL, kFR}, true},
        FormatCase{"Stereo", Pcm(2, 16, 4), {kFL, kFR}, false},
        FormatCase{"FivePointOne", Pcm(6, 16, 12), {kFL, kFR, kFC, kLFE, kRL, kRR}, false},
        FormatCase{"Float32", Plain(WAVE_FORMAT_IEEE_FLOAT, 2, 32, 8, 48000), {kFL, kFR}, false, Float32},
        FormatCase{"MuLawMono", Plain(WAVE_FORMAT_MULAW, 1, 8, 1, 8000), {kFL, kFR}, true, MuLaw},
        // Five channels: the server has no layout of its own for them.
        FormatCase{"FiveChannels", Pcm(5, 16, 10), {kFL, kFR, kFC, kLFE, kAux0}, false},
        // Samples of fewer bits than their bytes play as those bytes.
        FormatCase{"Pcm12BitInTwoBytes", Pcm(1, 12, 2), {kFL, kFR}, true, Signed16},
        FormatCase{"Pcm20BitInThreeBytes", Pcm(2, 20, 6), {kFL, kFR}, false, Signed24},
        FormatCase{"Float64", Plain(WAVE_FORMAT_IEEE_FLOAT, 2, 64, 16), {kFL, kFR}, false, Float64},
        // The block size must be channels times the sample's width, or the
        // buffer could not be cut into frames.
        FormatCase{"BlockSizeBelowChannelsTimesWidth", Pcm(2, 16, 2), {}, false},
        FormatCase{"BlockSizeAboveChannelsTimesWidth", Pcm(1, 16, 4), {}, false},
        FormatCase{"Pcm12BitInOneByte", Pcm(1, 12, 1), {}, false},
        FormatCase{"Pcm40Bit", Pcm(1, 40, 5), {}, false},
        FormatCase{"Float16", Plain(WAVE_FORMAT_IEEE_FLOAT, 1, 16, 2), {}, false},
        FormatCase{"Float24", Plain(WAVE_FORMAT_IEEE_FLOAT, 1, 24, 3), {}, false},
        FormatCase{"ALaw16Bit", Plain(WAVE_FORMAT_ALAW, 1, 16, 2), {}, false},
        FormatCase{"Compressed", {{2, 1, 44100, 22050, 256, 4, 32}, {}}, {}, false},
        // The extensible form: the coding of its SubFormat, the positions of
        // its mask.
        FormatCase{"ExtensiblePcm24Stereo", Extensible(WAVE_FORMAT_PCM, 2, 24, 24, 0x3), {kFL, kFR}, false, Signed24},
        FormatCase{"ExtensiblePcm32Stereo", Extensible(WAVE_FORMAT_PCM, 2, 32, 32, 0x3), {kFL, kFR}, false, Signed32},
        FormatCase{"ExtensiblePcm8Mono", Extensible(WAVE_FORMAT_PCM, 1, 8, 8, 0x4), {kFL, kFR}, true, Unsigned8},
        FormatCase{"ExtensibleFloat32", Extensible(WAVE_FORMAT_IEEE_FLOAT, 2, 32, 32, 0x3), {kFL, kFR}, false,
                   Float32},
        FormatCase{"ExtensibleFloat64", Extensible(WAVE_FORMAT_IEEE_FLOAT, 2, 64, 64, 0x3), {kFL, kFR}, false,
                   Float64},
        FormatCase{"ExtensibleALaw", Extensible(WAVE_FORMAT_ALAW, 2, 8, 8, 0x3), {kFL, kFR}, false, ALaw},
        FormatCase{"ExtensibleMuLaw", Extensible(WAVE_FORMAT_MULAW, 2, 8, 8, 0x3), {kFL, kFR}, false, MuLaw},
        FormatCase{"ValidBits20Of24", Extensible(WAVE_FORMAT_PCM, 2, 24, 20, 0x3), {kFL, kFR}, false, Signed24},
        FormatCase{"ValidBits12Of16", Extensible(WAVE_FORMAT_PCM, 2, 16, 12, 0x3), {kFL, kFR}, false, Signed16},
        FormatCase{"ValidBits5Of8", Extensible(WAVE_FORMAT_PCM, 2, 8, 5, 0x3), {kFL, kFR}, false, Unsigned8},
        FormatCase{"ValidBitsUnsaid", Extensible(WAVE_FORMAT_PCM, 2, 24, 0, 0x3), {kFL, kFR}, false, Signed24},
        FormatCase{"ExtensibleMaskZero", Extensible(WAVE_FORMAT_PCM, 6, 16, 16, 0), {kFL, kFR, kFC, kLFE, kRL, kRR},
                   false},
        FormatCase{"FivePointOneBehind", Extensible(WAVE_FORMAT_PCM, 6, 16, 16, 0x3F),
                   {kFL, kFR, kFC, kLFE, kRL, kRR}, false},
        FormatCase{"FivePointOneAtTheSides", Extensible(WAVE_FORMAT_PCM, 6, 16, 16, 0x60F),
                   {kFL, kFR, kFC, kLFE, kSL, kSR}, false},
        FormatCase{"QuadOffTheDefaultPlaces", Extensible(WAVE_FORMAT_PCM, 4, 16, 16, 0x33), {kFL, kFR, kRL, kRR},
                   false},
        FormatCase{"FiveChannelsByTheirMask", Extensible(WAVE_FORMAT_PCM, 5, 16, 16, 0x37),
                   {kFL, kFR, kFC, kRL, kRR}, false},
        // A mask naming fewer channels than there are leaves the others the
        // default order's free places; one naming more names the first.
        FormatCase{"MaskNamingFewerThanTheChannels", Extensible(WAVE_FORMAT_PCM, 4, 16, 16, 0x30),
                   {kRL, kRR, kFL, kFR}, false},
        FormatCase{"MaskNamingTheDefaultPlacesOfOthers", Extensible(WAVE_FORMAT_PCM, 4, 16, 16, 0x0C),
                   {kFC, kLFE, kFL, kFR}, false},
        FormatCase{"MaskNamingMoreThanTheChannels", Extensible(WAVE_FORMAT_PCM, 2, 16, 16, 0x630), {kRL, kRR}, false},
        FormatCase{"MaskOfReservedBitsOnly", Extensible(WAVE_FORMAT_PCM, 2, 16, 16, 0x80000000), {kFL, kFR}, false},
        // A mono sound plays on both sides whatever its mask says.
        FormatCase{"MonoOnTheLeftOnly", Extensible(WAVE_FORMAT_PCM, 1, 16, 16, 0x1), {kFL, kFR}, true},
        FormatCase{"LongerExtension", WithCbSize(Extensible(WAVE_FORMAT_PCM, 2, 24, 24, 0x3), 32), {kFL, kFR}, false},
        // What the extensible form cannot play.
        FormatCase{"ExtensionCutShort", WithCbSize(Extensible(WAVE_FORMAT_PCM, 2, 16, 16, 0x3), 21), {}, false},
        FormatCase{"ValidBitsBeyondTheContainer", Extensible(WAVE_FORMAT_PCM, 2, 16, 17, 0x3), {}, false},
        FormatCase{"CodingOfAnotherGuid", WithSubFormat(Extensible(WAVE_FORMAT_PCM, 2, 16, 16, 0x3), 1, 0x72), {},
                   false},
        FormatCase{"TagBeyondSixteenBits", WithSubFormat(Extensible(WAVE_FORMAT_PCM, 2, 16, 16, 0x3), 0x10001, 0x71),
                   {}, false},
        FormatCase{"CompressedSubFormat", Extensible(2, 2, 16, 16, 0x3), {}, false},
        FormatCase{"ExtensibleInExtensible", Extensible(WAVE_FORMAT_EXTENSIBLE, 2, 16, 16, 0x3), {}, false},
        FormatCase{"ExtensibleFloat16", Extensible(WAVE_FORMAT_IEEE_FLOAT, 2, 16, 16, 0x3), {}, false},
        FormatCase{"ExtensiblePcm64", Extensible(WAVE_FORMAT_PCM, 2, 64, 64, 0x3), {}, false},
        FormatCase{"NoChannels", Pcm(0, 16, 0), {}, false},
        FormatCase{"MoreChannelsThanTheServerTakes", Pcm(33, 8, 33), {}, false},
        FormatCase{"RateZero", Pcm(2, 16, 4, 0), {}, false}),
    [](const ::testing::TestParamInfo<FormatCase>& row) { return std::string(row.param.name); });

// ---- Levels -----------------------------------------------------------------

struct LevelsCase {
    const char* name;
    WAVEFORMATEXTENSIBLE format;
    uint32_t levels;  // left in the low 16 bits, right in the high 16
    std::vector<float> gains;  // of each of the stream's channels
};

void PrintTo(const LevelsCase& c, std::ostream* out)
{
    *out << c.name;
}

class StreamLevelsTest : public ::testing::TestWithParam<LevelsCase> {
protected:
    void SetUp() override { ASSERT_NE(LoadPulseLibrary(), nullptr) << "libpulse.so.0 cannot be loaded"; }
};

TEST_P(StreamLevelsTest, EachChannelGetsTheLevelOfItsSide)
{
    const LevelsCase& c = GetParam();
    const std::optional<StreamFormat> stream = StreamFormatOf(c.format.Format);
    ASSERT_TRUE(stream.has_value());
    ASSERT_EQ(stream->sampleSpec.channels, c.gains.size());

    const ChannelGains gains = GainsFor(c.levels, stream->map);

    for (size_t i = 0; i < c.gains.size(); ++i)
        EXPECT_FLOAT_EQ(gains[i], c.gains[i]) << "channel " << i;
}

constexpr float kQuarter = 32766 / 65535.0f;  // the level of balance 25 or 75
constexpr float kFifth = 13107 / 65535.0f;    // of balance 10 or 90

INSTANTIATE_TEST_SUITE_P(
    Levels, StreamLevelsTest,
    ::testing::Values(
        // A mono sound's two channels take the device's two levels.
        LevelsCase{"MonoAllLeft", Pcm(1, 16, 2), 0x0000FFFF, {1, 0}},
        LevelsCase{"StereoQuarterRight", Pcm(2, 16, 4), 0x7FFEFFFF, {1, kQuarter}},
        LevelsCase{"StereoQuarterLeft", Pcm(2, 16, 4), 0xFFFF7FFE, {kQuarter, 1}},
        // Centre and bass take the louder level, whichever side it is on;
        // the rear channels their side's.
        LevelsCase{"FivePointOneLouderRight", Pcm(6, 16, 12), 0xFFFF3333, {kFifth, 1, 1, 1, kFifth, 1}},
        LevelsCase{"FivePointOneLouderLeft", Pcm(6, 16, 12), 0x3333FFFF, {1, kFifth, 1, 1, 1, kFifth}},
        // The two beside the centre take their side's.
        LevelsCase{"EightChannels", Pcm(8, 16, 16), 0xFFFF0000, {0, 1, 1, 1, 0, 1, 0, 1}},
        // By the positions the mask gives: the sides', and the rear's.
        LevelsCase{"FivePointOneAtTheSidesLouderRight", Extensible(WAVE_FORMAT_PCM, 6, 16, 16, 0x60F), 0xFFFF3333,
                   {kFifth, 1, 1, 1, kFifth, 1}},
        LevelsCase{"QuadLouderLeft", Extensible(WAVE_FORMAT_PCM, 4, 16, 16, 0x33), 0x3333FFFF, {1, kFifth, 1, kFifth}},
        LevelsCase{"RightCentreAndRearCentre", Extensible(WAVE_FORMAT_PCM, 3, 16, 16, 0x106), 0x3333FFFF,
                   {kFifth, 1, 1}},
        LevelsCase{"Silent", Pcm(2, 16, 4), 0x00000000, {0, 0}}),
    [](const ::testing::TestParamInfo<LevelsCase>& row) { return std::string(row.param.name); });

}  // namespace
