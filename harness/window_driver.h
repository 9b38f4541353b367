#pragma once

// Drives the window as a user would: mouse and key input enters through the
// window (Qt's window-system layer), so that modality, the implicit grab of
// a pressed button and the focus apply; and reads back what the window shows.

#include "form1.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QWidget>

#include <cstdint>

class QWindow;

class WindowDriver {
public:
    explicit WindowDriver(Form1& form) : form_(form) {}

    QWindow* Window() const;

    template <class Control>
    Control* Find(const char* name) const
    {
        return form_.findChild<Control*>(QString::fromUtf8(name));
    }

    // A point of the drawing area in twips, as a point of the window.
    QPointF AtPicture(double X, double Y) const;
    // The centre of a control, as a point of the window.
    QPointF AtControl(const char* name) const;

    void Press(QPointF at, Qt::MouseButton button = Qt::LeftButton);
    void Release(QPointF at, Qt::MouseButton button = Qt::LeftButton);
    // A move with exactly the buttons `held` down.
    void Move(QPointF at, Qt::MouseButtons held);
    void Click(QPointF at);
    void Key(Qt::Key key, const QString& text = {});

    // The drawing area as it is painted, at its device pixel ratio.
    QImage PictureImage() const;
    // The colour shown at a point of the drawing area, in twips.
    QColor PixelAt(const QImage& picture, double X, double Y) const;

private:
    void Send(QPointF at, Qt::MouseButtons state, Qt::MouseButton button, int type);

    Form1& form_;
    Qt::MouseButtons held_;
};

// Input into another window of the program, such as a dialog, through that
// window: a left click at the centre of `widget`; keys to the widget that
// has the focus in `window`'s window, one key per character of `text`.
void ClickOn(QWidget* widget);
void PressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void TypeText(QWidget* window, const QString& text);

// The colour a widget shows at a point, in its logical pixels.
QColor ShownAt(QWidget* widget, QPoint at);

// The levels last set on a sound device: left in the low 16 bits, right in
// the high 16 bits.
uint32_t DeviceLevels(uint32_t device);
