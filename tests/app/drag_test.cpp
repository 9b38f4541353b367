// Dragging the obstacle over the drawing area: where the marker goes, what
// the three readouts say, which sound device is chosen and what balance it
// is given, with input entering through the window.
#include "combo_box.h"
#include "drawing_area.h"
#include "form1.h"
#include "global_module.h"
#include "interval_timer.h"
#include "wave_out.h"
#include "window_driver.h"

#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The sound server's two devices: 0 front, 1 rear.
constexpr int32_t kFront = 0;
constexpr int32_t kRear = 1;
// Marks the device choice and the levels as the test left them.
constexpr int32_t kNoDevice = 7;
constexpr uint32_t kUntouched = 0x12345678;

constexpr uint32_t Levels(uint32_t left, uint32_t right)
{
    return left | right << 16;
}

struct Shown {
    float ballLeft, ballTop;
    const char* distance;
    const char* balance;
    const char* zone;
    int32_t deviceId;
    uint32_t frontLevels, rearLevels;
};

// Nothing of a refused position reaches the screen or the sound.
constexpr Shown kUnchanged{0, 0, "", "", "", kNoDevice, kUntouched, kUntouched};

struct DragRow {
    const char* where;
    float X, Y;
    Shown shown;
};

// The pointer sits on whole logical pixels, 15 twips apart.
const DragRow kDragRows[] = {
    {"in front, readout below the balance passed", 2250, 780, {1950, 480, "300", "49%", "Front", kFront, Levels(0xFFFF, 0xFFFF), kUntouched}},
    {"in front, balance rounds up", 2265, 780, {1965, 480, "300", "50%", "Front", kFront, Levels(0xFAE0, 0xFFFF), kUntouched}},
    {"in front, a quarter", 1860, 780, {1560, 480, "300", "25%", "Front", kFront, Levels(0xFFFF, 0x851E), kUntouched}},
    {"in front, just clear", 1455, 1080, {1155, 780, "0", "0%", "Front", kFront, Levels(0xFFFF, 0x051F), kUntouched}},
    {"front left corner", 900, 1200, {600, 900, "132", "0%", "Front", kFront, Levels(0xFFFF, 0x0000), kUntouched}},
    {"front right corner", 3495, 1200, {3195, 900, "40", "100%", "Front", kFront, Levels(0x0000, 0xFFFF), kUntouched}},
    {"left of the car", 600, 3000, {300, 2700, "252", "0%", "Side", kNoDevice, kUntouched, kUntouched}},
    {"rear left corner", 900, 5400, {600, 5100, "307", "0%", "Rear", kRear, kUntouched, Levels(0xFFFF, 0x0000)}},
    {"too close in front", 2010, 1500, kUnchanged},
    {"inside the car", 2265, 3000, kUnchanged},
};

void PrintTo(const DragRow& row, std::ostream* out)
{
    *out << row.where << " (" << row.X << ", " << row.Y << ")";
}

enum class Gesture { Press, MoveWithLeftHeld, Release };

std::string GestureName(Gesture gesture)
{
    switch (gesture) {
    case Gesture::Press: return "Press";
    case Gesture::MoveWithLeftHeld: return "MoveWithLeftHeld";
    case Gesture::Release: return "Release";
    }
    return "";
}

void PrintTo(Gesture gesture, std::ostream* out)
{
    *out << GestureName(gesture);
}

