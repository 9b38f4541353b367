// Playing the loaded sound on the private server's sinks, judged by what the
// sinks' monitors actually receive.
#include "sound_fixture.h"
#include "test_hooks.h"

#include <cmath>

namespace soundtest {
namespace {

using namespace GlobalModule;
using wav::Format;

constexpr Format kStereo16{1, 2, kRecordRate, 16};
constexpr Format kMono16{1, 1, kRecordRate, 16};

// ---- Which sink a device number plays on -------------------------------

struct RouteCase {
    const char* name;
    int16_t device;
    const char* defaultSink;  // the server's default for the test
    bool heardOnFront;
};

void PrintTo(const RouteCase& c, std::ostream* out)
{
    *out << c.name;
}

class RouteTest : public ListeningTest, public ::testing::WithParamInterface<RouteCase> {
protected:
    void TearDown() override
    {
        RunTool({"pactl", "set-default-sink", "front"});
        ListeningTest::TearDown();
    }
};

TEST_P(RouteTest, ToneArrivesOnTheDevicesSinkOnly)
{
    const RouteCase& c = GetParam();
    // Without a default source of its own choosing, the server would move
    // the front recorder to the new default sink's monitor.
    ASSERT_EQ(RunTool({"pactl", "set-default-source", "front.monitor"}), 0);
    ASSERT_EQ(RunTool({"pactl", "set-default-sink", c.defaultSink}), 0);
    const std::string expected = std::string(c.defaultSink) == "front" ? "Front speakers" : "Rear speakers";
    ASSERT_TRUE(Eventually([&] {
        WAVEOUTCAPSA caps{};
        return waveOutGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps) == MMSYSERR_NOERROR && caps.szPname == expected;
    }));

    PlayFile(Write("tone.wav", wav::ToneFile(kStereo16, FramesFor(300ms))), c.device);
    ASSERT_TRUE(host.messages.empty()) << host.messages.front();
    ASSERT_TRUE(WaitUntilDone());
    RecordFor(300ms);

    const SinkRecorder& heard = c.heardOnFront ? *front : *rear;
    const SinkRecorder& silent = c.heardOnFront ? *rear : *front;
    EXPECT_GE(PlayedMs(Windows(heard.Samples()), true), 250);
    EXPECT_GE(PlayedMs(Windows(heard.Samples()), false), 250);
    EXPECT_LT(Loudest(Windows(silent.Samples())), kSilent);
}

INSTANTIATE_TEST_SUITE_P(Devices, RouteTest,
                         ::testing::Values(RouteCase{"Device0", 0, "front", true},
                                           RouteCase{"Device1", 1, "front", false},
                                           RouteCase{"MapperOnFrontDefault", -1, "front", true},
                                           RouteCase{"MapperOnRearDefault", -1, "rear", false}),
                         ByName());

// ---- Formats and the balance levels, as heard ---------------------------

struct FormatCase {
    const char* name;
    Format format;
};

void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << c.name;
}

class FormatBalanceTest : public ListeningTest, public ::testing::WithParamInterface<FormatCase> {};

// A 1 kHz tone at half of full scale, balance 26: the left channel at full
// level, the right at 34078/65535 of it. Wrong sample decoding shows in the
// loudness or the pitch; a level not applied shows in the ratio.
TEST_P(FormatBalanceTest, PlaysTheToneAtTheDevicesLevels)
{
    const Format& format = GetParam().format;
    DeviceID = 0;
    SetBalance(26);

    PlayFile(Write("tone.wav", wav::ToneFile(format, FramesFor(1000ms))), 0);
    ASSERT_TRUE(host.messages.empty()) << host.messages.front();
    ASSERT_TRUE(WaitUntilDone());
    RecordFor(200ms);

    const SteadyTone tone = Steady(Windows(front->Samples()));
    ASSERT_GE(tone.windows + SetAside(tone.gapWindows), 90u) << "less than 0.9 s of steady tone";
    EXPECT_NEAR(tone.left, 0.5 * 32767 / std::sqrt(2.0), 0.05 * 11585);
    EXPECT_NEAR(tone.right / tone.left, 34078.0 / 65535.0, 0.01 * 34078.0 / 65535.0);
    EXPECT_NEAR(tone.crossings, 10, 0.5);  // 1000 Hz in 10 ms windows
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatBalanceTest,
    ::testing::Values(FormatCase{"Unsigned8Mono", {1, 1, kRecordRate, 8}},
                      FormatCase{"Signed16Mono", kMono16}, FormatCase{"Signed16Stereo", kStereo16},
                      FormatCase{"Signed24Stereo", {1, 2, kRecordRate, 24}},
                      FormatCase{"Signed32Mono", {1, 1, kRecordRate, 32}},
                      FormatCase{"Float32Stereo", {3, 2, kRecordRate, 32}},
                      FormatCase{"ALawMono", {6, 1, kRecordRate, 8}},
                      FormatCase{"MuLawStereo", {7, 2, kRecordRate, 8}}),
    ByName());

