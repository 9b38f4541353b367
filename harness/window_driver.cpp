/*
 * Turns twips or a control's name into window coordinates, sends mouse and key events to the
 * native window there, and reads painted pixels back. Press, Release and Move keep the button
 * state they share in held_ and pass it to Send. ClickOn works on another widget's window without
 * held_, yet takes its times from the same counter.
 */
#include "window_driver.h"

#include "drawing_area.h"
#include "test_seams.h"
#include "wave_out.h"

#include <QCoreApplication>
#include <QWindow>
#include <QtTest/QTest>

#include <cmath>

namespace {

// Events far apart in time, so that no two presses make a double click.
int NextTimestamp()
{
    static int timestamp = 1000;
    timestamp += 1000;
    return timestamp;
}

}  // namespace

QWindow* WindowDriver::Window() const
{
    // Null until the form has a native window, so the form must be shown or created before input
    // is sent.
    return form_.windowHandle();
}

QPointF WindowDriver::AtPicture(double X, double Y) const
{
    const auto* picture = Find<DrawingArea>("Picture1");
    const QPointF origin = picture->mapTo(&form_, picture->contentsRect().topLeft());
    return origin + QPointF(picture->Scale().ToPixelsF(X), picture->Scale().ToPixelsF(Y));
}

QPointF WindowDriver::AtControl(const char* name) const
{
    const auto* control = Find<QWidget>(name);
    return QPointF(control->mapTo(&form_, control->rect().center()));
}

void WindowDriver::Send(QPointF at, Qt::MouseButtons state, Qt::MouseButton button, int type)
{
    QWindow* window = Window();
    qt_handleMouseEvent(window, at, window->mapToGlobal(at), state, button, static_cast<QEvent::Type>(type),
                        Qt::NoModifier, NextTimestamp());
}

void WindowDriver::Press(QPointF at, Qt::MouseButton button)
{
    // Qt reports the buttons as they are after the event: a press includes its own button, a
    // release no longer does, so held_ changes before Send.
    held_ |= button;
    Send(at, held_, button, QEvent::MouseButtonPress);
}

void WindowDriver::Release(QPointF at, Qt::MouseButton button)
{
    held_ &= ~Qt::MouseButtons(button);
    Send(at, held_, button, QEvent::MouseButtonRelease);
}

void WindowDriver::Move(QPointF at, Qt::MouseButtons held)
{
    // Replaces the whole set, so a later Press or Release builds on these buttons.
    held_ = held;
    Send(at, held_, Qt::NoButton, QEvent::MouseMove);
}

void WindowDriver::Click(QPointF at)
{
    Press(at);
    Release(at);
}

void WindowDriver::Key(Qt::Key key, const QString& text)
{
    // Without a text QTest derives one from the key; a given text is delivered as it stands.
    if (text.isEmpty())
        QTest::keyClick(Window(), key);
    else
        QTest::sendKeyEvent(QTest::Click, Window(), key, text, Qt::NoModifier);
}

QImage WindowDriver::PictureImage() const
{
    return Find<DrawingArea>("Picture1")->grab().toImage();
}

QColor WindowDriver::PixelAt(const QImage& picture, double X, double Y) const
{
    const auto* area = Find<DrawingArea>("Picture1");
    const QPoint inside = area->contentsRect().topLeft();
    const double ratio = picture.devicePixelRatio();
    // The grab includes the widget's frame, hence the offset. Scaling comes before floor, so that
    // fractions of a logical pixel count: 10.6 at ratio 2 is device pixel 21, not 20.
    const int x = static_cast<int>(std::floor((inside.x() + area->Scale().ToPixelsF(X)) * ratio));
    const int y = static_cast<int>(std::floor((inside.y() + area->Scale().ToPixelsF(Y)) * ratio));
    return picture.pixelColor(x, y);
}

void ClickOn(QWidget* widget)
{
    QWindow* window = widget->window()->windowHandle();
    const QPointF at(widget->mapTo(widget->window(), widget->rect().center()));
    qt_handleMouseEvent(window, at, window->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                        Qt::NoModifier, NextTimestamp());
    qt_handleMouseEvent(window, at, window->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                        Qt::NoModifier, NextTimestamp());
}

void PressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(window->window()->windowHandle(), key, modifiers);
}

void TypeText(QWidget* window, const QString& text)
{
    // A character outside Latin-1 becomes 0 here, so the text must stay within that set.
    for (const QChar c : text)
        QTest::keyClick(window->window()->windowHandle(), c.toLatin1());
}

QColor ShownAt(QWidget* widget, QPoint at)
{
    const QImage image = widget->grab().toImage();
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(at.x() * ratio), static_cast<int>(at.y() * ratio));
}

uint32_t DeviceLevels(uint32_t device)
{
    uint32_t levels = 0;
    waveOutGetVolume(device, &levels);
    return levels;
}