// A window with both devices listed, the rear list pointing at the rear
// device, and the device choice and levels marked.
class DraggingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_EQ(driver.Find<ComboBox>("Combo3")->ListCount(), 2) << "the private sound server's two devices";
        driver.Find<ComboBox>("Combo4")->SetListIndex(kRear);
        GlobalModule::DeviceID = kNoDevice;
        waveOutSetVolume(kFront, kUntouched);
        waveOutSetVolume(kRear, kUntouched);
    }

    Shown WhatIsShown() const
    {
        const auto* ball = driver.Find<DrawingArea>("Picture1");
        return {ball->BallLeft(),
                ball->BallTop(),
                nullptr,
                nullptr,
                nullptr,
                GlobalModule::DeviceID,
                DeviceLevels(kFront),
                DeviceLevels(kRear)};
    }

    void ExpectShown(const Shown& expected) const
    {
        const Shown shown = WhatIsShown();
        EXPECT_EQ(shown.ballLeft, expected.ballLeft);
        EXPECT_EQ(shown.ballTop, expected.ballTop);
        EXPECT_EQ(Caption("DistanceLabel"), expected.distance);
        EXPECT_EQ(Caption("BalanceLabel"), expected.balance);
        EXPECT_EQ(Caption("PanLabel"), expected.zone);
        EXPECT_EQ(shown.deviceId, expected.deviceId);
        EXPECT_EQ(shown.frontLevels, expected.frontLevels) << std::hex << shown.frontLevels;
        EXPECT_EQ(shown.rearLevels, expected.rearLevels) << std::hex << shown.rearLevels;
    }

    std::string Caption(const char* name) const { return driver.Find<QLabel>(name)->text().toStdString(); }

    // Holds the left button down without changing anything: a press with the
    // pointer over the car is refused.
    void HoldLeftOverTheCar() { driver.Press(driver.AtPicture(2265, 3000)); }

    Form1 form;
    WindowDriver driver{form};
};

class DragTable : public DraggingTest, public ::testing::WithParamInterface<std::tuple<DragRow, Gesture>> {};

TEST_P(DragTable, MarkerReadoutsDeviceAndBalanceFollowThePointer)
{
    const auto& [row, gesture] = GetParam();
    const QPointF at = driver.AtPicture(row.X, row.Y);
    switch (gesture) {
    case Gesture::Press:
        driver.Press(at);
        break;
    case Gesture::MoveWithLeftHeld:
        HoldLeftOverTheCar();
        driver.Move(at, Qt::LeftButton);
        break;
    case Gesture::Release:
        HoldLeftOverTheCar();
        driver.Release(at);
        break;
    }
    ExpectShown(row.shown);
}

INSTANTIATE_TEST_SUITE_P(Rows, DragTable,
                         ::testing::Combine(::testing::ValuesIn(kDragRows),
                                            ::testing::Values(Gesture::Press, Gesture::MoveWithLeftHeld,
                                                              Gesture::Release)),
                         [](const auto& row) {
                             std::string name = std::get<0>(row.param).where;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name + "_" + GestureName(std::get<1>(row.param));
                         });

TEST_F(DraggingTest, OtherButtonsAndLeftWithRightHeldChangeNothing)
{
    const QPointF accepted = driver.AtPicture(2265, 780);
    const QPointF alsoAccepted = driver.AtPicture(900, 1200);
    driver.Press(accepted, Qt::RightButton);
    // Qt drops a move that leaves the pointer where it was: this one goes to
    // another accepted point.
    driver.Move(alsoAccepted, Qt::LeftButton | Qt::RightButton);
    driver.Release(alsoAccepted, Qt::RightButton);
    driver.Press(alsoAccepted, Qt::MiddleButton);
    driver.Release(alsoAccepted, Qt::MiddleButton);
    driver.Move(alsoAccepted, Qt::NoButton);
    ExpectShown(kUnchanged);
}

