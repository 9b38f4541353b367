// The window's readouts show exactly what a plain label shows for the same
// text, colours and box, also after their text and colours change while
// they are on the screen.
#include "readout.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

const QColor kWhite(255, 255, 255);
const QColor kAlarm(255, 192, 192);

// A label set up as the window sets up its readouts: plain text centred
// across a sunken panel of 41 by 17 pixels and at its top, on a background of
// its own.
void LikeAReadout(QLabel& label, const QString& text, const QColor& back)
{
    label.setTextFormat(Qt::PlainText);
    label.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label.setIndent(0);
    label.setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label.setFixedSize(41, 17);
    QPalette palette = label.palette();
    palette.setColor(QPalette::Window, back);
    label.setPalette(palette);
    label.setAutoFillBackground(true);
    label.setText(text);
}

QImage Painted(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

struct ReadoutRow {
    const char* text;
    QColor back;
};

void PrintTo(const ReadoutRow& row, std::ostream* out)
{
    *out << '"' << row.text << "\" on " << row.back.name().toStdString();
}

class ReadoutTable : public ::testing::TestWithParam<ReadoutRow> {};

TEST_P(ReadoutTable, ShowsWhatALabelShows)
{
    QWidget window;
    QLabel label(&window);
    Readout readout(&window);
    readout.move(50, 0);
    LikeAReadout(label, QString::fromUtf8(GetParam().text), GetParam().back);
    LikeAReadout(readout, QString::fromUtf8(GetParam().text), GetParam().back);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_TRUE(Painted(readout) == Painted(label));
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadoutTable,
                         ::testing::Values(ReadoutRow{"0", kWhite}, ReadoutRow{"50%", kWhite},
                                           ReadoutRow{"1197", kWhite}, ReadoutRow{"Front", kWhite},
                                           ReadoutRow{"", kWhite}, ReadoutRow{"80", kAlarm},
                                           ReadoutRow{"100%", kAlarm}));

// Each step changes the text or the colour of a readout on the screen; the
// screen then shows what a fresh label shows for the new state, also for a
// text shown before under another colour. (The offscreen platform's screen
// grab is read at one device pixel to the pixel.)
TEST(Readout, OnTheScreenFollowsItsTextAndColour)
{
    QWidget window;
    Readout readout(&window);
    LikeAReadout(readout, QStringLiteral("300"), kWhite);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const std::vector<ReadoutRow> steps = {{"299", kWhite}, {"300", kWhite}, {"300", kAlarm},
                                           {"299", kAlarm}, {"299", kWhite}, {"Rear", kWhite}};
    for (const ReadoutRow& step : steps) {
        QPalette palette = readout.palette();
        palette.setColor(QPalette::Window, step.back);
        readout.setPalette(palette);
        readout.setText(QString::fromUtf8(step.text));
        QCoreApplication::processEvents();

        QLabel fresh;
        LikeAReadout(fresh, QString::fromUtf8(step.text), step.back);
        const double ratio = window.devicePixelRatioF();
        const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
        const QImage shown = screen.copy(QRect(readout.pos() * ratio, readout.size() * ratio))
                                 .convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(shown == Painted(fresh)) << step.text << " on " << step.back.name().toStdString();
    }
}

}  // namespace
