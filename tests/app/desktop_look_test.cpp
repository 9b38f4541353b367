// The window on the user's desktop: every text readable in a dark colour
// scheme, at start, out of range and in range, measured from the pixels; the
// drawing area the same picture in every scheme; the window grown with the
// user's text size, within the screen, with every caption fitting; and its
// icon. These run offscreen and on X11 (tests/app/CMakeLists.txt runs them
// again on desktops of larger text: KORMEL_FONT_POINTS sets the desktop
// font's size, KORMEL_EXPECTED_GROWTH says how much larger than its designed
// 331 x 596 the window must then show, in device pixels).
#include "combo_box.h"
#include "contrast.h"
#include "desktop_look.h"
#include "drawing_area.h"
#include "form1.h"
#include "group_frame.h"
#include "interval_timer.h"
#include "modal_user.h"
#include "scene.h"
#include "window_driver.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

const QSize kDesignedClient(331, 596);
const QColor kWhite(255, 255, 255);
const QColor kAlarm(255, 192, 192);
const QColor kLightRed(255, 192, 192);
const QColor kRedInverted(0, 63, 63);

// ---- Text on the screen ------------------------------------------------------

// A text the window shows, and the box of the window's logical pixels that
// holds it with what lies behind it and nothing else.
struct ShownText {
    std::string what;
    QRect box;
};

QRect InWindow(const QWidget& form, const QWidget* widget, const QRect& box)
{
    return QRect(widget->mapTo(&form, box.topLeft()), box.size());
}

// Every text the window shows now: captions and readouts inside their
// frames, each button's text where the style centres it, the frame's
// caption, the text in each list's field, and the scene's two captions.
std::vector<ShownText> TextsShown(const Form1& form)
{
    std::vector<ShownText> texts;
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty())
            texts.push_back({label->objectName().toStdString(), InWindow(form, label, label->contentsRect())});
    }
    for (const QPushButton* button : form.findChildren<QPushButton*>()) {
        if (!button->isVisible())
            continue;
        QRect text(QPoint(), button->fontMetrics().boundingRect(button->text()).size() + QSize(4, 2));
        text.moveCenter(button->rect().center());
        texts.push_back({button->objectName().toStdString(),
                         InWindow(form, button, text & button->rect().adjusted(3, 3, -3, -3))});
    }
    for (const ComboBox* list : form.findChildren<ComboBox*>()) {
        // The field left of the list's arrow.
        if (list->isVisible() && !list->currentText().isEmpty())
            texts.push_back({list->objectName().toStdString(),
                             InWindow(form, list, list->rect().adjusted(3, 3, -list->height() - 3, -3))});
    }
    const auto* frame = form.findChild<GroupFrame*>(QStringLiteral("Frame1"));
    texts.push_back({"Frame1", InWindow(form, frame, frame->CaptionBox())});
    const auto* picture = form.findChild<DrawingArea*>(QStringLiteral("Picture1"));
    for (const char* name : {"Label5", "Label6"}) {
        const Scene::Object* caption = Scene::Find(name);
        const QRect box = picture->Scale().Box(caption->left, caption->top, caption->width, caption->height);
        texts.push_back({name, InWindow(form, picture, box.translated(picture->contentsRect().topLeft()))});
    }
    return texts;
}

// The contrast of a text with what lies behind it, from the pixels of its
// box: behind it is the colour that most of the box shows, and the text's
// colour is the one of its pixels that differs most from that. A text drawn
// in its background's colour shows no pixel that differs, and its contrast
// is 1.
double ShownContrast(const QImage& window, const QRect& logicalBox)
{
    const double ratio = window.devicePixelRatio();
    const QRect box = QRect(QPoint(static_cast<int>(logicalBox.left() * ratio), static_cast<int>(logicalBox.top() * ratio)),
                            QSize(static_cast<int>(logicalBox.width() * ratio), static_cast<int>(logicalBox.height() * ratio))) &
                      window.rect();
    std::map<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[window.pixel(x, y) | 0xFF000000u];
    }
    if (counts.empty())
        return 0;
    QRgb back = counts.begin()->first;
    for (const auto& [colour, count] : counts) {
        if (count > counts[back])
            back = colour;
    }
    double most = 1;
    for (const auto& [colour, count] : counts)
        most = std::max(most, Contrast::Ratio(QColor::fromRgb(colour), QColor::fromRgb(back)));
    return most;
}

// Every text shown keeps 4.5:1 with what lies behind it. Returns how many
// texts were measured.
int ExpectEveryTextReadable(Form1& form, const char* when)
{
    const QImage window = form.grab().toImage();
    const std::vector<ShownText> texts = TextsShown(form);
    for (const ShownText& text : texts) {
        EXPECT_GE(ShownContrast(window, text.box), Contrast::kReadable) << text.what << " " << when;
    }
    return static_cast<int>(texts.size());
}

