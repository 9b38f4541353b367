// The whole window as it shows, pixel for pixel, against reference pictures
// that a person has looked at (window-pictures/ beside this file): the
// drawing area with its scene and every control, at start, with the
// obstacle in the front detection area, and after a tick out of range and
// in range, in the usual light scheme and in qt6ct's dark one, at the
// screen's scale. A picture
// that differs fails its test and is left, with a picture of where it
// differs, in the build's window-pictures/ folder beside the test's log.
//
// What the window shows depends on the machine only through its font,
// style, resolution and the sound cards it lists: the test's environment
// pins the first three (CMakeLists.txt beside this file) and the private
// sound server gives the cards; each is checked before a picture is taken,
// so that a machine that differs says how. After a change meant to change
// the window: tests/app/make-reference-pictures.
#include "combo_box.h"
#include "desktop_look.h"
#include "form1.h"
#include "interval_timer.h"
#include "modal_user.h"
#include "window_driver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

enum class Scheme { Light, Dark };

struct PictureRow {
    const char* name;
    Scheme scheme;
    std::function<void(Form1&, WindowDriver&)> arrange;
};

void PrintTo(const PictureRow& row, std::ostream* out)
{
    *out << row.name;
}

// Runs Timer1 until a tick has given the distance readout `colour`. A tick
// in range finds no sound file to play: its two messages are answered.
void OneTickGives(WindowDriver& driver, const QColor& colour)
{
    auto* timer = driver.Find<IntervalTimer>("Timer1");
    const auto* readout = driver.Find<QLabel>("DistanceLabel");
    timer->SetEnabled(true);
    const bool ticked = WaitUntil([&] { return readout->palette().color(QPalette::Window) == colour; });
    timer->SetEnabled(false);
    ASSERT_TRUE(ticked) << "no tick gave the distance readout " << colour.name().toStdString();
}

// 300 twips in front of the car, mid-width: the readouts filled, in range.
void InFront(Form1&, WindowDriver& driver)
{
    driver.Click(driver.AtPicture(2262, 780));
}

// 780 twips ahead of the car: out of range, after a tick the readout white.
void OutOfRange(Form1& form, WindowDriver& driver)
{
    driver.Click(driver.AtPicture(2262, 300));
    OneTickGives(driver, QColor(255, 255, 255));
    EXPECT_EQ(form.BlinkState, 0);
}

// In front, after a tick: the readout in the alarm colour, the obstacle cyan.
void InRange(Form1& form, WindowDriver& driver)
{
    InFront(form, driver);
    OneTickGives(driver, QColor(255, 192, 192));
    EXPECT_EQ(form.BlinkState, 1) << "more than one tick";
}

const PictureRow kPictures[] = {
    {"at_start", Scheme::Light, [](Form1&, WindowDriver&) {}},
    {"obstacle_in_front", Scheme::Light, InFront},
    {"out_of_range", Scheme::Light, OutOfRange},
    {"in_range", Scheme::Light, InRange},
    {"dark_at_start", Scheme::Dark, [](Form1&, WindowDriver&) {}},
    {"dark_out_of_range", Scheme::Dark, OutOfRange},
    {"dark_in_range", Scheme::Dark, InRange},
};

// Where the pixels of two pictures of one size differ.
struct Difference {
    int pixels = 0;
    QRect box;
    QImage picture;  // the reference faded, each differing pixel red
};

