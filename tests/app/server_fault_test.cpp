// The window while the obstacle is in range and the sound server crashes,
// stops answering or loses a sound card: the user is told once per warning,
// the window never stops answering for long, and the warning is heard again
// once the server or another card can play it.
#include "combo_box.h"
#include "form1.h"
#include "modal_user.h"
#include "recorded_windows.h"
#include "program.h"
#include "slowdown.h"
#include "sound_server.h"
#include "temp_files.h"
#include "wave_out.h"
#include "window_driver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace soundtest;

// The longest the window may go without serving its events while the server
// misbehaves. A bound on a hang, not a speed figure: the sound layer gives up
// on an unanswered request after about a second, and the rest is the
// window's own work, which a sanitizer slows (slowdown.h).
constexpr qint64 kHangBoundMs = 3000 * static_cast<qint64>(kSlowdown);
// In range: 80 in front of the car, and 220 behind it.
constexpr double kFrontX = 2262, kFrontY = 1000;
constexpr double kRearX = 2100, kRearY = 5500;

// The longest stretch in which the event thread served no event: how long
// the window stopped answering. Handlers that yield or show a message keep
// serving events; only a wait that blocks the thread counts.
class StallWatch {
public:
    StallWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { longest_ = std::max(longest_, since_.restart()); });
        since_.start();
        timer_.start();
    }

    // Forgets the time since the last event: the test itself blocked.
    void Skip() { since_.restart(); }
    qint64 LongestMs() const { return longest_; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

// Milliseconds of sound on the left channel after frame `from`.
long SoundingMs(const SinkRecorder& recorder, size_t from)
{
    const std::vector<Window> windows = Windows(recorder.Samples(), from);
    return 10 * std::count_if(windows.begin(), windows.end(), [](const Window& w) { return w.left > kSounding; });
}

// Waits, serving the window's events, until `recorder` has heard `ms` of
// sound after frame `from`.
bool Hears(const SinkRecorder& recorder, long ms, size_t from = 0)
{
    return WaitUntil([&] { return SoundingMs(recorder, from) >= ms; });
}

// A recorder on a sink's monitor that already streams: a fresh server
// delivers the first fraction of a second late.
std::unique_ptr<SinkRecorder> Listen(const char* sink)
{
    auto recorder = std::make_unique<SinkRecorder>(sink);
    if (!WaitUntil([&] { return recorder->Frames() >= kRecordRate / 2; }))
        ADD_FAILURE() << "the " << sink << " monitor records nothing";
    return recorder;
}

// Waits until no message is open, so that the next input reaches the window.
void UntilNoMessage()
{
    if (!WaitUntil([] { return QApplication::activeModalWidget() == nullptr; }))
        ADD_FAILURE() << "a message stayed open";
}

class ServerFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PrivateServerConfigured()) << "run the window tests through scripts/test";
        beep = soundtest::WriteFile(folder.path().toStdString(), "beep.wav",
                                    wav::ToneFile({1, 2, kRecordRate, 16}, kRecordRate / 10));
        front = Listen("front");
        rear = Listen("rear");
    }

    void TearDown() override
    {
        front.reset();
        rear.reset();
        RestoreServer();
    }

    // Runs the program with `scenario` coming from its event loop once the
    // window is shown; the window is closed afterwards if the scenario did
    // not close it.
    void Run(const std::function<void()>& scenario)
    {
        QTimer::singleShot(0, &form, [&] {
            scenario();
            if (form.isVisible())
                driver.Window()->close();
        });
        RunProgram(form);
    }

    // The sound file chosen with "Browse...", typed into the dialog.
    void ChooseSound(const std::string& path)
    {
        user.AnswerFileDialog([&](QFileDialog& dialog) { ChooseInDialog(dialog, QString::fromStdString(path)); });
        driver.Click(driver.AtControl("Command2"));
        ASSERT_EQ(driver.Find<ComboBox>("Combo1")->Text().toStdString(), path);
    }

    QString Caption(const char* label) const { return driver.Find<QLabel>(label)->text(); }

    QTemporaryDir folder;
    std::string beep;  // 100 ms of tone
    std::unique_ptr<SinkRecorder> front;
    std::unique_ptr<SinkRecorder> rear;
    Form1 form;
    WindowDriver driver{form};
    // Reads every message and closes it at once.
    ModalUser user;
};

