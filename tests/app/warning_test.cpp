// The warning on the real ticks of Timer1 in the window: the zone readout,
// the device and its levels, the next interval, the obstacle's blink and the
// distance readout's alarm colour, as they show after a tick; and the
// warning's sound requests when they fail, with the private server's two
// devices.
#include "combo_box.h"
#include "drawing_area.h"
#include "form1.h"
#include "global_module.h"
#include "interval_timer.h"
#include "modal_user.h"
#include "wave_out.h"
#include "temp_files.h"
#include "window_driver.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kFront = 0;
constexpr int32_t kRear = 1;
// Marks what the test left, so that a tick's writes show.
constexpr int32_t kNoDevice = 7;
constexpr uint32_t kUntouched = 0x12345678;
const QColor kMarked(0, 128, 0);

const QColor kWhite(255, 255, 255);
const QColor kCyan(0, 255, 255);
const QColor kYellow(255, 255, 0);
const QColor kAlarm(255, 192, 192);  // the rear detection area's colour

constexpr uint32_t Levels(uint32_t left, uint32_t right)
{
    return left | right << 16;
}

std::string Name(const QColor& colour)
{
    if (colour == kWhite)
        return "white";
    if (colour == kCyan)
        return "cyan";
    if (colour == kYellow)
        return "yellow";
    if (colour == kAlarm)
        return "alarm";
    return colour.name().toStdString();
}

// A window with both devices listed, the rear list on the rear device; the
// scene as it shows before the obstacle has moved, to tell the obstacle's
// colour from what lies beneath it.
class WarningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        form.Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_EQ(driver.Find<ComboBox>("Combo3")->ListCount(), 2) << "the private sound server's two devices";
        driver.Find<ComboBox>("Combo4")->SetListIndex(kRear);
        scene = driver.PictureImage();
    }

    void TearDown() override { GlobalModule::StopSound(); }

    // A short beep as the selected sound file.
    std::string UseSoundFile()
    {
        const std::string beep = soundtest::WriteFile(folder.path().toStdString(), "beep.wav",
                                                      wav::ToneFile({.channels = 2}, 44100 / 20, 2000));
        auto* list = driver.Find<ComboBox>("Combo1");
        list->AddItem(QString::fromStdString(beep));
        list->SetListIndex(static_cast<int16_t>(list->ListCount() - 1));
        return beep;
    }

    QLabel* Label(const char* name) const { return driver.Find<QLabel>(name); }
    int32_t Interval() const { return driver.Find<IntervalTimer>("Timer1")->Interval(); }

    // The obstacle's fill as the screen shows it: the obstacle's interior is
    // what lies beneath it, exclusive-or its fill.
    QColor FillShown() const
    {
        const auto* picture = driver.Find<DrawingArea>("Picture1");
        const double X = picture->BallLeft() + 300;
        const double Y = picture->BallTop() + 300;
        const QColor shown = driver.PixelAt(driver.PictureImage(), X, Y);
        const QColor beneath = driver.PixelAt(scene, X, Y);
        return QColor::fromRgb(shown.rgb() ^ beneath.rgb());
    }

    // The distance readout's background beside its text.
    QColor DistanceBackShown() const
    {
        QLabel* label = Label("DistanceLabel");
        return ShownAt(label, {3, label->height() / 2});
    }

    // Marks the distance readout's background, which every tick sets as its
    // last step, and waits until a tick has replaced it.
    bool NextTick()
    {
        QLabel* label = Label("DistanceLabel");
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, kMarked);
        label->setPalette(palette);
        return WaitUntil([&] { return label->palette().color(QPalette::Window) != kMarked; });
    }

    // The sound state of a program that has loaded no sound yet.
    static void NothingLoaded()
    {
        GlobalModule::StopSound();
        GlobalModule::LoadWave("");
        GlobalModule::WaveFormat = {};
    }

    QTemporaryDir folder;
    Form1 form;
    WindowDriver driver{form};
    QImage scene;
    ModalUser user;
};