Difference Compare(const QImage& shown, const QImage& reference)
{
    Difference difference;
    difference.picture = QImage(reference.size(), QImage::Format_RGB32);
    for (int y = 0; y < reference.height(); ++y) {
        for (int x = 0; x < reference.width(); ++x) {
            const QRgb want = reference.pixel(x, y);
            if ((shown.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF)) {
                // A quarter of its contrast, enough to find one's way.
                const auto fade = [](int c) { return 192 + c / 4; };
                difference.picture.setPixel(x, y, qRgb(fade(qRed(want)), fade(qGreen(want)), fade(qBlue(want))));
                continue;
            }
            ++difference.pixels;
            difference.box |= QRect(x, y, 1, 1);
            difference.picture.setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    return difference;
}

// A picture's reference, and where a run leaves what it saw when it differs.
struct PictureFiles {
    QString reference;
    QString shown;
    QString difference;
};

PictureFiles FilesFor(const char* name, double scale)
{
    const QString file = QStringLiteral("%1.scale-%2").arg(QString::fromLatin1(name)).arg(scale);
    const QString left = QStringLiteral(KORMEL_PICTURES_SHOWN "/") + file;
    return {QStringLiteral(KORMEL_REFERENCE_PICTURES "/") + file + QStringLiteral(".png"), left + QStringLiteral(".png"),
            left + QStringLiteral(".difference.png")};
}

class WindowPicture : public ::testing::TestWithParam<PictureRow> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(schemeSet) << "qt6ct's colour schemes are missing: run scripts/install-deps";
        // No tick: the window as its handlers leave it, neither blinking nor
        // playing, however long a slow machine takes to get here.
        driver.Find<IntervalTimer>("Timer1")->SetEnabled(false);
        form.Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));

        EXPECT_EQ(QFontInfo(form.font()).family().toStdString(), "DejaVu Sans") << "the desktop's font";
        EXPECT_EQ(QApplication::style()->name().toStdString(), "fusion");
        EXPECT_EQ(form.screen()->logicalDotsPerInch(), 96);
        EXPECT_EQ(driver.Find<ComboBox>("Combo1")->ListCount(), 0) << "a WAV file beside the tests";
        EXPECT_EQ(driver.Find<ComboBox>("Combo3")->ListCount(), 2) << "the private sound server's two cards";
    }

    // The desktop's scheme, set before the window is made.
    DesktopLook look;
    const bool schemeSet = GetParam().scheme == Scheme::Light || look.UseDarkScheme();
    Form1 form;
    WindowDriver driver{form};
    ModalUser user;
};

TEST_P(WindowPicture, ShowsWhatItsReferenceShows)
{
    // Taken on a machine that differs, the picture would show the machine.
    if (HasFailure())
        return;
    GetParam().arrange(form, driver);
    if (HasFailure())
        return;
    const QImage shown = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const PictureFiles files = FilesFor(GetParam().name, form.devicePixelRatioF());
    if (qEnvironmentVariableIsSet("KORMEL_NEW_REFERENCE_PICTURES")) {
        ASSERT_TRUE(shown.save(files.reference, "PNG")) << files.reference.toStdString();
        std::printf("new reference picture: %s\n", qPrintable(files.reference));
        return;
    }

    const QImage expected = QImage(files.reference).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(expected.isNull()) << "no reference picture " << files.reference.toStdString()
                                    << ": make it with tests/app/make-reference-pictures";
    // What an earlier run left is not this run's.
    QFile::remove(files.shown);
    QFile::remove(files.difference);
    QDir().mkpath(QStringLiteral(KORMEL_PICTURES_SHOWN));
    if (shown.size() != expected.size()) {
        shown.save(files.shown, "PNG");
        FAIL() << "the window is " << shown.width() << " x " << shown.height() << " pixels, its reference "
               << expected.width() << " x " << expected.height() << "; shown: " << files.shown.toStdString();
    }
    const Difference difference = Compare(shown, expected);
    if (difference.pixels == 0)
        return;
    shown.save(files.shown, "PNG");
    difference.picture.save(files.difference, "PNG");
    const QRect& box = difference.box;
    ADD_FAILURE() << difference.pixels << " pixels differ from " << files.reference.toStdString() << ", within "
                  << box.width() << " x " << box.height() << " at (" << box.x() << ", " << box.y() << ")"
                  << "\n  shown:      " << files.shown.toStdString()
                  << "\n  difference: " << files.difference.toStdString() << " (in red)";
}

INSTANTIATE_TEST_SUITE_P(Pictures, WindowPicture, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<PictureRow>& row) { return std::string(row.param.name); });

}  // namespace
