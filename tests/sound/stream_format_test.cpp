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
    WAVEFORMATEX format;
    // The stream's channel positions; empty when the format is refused.
    std::vector<pa_channel_position_t> positions;
    bool monoAsStereo;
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

// tag, channels, rate, bytes a second, block size, bits, extra size
constexpr WAVEFORMATEX Pcm(uint16_t channels, uint16_t bits, uint16_t blockAlign, uint32_t rate = 44100)
{
    return {WAVE_FORMAT_PCM, channels, rate, rate * blockAlign, blockAlign, bits, 0};
}

class StreamFormatTest : public ::testing::TestWithParam<FormatCase> {
protected:
    void SetUp() override { ASSERT_NE(LoadPulseLibrary(), nullptr) << "libpulse.so.0 cannot be loaded"; }
};

TEST_P(StreamFormatTest, PlaysWhatTheServerCanAndRefusesTheRest)
{
    const FormatCase& c = GetParam();

    const std::optional<StreamFormat> stream = StreamFormatOf(c.format);

    if (c.positions.empty()) {
        EXPECT_FALSE(stream.has_value());
        return;
    }
    ASSERT_TRUE(stream.has_value());
    EXPECT_EQ(stream->sampleSpec.channels, c.positions.size());
    EXPECT_EQ(stream->sampleSpec.rate, c.format.nSamplesPerSec);
    ASSERT_EQ(stream->map.channels, c.positions.size());
    for (size_t i = 0; i < c.positions.size(); ++i)
        EXPECT_EQ(stream->map.map[i], c.positions[i]) << "channel " << i;
    EXPECT_EQ(stream->source.monoAsStereo, c.monoAsStereo);
    // The caller's buffer is cut into frames of the sound's own size, and
    // goes out as float whatever its coding.
    EXPECT_EQ(stream->source.FrameBytes(), c.format.nBlockAlign);
    EXPECT_EQ(stream->sampleSpec.format, PA_SAMPLE_FLOAT32NE);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, StreamFormatTest,
    ::testing::Values(
        FormatCase{"MonoPlayedAsStereo", Pcm(1, 16, 2), {kFL, kFR}, true},
        FormatCase{"Stereo", Pcm(2, 16, 4), {kFL, kFR}, false},
        FormatCase{"FivePointOne", Pcm(6, 16, 12), {kFL, kFR, kFC, kLFE, kRL, kRR}, false},
        FormatCase{"Float32", {WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 384000, 8, 32, 0}, {kFL, kFR}, false},
        FormatCase{"MuLawMono", {WAVE_FORMAT_MULAW, 1, 8000, 8000, 1, 8, 0}, {kFL, kFR}, true},
        // The block size must be channels times the sample's width, or the
        // buffer could not be cut into frames.
        FormatCase{"BlockSizeBelowChannelsTimesWidth", Pcm(2, 16, 2), {}, false},
        FormatCase{"BlockSizeAboveChannelsTimesWidth", Pcm(1, 16, 4), {}, false},
        FormatCase{"Float64", {WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 705600, 16, 64, 0}, {}, false},
        FormatCase{"Pcm12Bit", Pcm(1, 12, 1), {}, false},
        FormatCase{"Compressed", {2, 1, 44100, 22050, 256, 4, 32}, {}, false},
        FormatCase{"NoChannels", Pcm(0, 16, 0), {}, false},
        FormatCase{"MoreChannelsThanTheServerTakes", Pcm(33, 8, 33), {}, false},
        FormatCase{"RateZero", Pcm(2, 16, 4, 0), {}, false}),
    [](const ::testing::TestParamInfo<FormatCase>& row) { return std::string(row.param.name); });

// ---- Levels -----------------------------------------------------------------

struct LevelsCase {
    const char* name;
    WAVEFORMATEX format;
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
    const std::optional<StreamFormat> stream = StreamFormatOf(c.format);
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
        LevelsCase{"Silent", Pcm(2, 16, 4), 0x00000000, {0, 0}}),
    [](const ::testing::TestParamInfo<LevelsCase>& row) { return std::string(row.param.name); });

}  // namespace
