// Start-up with the private sound server's two devices, the device lists as
// sound cards come and go, and the two ways the window closes: the close
// button, and closing while a handler waits.
#include "combo_box.h"
#include "drawing_area.h"
#include "form1.h"
#include "global_module.h"
#include "play_request.h"
#include "program.h"
#include "wave_out.h"
#include "sound_server.h"
#include "temp_files.h"
#include "window_driver.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kCentre = 0xFFFFFFFF;

std::vector<std::string> Entries(const ComboBox* list)
{
    std::vector<std::string> entries;
    for (int i = 0; i < list->count(); ++i)
        entries.push_back(list->itemText(i).toStdString());
    return entries;
}

// Waits, bounded and generously, until the server lists `count` sounds
// playing (the program keeps a closed device's stream corked, not playing).
bool ServerListsSounds(int count)
{
    // The server lists a change within milliseconds; 10 s only ends a hang.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (soundtest::UncorkedSoundsOnTheServer() == count)
            return true;
        QTest::qWait(50);
    }
    return false;
}

// Runs the program with `form` as its window; `whileRunning` comes from the
// event loop once the window is shown.
void RunWhile(Form1& form, std::function<void()> whileRunning)
{
    QTimer::singleShot(0, &form, std::move(whileRunning));
    RunProgram(form);
}

TEST(StartUp, ListsEveryDeviceInTheThreeDeviceListsWithTheFirstSelected)
{
    Form1 form;
    form.Start();
    const WindowDriver driver(form);
    const std::vector<std::string> expected = {" 0 - Front speakers", " 1 - Rear speakers"};
    for (const char* name : {"Combo2", "Combo3", "Combo4"}) {
        const auto* list = driver.Find<ComboBox>(name);
        EXPECT_EQ(Entries(list), expected) << name;
        EXPECT_EQ(list->ListIndex(), 0) << name;
    }
    EXPECT_TRUE(form.isVisible());
}

// Puts the private server's cards back as they were when the test ends: the
// rear card there, the trailer's gone.
struct CardsPutBack {
    ~CardsPutBack()
    {
        soundtest::RemoveSink("trailer");
        WAVEOUTCAPSA caps{};
        if (waveOutGetDevCapsA(1, &caps, sizeof caps) != MMSYSERR_NOERROR)
            soundtest::AddSink("rear", "Rear speakers");
    }
};

// Waits, serving events, until the layer says `device` is there or not.
bool DeviceThere(uint32_t device, bool there)
{
    return QTest::qWaitFor([&] {
        WAVEOUTCAPSA caps{};
        return (waveOutGetDevCapsA(device, &caps, sizeof caps) == MMSYSERR_NOERROR) == there;
    }, 10000);
}

// The rear card unplugged, a trailer's card plugged in, the rear card
// plugged in again: every entry keeps its number and its card, the new card
// is appended to the three lists with the next number, and nothing the user
// picked moves.
TEST(DeviceLists, CardArrivingIsAppendedAndNoEntryOrSelectionMoves)
{
    const CardsPutBack putBack;
    Form1 form;
    WindowDriver driver(form);
    RunWhile(form, [&] {
        const auto close = qScopeGuard([&] { driver.Window()->close(); });
        driver.Click(driver.AtControl("Combo4"));
        driver.Key(Qt::Key_Down);
        ASSERT_EQ(driver.Find<ComboBox>("Combo4")->ListIndex(), 1) << "the rear card";

        ASSERT_TRUE(soundtest::RemoveSink("rear"));
        ASSERT_TRUE(DeviceThere(1, false));
        ASSERT_TRUE(soundtest::AddSink("trailer", "Trailer speakers"));
        // The server's news comes within milliseconds; 10 s only ends a hang.
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.Find<ComboBox>("Combo3")->ListCount() == 3; }, 10000));
        ASSERT_TRUE(soundtest::AddSink("rear", "Rear speakers"));
        ASSERT_TRUE(DeviceThere(1, true));
        // Time for an entry that should not come: a slower machine can only
        // miss one, never add one.
        QTest::qWait(300);
    });

    const std::vector<std::string> expected = {" 0 - Front speakers", " 1 - Rear speakers", " 2 - Trailer speakers"};
    for (const char* name : {"Combo2", "Combo3", "Combo4"})
        EXPECT_EQ(Entries(driver.Find<ComboBox>(name)), expected) << name;
    EXPECT_EQ(driver.Find<ComboBox>("Combo2")->ListIndex(), 0);
    EXPECT_EQ(driver.Find<ComboBox>("Combo3")->ListIndex(), 0);
    EXPECT_EQ(driver.Find<ComboBox>("Combo4")->ListIndex(), 1);
}

