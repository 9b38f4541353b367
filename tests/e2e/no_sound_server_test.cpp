// The window on a desktop where no sound server answers: it starts all the
// same, lists no sound card, and every warning tells the user that no sound
// server is running. The test's folder holds the warning sounds, as the
// program's does.
#include "combo_box.h"
#include "form1.h"
#include "window_driver.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

TEST(WithoutSoundServer, WindowStartsListsNoCardAndEveryWarningSaysNoServerIsRunning)
{
    ASSERT_TRUE(qEnvironmentVariable("PULSE_SERVER").contains(QLatin1String("nonexistent")))
        << "runs with PULSE_SERVER naming a socket that does not exist";
    Form1 form;
    form.Start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    WindowDriver driver(form);
    for (const char* name : {"Combo2", "Combo3", "Combo4"}) {
        EXPECT_EQ(driver.Find<ComboBox>(name)->ListCount(), 0) << name;
        EXPECT_EQ(driver.Find<ComboBox>(name)->ListIndex(), -1) << name;
    }

    // Each message is read and closed with Return as it opens; a message
    // keeps its warning waiting, so the next one comes from the next tick.
    QStringList titles, texts;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->windowHandle())
            return;
        titles << box->windowTitle();
        texts << box->text();
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    });
    watch.start();

    // In front of the car, in range: a warning every 280 ms.
    driver.Click(driver.AtPicture(2010, 900));
    // Three warnings take under a second; 20 s only ends a hang.
    EXPECT_TRUE(QTest::qWaitFor([&] { return texts.size() >= 3; }, 20000)) << texts.size() << " messages";
    watch.stop();

    const QString title = QStringLiteral("Kormel obstacle detection system");
    const QString text = QStringLiteral("No sound server is running");
    EXPECT_EQ(titles, QStringList({title, title, title}));
    EXPECT_EQ(texts, QStringList({text, text, text}));
    EXPECT_TRUE(form.isVisible());
}

}  // namespace
