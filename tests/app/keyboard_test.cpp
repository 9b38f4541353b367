// Moving the obstacle with the arrow keys while the drawing area has the
// focus: each press goes the way of one drag move ended by a release, and
// the warning follows, heard on the private server's front sink.
#include "combo_box.h"
#include "drawing_area.h"
#include "form1.h"
#include "global_module.h"
#include "interval_timer.h"
#include "modal_user.h"
#include "recorded_windows.h"
#include "temp_files.h"
#include "wave_out.h"
#include "window_driver.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The sound server's two devices: 0 front, 1 rear.
constexpr int32_t kFront = 0;
constexpr int32_t kRear = 1;
// Marks the device choice and the levels before each way of moving.
constexpr int32_t kNoDevice = 7;
constexpr uint32_t kUntouched = 0x12345678;

struct Press {
    Qt::Key key;
    int times;
    bool shift;
};

struct KeyRow {
    const char* name;
    std::vector<Press> presses;
    float X, Y;  // where the obstacle's centre ends, twips
};

void PrintTo(const KeyRow& row, std::ostream* out)
{
    *out << row.name;
}

// The obstacle starts centred at (300, 300); a logical pixel is 15 twips.
const KeyRow kKeyRows[] = {
    {"RightOnePixel", {{Qt::Key_Right, 1, false}}, 315, 300},
    {"DownTenPixelsWithShift", {{Qt::Key_Down, 1, true}}, 300, 450},
    {"LeftAndUpOutOfTheArea", {{Qt::Key_Left, 3, true}, {Qt::Key_Up, 25, false}}, -150, -75},
    {"BackAndForth", {{Qt::Key_Right, 2, true}, {Qt::Key_Left, 19, false}, {Qt::Key_Down, 1, false}}, 315, 315},
    // Down from 1050, the obstacle would overlap the car's front: the
    // presses are refused and it stays touching the front's rounded box.
    {"StopsAtTheCarsFront", {{Qt::Key_Right, 13, true}, {Qt::Key_Down, 8, true}}, 2250, 1050},
};

// What a position leaves on the screen and in the sound layer.
struct Outcome {
    float ballLeft = 0, ballTop = 0;
    std::string distance, balance, zone;
    int32_t deviceId = 0;
    uint32_t frontLevels = 0, rearLevels = 0;
    QImage picture;
};

// A window with both devices listed, the rear list on the rear device and
// the focus on the drawing area where it opens.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_EQ(driver.Find<ComboBox>("Combo3")->ListCount(), 2) << "the private sound server's two devices";
        driver.Find<ComboBox>("Combo4")->SetListIndex(kRear);
        ASSERT_EQ(QApplication::focusWidget(), driver.Find<QWidget>("Picture1"));
    }

    void TearDown() override { GlobalModule::StopSound(); }

    void Mark()
    {
        GlobalModule::DeviceID = kNoDevice;
        waveOutSetVolume(kFront, kUntouched);
        waveOutSetVolume(kRear, kUntouched);
    }

    void PressKeys(const std::vector<Press>& presses)
    {
        for (const Press& press : presses) {
            for (int i = 0; i < press.times; ++i)
                PressKey(&form, press.key, press.shift ? Qt::ShiftModifier : Qt::NoModifier);
        }
    }

    Outcome Shown() const
    {
        const auto* picture = driver.Find<DrawingArea>("Picture1");
        return {picture->BallLeft(),
                picture->BallTop(),
                Caption("DistanceLabel"),
                Caption("BalanceLabel"),
                Caption("PanLabel"),
                GlobalModule::DeviceID,
                DeviceLevels(kFront),
                DeviceLevels(kRear),
                driver.PictureImage()};
    }

    std::string Caption(const char* name) const { return driver.Find<QLabel>(name)->text().toStdString(); }

    Form1 form;
    WindowDriver driver{form};
};

class KeyTable : public KeyboardTest, public ::testing::WithParamInterface<KeyRow> {};

