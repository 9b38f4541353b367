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

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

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

// The window's font is one in which every caption fits its box whole.
TEST_F(WindowAtStart, EveryCaptionFitsItsBoxInTheWindowsFont)
{
    for (const ControlRow& row : kControls) {
        if (!row.text || !*row.text || row.kind == Kind::Frame)
            continue;
        auto* control = driver.Find<QWidget>(row.name);
        const int needed = control->fontMetrics().horizontalAdvance(QString::fromUtf8(row.text));
        EXPECT_LE(needed, control->contentsRect().width()) << row.name;
        EXPECT_LE(control->fontMetrics().height(), control->height()) << row.name;
    }
    EXPECT_LE(form.font().pointSizeF(), QApplication::font().pointSizeF());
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

// The frame's etched border: its top line runs through the caption's line of
// text, clearly darker than the window, and is left out where the caption
// stands.
TEST_F(WindowAtStart, SoundCardFrameLineIsInterruptedByItsCaption)
{
    auto* frame = driver.Find<QGroupBox>("Frame1");
    // As the window shows it, on the window's background.
    const QImage image = form.grab(frame->geometry()).toImage();
    const double ratio = image.devicePixelRatio();
    const auto at = [&](int x, int y) {
        return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio)).lightness();
    };
    const int window = at(4, frame->height() * 2 / 3);
    const int firstCaption = driver.Find<QLabel>("Label10")->y();

    // The caption's letters, above the first list's caption.
    int inkLeft = frame->width(), inkRight = -1, inkTop = -1, inkBottom = -1;
    for (int y = 0; y < firstCaption; ++y) {
        for (int x = 4; x < frame->width() / 2; ++x) {
            if (at(x, y) < 100) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
                inkTop = inkTop < 0 ? y : inkTop;
                inkBottom = y;
            }
        }
    }
    ASSERT_GE(inkTop, 0) << "no caption";

    // The top line, found going down right of the caption.
    const int lineX = frame->width() - 12;
    int lineY = -1;
    for (int y = 0; y < firstCaption && lineY < 0; ++y) {
        if (at(lineX, y) + 50 < window)
            lineY = y;
    }
    ASSERT_GE(lineY, 0) << "no line darker than the window";
    EXPECT_GT(lineY, inkTop) << "the line runs through the caption";
    EXPECT_LT(lineY, inkBottom) << "the line runs through the caption";
    EXPECT_LT(at(2, lineY) + 50, window) << "the line left of the caption";
    EXPECT_GE(at(inkLeft - 2, lineY) + 10, window) << "left out just before the caption";
    EXPECT_GE(at(inkRight + 2, lineY) + 10, window) << "left out just after the caption";
    // The left edge, down beside the lists' captions.
    EXPECT_LT(at(0, frame->height() * 2 / 3) + 50, window);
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

// The rows of a label's box, as the window shows it, that hold dark ink:
// the first and the last; -1 for none.
std::pair<int, int> InkRows(QWidget& form, QWidget* label)
{
    const QImage image = form.grab(label->geometry()).toImage();
    const double ratio = image.devicePixelRatio();
    const int frame = static_cast<int>(std::ceil(2 * ratio));  // the readouts' sunken edges left out
    std::pair rows{-1, -1};
    for (int y = frame; y < image.height() - frame; ++y) {
        for (int x = frame; x < image.width() - frame; ++x) {
            if (image.pixelColor(x, y).lightness() < 100) {
                rows.first = rows.first < 0 ? y : rows.first;
                rows.second = y;
            }
        }
    }
    return rows;
}

// Each readout beside its caption, once a position has filled them: its
// text is centred across its box and at the top, level with the caption's
// (the readout's sunken edge sets it off by its width).
TEST_F(WindowAtStart, ReadoutTextsStandAtTheTopLevelWithTheirCaptions)
{
    driver.Click(driver.AtPicture(2262, 780));
    const std::pair<const char*, const char*> rows[] = {
        {"DistanceLabel", "Label1"}, {"BalanceLabel", "Label8"}, {"PanLabel", "Label7"}};
    const double ratio = form.devicePixelRatioF();
    for (const auto& [readoutName, captionName] : rows) {
        SCOPED_TRACE(readoutName);
        auto* readout = driver.Find<QLabel>(readoutName);
        auto* caption = driver.Find<QLabel>(captionName);
        ASSERT_FALSE(readout->text().isEmpty());
        ASSERT_EQ(readout->y(), caption->y());
        const int readoutTop = InkRows(form, readout).first;
        const int captionTop = InkRows(form, caption).first;
        ASSERT_GE(readoutTop, 0);
        ASSERT_GE(captionTop, 0);
        EXPECT_GE(readoutTop, captionTop);
        EXPECT_LE(readoutTop, captionTop + readout->frameWidth() * ratio);
    }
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
