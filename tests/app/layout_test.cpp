// The window as it opens: its controls, its focus order, its lists and the
// scene in the drawing area.
#include "combo_box.h"
#include "drawing_area.h"
#include "form1.h"
#include "interval_timer.h"
#include "window_driver.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

enum class Kind { Label, Readout, PickList, EditList, Button, Drawing, Frame };

struct ControlRow {
    const char* name;
    Kind kind;
    QRect box;  // logical pixels, within the window or within Frame1
    const char* text;  // null for a list: start-up fills it
    bool visible;
};

// 15 twips to the pixel; each edge of a box on the nearest pixel.
const ControlRow kControls[] = {
    {"Label2", Kind::Label, {8, 12, 57, 17}, "Sound file:", true},
    {"Combo1", Kind::PickList, {64, 10, 185, 19}, nullptr, true},
    {"Command2", Kind::Button, {256, 8, 65, 25}, "Browse...", true},
    {"Picture1", Kind::Drawing, {8, 40, 313, 433}, "", true},
    {"Label1", Kind::Label, {8, 484, 121, 17}, "Distance from obstacle :", true},
    {"DistanceLabel", Kind::Readout, {128, 484, 41, 17}, "", true},
    {"Label3", Kind::Label, {176, 484, 33, 17}, "mm", true},
    {"Command1", Kind::Button, {256, 480, 65, 17}, "Exit", true},
    {"Label8", Kind::Label, {8, 504, 121, 17}, "Left - Right balance :", true},
    {"BalanceLabel", Kind::Readout, {128, 504, 41, 17}, "", true},
    {"Label7", Kind::Label, {176, 504, 97, 17}, "Front - Rear flag :", true},
    {"PanLabel", Kind::Readout, {280, 504, 41, 17}, "", true},
    {"Frame1", Kind::Frame, {0, 528, 329, 65}, "Sound Card Settings", true},
    {"Label10", Kind::Label, {8, 20, 89, 17}, "Front Sound Card", true},
    {"Combo3", Kind::EditList, {96, 16, 225, 19}, nullptr, true},
    {"Label11", Kind::Label, {8, 42, 89, 17}, "Rear Sound Card", true},
    {"Combo4", Kind::EditList, {96, 40, 225, 19}, nullptr, true},
    {"Combo2", Kind::EditList, {96, 536, 225, 19}, nullptr, false},
    {"Command3", Kind::Button, {8, 536, 73, 21}, "Test Sound", false},
};

std::string Text(QWidget* control, Kind kind)
{
    switch (kind) {
    case Kind::Label:
    case Kind::Readout: return static_cast<QLabel*>(control)->text().toStdString();
    case Kind::Button: return static_cast<QPushButton*>(control)->text().toStdString();
    case Kind::Frame: return static_cast<QGroupBox*>(control)->title().toStdString();
    default: return "";
    }
    return "";
}

bool IsKind(QWidget* control, Kind kind)
{
    switch (kind) {
    case Kind::Label: return qobject_cast<QLabel*>(control) && static_cast<QLabel*>(control)->frameShape() == QFrame::NoFrame;
    case Kind::Readout: return qobject_cast<QLabel*>(control) && static_cast<QLabel*>(control)->frameShadow() == QFrame::Sunken;
    case Kind::PickList: return qobject_cast<ComboBox*>(control) && !static_cast<ComboBox*>(control)->isEditable();
    case Kind::EditList: return qobject_cast<ComboBox*>(control) && static_cast<ComboBox*>(control)->isEditable();
    case Kind::Button: return qobject_cast<QPushButton*>(control) != nullptr;
    case Kind::Drawing: return qobject_cast<DrawingArea*>(control) != nullptr;
    case Kind::Frame: return qobject_cast<QGroupBox*>(control) != nullptr;
    }
    return false;
}

class WindowAtStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    Form1 form;
    WindowDriver driver{form};
};