// ---- A sound's life on the device -----------------------------------------

TEST_F(ListeningTest, LevelChangeIsHeardWhileTheSoundPlays)
{
    DeviceID = 0;
    SetBalance(50);
    PlayFile(Write("tone.wav", wav::ToneFile(kMono16, FramesFor(3000ms))), 0);
    ASSERT_TRUE(WaitForSound(*front, 300ms));

    const size_t changed = front->Frames();
    SetBalance(0);  // the right channel falls silent
    RecordFor(1500ms);
    StopSound();

    const std::vector<Window> before = Windows(front->Samples());
    EXPECT_GE(SoundingMs(before, false), 300) << "the right channel never sounded";
    // After the change, within the stream's latency, the left plays on alone.
    const std::vector<Window> after = Windows(front->Samples(), changed);
    const long leftAlone = 10 * std::count_if(after.begin(), after.end(), [](const Window& w) {
                               return w.left > kSounding && w.right < kSilent;
                           });
    EXPECT_GE(leftAlone, 800);
}

TEST_F(ListeningTest, StopSilencesAtOnceAndEndsThePlaying)
{
    PlayFile(Write("tone.wav", wav::ToneFile(kMono16, FramesFor(4000ms))), 0);
    ASSERT_TRUE(WaitForSound(*front, 200ms));
    ASSERT_EQ(SoundPlaying, kTrue);

    const size_t stopped = front->Frames();
    StopSound();

    EXPECT_EQ(SoundPlaying, kFalse);
    EXPECT_EQ(WaveOutHandle, nullptr);
    EXPECT_EQ(LastResult, 0);
    RecordFor(2500ms);
    // What follows the stop is the recorder catching up, not the 3.8 s left
    // of the sound.
    EXPECT_LE(SoundingMs(Windows(front->Samples(), stopped), true), 1000);
}

TEST_F(ListeningTest, SoundPlayedToItsEndIsReportedDoneAndLeavesTheDeviceOpen)
{
    PlayFile(Write("tone.wav", wav::ToneFile(kStereo16, FramesFor(1500ms))), 1);
    EXPECT_EQ(host.timerRequests, std::vector<bool>{true});
    ASSERT_TRUE(WaitUntilDone());
    const size_t done = rear->Frames();
    RecordFor(1000ms);

    // The whole sound was played, and it had ended when it was reported done.
    EXPECT_GE(PlayedMs(Windows(rear->Samples()), true), 1450);
    EXPECT_EQ(SoundingMs(Windows(rear->Samples(), done + kRecordRate / 2), true), 0);
    EXPECT_TRUE(WaveHeader.dwFlags & WHDR_DONE);
    ASSERT_NE(WaveOutHandle, nullptr);
    EXPECT_TRUE(host.messages.empty());

    StopSound();
    EXPECT_EQ(LastResult, 0) << "the device was no longer open";
}

// A buffer that ends in part of a frame plays its whole frames.
TEST_F(ListeningTest, PlaysTheWholeFramesOfABufferWithAPartialFrame)
{
    wav::Bytes samples = wav::ToneSamples(kMono16, FramesFor(500ms), 1000, 0.5);
    samples.push_back(0x7F);  // half a frame
    PlayFile(Write("tone.wav", wav::Riff("WAVE", {wav::FmtChunk(kMono16), wav::Chunk("data", samples)})),
             0);
    ASSERT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_EQ(LastResult, 0);
    ASSERT_TRUE(WaitUntilDone());
    RecordFor(300ms);

    EXPECT_GE(PlayedMs(Windows(front->Samples()), true), 450);
}