// ---- One tick where the obstacle stands -----------------------------------

struct TickRow {
    const char* name;
    float X, Y;  // the pointer, on whole pixels
    bool inRange;
    const char* zone;  // in range; out of range the readout keeps the mark
    int32_t deviceId;
    uint32_t frontLevels, rearLevels;
    int32_t interval;
};

void PrintTo(const TickRow& row, std::ostream* out)
{
    *out << row.name;
}

constexpr uint32_t kBalance51 = Levels(0xFAE0, 0xFFFF);

const TickRow kTickRows[] = {
    {"FrontMidWidth", 2265, 1005, true, "Front", kFront, kBalance51, kUntouched, 175},
    {"FrontTouchingTheCar", 2265, 1080, true, "Front", kFront, kBalance51, kUntouched, 100},
    {"FrontJustWithinRange", 2265, 435, true, "Front", kFront, kBalance51, kUntouched, 745},
    {"FrontAtTheRange", 2265, 420, false, "", kNoDevice, kUntouched, kUntouched, 100},
    {"FrontLeftCorner", 1005, 1200, true, "Front", kFront, Levels(0xFFFF, 0x0000), kUntouched, 156},
    {"Behind", 2100, 5505, true, "Rear", kRear, kUntouched, Levels(0xFFFF, 0xD1EB), 325},
    {"BesideTheCarClose", 495, 3000, false, "", kNoDevice, kUntouched, kUntouched, 100},
};

class TickTable : public WarningTest, public ::testing::WithParamInterface<TickRow> {};

// The obstacle is dragged from in front of the car to the row's place; after
// the marks are set, the next tick alone can change what is checked.
TEST_P(TickTable, TickShowsZoneDeviceLevelsIntervalAndColours)
{
    const TickRow& row = GetParam();
    UseSoundFile();
    driver.Press(driver.AtPicture(2265, 1005));
    ASSERT_TRUE(NextTick());
    driver.Move(driver.AtPicture(row.X, row.Y), Qt::LeftButton);

    Label("PanLabel")->setText(QString());
    GlobalModule::DeviceID = kNoDevice;
    waveOutSetVolume(kFront, kUntouched);
    waveOutSetVolume(kRear, kUntouched);
    ASSERT_TRUE(NextTick());

    EXPECT_EQ(Label("PanLabel")->text().toStdString(), row.zone);
    EXPECT_EQ(GlobalModule::DeviceID, row.deviceId);
    EXPECT_EQ(DeviceLevels(kFront), row.frontLevels) << std::hex << DeviceLevels(kFront);
    EXPECT_EQ(DeviceLevels(kRear), row.rearLevels) << std::hex << DeviceLevels(kRear);
    EXPECT_EQ(Interval(), row.interval);
    const QColor fill = FillShown();
    if (row.inRange)
        EXPECT_TRUE(fill == kCyan || fill == kYellow) << Name(fill);
    else
        EXPECT_EQ(Name(fill), "white");
    EXPECT_EQ(Name(DistanceBackShown()), row.inRange ? "alarm" : "white");
    EXPECT_TRUE(user.Messages().empty()) << user.Messages().front();
}