TEST_F(ServerFaultTest, FrozenServerStopsNoTickDragOrCloseForLong)
{
    qint64 longestStall = 0;
    qint64 closeMs = 0;
    QElapsedTimer closing;
    Run([&] {
        ChooseSound(beep);
        driver.Click(driver.AtPicture(kFrontX, kFrontY));
        ASSERT_TRUE(Hears(*front, 150)) << "no warning before the server froze";

        FreezeServer();
        StallWatch watch;
        // The obstacle put down step by step further out while the ticks keep
        // asking for the warning. A drag that a message interrupts ends
        // there, as the message takes the pointer; each step is a click.
        for (int step = 1; step <= 4; ++step) {
            // Room for a few ticks between steps; the checks count messages
            // and wait for them, so a slower machine only spaces them out.
            QTest::qWait(400);
            UntilNoMessage();
            driver.Click(driver.AtPicture(kFrontX, kFrontY - 25 * step));
        }
        EXPECT_TRUE(WaitUntil([&] { return user.Messages().size() >= 2; }));
        EXPECT_EQ(Caption("DistanceLabel"), QStringLiteral("180"));

        // Answering again, the server plays the next warning.
        ThawServer();
        const size_t thawed = front->Frames();
        EXPECT_TRUE(Hears(*front, 150, thawed)) << "no warning after the server answered again";

        FreezeServer();
        UntilNoMessage();
        longestStall = watch.LongestMs();
        closing.start();
        driver.Window()->close();
    });
    closeMs = closing.elapsed();

    EXPECT_LT(longestStall, kHangBoundMs);
    EXPECT_LT(closeMs, kHangBoundMs) << "closing, stopping the last warning included";
    ASSERT_FALSE(user.Messages().empty());
    EXPECT_FALSE(user.GaveUp());
    for (const std::string& text : user.Messages())
        EXPECT_EQ(text, "The sound server is not answering");
}

TEST_F(ServerFaultTest, ServerKilledWhileWarningSaysSoOnEveryWarningAndTheWarningReturnsWithIt)
{
    qint64 longestStall = 0;
    Run([&] {
        ChooseSound(beep);
        driver.Click(driver.AtPicture(kFrontX, kFrontY));
        ASSERT_TRUE(Hears(*front, 150)) << "no warning before the server was killed";
        front.reset();
        rear.reset();

        KillServer();
        StallWatch watch;
        EXPECT_TRUE(WaitUntil([&] { return user.Messages().size() >= 3; }));
        // The program goes on: the obstacle still follows the pointer.
        UntilNoMessage();
        driver.Click(driver.AtPicture(kFrontX, kFrontY - 100));
        EXPECT_EQ(Caption("DistanceLabel"), QStringLiteral("180"));

        StartServer();
        watch.Skip();
        front = Listen("front");
        EXPECT_TRUE(Hears(*front, 150)) << "no warning after the server came back";
        const size_t shown = user.Messages().size();
        // Several warnings' time for a message that should not come; a
        // slower machine can only make fewer ticks, never a false failure.
        QTest::qWait(1000);
        EXPECT_EQ(user.Messages().size(), shown) << "messages after the server came back";
        longestStall = watch.LongestMs();
    });

    EXPECT_LT(longestStall, kHangBoundMs);
    ASSERT_FALSE(user.Messages().empty());
    EXPECT_FALSE(user.GaveUp());
    for (const std::string& text : user.Messages())
        EXPECT_EQ(text, "No sound server is running");
}

