// Sound cards that come and go while the program runs, driven with the
// server's own commands (a card unplugged is its null sink unloaded, plugged
// in again the same sink name loaded again): a device number always plays on
// the card it stood for at start-up, or nowhere.
#include "sound_fixture.h"

#include <atomic>
#include <cstdint>

namespace soundtest {
namespace {

using namespace GlobalModule;
using Messages = std::vector<std::string>;

constexpr wav::Format kStereo16{1, 2, kRecordRate, 16};

std::string NameOf(uint32_t device)
{
    WAVEOUTCAPSA caps{};
    if (waveOutGetDevCapsA(device, &caps, sizeof caps) != MMSYSERR_NOERROR)
        return "<none>";
    return caps.szPname;
}

// The last device number the layer reported as new, on the server's thread.
std::atomic<uint32_t> g_lastArrival{0};

// A third card besides the private server's front and rear ones, there from
// the start; and one that arrives later.
class CardChangeTest : public ListeningTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AddSink("usb", "USB-card"));
        ListeningTest::SetUp();
        if (HasFatalFailure())
            return;
        usb = RecorderOn("usb");
        tone = Write("tone.wav", wav::ToneFile(kStereo16, FramesFor(300ms)));
    }

    void TearDown() override
    {
        waveOutSetArrivalCallback(nullptr, 0);
        usb.reset();
        trailer.reset();
        RemoveSink("usb");
        RemoveSink("trailer");
        if (!Eventually([] { return NameOf(1) == "Rear speakers"; }, 1s))
            AddSink("rear", "Rear speakers");
        ListeningTest::TearDown();
    }

    static std::unique_ptr<SinkRecorder> RecorderOn(const char* sink)
    {
        auto recorder = std::make_unique<SinkRecorder>(sink);
        EXPECT_TRUE(recorder->WaitForFrames(kRecordRate / 2, kPatience)) << "the " << sink << " monitor records nothing";
        return recorder;
    }

    // A playback request as the window makes it, with what it showed.
    Messages Request(int16_t device)
    {
        host.messages.clear();
        PlayFile(tone, device);
        return host.messages;
    }

    // Plays the tone on `device` to its end and records a little after it.
    // Returns the frame of each recorder where the request began.
    std::vector<size_t> PlayAndListen(int16_t device)
    {
        const std::vector<size_t> from = Marks();
        EXPECT_EQ(Request(device), Messages{});
        EXPECT_TRUE(WaitUntilDone());
        Listen(300ms);
        return from;
    }

    // Lets the recorders take in `duration` more; the front card, always
    // there, keeps the time.
    void Listen(std::chrono::milliseconds duration)
    {
        ASSERT_TRUE(front->WaitForFrames(front->Frames() + FramesFor(duration), kPatience));
    }

    std::vector<SinkRecorder*> Recorders() const { return {front.get(), rear.get(), usb.get(), trailer.get()}; }

    std::vector<size_t> Marks() const
    {
        std::vector<size_t> marks;
        for (const SinkRecorder* recorder : Recorders())
            marks.push_back(recorder ? recorder->Frames() : 0);
        return marks;
    }

    // Milliseconds of tone each card played since `marks`: front, rear, usb,
    // trailer; -1 for a card not recorded now.
    std::vector<long> Heard(const std::vector<size_t>& marks) const
    {
        std::vector<long> heard;
        const std::vector<SinkRecorder*> recorders = Recorders();
        for (size_t i = 0; i < recorders.size(); ++i)
            heard.push_back(recorders[i] ? SoundingMs(Windows(recorders[i]->Samples(), marks[i]), true) : -1);
        return heard;
    }

    std::unique_ptr<SinkRecorder> usb;
    std::unique_ptr<SinkRecorder> trailer;
    std::string tone;
};

constexpr size_t kNowhere = SIZE_MAX;

