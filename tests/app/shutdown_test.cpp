// Start-up with the private sound server's two devices, and the two ways the
// window closes: the close button, and closing while a handler waits.
#include "combo_box.h"
#include "drawing_area.h"
#include "form1.h"
#include "global_module.h"
#include "program.h"
#include "wave_out.h"
#include "sound_server.h"
#include "wav_bytes.h"
#include "window_driver.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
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

// The sounds playing on the server, as the server lists them.
int SoundsOnTheServer()
{
    const std::string list = soundtest::ToolOutput({"pactl", "list", "short", "sink-inputs"});
    return static_cast<int>(std::count(list.begin(), list.end(), '\n'));
}

// Waits, bounded and generously, until the server lists `count` sounds.
bool ServerListsSounds(int count)
{
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (SoundsOnTheServer() == count)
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

TEST(Closing, CentresEveryDeviceAndStopsTheSound)
{
    QTemporaryDir folder;
    const std::string tone = wavtest::WriteFile(folder.path().toStdString(), "tone.wav",
                                                wavtest::ToneFile({.channels = 2}, 44100 * 5));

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

        GlobalModule::LoadWave(tone);
        GlobalModule::StartSample = 0;
        GlobalModule::EndSample = GlobalModule::SampleCount;
        GlobalModule::PlayWave(0);
        soundsBefore = ServerListsSounds(1) ? 1 : SoundsOnTheServer();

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

// A sound card plugged in while the program runs is in none of its lists;
// closing centres it all the same, as the last device.
TEST(Closing, CentresAlsoADeviceAddedWhileTheProgramRuns)
{
    Form1 form;
    WindowDriver driver(form);
    bool added = false;
    std::vector<uint32_t> before;
    RunWhile(form, [&] {
        added = soundtest::AddSink("trailer", "Trailer speakers");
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