TEST_F(ServerFaultTest, RearCardRemovedSaysSoAndTheUserCanChooseAnother)
{
    Run([&] {
        driver.Click(driver.AtControl("Combo4"));
        driver.Key(Qt::Key_Down);
        ASSERT_EQ(driver.Find<ComboBox>("Combo4")->ListIndex(), 1) << "the rear card";
        ChooseSound(beep);
        driver.Click(driver.AtPicture(kRearX, kRearY));
        ASSERT_TRUE(Hears(*rear, 150)) << "no warning before the card went";
        rear.reset();

        ASSERT_TRUE(RemoveSink("rear"));
        EXPECT_TRUE(WaitUntil([&] { return user.Messages().size() >= 2; }));

        // The front card, picked in the rear list, plays the rear warning.
        UntilNoMessage();
        driver.Click(driver.AtControl("Combo4"));
        UntilNoMessage();
        driver.Key(Qt::Key_Up);
        EXPECT_EQ(driver.Find<ComboBox>("Combo4")->ListIndex(), 0);
        const size_t chosen = front->Frames();
        EXPECT_TRUE(Hears(*front, 150, chosen)) << "no warning on the other card";
        const size_t shown = user.Messages().size();
        QTest::qWait(1000);  // as above: a message that should not come
        EXPECT_EQ(user.Messages().size(), shown) << "messages after another card was chosen";
    });

    ASSERT_FALSE(user.Messages().empty());
    EXPECT_FALSE(user.GaveUp());
    // A tick that opened the card just before the program heard of its going
    // meets the removal half-way, and says so; every later one finds no card.
    const std::vector<std::string> shown = user.Messages();
    for (size_t i = 0; i < shown.size(); ++i) {
        if (i == 0 && shown[i] == "The sound device was removed")
            continue;
        EXPECT_EQ(shown[i], "There is no sound device with this number") << "message " << i;
    }
}

// A sound longer than the warning's interval is cut off and started again on
// every tick. Stopping it is answered by the server at once, and the window
// must not wait beyond that answer: the warning keeps its pace.
TEST_F(ServerFaultTest, SoundLongerThanTheIntervalStartsAgainOnEveryTick)
{
    // 60 ms of tone, then silence up to half a second; 80 in front the ticks
    // come every 180 ms, so each one cuts the sound in its silence.
    const wav::Format format{1, 2, kRecordRate, 16};
    wav::Bytes samples = wav::ToneSamples(format, kRecordRate * 60 / 1000, 1000, 0.5);
    samples.resize(size_t{kRecordRate} / 2 * 4, 0);
    const std::string longSound = soundtest::WriteFile(
        folder.path().toStdString(), "long.wav",
        wav::Riff("WAVE", {wav::FmtChunk(format), wav::Chunk("data", samples)}));

    size_t from = 0;
    Run([&] {
        ChooseSound(longSound);
        driver.Click(driver.AtPicture(kFrontX, kFrontY));
        ASSERT_TRUE(Hears(*front, 50)) << "no warning";
        from = front->Frames();
        // Three seconds of what the sink played.
        EXPECT_TRUE(WaitUntil([&] { return front->Frames() >= from + 3 * kRecordRate; }));
    });

    // Onsets: a sounding 10 ms window after at least 30 ms of silence.
    const std::vector<Window> windows = Windows(front->Samples(), from);
    const size_t threeSeconds = std::min<size_t>(windows.size(), 300);
    int onsets = 0;
    int silent = 0;
    for (size_t i = 0; i < threeSeconds; ++i) {
        if (windows[i].left > kSounding && silent >= 3)
            ++onsets;
        silent = windows[i].left < kSilent ? silent + 1 : 0;
    }
    // Every 180 ms would be 16; a window held up on each stop gives a third
    // of that or less.
    EXPECT_GE(onsets, 10);
}

}  // namespace
