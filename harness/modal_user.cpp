/*
 * A 5 ms timer drives the simulated user: each tick first records the visible message boxes, then
 * deals with the active modal window. The ticks run in whichever event loop is serving, so they go
 * on while a modal window blocks its caller. Marks are kept as properties on the windows
 * themselves and vanish with them.
 */
#include "modal_user.h"

#include "window_driver.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QWindow>
#include <QtTest/QTest>

#include <algorithm>

namespace {

// Milliseconds; long enough for a loaded machine, short enough to end a
// failing test.
constexpr qint64 kPatience = 30000;

constexpr const char* kSeen = "modalUserSeen";
constexpr const char* kAnswered = "modalUserAnswered";
constexpr const char* kOpenedAt = "modalUserOpenedAt";

// A widget counts as visible before its native window is on screen, so exposure is checked as well
// before any input is sent.
bool Shown(QWidget* window)
{
    return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed();
}

}  // namespace

ModalUser::ModalUser()
{
    clock_.start();
    poll_.setInterval(5);
    connect(&poll_, &QTimer::timeout, this, &ModalUser::Look);
    poll_.start();
}

void ModalUser::Look()
{
    CountOpenMessages();
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !Shown(modal))
        return;

    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        if (keep_ && keep_()) {
            OpenTooLong(box);
            return;
        }
        if (!box->property(kAnswered).toBool()) {
            // Marked before the key press, so a later tick does not press Return again on a box
            // that is still closing.
            box->setProperty(kAnswered, true);
            PressKey(box, Qt::Key_Return);
        }
        return;
    }
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        if (answer_) {
            // Emptied before the call: a tick that arrives while the answer runs cannot use it
            // twice, and the answer may itself set the next one.
            const auto answer = std::exchange(answer_, nullptr);
            answer(*dialog);
        } else if (OpenTooLong(dialog)) {
            dialog->reject();
        }
    }
}

void ModalUser::CountOpenMessages()
{
    int open = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (!box || !box->isVisible())
            continue;
        ++open;
        if (!box->property(kSeen).toBool()) {
            box->setProperty(kSeen, true);
            box->setProperty(kOpenedAt, clock_.elapsed());
            messages_.push_back(box->text().toStdString());
        }
    }
    mostOpen_ = std::max(mostOpen_, open);
}

bool ModalUser::OpenTooLong(QWidget* window)
{
    // Message boxes were stamped when first seen; a file dialog gets its stamp here, on the first
    // tick that finds no answer.
    if (!window->property(kOpenedAt).isValid())
        window->setProperty(kOpenedAt, clock_.elapsed());
    if (clock_.elapsed() - window->property(kOpenedAt).toLongLong() < kPatience)
        return false;
    gaveUp_ = true;
    if (auto* box = qobject_cast<QMessageBox*>(window))
        box->done(QMessageBox::Ok);
    return true;
}

void ChooseInDialog(QFileDialog& dialog, const QString& path)
{
    ClickOn(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")));
    // Selects the old text so that typing replaces it.
    PressKey(&dialog, Qt::Key_A, Qt::ControlModifier);
    TypeText(&dialog, path);
    PressKey(&dialog, Qt::Key_Return);
}

void CancelDialog(QFileDialog& dialog)
{
    for (int press = 0; press < 2 && dialog.isVisible(); ++press)
        PressKey(&dialog, Qt::Key_Escape);
}

bool WaitUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(kPatience);
    // The condition is tested before the deadline, so success during the last wait still counts.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}
