// The program when its sound server goes away, stops answering or loses a
// sink, and after the server comes back.
#include "sound_fixture.h"

#include <functional>

namespace soundtest {
namespace {

using namespace GlobalModule;
using Clock = std::chrono::steady_clock;

// No call may keep the window waiting longer than this for a server that
// does not answer. A bound on a hang, not a speed figure: the layer gives up
// after about a second, and the rest is the call's own work, which a
// sanitizer slows (slowdown.h).
constexpr auto kHangBound = 3s * kSlowdown;

constexpr wav::Format kStereo16{1, 2, kRecordRate, 16};

// How long `call` kept its caller.
std::chrono::milliseconds Took(const std::function<void()>& call)
{
    const auto start = Clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

class ServerLossTest : public ListeningTest {
protected:
    void TearDown() override
    {
        front.reset();
        rear.reset();
        RestoreServer();
        ListeningTest::TearDown();
    }

    // A playback request as the window makes it, with what it showed.
    std::vector<std::string> Request(const std::string& file, int16_t device)
    {
        host.messages.clear();
        const auto took = Took([&] { PlayFile(file, device); });
        EXPECT_LT(took, kHangBound) << "the request hung";
        return host.messages;
    }

    using Messages = std::vector<std::string>;
};

TEST_F(ServerLossTest, NoServerGivesItsMessageAndTheNextRequestPlaysOnceItIsBack)
{
    ASSERT_EQ(waveOutGetNumDevs(), 2u);
    front.reset();
    rear.reset();
    StopServer();
    // The program notices the server's end by itself.
    ASSERT_TRUE(Eventually([] { return waveOutGetNumDevs() == 0; }));

    const std::string tone = Write("tone.wav", wav::ToneFile({1, 2, kRecordRate, 16}, FramesFor(300ms)));
    DeviceID = 0;
    SetBalance(30);
    PlayFile(tone, 0);

    EXPECT_EQ(host.messages, std::vector<std::string>{"No sound server is running"});
    EXPECT_EQ(SampleMemory, nullptr);
    EXPECT_EQ(WaveOutHandle, nullptr);
    EXPECT_TRUE(host.timerRequests.empty());

    StartServer();
    StartRecorders();
    ASSERT_FALSE(HasFatalFailure());
    host.messages.clear();
    PlayFile(tone, 0);

    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    ASSERT_TRUE(WaitUntilDone());
    RecordFor(300ms);
    EXPECT_GE(PlayedMs(Windows(front->Samples()), true), 250);
    EXPECT_LT(Loudest(Windows(rear->Samples())), kSilent);
}

// A crash of the server in the middle of a sound: the sound is reported
// done, every request says once that there is no server, and the first
// request after the server is back plays.
TEST_F(ServerLossTest, KilledMidSoundEndsItAndEachRequestSaysSoOnceUntilItIsBack)
{
    const std::string tone = Write("tone.wav", wav::ToneFile(kStereo16, FramesFor(5000ms)));
    PlayFile(tone, 0);
    ASSERT_TRUE(WaitForSound(*front, 200ms));
    front.reset();
    rear.reset();

    KillServer();

    EXPECT_TRUE(WaitUntilDone()) << "the lost sound was never reported done";
    EXPECT_EQ(Request(tone, 0), Messages{"No sound server is running"});
    EXPECT_EQ(Request(tone, 1), Messages{"No sound server is running"});
    DeviceID = 1;
    EXPECT_LT(Took([] { SetBalance(80); }), kHangBound);

    StartServer();
    StartRecorders();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Request(tone, 1), Messages{});
    EXPECT_TRUE(WaitForSound(*rear, 300ms));
    EXPECT_LT(Loudest(Windows(front->Samples())), kSilent);
}

// A server that stops answering (here stopped with SIGSTOP) costs each call a
// bounded wait and one message per request; once it answers again the next
// request plays.
TEST_F(ServerLossTest, FrozenServerCostsEachCallABoundedWaitAndPlaysAgainOnceItAnswers)
{
    const std::string tone = Write("tone.wav", wav::ToneFile(kStereo16, FramesFor(5000ms)));
    PlayFile(tone, 0);
    ASSERT_TRUE(WaitForSound(*front, 200ms));

    FreezeServer();

    EXPECT_EQ(Request(tone, 0), Messages{"The sound server is not answering"});
    EXPECT_EQ(Request(tone, 1), Messages{"The sound server is not answering"});
    DeviceID = 1;
    EXPECT_LT(Took([] { SetBalance(20); }), kHangBound);
    EXPECT_LT(Took([] { StopSound(); }), kHangBound);
    EXPECT_EQ(WaveOutHandle, nullptr);

    ThawServer();
    const size_t thawed = rear->Frames();
    EXPECT_EQ(Request(tone, 1), Messages{});
    EXPECT_TRUE(WaitForSound(*rear, 300ms, thawed));

    // Nothing of the requests that got no answer stays on the server: what
    // is left is at most one corked stream a sink, kept for the next sound.
    StopSound();
    EXPECT_TRUE(Eventually([] { return UncorkedSoundsOnTheServer() == 0 && SoundsOnTheServer() <= 2; }))
        << SoundsOnTheServer() << " sounds left, " << UncorkedSoundsOnTheServer() << " of them not corked";
}

// A sound card unplugged while its sound plays: the sound ends, a request for
// that card says there is none, and another card plays.
TEST_F(ServerLossTest, SinkRemovedMidSoundEndsItAndAnotherDevicePlays)
{
    const std::string tone = Write("tone.wav", wav::ToneFile(kStereo16, FramesFor(5000ms)));
    PlayFile(tone, 1);
    ASSERT_TRUE(WaitForSound(*rear, 200ms));
    rear.reset();

    ASSERT_TRUE(RemoveSink("rear"));

    EXPECT_TRUE(WaitUntilDone()) << "the lost sound was never reported done";
    EXPECT_EQ(Request(tone, 1), Messages{"There is no sound device with this number"});
    EXPECT_EQ(Request(tone, 1), Messages{"There is no sound device with this number"});
    const size_t before = front->Frames();
    EXPECT_EQ(Request(tone, 0), Messages{});
    EXPECT_TRUE(WaitForSound(*front, 300ms, before));
}

// A sound card unplugged while no sound plays on it, its stream kept for the
// next sound: a request for it says there is none, and once the card is back
// it plays there again.
TEST_F(ServerLossTest, SinkRemovedWhileItsStreamWaitsPlaysAgainOnceItIsBack)
{
    const std::string tone = Write("tone.wav", wav::ToneFile(kStereo16, FramesFor(300ms)));
    PlayFile(tone, 1);
    ASSERT_TRUE(WaitUntilDone());
    StopSound();
    rear.reset();
    const int streams = SoundsOnTheServer();

    ASSERT_TRUE(RemoveSink("rear"));
    // The program hears of the removal a moment after it is done (PipeWire
    // later than PulseAudio). A request in that moment may still find the
    // card: its sound then ends unheard with the stream, reported done as
    // any other, or, when the stream dies between the opening and the
    // playing, the request says that the device was removed.
    const size_t frontFrom = front->Frames();
    const Messages first = Request(tone, 1);
    EXPECT_TRUE(first.empty() || first == Messages{"There is no sound device with this number"} ||
                first == Messages{"The sound device was removed"})
        << ::testing::PrintToString(first);
    EXPECT_TRUE(WaitUntilDone()) << "a sound asked for as its card went was never reported done";
    ASSERT_TRUE(front->WaitForFrames(front->Frames() + kRecordRate * 3 / 10, kPatience));
    EXPECT_EQ(SoundingMs(Windows(front->Samples(), frontFrom), true), 0) << "it played on another card";
    ASSERT_TRUE(Eventually([] { return waveOutGetNumDevs() == 1; }));
    EXPECT_EQ(Request(tone, 1), Messages{"There is no sound device with this number"});
    EXPECT_TRUE(Eventually([&] { return SoundsOnTheServer() == streams - 1; })) << "the kept stream outlived its sink";

    ASSERT_TRUE(AddSink("rear", "Rear speakers"));
    ASSERT_TRUE(Eventually([] { return waveOutGetNumDevs() == 2; }));
    rear = std::make_unique<SinkRecorder>("rear");
    ASSERT_TRUE(rear->WaitForFrames(kRecordRate / 2, kPatience));
    EXPECT_EQ(Request(tone, 1), Messages{});
    EXPECT_TRUE(WaitForSound(*rear, 250ms));
}

}  // namespace
}  // namespace soundtest
