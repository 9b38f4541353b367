// A device's next sounds: the stream of a closed device waits, corked, for
// the next sound on its sink. Each sound on it must still play whole, in its
// own format and at its device's levels, be reported done and stop at once,
// and nothing may play once the device is closed. Judged by what the sinks
// received.
#include "sound_fixture.h"

#include <cmath>

namespace soundtest {
namespace {

using namespace GlobalModule;
using wav::Format;

constexpr Format kStereo16{1, 2, kRecordRate, 16};

struct NextSoundCase {
    const char* name;
    Format next;  // the format of the sound after a stereo 16-bit one
};

void PrintTo(const NextSoundCase& c, std::ostream* out)
{
    *out << c.name;
}

class NextSoundTest : public ListeningTest, public ::testing::WithParamInterface<NextSoundCase> {};

// A 1 kHz tone at half of full scale, balance 26, after a first sound on the
// same device: a sound decoded in the first one's format shows in the
// loudness, one played at the first one's rate in the pitch.
TEST_P(NextSoundTest, PlaysWholeInItsOwnFormatAtTheLevelsAndIsReportedDone)
{
    const Format& next = GetParam().next;
    DeviceID = 0;
    SetBalance(26);
    PlayFile(Write("first.wav", wav::ToneFile(kStereo16, FramesFor(300ms), 500)), 0);
    ASSERT_TRUE(WaitUntilDone());
    RecordFor(100ms);
    const size_t from = front->Frames();

    PlayFile(Write("next.wav", wav::ToneFile(next, FramesFor(1000ms, next.rate))), 0);
    ASSERT_TRUE(host.messages.empty()) << host.messages.front();
    ASSERT_TRUE(WaitUntilDone()) << "the next sound was never reported done";
    RecordFor(200ms);

    const SteadyTone tone = Steady(Windows(front->Samples(), from));
    ASSERT_GE(tone.windows + SetAside(tone.gapWindows), 90u) << "less than 0.9 s of steady tone";
    EXPECT_NEAR(tone.left, 0.5 * 32767 / std::sqrt(2.0), 0.05 * 11585);
    EXPECT_NEAR(tone.right / tone.left, 34078.0 / 65535.0, 0.01 * 34078.0 / 65535.0);
    EXPECT_NEAR(tone.crossings, 10, 0.5);  // 1000 Hz in 10 ms windows
    // The program's one stream on the sink: the first sound's, or a new one
    // in its place.
    EXPECT_EQ(SoundsOnTheServer(), 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, NextSoundTest,
                         ::testing::Values(NextSoundCase{"SameFormat", kStereo16},
                                           NextSoundCase{"Unsigned8AtTheSameRate", {1, 2, kRecordRate, 8}},
                                           NextSoundCase{"MuLawMonoAtTheSameRate", {7, 1, kRecordRate, 8}},
                                           NextSoundCase{"HalfTheRate", {1, 2, kRecordRate / 2, 16}}),
                         ByName());

// Beeps as the warning plays them, each to its end and the next a moment
// later: each plays from its first frame. A stream that the server has run
// on past the end of the last sound would skip as much of the next one's
// beginning (up to a processing cycle). Heard by a recorder of 2 ms
// fragments, which costs a sound's recording at most 1.5 ms of its start
// on a null sink.
TEST_F(ListeningTest, EachBeepOfAWarningPlaysFromItsFirstFrame)
{
    SinkRecorder listener("front", 2ms);
    ASSERT_EQ(listener.Failed(), "");
    ASSERT_TRUE(listener.WaitUntilFlowing(500ms, kPatience)) << "the front monitor records nothing";
    const std::string beep = Write("beep.wav", wav::ToneFile(kStereo16, FramesFor(50ms)));

    std::vector<int64_t> heardFrames;
    for (int i = 0; i < 8; ++i) {
        const int64_t requested = MonotonicNs();
        PlayFile(beep, 0);
        ASSERT_TRUE(WaitUntilDone()) << "beep " << i + 1 << " was never reported done";
        const std::optional<HeardSound> heard = listener.WaitForSound(requested, kPatience);
        ASSERT_TRUE(heard) << "beep " << i + 1 << " was not heard";
        heardFrames.push_back(heard->frames);
        RecordFor(100ms);
    }
    for (size_t i = 0; i < heardFrames.size(); ++i)
        EXPECT_GE(heardFrames[i], FramesFor(48ms)) << "beep " << i + 1 << " of 50 ms";
}

TEST_F(ListeningTest, StopOfTheNextSoundSilencesAtOnce)
{
    const std::string tone = Write("tone.wav", wav::ToneFile(kStereo16, FramesFor(4000ms)));
    PlayFile(tone, 0);
    ASSERT_TRUE(WaitForSound(*front, 200ms));
    const size_t again = front->Frames();
    PlayFile(tone, 0);
    ASSERT_TRUE(WaitForSound(*front, 300ms, again));
    ASSERT_EQ(SoundPlaying, kTrue);

    const size_t stopped = front->Frames();
    StopSound();

    EXPECT_EQ(SoundPlaying, kFalse);
    RecordFor(2000ms);
    // Half a second for the recorder to catch up; the 3.7 s left of the
    // sound are not heard.
    EXPECT_EQ(SoundingMs(Windows(front->Samples(), stopped + kRecordRate / 2), true), 0);
}

TEST_F(ListeningTest, ClosedDeviceStaysSilentWithItsStreamCorked)
{
    PlayFile(Write("tone.wav", wav::ToneFile(kStereo16, FramesFor(4000ms))), 1);
    ASSERT_TRUE(WaitForSound(*rear, 200ms));

    const size_t closed = rear->Frames();
    StopSound();
    RecordFor(1500ms);

    EXPECT_EQ(SoundingMs(Windows(rear->Samples(), closed + kRecordRate / 2), true), 0);
    EXPECT_EQ(UncorkedSoundsOnTheServer(), 0);
    EXPECT_EQ(SoundsOnTheServer(), 1);
    // Opened again, the kept stream plays the new sound only, none of the
    // rest of the one before.
    const size_t reopened = rear->Frames();
    PlayFile(Write("short.wav", wav::ToneFile(kStereo16, FramesFor(200ms))), 1);
    ASSERT_TRUE(WaitUntilDone());
    RecordFor(1000ms);
    EXPECT_LE(SoundingMs(Windows(rear->Samples(), reopened), true), 250);
}

}  // namespace
}  // namespace soundtest