TEST_F(WindowAtStart, OpensAtItsPlaceWithItsClientSizeAndTitle)
{
    EXPECT_EQ(form.geometry(), QRect(153, 111, 331, 596));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Kormel obstacle detection system"));
}

TEST_F(WindowAtStart, EveryControlHasItsKindBoxTextAndVisibilityAlsoAfterTheWindowIsResized)
{
    driver.Window()->resize(700, 900);
    QCoreApplication::processEvents();
    ASSERT_EQ(form.size(), QSize(700, 900));
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        auto* control = driver.Find<QWidget>(row.name);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(IsKind(control, row.kind));
        EXPECT_EQ(control->geometry(), row.box);
        if (row.text) {
            EXPECT_EQ(Text(control, row.kind), row.text);
        }
        EXPECT_EQ(control->isVisible(), row.visible);
    }
}

TEST_F(WindowAtStart, FocusStartsOnTheDrawingAreaAndTabFollowsTheDesignedOrder)
{
    const char* const order[] = {"Command1", "Combo1", "Command2", "Combo4", "Combo3", "Picture1"};
    ASSERT_EQ(QApplication::focusWidget(), driver.Find<QWidget>("Picture1"));
    for (const char* name : order) {
        driver.Key(Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // An editable list takes the focus in its edit field.
        EXPECT_TRUE(focus == driver.Find<QWidget>(name) || focus->parentWidget() == driver.Find<QWidget>(name))
            << "expected " << name << ", focus on " << focus->objectName().toStdString();
    }
}

TEST_F(WindowAtStart, SoundCardFrameShowsItsTitleAboveAnOutline)
{
    const QImage image = driver.Find<QGroupBox>("Frame1")->grab().toImage();
    const int middle = image.height() * 2 / 3;
    // Left of the lists' captions: the outline, darker than the inside.
    EXPECT_LT(image.pixelColor(1, middle).lightness() + 10, image.pixelColor(4, middle).lightness());
    // The title's letters, above the first list's caption, end before the
    // outline begins.
    const int firstCaption = driver.Find<QLabel>("Label10")->y();
    int titleBottom = -1;
    for (int y = 0; y < firstCaption; ++y) {
        for (int x = 4; x < 100; ++x) {
            if (image.pixelColor(x, y).lightness() < 100)
                titleBottom = y;
        }
    }
    // Right of the lists, going down: the first dark row is the outline's.
    const int inside = image.pixelColor(4, middle).lightness();
    int outlineTop = -1;
    for (int y = 0; y < middle && outlineTop < 0; ++y) {
        if (image.pixelColor(image.width() - 4, y).lightness() + 10 < inside)
            outlineTop = y;
    }
    EXPECT_GT(titleBottom, 0) << "no title";
    EXPECT_GT(outlineTop, titleBottom);
}

TEST_F(WindowAtStart, ReadoutsAreEmptyAndNoListHasASelectionWithoutEntries)
{
    for (const char* name : {"DistanceLabel", "BalanceLabel", "PanLabel"})
        EXPECT_TRUE(driver.Find<QLabel>(name)->text().isEmpty()) << name;
    EXPECT_EQ(driver.Find<ComboBox>("Combo1")->ListCount(), 0);
    EXPECT_EQ(driver.Find<ComboBox>("Combo1")->ListIndex(), -1);
}

// The warning's timer runs from the moment the window is made, before its
// first tick has set another interval.
TEST(WindowJustMade, Timer1IsEnabledWithAnIntervalOfOneSecond)
{
    Form1 form;
    const auto* timer = WindowDriver(form).Find<IntervalTimer>("Timer1");
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Interval(), 1000);
    EXPECT_TRUE(timer->Enabled());
}

// ---- The scene ---------------------------------------------------------------

struct PixelRow {
    const char* what;
    double X, Y;  // twips of the drawing area
    QColor colour;
};

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kLightRed(255, 192, 192);
const QColor kRedInverted(0, 63, 63);