// More than the server queues for a stream (about 4 MB): 1.5 s of 8-channel
// float at 192 kHz, 9 MB, is fed while it plays and heard to its end.
TEST_F(ListeningTest, PlaysASoundLongerThanTheServerHoldsToItsEnd)
{
    PlayFile(Write("long.wav", wav::ToneFile({3, 8, 192000, 32}, 192000 * 3 / 2)), 0);
    ASSERT_TRUE(host.messages.empty()) << host.messages.front();
    ASSERT_TRUE(WaitUntilDone());
    RecordFor(300ms);

    EXPECT_GE(PlayedMs(Windows(front->Samples()), true), 1450);
}

// ---- Failures at the device ---------------------------------------------

struct OpenFailureCase {
    const char* name;
    int16_t device;
    bool loadFirst;  // false: a program that never loaded a sound
    uint16_t formatTag;
    const char* message;
};

void PrintTo(const OpenFailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class OpenFailureTest : public ServerTest, public ::testing::WithParamInterface<OpenFailureCase> {};

// PlayWave alone: a row plays with nothing ever loaded, which a request (it loads first) cannot.
TEST_P(OpenFailureTest, ShowsOneMessageAndReleasesTheBlock)
{
    const OpenFailureCase& c = GetParam();
    if (c.loadFirst) {
        LoadWave(Write("tone.wav", wav::ToneFile({c.formatTag, 1, kRecordRate, 16}, 441)));
        ASSERT_NE(SampleMemory, nullptr);
    }
    StartSample = 0;
    EndSample = SampleCount;

    PlayWave(c.device);

    EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(SampleMemory, nullptr);
    EXPECT_EQ(SampleData, nullptr);
    EXPECT_EQ(WaveOutHandle, nullptr);
    EXPECT_EQ(SoundPlaying, kFalse);
    EXPECT_TRUE(host.timerRequests.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Requests, OpenFailureTest,
    ::testing::Values(OpenFailureCase{"DeviceBeyondTheSinks", 2, true, 1, "There is no sound device with this number"},
                      OpenFailureCase{"NothingEverLoaded", 0, false, 1, "The sound device cannot play this format"},
                      OpenFailureCase{"CompressedFormat", 0, true, 2, "The sound device cannot play this format"}),
    ByName());

struct StepFailureCase {
    const char* name;
    bool prepare;  // else the write
    std::vector<std::string> messages;
};

void PrintTo(const StepFailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class StepFailureTest : public ListeningTest, public ::testing::WithParamInterface<StepFailureCase> {
protected:
    void TearDown() override
    {
        waveOutFailNextPrepare(0);
        waveOutFailNextWrite(0);
        ListeningTest::TearDown();
    }
};

// The device stays open and nothing plays; only a failed prepare is told.
TEST_P(StepFailureTest, ReleasesTheBlockAndPlaysNothing)
{
    const StepFailureCase& c = GetParam();
    if (c.prepare)
        waveOutFailNextPrepare(MMSYSERR_NOMEM);
    else
        waveOutFailNextWrite(MMSYSERR_ERROR);

    PlayFile(Write("tone.wav", wav::ToneFile(kMono16, FramesFor(300ms))), 0);

    EXPECT_EQ(host.messages, c.messages);
    EXPECT_EQ(SampleMemory, nullptr);
    EXPECT_EQ(SoundPlaying, kFalse);
    EXPECT_TRUE(host.timerRequests.empty());
    EXPECT_FALSE(WaveHeader.dwFlags & WHDR_PREPARED);
    RecordFor(500ms);
    EXPECT_LT(Loudest(Windows(front->Samples())), kSilent);

    ASSERT_NE(WaveOutHandle, nullptr);
    StopSound();
    EXPECT_EQ(LastResult, 0) << "the device was not left open";
}

INSTANTIATE_TEST_SUITE_P(Steps, StepFailureTest,
                         ::testing::Values(StepFailureCase{"Prepare", true, {"Not enough memory to play this sound"}},
                                           StepFailureCase{"Write", false, {}}),
                         ByName());

}  // namespace
}  // namespace soundtest