INSTANTIATE_TEST_SUITE_P(Rows, TickTable, ::testing::ValuesIn(kTickRows),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- The blink across ticks -----------------------------------------------

// The obstacle 600 from the car's front (a tick every 700 ms), then at 660
// (out of range), then back: what the screen shows, each change once.
TEST_F(WarningTest, ObstacleBlinksCyanYellowInRangeAndTurnsWhiteOutOfRange)
{
    UseSoundFile();
    const QPointF inRange = driver.AtPicture(2265, 480);
    const QPointF outOfRange = driver.AtPicture(2265, 420);
    driver.Press(inRange);

    // Fill and readout background, each change once; the white of the start
    // is left out, as a tick may already have come during the press.
    std::vector<std::pair<std::string, std::string>> seen;
    const bool ended = WaitUntil([&] {
        const std::pair shown{Name(FillShown()), Name(DistanceBackShown())};
        if ((seen.empty() && shown.first == "white") || (!seen.empty() && seen.back() == shown))
            return false;
        seen.push_back(shown);
        if (seen.size() == 3)
            driver.Move(outOfRange, Qt::LeftButton);
        else if (seen.size() == 4)
            driver.Move(inRange, Qt::LeftButton);
        return seen.size() == 5;
    });

    ASSERT_TRUE(ended) << seen.size() << " changes seen";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"cyan", "alarm"}, {"yellow", "alarm"}, {"cyan", "alarm"}, {"white", "white"}, {"cyan", "alarm"}};
    EXPECT_EQ(seen, expected);
}

// ---- Sound requests that fail ---------------------------------------------

// An empty list gives the program's folder as the name: every tick in range
// shows the load's message and then the device's refusal of a sound never
// loaded, and the ticks go on, blinking.
TEST_F(WarningTest, EmptyFileListShowsTheLoadsMessageOnEveryTickInRange)
{
    ASSERT_EQ(driver.Find<ComboBox>("Combo1")->ListCount(), 0);
    NothingLoaded();
    std::vector<std::string> fillAtMessage;
    user.KeepMessagesOpenWhile([&] {
        if (fillAtMessage.size() < user.Messages().size())
            fillAtMessage.push_back(Name(FillShown()));
        return false;
    });

    driver.Press(driver.AtPicture(2265, 1005));
    ASSERT_TRUE(WaitUntil([&] { return user.Messages().size() >= 6; }));

    const std::string load = "Error opening input file, rc = 21";
    const std::string refusal = "The sound device cannot play this format";
    const std::vector<std::string> firstSix(user.Messages().begin(), user.Messages().begin() + 6);
    EXPECT_EQ(firstSix, (std::vector<std::string>{load, refusal, load, refusal, load, refusal}));
    const std::vector<std::string> fills(fillAtMessage.begin(), fillAtMessage.begin() + 6);
    EXPECT_EQ(fills, (std::vector<std::string>{"white", "white", "cyan", "cyan", "yellow", "yellow"}));
    EXPECT_EQ(user.MostOpenAtOnce(), 1);
    EXPECT_FALSE(user.GaveUp());
}

// Test Sound's load fails and its message stays open while ticks in range
// come and blink the obstacle: none of them starts a load of its own. Once
// the message is closed, the next tick's request runs.
TEST_F(WarningTest, TickWhileAPlaybackMessageIsOpenStartsNoSecondLoad)
{
    const std::string beep = UseSoundFile();
    driver.Press(driver.AtPicture(2265, 1005));
    ASSERT_TRUE(NextTick());
    ASSERT_TRUE(user.Messages().empty()) << user.Messages().front();
    soundtest::WriteFile(folder.path().toStdString(), "beep.wav", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v'});

    int blinksWhileOpen = 0;
    QColor lastFill;
    user.KeepMessagesOpenWhile([&] {
        if (user.Messages().size() != 1)
            return false;
        const QColor fill = FillShown();
        if (lastFill.isValid() && fill != lastFill)
            ++blinksWhileOpen;
        lastFill = fill;
        return blinksWhileOpen < 2;
    });
    driver.Find<QPushButton>("Command3")->click();

    EXPECT_EQ(user.Messages(), std::vector<std::string>{"Not a wave file"});
    EXPECT_GE(blinksWhileOpen, 2);
    ASSERT_TRUE(WaitUntil([&] { return user.Messages().size() >= 2; }));
    EXPECT_EQ(user.Messages()[1], "Not a wave file");
    EXPECT_EQ(user.MostOpenAtOnce(), 1);
    EXPECT_FALSE(user.GaveUp());
}

}  // namespace