// ---- A window in qt6ct's dark scheme -------------------------------------------

class DarkScheme : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(look.UseDarkScheme()) << "qt6ct's colour schemes are missing: run scripts/install-deps";
        ASSERT_EQ(QApplication::style()->name().toStdString(), "fusion");
        form.emplace();
        driver.emplace(*form);
        form->Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&*form));
    }

    // Waits for the tick that gives the distance readout `colour`.
    bool TickGives(const QColor& colour)
    {
        const auto* readout = driver->Find<QLabel>("DistanceLabel");
        return WaitUntil([&] { return readout->palette().color(QPalette::Window) == colour; });
    }

    DesktopLook look;
    std::optional<Form1> form;
    std::optional<WindowDriver> driver;
    // Answers the messages of a tick in range: there is no sound file.
    ModalUser user;
};

TEST_F(DarkScheme, EveryTextKeepsItsContrastAtStartOutOfRangeAndInRange)
{
    EXPECT_GE(ExpectEveryTextReadable(*form, "at start"), 12);

    // Ahead of the car, 780 from it: out of range, the readout white.
    driver->Click(driver->AtPicture(2265, 300));
    ASSERT_TRUE(TickGives(kWhite)) << "no tick out of range";
    EXPECT_GE(ExpectEveryTextReadable(*form, "out of range"), 15);

    // 300 in front of the car: in range, the readout in the alarm colour.
    driver->Click(driver->AtPicture(2265, 780));
    ASSERT_TRUE(TickGives(kAlarm)) << "no tick in range";
    EXPECT_GE(ExpectEveryTextReadable(*form, "in range"), 15);
}

// The drawing area inside its frame, as it shows.
QImage SceneShown(const WindowDriver& driver)
{
    const auto* picture = driver.Find<DrawingArea>("Picture1");
    const QImage image = driver.PictureImage();
    const double ratio = image.devicePixelRatio();
    const QRect inside = picture->contentsRect();
    return image.copy(QRect(static_cast<int>(inside.x() * ratio), static_cast<int>(inside.y() * ratio),
                            static_cast<int>(inside.width() * ratio), static_cast<int>(inside.height() * ratio)));
}

// The scene at start and with the obstacle over the front detection area,
// in the light scheme or qt6ct's dark one.
std::vector<QImage> ScenesIn(bool dark)
{
    DesktopLook look;
    if (dark && !look.UseDarkScheme())
        return {};
    Form1 form;
    WindowDriver driver(form);
    driver.Find<IntervalTimer>("Timer1")->SetEnabled(false);
    form.Start();
    if (!QTest::qWaitForWindowExposed(&form))
        return {};
    std::vector<QImage> scenes{SceneShown(driver)};
    driver.Click(driver.AtPicture(2262, 780));
    scenes.push_back(SceneShown(driver));
    return scenes;
}

TEST(DarkSchemeScene, DrawingAreaIsTheSamePictureAsInTheLightScheme)
{
    const std::vector<QImage> light = ScenesIn(false);
    const std::vector<QImage> dark = ScenesIn(true);
    ASSERT_EQ(light.size(), 2u);
    ASSERT_EQ(dark.size(), 2u) << "qt6ct's colour schemes are missing: run scripts/install-deps";
    const char* const when[] = {"at start", "with the obstacle in front"};
    for (std::size_t i = 0; i < light.size(); ++i) {
        ASSERT_EQ(light[i].size(), dark[i].size()) << when[i];
        int differing = 0;
        for (int y = 0; y < light[i].height(); ++y) {
            for (int x = 0; x < light[i].width(); ++x)
                differing += (light[i].pixel(x, y) & 0xFFFFFF) != (dark[i].pixel(x, y) & 0xFFFFFF);
        }
        EXPECT_EQ(differing, 0) << "pixels that differ " << when[i];
    }
}

// ---- The window's size on the desktop ------------------------------------------

double EnvironmentNumber(const char* name, double otherwise)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? otherwise : std::atof(value.constData());
}

// Every caption and readout fits its box in the window's font, the frame's
// caption its room, and the scene's caption its box in the drawing area.
void ExpectEveryCaptionFits(const Form1& form)
{
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
            << label->objectName().toStdString();
        EXPECT_LE(label->fontMetrics().height(), label->height()) << label->objectName().toStdString();
    }
    for (const QPushButton* button : form.findChildren<QPushButton*>()) {
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 6)
            << button->objectName().toStdString();
    }
    const auto* frame = form.findChild<GroupFrame*>(QStringLiteral("Frame1"));
    EXPECT_LE(frame->fontMetrics().horizontalAdvance(frame->title()), frame->CaptionRoom());
    const auto* picture = form.findChild<DrawingArea*>(QStringLiteral("Picture1"));
    const Scene::Object* caption = Scene::Find("Label5");
    EXPECT_LE(picture->fontMetrics().horizontalAdvance(QString::fromUtf8(caption->caption)),
              picture->Scale().ToPixels(caption->width));
}

