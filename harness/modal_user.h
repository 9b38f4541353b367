#pragma once

// A user who answers the program's modal windows from inside the event loop
// that shows them: reads every message box and closes it with Return, and
// answers the next open-file dialog the way a test tells it to. A window
// still open after a generous bound is closed for the user and noted, so
// that a failing test ends instead of hanging.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

class ModalUser : public QObject {
public:
    ModalUser();

    // The texts of the message boxes that have opened, in order.
    const std::vector<std::string>& Messages() const { return messages_; }
    // The most message boxes open at the same time.
    int MostOpenAtOnce() const { return mostOpen_; }
    // True when a window stayed open too long and was closed for the user.
    bool GaveUp() const { return gaveUp_; }

    // Asked every few milliseconds while a message box is open: the user
    // closes the box once it returns false. Unset, boxes are closed at once.
    void KeepMessagesOpenWhile(std::function<bool()> keep) { keep_ = std::move(keep); }

    // The next open-file dialog is handed to `answer`, which closes it
    // through the dialog's own input.
    void AnswerFileDialog(std::function<void(QFileDialog&)> answer) { answer_ = std::move(answer); }

private:
    void Look();
    void CountOpenMessages();
    bool OpenTooLong(QWidget* window);

    QTimer poll_;
    QElapsedTimer clock_;
    std::vector<std::string> messages_;
    int mostOpen_ = 0;
    bool gaveUp_ = false;
    std::function<bool()> keep_;
    std::function<void(QFileDialog&)> answer_;
};

// In the open-file dialog: types `path` into the file-name box in place of
// what it holds, and presses Return.
void ChooseInDialog(QFileDialog& dialog, const QString& path);

// In the open-file dialog: Escape, twice when the first only closes the list
// of suggestions for the file-name box.
void CancelDialog(QFileDialog& dialog);

// Serves events until `done` holds; false if it still does not after a
// generous bound.
bool WaitUntil(const std::function<bool()>& done);
