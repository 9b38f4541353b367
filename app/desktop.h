#pragma once

// The services the window takes from the desktop beyond Qt's widgets:
// yielding to the event loop, the message box, the readouts' number format,
// the program's folder and its WAV files, and ending the program at once.
// Everything here runs on the window's event thread.

#include <QIcon>
#include <QString>

#include <string>
#include <vector>

class QWidget;

namespace Desktop {

// The program's icon from the desktop's icon theme, by the name its desktop
// entry gives; where the theme has none, the scalable icon built into the
// program.
QIcon ProgramIcon();

// Called before QApplication is made: every queued mouse move reaches its
// handler, none is merged into a later one.
void PrepareApplication();

// Lets every queued event run to its end, nested handlers included.
void Yield();

// A modal message with a single OK button and no icon, titled with the
// program's title in the user's language; returns when the user has closed it. Timers keep ticking
// while it is open. `owner` may be hidden or null.
void ShowMessageBox(QWidget* owner, const QString& text);

// The readouts' format "###0": the nearest whole number, halves away from
// zero, plain decimal digits, at least one digit.
QString FormatNumber(double value);

// The folder of the running executable, symbolic links resolved, without a
// trailing separator except at the root. Empty when it cannot be found.
std::string ProgramFolder();

// Makes `folder` the current folder; false when it cannot.
bool MakeCurrentFolder(const std::string& folder);

// Names of the files in `folder` whose names end in ".wav", letters compared
// without regard to case, hidden files included, folders left out; bare
// names as stored, sorted by name without regard to case.
std::vector<std::string> ListWaveFiles(const std::string& folder);

// Ends the process now: output is flushed, then the process exits with
// status 0 without running any handler, destructor or exit function.
[[noreturn]] void EndAtOnce();

}  // namespace Desktop