// The keys' outcome against a drag from the start to the same place, each
// from the same marks; with the warning timer stopped, so that no tick
// changes the obstacle's colour or the device in between.
TEST_P(KeyTable, PressesMoveTheObstacleAsADragToTheSamePlaceDoes)
{
    const KeyRow& row = GetParam();
    driver.Find<IntervalTimer>("Timer1")->SetEnabled(false);

    Mark();
    PressKeys(row.presses);
    const Outcome keys = Shown();

    Mark();
    driver.Press(driver.AtPicture(300, 300));
    driver.Move(driver.AtPicture(row.X, row.Y), Qt::LeftButton);
    driver.Release(driver.AtPicture(row.X, row.Y));
    const Outcome drag = Shown();

    EXPECT_EQ(keys.ballLeft, row.X - 300);
    EXPECT_EQ(keys.ballTop, row.Y - 300);
    EXPECT_EQ(keys.ballLeft, drag.ballLeft);
    EXPECT_EQ(keys.ballTop, drag.ballTop);
    EXPECT_EQ(keys.distance, drag.distance);
    EXPECT_EQ(keys.balance, drag.balance);
    EXPECT_EQ(keys.zone, drag.zone);
    EXPECT_EQ(keys.deviceId, drag.deviceId);
    EXPECT_EQ(keys.frontLevels, drag.frontLevels) << std::hex << keys.frontLevels;
    EXPECT_EQ(keys.rearLevels, drag.rearLevels) << std::hex << keys.rearLevels;
    EXPECT_TRUE(keys.picture == drag.picture) << "the picture differs: a trace left, or the obstacle elsewhere";
}

INSTANTIATE_TEST_SUITE_P(Rows, KeyTable, ::testing::ValuesIn(kKeyRows),
                         [](const auto& row) { return std::string(row.param.name); });

// While a mouse button is held the drag owns the obstacle: a key moves
// nothing.
TEST_F(KeyboardTest, KeysMoveNothingWhileAMouseButtonIsHeld)
{
    driver.Press(driver.AtPicture(2265, 3000));  // over the car: refused, and held
    PressKey(&form, Qt::Key_Right, Qt::ShiftModifier);
    driver.Release(driver.AtPicture(2265, 3000));

    EXPECT_EQ(driver.Find<DrawingArea>("Picture1")->BallLeft(), 0);
    EXPECT_TRUE(driver.Find<QLabel>("DistanceLabel")->text().isEmpty());
}

// The right level over the left one across the 10 ms windows that sound.
double HeardBalance(const std::vector<soundtest::Window>& windows)
{
    std::vector<double> ratios;
    for (const soundtest::Window& window : windows) {
        if (window.left > soundtest::kSounding)
            ratios.push_back(window.right / window.left);
    }
    if (ratios.empty())
        return -1;
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    return ratios[ratios.size() / 2];
}

int SoundingWindows(const std::vector<soundtest::Window>& windows)
{
    return static_cast<int>(std::count_if(windows.begin(), windows.end(), [](const soundtest::Window& window) {
        return window.left > soundtest::kSilent || window.right > soundtest::kSilent;
    }));
}

// Keys alone take the obstacle 180 twips in front of the car, a quarter of
// the way across it: the warning sounds on the front sink only, its right
// channel at the level the balance gives it.
TEST_F(KeyboardTest, KeysIntoRangeInFrontSoundTheWarningOnTheFrontSinkAtThePositionsLevels)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string beep = soundtest::WriteFile(folder.path().toStdString(), "beep.wav",
                                                  wav::ToneFile({.channels = 2}, 44100 / 20, 2000));
    auto* list = driver.Find<ComboBox>("Combo1");
    list->AddItem(QString::fromStdString(beep));
    list->SetListIndex(static_cast<int16_t>(list->ListCount() - 1));
    ModalUser user;
    SinkRecorder front("front");
    SinkRecorder rear("rear");
    // A fresh server can deliver the first fraction of a second late.
    ASSERT_TRUE(front.WaitForFrames(soundtest::kRecordRate / 2, std::chrono::seconds(20)));
    ASSERT_TRUE(rear.WaitForFrames(soundtest::kRecordRate / 2, std::chrono::seconds(20)));

    PressKeys({{Qt::Key_Right, 10, true}, {Qt::Key_Right, 4, false}, {Qt::Key_Down, 4, true}});
    ASSERT_EQ(driver.Find<QLabel>("DistanceLabel")->text(), QStringLiteral("180"));
    const size_t frontFrom = front.Frames();
    const size_t rearFrom = rear.Frames();
    // A warning every 280 ms: ten 10 ms windows of sound take a few beeps.
    ASSERT_TRUE(WaitUntil([&] { return SoundingWindows(soundtest::Windows(front.Samples(), frontFrom)) >= 10; }));

    constexpr double kQuarterRight = 0x851E / 65535.0;  // the level of the right channel at 26 %
    EXPECT_EQ(driver.Find<QLabel>("PanLabel")->text(), QStringLiteral("Front"));
    EXPECT_EQ(DeviceLevels(kFront), 0xFFFFu | 0x851Eu << 16) << std::hex << DeviceLevels(kFront);
    EXPECT_NEAR(HeardBalance(soundtest::Windows(front.Samples(), frontFrom)), kQuarterRight, 0.03);
    EXPECT_EQ(SoundingWindows(soundtest::Windows(rear.Samples(), rearFrom)), 0) << "the rear sink sounded";
    EXPECT_TRUE(user.Messages().empty()) << user.Messages().front();
}

}  // namespace