const PixelRow kSceneAtStart[] = {
    {"background", 4500, 300, kWhite},
    {"obstacle's centre over the background", 300, 300, kBlack},
    {"obstacle's border over the background", 300, 15, kBlack},
    {"just below the obstacle's box", 300, 610, kWhite},
    {"front range circle's cap", 1100, 1100, kLightRed},
    {"front detection area", 2262, 800, kLightRed},
    {"range circle hidden beside the car", 700, 2000, kWhite},
    {"front-left wheel beside the body", 1110, 2100, kBlack},
    {"body over the wheel", 1190, 2100, QColor(192, 192, 0)},
    {"glass around the roof", 2262, 2400, QColor(192, 255, 192)},
    {"roof", 2262, 3600, QColor(128, 128, 0)},
    {"left tail light", 1446, 4866, QColor(255, 0, 0)},
    {"grey bar across the front", 2262, 1500, QColor(192, 192, 192)},
    {"rear detection area", 2262, 5500, kLightRed},
};

TEST_F(WindowAtStart, SceneShowsEachObjectInItsStackingOrder)
{
    const QImage picture = driver.PictureImage();
    for (const PixelRow& row : kSceneAtStart)
        EXPECT_EQ(driver.PixelAt(picture, row.X, row.Y), row.colour) << row.what;
}

TEST_F(WindowAtStart, DraggedObstacleInvertsTheAreaBeneathAndLeavesNoTrace)
{
    driver.Press(driver.AtPicture(2262, 780));
    driver.Release(driver.AtPicture(2262, 780));
    const QImage picture = driver.PictureImage();
    EXPECT_EQ(driver.PixelAt(picture, 2262, 800), kRedInverted) << "white fill over the light-red area";
    EXPECT_EQ(driver.PixelAt(picture, 1980, 780), kRedInverted) << "border over the light-red area";
    EXPECT_EQ(driver.PixelAt(picture, 300, 300), kWhite) << "where the obstacle started";
    EXPECT_EQ(driver.PixelAt(picture, 2262, 1100), kLightRed) << "just below the obstacle";
}

// Pixels of a box of the drawing area (twips) that lie inside the obstacle's
// interior when the obstacle is centred at (cx, cy).
template <class Visit>
void ForEachInteriorPixel(const QImage& picture, const WindowDriver& driver, QRectF box, double cx, double cy,
                          Visit visit)
{
    for (double y = box.top(); y < box.bottom(); y += 15) {
        for (double x = box.left(); x < box.right(); x += 15) {
            if (std::hypot(x - cx, y - cy) < 250)
                visit(driver.PixelAt(picture, x, y));
        }
    }
}

bool NearWhite(const QColor& colour)
{
    return colour.red() > 200 && colour.green() > 200 && colour.blue() > 200;
}

bool Dark(const QColor& colour)
{
    return colour.red() + colour.green() + colour.blue() < 150;
}

TEST_F(WindowAtStart, RearCaptionAndDottedLineStayVisibleOverTheObstacle)
{
    // Under the dotted line: every dot black, every gap the inverted area.
    driver.Click(driver.AtPicture(2226, 5600));
    QImage picture = driver.PictureImage();
    int dots = 0;
    ForEachInteriorPixel(picture, driver, QRectF(1926, 5640, 600, 1), 2226, 5600, [&](const QColor& colour) {
        EXPECT_TRUE(colour == kBlack || colour == kRedInverted) << colour.name().toStdString();
        dots += colour == kBlack;
    });
    EXPECT_GT(dots, 5);

    // Under the caption: dark letters over the inverted area, none inverted.
    driver.Click(driver.AtPicture(2226, 5286));
    picture = driver.PictureImage();
    int letters = 0;
    ForEachInteriorPixel(picture, driver, QRectF(1560, 5160, 1332, 252), 2226, 5286, [&](const QColor& colour) {
        EXPECT_FALSE(NearWhite(colour)) << colour.name().toStdString();
        letters += Dark(colour);
    });
    EXPECT_GT(letters, 5);
}

}  // namespace
