#pragma once

// What assistive technology learns of the program's window: a frame named by
// its title, as Qt's main windows and GTK's windows are. Qt gives a top-level
// widget of no window class of its own the role of a grouping, which the
// desktop's accessibility bus shows as a "filler", not as a window.
//
// On the window's event thread, where Qt asks it for assistive technology.

class QAccessibleInterface;
class QObject;
class QString;

// Qt's factory of accessible interfaces for the class Form1; null for any
// other.
QAccessibleInterface* AccessibleWindow(const QString& className, QObject* object);