// True when only card `card` (0 front, 1 rear, 2 usb, 3 trailer, or
// kNowhere) played the tone, the whole of it; the others nothing.
::testing::AssertionResult OnlyOn(size_t card, const std::vector<long>& heard)
{
    for (size_t i = 0; i < heard.size(); ++i) {
        const bool wholeTone = heard[i] >= 250;
        if ((i == card && !wholeTone) || (i != card && heard[i] > 0)) {
            auto failure = ::testing::AssertionFailure() << "ms of tone on front, rear, usb, trailer:";
            for (long ms : heard)
                failure << " " << ms;
            return failure;
        }
    }
    return ::testing::AssertionSuccess();
}

// The right channel's level against the left's, over the steady part of a
// tone heard since `from`.
double RightToLeft(const SinkRecorder& recorder, size_t from)
{
    const std::vector<Window> windows = Windows(recorder.Samples(), from);
    double loudest = 0;
    for (const Window& w : windows)
        loudest = std::max(loudest, w.left);
    double left = 0;
    double right = 0;
    for (const Window& w : windows) {
        if (w.left > 0.9 * loudest) {
            left += w.left;
            right += w.right;
        }
    }
    return left > 0 ? right / left : 0;
}

TEST_F(CardChangeTest, MiddleCardGoneAndBackPlaysWhereItsEntrySays)
{
    ASSERT_EQ(waveOutGetNumDevs(), 3u);
    ASSERT_EQ(NameOf(2), "USB-card");
    DeviceID = 1;
    SetBalance(20);  // the rear card's right channel at 26214 of 65535

    rear.reset();
    ASSERT_TRUE(RemoveSink("rear"));
    ASSERT_TRUE(Eventually([] { return NameOf(1) == "<none>"; })) << "the layer never saw the rear card go";
    EXPECT_EQ(waveOutGetNumDevs(), 3u) << "the third card is still there";

    // The third card still plays where its entry says.
    EXPECT_TRUE(OnlyOn(2, Heard(PlayAndListen(2))));

    // The card that is gone: a message for each request, nothing elsewhere.
    const std::vector<size_t> gone = Marks();
    EXPECT_EQ(Request(1), Messages{"There is no sound device with this number"});
    EXPECT_EQ(Request(1), Messages{"There is no sound device with this number"});
    Listen(300ms);
    EXPECT_TRUE(OnlyOn(kNowhere, Heard(gone)));

    // Plugged in again, it comes back at a new index, after the third card:
    // device 1 is the rear card again, at its levels.
    ASSERT_TRUE(AddSink("rear", "Rear speakers"));
    ASSERT_TRUE(Eventually([] { return NameOf(1) == "Rear speakers"; })) << "the layer never saw the rear card back";
    EXPECT_EQ(NameOf(2), "USB-card");
    rear = RecorderOn("rear");
    const std::vector<size_t> back = PlayAndListen(1);
    EXPECT_TRUE(OnlyOn(1, Heard(back)));
    EXPECT_NEAR(RightToLeft(*rear, back[1]), 26214.0 / 65535.0, 0.02);
}

TEST_F(CardChangeTest, CardArrivingIsTheNextDeviceAndPlays)
{
    waveOutSetArrivalCallback([](uint32_t lastDevice, uintptr_t) { g_lastArrival = lastDevice; }, 0);
    ASSERT_EQ(waveOutGetNumDevs(), 3u);

    ASSERT_TRUE(AddSink("trailer", "Trailer speakers"));

    EXPECT_TRUE(Eventually([] { return g_lastArrival.load() == 3; })) << "no arrival reported";
    ASSERT_TRUE(Eventually([] { return waveOutGetNumDevs() == 4; }));
    EXPECT_EQ(NameOf(3), "Trailer speakers");
    EXPECT_EQ(NameOf(1), "Rear speakers");
    trailer = RecorderOn("trailer");
    EXPECT_TRUE(OnlyOn(3, Heard(PlayAndListen(3))));
    EXPECT_TRUE(OnlyOn(0, Heard(PlayAndListen(0))));
}

}  // namespace
}  // namespace soundtest
