// Playing the loaded sound on the private server's sinks, judged by what the
// sinks' monitors actually receive.
#include "sound_fixture.h"
#include "test_seams.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace soundtest {
namespace {

using namespace GlobalModule;
using wav::Format;

constexpr Format kStereo16{1, 2, kRecordRate, 16};
constexpr Format kMono16{1, 1, kRecordRate, 16};

// The extensible form of `channels` of `bits`, the coding of `subFormat`.
constexpr Format Extensible(uint16_t channels, uint16_t bits, uint16_t subFormat, uint32_t mask,
                            uint16_t validBits = 0)
{
    return {.tag = wav::kExtensible, .channels = channels, .rate = kRecordRate, .bits = bits,
            .subFormat = subFormat, .validBits = validBits, .channelMask = mask};
}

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
                      FormatCase{"MuLawStereo", {7, 2, kRecordRate, 8}},
                      FormatCase{"Pcm12BitMono", {1, 1, kRecordRate, 12}},
                      FormatCase{"Float64Stereo", {3, 2, kRecordRate, 64}},
                      // The extensible form: its SubFormat's coding, its
                      // valid bits, its mask.
                      FormatCase{"ExtensiblePcm24Stereo", Extensible(2, 24, 1, 0x3)},
                      FormatCase{"ExtensiblePcm32Stereo", Extensible(2, 32, 1, 0x3)},
                      FormatCase{"ExtensibleValidBits20Of24Stereo", Extensible(2, 24, 1, 0x3, 20)},
                      FormatCase{"ExtensibleFloat32Stereo", Extensible(2, 32, 3, 0x3)},
                      FormatCase{"ExtensibleFloat64Mono", Extensible(1, 64, 3, 0x4)},
                      FormatCase{"ExtensibleALawMono", Extensible(1, 8, 6, 0x4)},
                      FormatCase{"ExtensibleMuLawStereo", Extensible(2, 8, 7, 0x3)},
                      FormatCase{"ExtensibleMaskZeroStereo", Extensible(2, 16, 1, 0)}),
    ByName());

// ---- Each channel in its place, as heard ----------------------------------

// A 7.1 card beside the private server's two, recorded in its own channels.
constexpr const char* kSurroundMap =
    "front-left,front-right,front-center,lfe,rear-left,rear-right,side-left,side-right";
enum SurroundChannel : unsigned { kFL, kFR, kFC, kLFE, kRL, kRR, kSL, kSR };

// What balance 26 sets on the channel of each place: the right side at
// 34078/65535 of full, the left side full, and the middle (centre, bass) at
// the louder of the two.
double LevelAt26(unsigned place)
{
    return place == kFR || place == kRR || place == kSR ? 34078.0 / 65535.0 : 1.0;
}

struct PlacesCase {
    const char* name;
    uint16_t channels;
    uint32_t mask;
    std::vector<unsigned> places;  // the sink channel that each of the file's is heard on
};

void PrintTo(const PlacesCase& c, std::ostream* out)
{
    *out << c.name;
}

class ChannelPlacesTest : public ListeningTest, public ::testing::WithParamInterface<PlacesCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PrivateServerConfigured()) << "run the sound tests through scripts/test";
        // Before the layer first asks, so that it is there from the start.
        ASSERT_TRUE(AddSink("surround", "Surround speakers", kSurroundMap));
        ListeningTest::SetUp();
        if (HasFatalFailure())
            return;
        surround = std::make_unique<SinkRecorder>("surround", 10ms, kSurroundMap);
        ASSERT_EQ(surround->Failed(), "");
        ASSERT_TRUE(surround->WaitForFrames(kRecordRate / 2, kPatience)) << "the surround monitor records nothing";
        for (uint32_t id = 0; id < waveOutGetNumDevs(); ++id) {
            WAVEOUTCAPSA caps{};
            if (waveOutGetDevCapsA(id, &caps, sizeof caps) == MMSYSERR_NOERROR &&
                std::string(caps.szPname) == "Surround speakers")
                device = static_cast<int16_t>(id);
        }
        ASSERT_GE(device, 0) << "no device plays on the surround sink";
    }

    void TearDown() override
    {
        ListeningTest::TearDown();
        surround.reset();
        RemoveSink("surround");
    }

    std::unique_ptr<SinkRecorder> surround;
    int16_t device = -1;
};

