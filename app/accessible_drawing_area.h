#pragma once

// What assistive technology, a screen reader, learns of the drawing area:
// the name the window gives it, and as its value the obstacle's position in
// words, the readouts' texts. The same words are its description, whose
// change the desktop's accessibility bridge passes on to a screen reader (it
// passes on a value's change only for a number).
//
// On the window's event thread, where Qt asks it for assistive technology.

class QAccessibleInterface;
class QObject;
class QString;

// Qt's factory of accessible interfaces for the class DrawingArea; null for
// any other.
QAccessibleInterface* AccessibleDrawingArea(const QString& className, QObject* object);