TEST(Closing, CentresEveryDeviceAndStopsTheSound)
{
    QTemporaryDir folder;
    const std::string tone = soundtest::WriteFile(folder.path().toStdString(), "tone.wav",
                                                  wav::ToneFile({.channels = 2}, 44100 * 5));

    Form1 form;
    WindowDriver driver(form);
    uint32_t frontBefore = 0;
    uint32_t rearBefore = 0;
    int soundsBefore = 0;
    RunWhile(form, [&] {
        driver.Find<ComboBox>("Combo4")->SetListIndex(1);
        driver.Click(driver.AtPicture(900, 1200));  // front device all left
        driver.Click(driver.AtPicture(3600, 5400));  // rear device all right
        frontBefore = DeviceLevels(0);
        rearBefore = DeviceLevels(1);

        GlobalModule::PlayFile(tone, 0);
        soundsBefore = ServerListsSounds(1) ? 1 : soundtest::UncorkedSoundsOnTheServer();

        driver.Window()->close();
    });

    EXPECT_EQ(frontBefore, 0x0000FFFFu);
    EXPECT_EQ(rearBefore, 0xFFFF0000u);
    EXPECT_EQ(soundsBefore, 1);
    EXPECT_EQ(DeviceLevels(0), kCentre);
    EXPECT_EQ(DeviceLevels(1), kCentre);
    EXPECT_EQ(GlobalModule::DeviceID, 1) << "left at the last device";
    EXPECT_TRUE(ServerListsSounds(0)) << "the sound still plays";
}

// A sound card plugged in while the program runs is its last device;
// closing centres it too.
TEST(Closing, CentresAlsoADeviceAddedWhileTheProgramRuns)
{
    Form1 form;
    WindowDriver driver(form);
    bool added = false;
    std::vector<uint32_t> before;
    RunWhile(form, [&] {
        added = soundtest::AddSink("trailer", "Trailer speakers");
        // As in ServerListsSounds: 10 s only ends a hang.
        const QDeadlineTimer deadline(10000);
        while (added && waveOutGetNumDevs() != 3 && !deadline.hasExpired())
            QTest::qWait(50);
        for (uint32_t device = 0; device < 3; ++device) {
            waveOutSetVolume(device, 0x0000FFFF);  // all left
            before.push_back(DeviceLevels(device));
        }
        driver.Window()->close();
    });
    const std::vector<uint32_t> after = {DeviceLevels(0), DeviceLevels(1), DeviceLevels(2)};
    const int32_t lastDevice = GlobalModule::DeviceID;
    soundtest::RemoveSink("trailer");

    ASSERT_TRUE(added) << "the server took no third sink";
    EXPECT_EQ(before, std::vector<uint32_t>(3, 0x0000FFFF));
    EXPECT_EQ(after, std::vector<uint32_t>(3, kCentre));
    EXPECT_EQ(lastDevice, 2) << "left at the last device";
}

// The rear card gone at closing, a trailer's card arrived after it: closing
// centres the front and the trailer's card, each under its own number.
TEST(Closing, CentresTheDevicesPresentAroundACardThatIsGone)
{
    const CardsPutBack putBack;
    Form1 form;
    WindowDriver driver(form);
    std::vector<uint32_t> before;
    RunWhile(form, [&] {
        const auto close = qScopeGuard([&] { driver.Window()->close(); });
        ASSERT_TRUE(soundtest::AddSink("trailer", "Trailer speakers"));
        ASSERT_TRUE(DeviceThere(2, true));
        ASSERT_TRUE(soundtest::RemoveSink("rear"));
        ASSERT_TRUE(DeviceThere(1, false));
        for (uint32_t device : {0u, 2u}) {
            waveOutSetVolume(device, 0x0000FFFF);  // all left
            before.push_back(DeviceLevels(device));
        }
    });

    EXPECT_EQ(before, std::vector<uint32_t>(2, 0x0000FFFF));
    EXPECT_EQ(DeviceLevels(0), kCentre);
    EXPECT_EQ(DeviceLevels(2), kCentre);
    EXPECT_EQ(GlobalModule::DeviceID, 2) << "left at the last device";
}

TEST(Closing, EndsAHandlerThatWaitsInAYield)
{
    Form1 form;
    WindowDriver driver(form);
    RunWhile(form, [&] {
        driver.Press(driver.AtPicture(2265, 3000));  // over the car: refused, holds the button
        QTimer::singleShot(0, &form, [&] { driver.Window()->close(); });
        driver.Move(driver.AtPicture(900, 1200), Qt::LeftButton);
    });

    // The move placed the marker and the distance before it yielded, and
    // chose no device and set no balance after the window had closed.
    EXPECT_EQ(driver.Find<DrawingArea>("Picture1")->BallLeft(), 600);
    EXPECT_EQ(driver.Find<QLabel>("DistanceLabel")->text(), QStringLiteral("132"));
    EXPECT_EQ(driver.Find<QLabel>("PanLabel")->text(), QString());
    EXPECT_EQ(GlobalModule::DeviceID, 1);
    EXPECT_EQ(DeviceLevels(0), kCentre);
}

}  // namespace
