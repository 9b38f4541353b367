// The program's start-up as the real entry runs it, reporting on standard
// output what the window holds afterwards, for tests that need the program
// in a folder of their own.
//
//   startup_probe          start up, report, end
//   startup_probe exit     start up, report, drag the obstacle, click "Exit"
//   startup_probe close    the program's whole life: start up, report once
//                          the window shows, close it as a window manager or
//                          compositor asks a window to close, and report how
//                          the event loop ended
//
// A message box that start-up shows is reported, with whether the window was
// already shown, and closed with the Return key.
#include "combo_box.h"
#include "desktop.h"
#include "form1.h"
#include "global_module.h"
#include "program.h"
#include "window_driver.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

const char* YesNo(bool value)
{
    return value ? "yes" : "no";
}

void Say(const char* text)
{
    // Unbuffered: nothing can hold it back.
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text, std::strlen(text));
}

class CloseWatcher : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            Say("close event\n");
        return QObject::eventFilter(watched, event);
    }
};

void Report(const WindowDriver& driver, const Form1& form)
{
    std::printf("AppPath: %s\n", form.AppPath.c_str());
    std::printf("current folder: %s\n", std::filesystem::current_path().c_str());
    const auto* files = driver.Find<ComboBox>("Combo1");
    std::printf("Combo1:");
    for (int i = 0; i < files->count(); ++i)
        std::printf("%s%s", i ? "|" : " ", files->itemText(i).toUtf8().constData());
    std::printf("\nselected: %d\n", files->ListIndex());
    std::printf("SoundLoaded: %d\n", GlobalModule::SoundLoaded);
    std::printf("EndSample: %d\n", GlobalModule::EndSample);
    std::printf("window shown: %s\n", YesNo(form.isVisible()));
    std::fflush(stdout);
}

}  // namespace

// The window closed by the platform once it shows, the program living its
// life as the real entry runs it (RunProgram). QWindow::close goes through
// the platform's window, as a close request of the window manager or the
// Wayland compositor does.
int CloseOnceShown(Form1& form, const WindowDriver& driver)
{
    QTimer closer;
    closer.setInterval(20);
    CloseWatcher watcher;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!form.isVisible() || !form.windowHandle()->isExposed() || QApplication::activeModalWidget())
            return;
        closer.stop();
        Report(driver, form);
        form.installEventFilter(&watcher);
        form.windowHandle()->close();
    });
    closer.start();
    const int status = RunProgram(form);
    std::printf("event loop ended: %d\n", status);
    return status;
}

int main(int argc, char** argv)
{
    const bool clickExit = argc > 1 && std::strcmp(argv[1], "exit") == 0;
    const bool close = argc > 1 && std::strcmp(argv[1], "close") == 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Desktop::PrepareApplication();
    QApplication application(argc, argv);
    Form1 form;
    WindowDriver driver(form);

    QTimer messages;
    messages.setInterval(20);
    QObject::connect(&messages, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->windowHandle())
            return;
        std::printf("message: %s | window shown: %s\n", box->text().toUtf8().constData(), YesNo(form.isVisible()));
        std::fflush(stdout);
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
    });
    messages.start();
    if (close)
        return CloseOnceShown(form, driver);
    form.Start();
    messages.stop();
    Report(driver, form);
    if (!clickExit)
        return 0;

    CloseWatcher watcher;
    form.installEventFilter(&watcher);
    std::atexit([] { Say("exit function ran\n"); });
    driver.Click(driver.AtPicture(900, 1200));
    // Left in the buffer: only a flush on the way out shows it.
    std::printf("levels before Exit: %08x\n", DeviceLevels(0));
    driver.Click(driver.AtControl("Command1"));
    Say("Exit returned\n");
    return 3;
}