class GrownWindow : public ::testing::Test {
protected:
    void Make()
    {
        form.emplace();
        driver.emplace(*form);
        driver->Find<IntervalTimer>("Timer1")->SetEnabled(false);
        form->Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&*form));
    }

    DesktopLook look;
    std::optional<Form1> form;
    std::optional<WindowDriver> driver;
};

// On a desktop with larger text the window is as much larger, in the
// screen's device pixels, whether the desktop scales through Qt's device
// pixel ratio or through its logical resolution (never both at once), and
// nothing in it is cut off; the obstacle still goes where the pointer is.
TEST_F(GrownWindow, IsAsLargeAsTheDesktopsTextAsksAndEveryCaptionFits)
{
    const double points = EnvironmentNumber("KORMEL_FONT_POINTS", 0);
    if (points > 0)
        look.UseFontOfSize(points);
    Make();
    const double expected = EnvironmentNumber("KORMEL_EXPECTED_GROWTH", 1);
    const double ratio = form->devicePixelRatioF();
    EXPECT_NEAR(form->width() * ratio / kDesignedClient.width(), expected, 0.01);
    EXPECT_NEAR(form->height() * ratio / kDesignedClient.height(), expected, 0.01);

    // About 300 in front of the car, mid-width, on the pixel there: the
    // obstacle centred under the pointer, the readouts filled.
    const TwipsScale& scale = driver->Find<DrawingArea>("Picture1")->Scale();
    const double X = scale.ToTwips(scale.ToPixels(2262));
    const double Y = scale.ToTwips(scale.ToPixels(780));
    driver->Click(driver->AtPicture(X, Y));
    const auto* picture = driver->Find<DrawingArea>("Picture1");
    EXPECT_NEAR(picture->BallLeft() + 300, X, 0.01);
    EXPECT_NEAR(picture->BallTop() + 300, Y, 0.01);
    EXPECT_FALSE(driver->Find<QLabel>("DistanceLabel")->text().isEmpty());
    ExpectEveryCaptionFits(*form);
    const QImage shown = driver->PictureImage();
    EXPECT_EQ(driver->PixelAt(shown, X, Y), kRedInverted) << "the obstacle's centre under the pointer";
    EXPECT_EQ(driver->PixelAt(shown, X, Y + 330), kLightRed) << "just below the obstacle";
}

// With a desktop font large enough to grow the window past the screen, it
// grows only as far as the screen's available area, leaving room for a
// title bar, and every caption still fits.
TEST_F(GrownWindow, NeverLargerThanTheScreensAvailableArea)
{
    look.UseFontOfSize(24);
    Make();
    const QRect available = form->screen()->availableGeometry();
    EXPECT_LE(form->height(), available.height() - QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight));
    EXPECT_LE(form->width(), available.width());
    EXPECT_TRUE(available.contains(form->geometry())) << "at " << form->x() << ", " << form->y();
    EXPECT_GE(form->width(), kDesignedClient.width());
    EXPECT_GE(form->height(), kDesignedClient.height());
    driver->Click(driver->AtPicture(2262, 780));
    ExpectEveryCaptionFits(*form);
}

// ---- The icon ------------------------------------------------------------------

// The window's icon is the program's: the car's light-red detection areas
// are drawn in it. On X11 the window manager and task switchers read it from
// the window's _NET_WM_ICON.
TEST(ProgramIcon, WindowShowsTheProgramsIcon)
{
    Form1 form;
    form.Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QIcon icon = form.windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QImage drawn = icon.pixmap(QSize(64, 64)).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(drawn.isNull()) << "the icon cannot be drawn: is Qt's SVG icon engine (libqt6svg6) installed?";
    int lightRed = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            lightRed += drawn.pixel(x, y) == QColor(255, 192, 192).rgba();
    }
    EXPECT_GT(lightRed, 100) << "the icon does not show the detection areas";

    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return;
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(form.winId()),
                                          QStringLiteral("-len"), QStringLiteral("16"), QStringLiteral("_NET_WM_ICON")});
    ASSERT_TRUE(xprop.waitForFinished(30000));
    const QString said = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    EXPECT_TRUE(said.startsWith(QStringLiteral("_NET_WM_ICON(CARDINAL) = "))) << said.toStdString();
}

}  // namespace
