#pragma once

// What assistive technology learns of the window's lists: as its name the
// words of the caption that labels it ("Sound file", "Front Sound Card"), and
// as its value the entry it shows. Qt's own interface for a list on Linux
// gives the entry as the name too, so a screen reader would say only
// "beep.wav" and leave the user guessing what the list is for.
//
// On the window's event thread, where Qt asks it for assistive technology.

class QAccessibleInterface;
class QObject;
class QString;

// Qt's factory of accessible interfaces for the class ComboBox; null for
// any other.
QAccessibleInterface* AccessibleComboBox(const QString& className, QObject* object);
