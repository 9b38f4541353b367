// The message box that the sound procedures show through the window.
#include "drawing_area.h"
#include "form1.h"
#include "global_module.h"
#include "interval_timer.h"
#include "window_driver.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// A style that puts its icons on the buttons of dialogs, as the themes of
// some desktops do.
class IconButtonsStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// The program's style is one that puts icons on dialog buttons while the
// guard exists.
class ButtonIconsOnDialogs {
public:
    ButtonIconsOnDialogs() : previous_(QApplication::style()->name()) { QApplication::setStyle(new IconButtonsStyle); }
    ~ButtonIconsOnDialogs() { QApplication::setStyle(previous_); }
    ButtonIconsOnDialogs(const ButtonIconsOnDialogs&) = delete;
    ButtonIconsOnDialogs& operator=(const ButtonIconsOnDialogs&) = delete;

private:
    QString previous_;
};

// While the message is open timers keep ticking and the window takes no
// input; the user closes it with its one button, which shows no icon even
// where the desktop's style puts one on dialog buttons.
TEST(MessageBox, IsModalWithOneOkButtonNoIconAndTheProgramsTitleWhileTimersTick)
{
    const ButtonIconsOnDialogs style;
    Form1 form;
    form.Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    WindowDriver driver(form);

    IntervalTimer other;
    int ticks = 0;
    other.OnTick([&] { ++ticks; });
    other.SetInterval(10);
    other.SetEnabled(true);

    QString title, text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::Critical;
    bool iconShown = true;
    bool buttonIconShown = true;
    int ticksWhenOpen = -1;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->windowHandle())
            return;
        if (ticksWhenOpen < 0) {
            ticksWhenOpen = ticks;
            title = box->windowTitle();
            text = box->text();
            buttons = box->standardButtons();
            icon = box->icon();
            iconShown = !box->iconPixmap().isNull();
            buttonIconShown = !box->button(QMessageBox::Ok)->icon().isNull();
            driver.Click(driver.AtPicture(2262, 780));
        }
        if (ticks >= ticksWhenOpen + 2)
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    });
    watch.start();

    GlobalModule::LoadWave("/nonexistent/beep.wav");

    EXPECT_EQ(title, QStringLiteral("Kormel obstacle detection system"));
    EXPECT_EQ(text, QStringLiteral("Error opening input file, rc = 2"));
    EXPECT_EQ(buttons, QMessageBox::Ok);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_FALSE(iconShown);
    EXPECT_FALSE(buttonIconShown) << "the style's icon on the OK button";
    EXPECT_GE(ticks, ticksWhenOpen + 2);
    EXPECT_EQ(driver.Find<DrawingArea>("Picture1")->BallLeft(), 0) << "the press reached the window";
    EXPECT_TRUE(driver.Find<QLabel>("DistanceLabel")->text().isEmpty());
}

}  // namespace
