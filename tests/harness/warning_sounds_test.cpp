// The warning sounds that the build puts next to the simulator.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "recording_reader.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Reads a little-endian number of up to 4 bytes, starting from its last byte: 44 AC 00 00 gives
// 0xAC44, which is 44100. The cast keeps a byte of 0x80 or more from being sign-extended over the
// bits above it. The whole number must lie within bytes.
uint32_t Le(const std::string& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// The checks are EXPECT because ASSERT needs a function that returns void; the caller therefore
// goes on after a failure here.
std::vector<StereoFrame> ReadFrames(const std::string& path)
{
    RecordingReader reader;
    std::string error;
    EXPECT_TRUE(reader.Open(path, error)) << error;
    std::vector<StereoFrame> frames(reader.FrameCount());
    EXPECT_EQ(reader.Read(frames, error), static_cast<long>(frames.size())) << error;
    return frames;
}

// Pitch from the zero crossings of the left channel in [first, end).
double PitchHz(const std::vector<StereoFrame>& frames, size_t first, size_t end)
{
    // A cycle crosses zero twice, and a sample of exactly 0 counts as positive. 200 crossings in
    // 50 ms are 100 cycles in 0.05 s, or 2000 Hz.
    int crossings = 0;
    for (size_t i = first + 1; i < end; ++i)
        crossings += (frames[i - 1].left < 0) != (frames[i].left < 0);
    return crossings / 2.0 / (static_cast<double>(end - first) / 44100);
}

// Looks at the left channel alone, as the test that uses it also requires both channels to be
// equal. An empty range gives 0.
double PeakOf(const std::vector<StereoFrame>& frames, size_t first, size_t end)
{
    double peak = 0;
    for (size_t i = first; i < end; ++i)
        peak = std::max(peak, std::fabs(frames[i].left));
    return peak;
}

class WarningSound : public ::testing::TestWithParam<const char*> {};

TEST_P(WarningSound, IsCanonicalPcmWave)
{
    const std::string bytes = ReadAll(std::string(WARNING_SOUNDS_DIR) + "/" + GetParam());
    // Fatal, because the reads below go up to byte 43; the size must also leave at least one byte
    // of data.
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // The RIFF size leaves out the 8 bytes of its own tag and size field. As the data size below
    // must cover everything after byte 44, no further chunk can follow.
    EXPECT_EQ(Le(bytes, 4, 4), bytes.size() - 8);
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le(bytes, 16, 4), 16u);      // "fmt " size
    EXPECT_EQ(Le(bytes, 20, 2), 1u);       // PCM
    EXPECT_EQ(Le(bytes, 22, 2), 2u);       // channels
    EXPECT_EQ(Le(bytes, 24, 4), 44100u);   // frames per second
    EXPECT_EQ(Le(bytes, 28, 4), 176400u);  // bytes per second
    EXPECT_EQ(Le(bytes, 32, 2), 4u);       // bytes per frame
    EXPECT_EQ(Le(bytes, 34, 2), 16u);      // bits per sample
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(Le(bytes, 40, 4), bytes.size() - 44);
}

TEST_P(WarningSound, ShortFadedAndTheSameOnBothChannels)
{
    const std::vector<StereoFrame> frames = ReadFrames(std::string(WARNING_SOUNDS_DIR) + "/" + GetParam());
    const size_t count = frames.size();
    const double ms = static_cast<double>(count) * 1000 / 44100;
    EXPECT_GE(ms, 20);
    EXPECT_LE(ms, 100);
    EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](const StereoFrame& f) { return f.left == f.right; }));

    // Loud enough to hear, not clipped, and no step at either end: the first
    // and last millisecond stay well under the peak.
    const double peak = PeakOf(frames, 0, count);
    EXPECT_GT(peak, 0.25);
    EXPECT_LT(peak, 0.99);
    EXPECT_LT(std::fabs(frames.front().left), 0.01);
    EXPECT_LT(std::fabs(frames.back().left), 0.01);
    // 44 frames are about 1 ms at 44.1 kHz.
    EXPECT_LT(PeakOf(frames, 0, 44), peak / 4);
    EXPECT_LT(PeakOf(frames, count - 44, count), peak / 4);
}

INSTANTIATE_TEST_SUITE_P(Files, WarningSound, ::testing::Values("beep.wav", "chirp.wav"),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                             // Test names may hold only letters, digits and underscores, so the
                             // name stops before the dot: beep.wav becomes beep.
                             const std::string name = row.param;
                             return name.substr(0, name.find('.'));
                         });

TEST(WarningSoundPitch, BeepAt2kHzAndChirpOfTwoLowerTones)
{
    const std::vector<StereoFrame> beep = ReadFrames(std::string(WARNING_SOUNDS_DIR) + "/beep.wav");
    EXPECT_NEAR(PitchHz(beep, 0, beep.size()), 2000, 40);

    const std::vector<StereoFrame> chirp = ReadFrames(std::string(WARNING_SOUNDS_DIR) + "/chirp.wav");
    const size_t half = chirp.size() / 2;
    const double first = PitchHz(chirp, 0, half);
    const double second = PitchHz(chirp, half, chirp.size());
    EXPECT_LT(first, 1900);
    EXPECT_LT(second, 1900);
    // Whole crossings are a coarse measure: in half of a 20 ms sound, one crossing more or less
    // shifts the result by 50 Hz. A difference of 200 is well clear of that.
    EXPECT_GT(std::fabs(first - second), 200) << first << " Hz then " << second << " Hz";
}

}  // namespace