TEST_F(DraggingTest, FrontListWithTypedTextSendsTheBalanceToTheDefaultDevice)
{
    driver.Click(driver.AtControl("Combo3"));
    driver.Key(Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(driver.Find<ComboBox>("Combo3")->ListIndex(), -1);

    driver.Press(driver.AtPicture(2265, 780));
    EXPECT_EQ(GlobalModule::DeviceID, -1);
    EXPECT_EQ(Caption("PanLabel"), "Front");

    // Picking an entry again selects it.
    driver.Click(driver.AtControl("Combo3"));
    driver.Key(Qt::Key_Down);
    EXPECT_EQ(driver.Find<ComboBox>("Combo3")->ListIndex(), 1);
}

TEST_F(DraggingTest, PointerBeyondTheAreasEdgesIsFollowedWhileTheLeftButtonIsHeld)
{
    driver.Press(driver.AtPicture(2265, 780));
    driver.Move(driver.AtPicture(2265, -405), Qt::LeftButton);
    EXPECT_EQ(WhatIsShown().ballTop, -705);
    EXPECT_EQ(Caption("DistanceLabel"), "1485");

    // Released beyond the window's right edge, beside the car.
    driver.Release(driver.AtPicture(4995, 3000));
    ExpectShown({4695, 2700, "1323", "100%", "Side", kFront, Levels(0x0000, 0xFFFF), kUntouched});
}

// A move yields between its readouts and its zone: a newer move that comes
// in then runs to its end first, and the older move goes on with the zone
// and balance of the newer position, even a refused one.
TEST_F(DraggingTest, NewerMoveRunsInsideAnOlderMovesYield)
{
    HoldLeftOverTheCar();
    QTimer::singleShot(0, &form, [this] { driver.Move(driver.AtPicture(2025, 5000), Qt::LeftButton); });
    driver.Move(driver.AtPicture(2265, 780), Qt::LeftButton);

    // Marker and readouts of the older, accepted move; zone, device and
    // balance of the newer, refused one behind the car (balance 0.354: 36).
    ExpectShown({1965, 480, "300", "50%", "Rear", kRear, kUntouched, Levels(0xFFFF, 47185)});
}

// ---- What the screen shows after a drag ------------------------------------

struct DragPath {
    const char* name;
    std::vector<QPointF> twips;  // the press, the moves with the left button held, the release
};

void PrintTo(const DragPath& path, std::ostream* out)
{
    *out << path.name;
}

const DragPath kDragPaths[] = {
    // Each move a pixel or three: the boxes the obstacle left and entered
    // overlap, and both readouts change.
    {"SmallStepsAlongTheFront", {{1455, 780}, {1470, 780}, {1515, 795}, {1560, 840}, {1605, 870}, {1650, 900}}},
    // Far apart, through a refused position, into the rear area and beside
    // the car.
    {"JumpsAroundTheCar", {{900, 1200}, {3495, 1200}, {2010, 1500}, {2100, 5500}, {600, 3000}}},
    // Half out of view over the area's edges and corners, and beyond them.
    {"OverTheEdges", {{150, 150}, {0, 1500}, {-100, -100}, {4700, 3000}, {4620, 6420}}},
};

class ScreenAfterDrag : public DraggingTest, public ::testing::WithParamInterface<DragPath> {
protected:
    // The part of the window's picture on the screen that `widget` covers.
    QImage OnScreen(const QWidget* widget) const
    {
        const QImage screen = form.screen()->grabWindow(form.winId()).toImage();
        return screen.copy(QRect(widget->mapTo(&form, QPoint(0, 0)), widget->size())).convertToFormat(QImage::Format_RGB32);
    }

    static QImage Painted(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// The drawing area and the readouts repaint only what a move changes; what
// the screen shows after a drag is what a window shows that was given only
// the drag's last position. Ticks are stopped in both, so that neither
// obstacle blinks.
TEST_P(ScreenAfterDrag, ShowsWhatAWindowGivenOnlyTheLastPositionShows)
{
    Form1 other;
    WindowDriver otherDriver{other};
    other.Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    for (WindowDriver* each : {&driver, &otherDriver})
        each->Find<IntervalTimer>("Timer1")->SetEnabled(false);

    const std::vector<QPointF>& points = GetParam().twips;
    driver.Press(driver.AtPicture(points.front().x(), points.front().y()));
    for (size_t i = 1; i + 1 < points.size(); ++i)
        driver.Move(driver.AtPicture(points[i].x(), points[i].y()), Qt::LeftButton);
    driver.Release(driver.AtPicture(points.back().x(), points.back().y()));
    otherDriver.Click(otherDriver.AtPicture(points.back().x(), points.back().y()));
    QCoreApplication::processEvents();

    for (const char* name : {"Picture1", "DistanceLabel", "BalanceLabel", "PanLabel"})
        EXPECT_TRUE(OnScreen(driver.Find<QWidget>(name)) == Painted(otherDriver.Find<QWidget>(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(Paths, ScreenAfterDrag, ::testing::ValuesIn(kDragPaths),
                         [](const auto& path) { return std::string(path.param.name); });

}  // namespace
