#pragma once

// The window's open-file dialog: its properties are set one by one, then
// writing 1 to Action shows Qt's own file dialog (the same on every desktop)
// modally, centred over the owner's window, and returns when the user has
// closed it. The dialog opens one existing file and hands back its full path
// in FileName.
//
// Runs on the window's event thread. While the dialog is open the event loop
// keeps serving the program's other events, timer ticks included.

#include <QString>

#include <cstdint>

class QWidget;

// What can go wrong when the dialog is asked to act: an error value for the
// caller to record, never an exception.
enum class DialogError {
    None,
    // The user closed the dialog without choosing, with CancelError set.
    Cancelled,
    // Action was given a value other than 1, the one action this dialog has.
    UnknownAction,
};

class OpenFileDialog {
public:
    // Action value that shows the open-file dialog.
    static constexpr int16_t kShowOpen = 1;

    // The dialog is shown over `owner`, which must outlive the dialog's use.
    explicit OpenFileDialog(QWidget* owner) : owner_(owner) {}

    // The dialog's title; empty gives Qt's own.
    void SetDialogTitle(const QString& title) { title_ = title; }

    // Pairs of a description and its patterns, every part separated from the
    // next by '|' ("Sounds|*.wav;*.aif"); the list shows the descriptions,
    // and names match the patterns without regard to case. Empty: all files.
    void SetFilter(const QString& filter) { filter_ = filter; }

    // The pair chosen when the dialog opens, counted from 1; a value that
    // names no pair chooses the first.
    void SetFilterIndex(int16_t index) { filterIndex_ = index; }

    // Option bits. None is defined: the dialog opens one existing file,
    // whatever they are.
    void SetFlags(int32_t /*flags*/) {}

    // Before the dialog, the text of its file-name box, a pattern or a name;
    // after a choice, the chosen file's full path. A cancel leaves it alone.
    const QString& FileName() const { return fileName_; }
    void SetFileName(const QString& name) { fileName_ = name; }

    // True: closing the dialog without a choice is the error Cancelled.
    void SetCancelError(bool raise) { cancelError_ = raise; }

    // Writing 1 shows the dialog and returns when the user has closed it.
    [[nodiscard]] DialogError SetAction(int16_t action);

private:
    QWidget* owner_;
    QString title_;
    QString filter_;
    int16_t filterIndex_ = 0;
    QString fileName_;
    bool cancelError_ = false;
};
