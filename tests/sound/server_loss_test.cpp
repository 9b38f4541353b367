// The program without its sound server, and after the server comes back.
#include "sound_fixture.h"

namespace soundtest {
namespace {

using namespace GlobalModule;

class ServerLossTest : public ListeningTest {
protected:
    void TearDown() override
    {
        front.reset();
        rear.reset();
        if (!ServerRunning())
            StartServer();
        ListeningTest::TearDown();
    }
};

TEST_F(ServerLossTest, NoServerGivesItsMessageAndTheNextRequestPlaysOnceItIsBack)
{
    ASSERT_EQ(waveOutGetNumDevs(), 2u);
    front.reset();
    rear.reset();
    StopServer();
    // The program notices the server's end by itself.
    ASSERT_TRUE(Eventually([] { return waveOutGetNumDevs() == 0; }));

    const std::string tone = Write("tone.wav", wavtest::ToneFile({1, 2, kRecordRate, 16}, FramesFor(300ms)));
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
    EXPECT_GE(SoundingMs(Windows(front->Samples()), true), 250);
    EXPECT_LT(Loudest(Windows(rear->Samples())), kSilent);
}

}  // namespace
}  // namespace soundtest