// Each channel of the file its own tone, 300 Hz, 500 Hz, ... at 0.4 of full
// scale, balance 26: each is heard on the place its mask gives it, alone
// there, at the level of its side. A channel in the wrong place is heard as
// another's tone, or as a mix, and the places the file does not use are the
// server's to fill: both servers fill a missing place from the file's of
// the same side, PipeWire the sides from the rear too, so only a wrong
// place of another kind shows on every server.
TEST_P(ChannelPlacesTest, EachChannelIsHeardInItsPlaceAtItsSidesLevel)
{
    const PlacesCase& c = GetParam();
    ASSERT_EQ(c.places.size(), c.channels);
    const Format format = Extensible(c.channels, 16, 1, c.mask);
    const auto hertz = [](size_t channel) { return 300.0 + 200.0 * static_cast<double>(channel); };
    constexpr double kAmplitude = 0.4;
    wav::Bytes samples;
    for (uint32_t frame = 0; frame < FramesFor(600ms); ++frame) {
        const double seconds = static_cast<double>(frame) / kRecordRate;
        for (size_t channel = 0; channel < c.channels; ++channel)
            wav::AppendSample(samples, format, kAmplitude * std::sin(2 * std::numbers::pi * hertz(channel) * seconds));
    }
    DeviceID = device;
    SetBalance(26);
    const size_t from = surround->Frames();

    PlayFile(Write("places.wav", wav::File(format, samples)), device);
    ASSERT_TRUE(host.messages.empty()) << host.messages.front();
    ASSERT_TRUE(WaitUntilDone());
    ASSERT_TRUE(surround->WaitForFrames(surround->Frames() + kRecordRate / 5, kPatience));

    // Each window, as each of the file's channels is heard in its place.
    const std::vector<int16_t> heard = surround->Samples();
    const unsigned sinkChannels = surround->Channels();
    const std::vector<Window> windows = Windows(heard, from, sinkChannels);
    std::vector<std::vector<ToneHeard>> tones(windows.size());
    std::vector<size_t> sounding;  // the windows where every place sounds
    for (size_t w = 0; w < windows.size(); ++w) {
        bool all = true;
        for (size_t channel = 0; channel < c.channels; ++channel) {
            const ToneHeard tone =
                ToneInWindow(heard, sinkChannels, from + w * kWindowFrames, c.places[channel], hertz(channel));
            tones[w].push_back(tone);
            all = all && std::hypot(tone.rms, tone.rest) > kSounding;
        }
        if (all)
            sounding.push_back(w);
    }
    ASSERT_FALSE(sounding.empty()) << "no window with every channel heard in its place";

    // The steady part, two windows in from either end. A window that a gap
    // touched, or where every channel's tone breaks at once, is set aside: a
    // loaded server (or the recorder) lost or joined a stretch of time
    // there. A stretch joined inside a window breaks the tones whose phase
    // it jumps and may leave others whole, so each channel is judged by its
    // median window: a channel in a wrong place, or at a wrong level, is
    // wrong in every window, and one joined stretch moves no median.
    const auto expected = [&](size_t channel) {
        return kAmplitude * 32768 / std::sqrt(2.0) * LevelAt26(c.places[channel]);
    };
    const auto whole = [&](size_t channel, const ToneHeard& tone) {
        return std::abs(tone.rms - expected(channel)) <= 0.02 * expected(channel) &&
               tone.rest < 0.02 * expected(channel);
    };
    std::vector<std::vector<double>> toneLevels(c.channels), restLevels(c.channels);
    size_t setAside = 0;
    for (size_t w = sounding.front() + 2; w + 2 <= sounding.back(); ++w) {
        bool broken = true;
        for (size_t channel = 0; channel < c.channels; ++channel)
            broken = broken && !whole(channel, tones[w][channel]);
        if (windows[w].gap || broken) {
            ++setAside;
            continue;
        }
        for (size_t channel = 0; channel < c.channels; ++channel) {
            toneLevels[channel].push_back(tones[w][channel].rms);
            restLevels[channel].push_back(tones[w][channel].rest);
        }
    }
    SetAside(setAside);
    const size_t steady = c.channels > 0 ? toneLevels[0].size() : 0;
    ASSERT_GE(steady, 40u) << "less than 0.4 s of sound with a channel whole in its place";

    const auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    for (size_t channel = 0; channel < c.channels; ++channel) {
        const unsigned place = c.places[channel];
        EXPECT_NEAR(median(toneLevels[channel]), expected(channel), 0.02 * expected(channel))
            << "channel " << channel << " on sink channel " << place;
        EXPECT_LT(median(restLevels[channel]), 0.02 * expected(channel))
            << "channel " << channel << ": sink channel " << place << " holds more than its tone";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Masks, ChannelPlacesTest,
    ::testing::Values(PlacesCase{"Stereo", 2, 0x3, {kFL, kFR}},
                      // 5.1 as sox writes it: the centre on the centre, the
                      // rear on the rear.
                      PlacesCase{"FivePointOne", 6, 0x3F, {kFL, kFR, kFC, kLFE, kRL, kRR}},
                      // Places off the default order of their counts: the
                      // sides for 5.1's last two and 7.1's, the rear for
                      // quad's.
                      PlacesCase{"FivePointOneAtTheSides", 6, 0x60F, {kFL, kFR, kFC, kLFE, kSL, kSR}},
                      PlacesCase{"Quad", 4, 0x33, {kFL, kFR, kRL, kRR}},
                      PlacesCase{"SevenPointOne", 8, 0x63F, {kFL, kFR, kFC, kLFE, kRL, kRR, kSL, kSR}},
                      // No mask: the default order.
                      PlacesCase{"MaskZero", 6, 0, {kFL, kFR, kFC, kLFE, kRL, kRR}},
                      // A mask of fewer bits: the others in the free places
                      // of the default order; of more bits: its lowest.
                      PlacesCase{"MaskNamingFewerThanTheChannels", 4, 0x30, {kRL, kRR, kFL, kFR}},
                      PlacesCase{"MaskNamingMoreThanTheChannels", 4, 0x633, {kFL, kFR, kRL, kRR}}),
    ByName());

// ---- Files as a tool writes them --------------------------------------------

struct ToolFileCase {
    const char* name;
    std::vector<std::string> sox;  // sox's arguments before the file's name
};

void PrintTo(const ToolFileCase& c, std::ostream* out)
{
    *out << c.name;
}

class ToolFileTest : public ListeningTest, public ::testing::WithParamInterface<ToolFileCase> {};

// sox with its defaults writes the extensible form for more than 16 bits or
// 2 channels: its 0.2 s of 1 kHz plays, on both sides, with nothing said.
TEST_P(ToolFileTest, SoxFilePlaysWithNoMessage)
{
    const std::string path = dir + "/sox.wav";
    std::vector<std::string> command = {"sox", "-n"};
    command.insert(command.end(), GetParam().sox.begin(), GetParam().sox.end());
    command.insert(command.end(), {path, "synth", "0.2", "sine", "1000"});
    ASSERT_EQ(RunTool(command), 0) << "sox cannot write the file (scripts/install-deps installs it)";
    const wav::Bytes file = ReadWholeFile(path);
    ASSERT_GE(file.size(), 22u);
    ASSERT_EQ(file[20] | file[21] << 8, wav::kExtensible) << "sox no longer writes the extensible form here";

    PlayFile(path, 0);
    ASSERT_TRUE(host.messages.empty()) << host.messages.front();
    ASSERT_TRUE(WaitUntilDone());
    RecordFor(200ms);

    const std::vector<Window> windows = Windows(front->Samples());
    EXPECT_GE(PlayedMs(windows, true), 150);
    EXPECT_GE(PlayedMs(windows, false), 150);
}

INSTANTIATE_TEST_SUITE_P(Defaults, ToolFileTest,
                         ::testing::Values(ToolFileCase{"Pcm24Stereo", {"-b", "24", "-r", "48000", "-c", "2"}},
                                           ToolFileCase{"Pcm16SixChannels", {"-b", "16", "-r", "48000", "-c", "6"}}),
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
        LoadWave(Write("tone.wav", wav::ToneFile(kMono16, 441)));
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
    // A format that no device plays never gets past the load (load_cases.h):
    // only a program that never loaded a sound asks the device to play one.
    ::testing::Values(OpenFailureCase{"DeviceBeyondTheSinks", 2, true, "There is no sound device with this number"},
                      OpenFailureCase{"NothingEverLoaded", 0, false, "The sound device cannot play this format"}),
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
