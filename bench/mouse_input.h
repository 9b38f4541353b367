#pragma once

// Mouse events handed to Qt as the platform hands them, synchronously:
// QtGui's own entry point, which its tests also use.

#include "drawing_area.h"
#include "form1.h"

#include <QEvent>
#include <QPointF>
#include <QWindow>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
QT_END_NAMESPACE

// A left press and release through the window at a point of the drawing
// area, in twips: the obstacle put there as a user puts it.
inline void PlaceObstacle(Form1& form, double X, double Y)
{
    auto* picture = form.findChild<DrawingArea*>(QStringLiteral("Picture1"));
    QWindow* window = form.windowHandle();
    const QPointF at = QPointF(picture->mapTo(&form, picture->contentsRect().topLeft())) +
                       QPointF(picture->Scale().ToPixelsF(X), picture->Scale().ToPixelsF(Y));
    qt_handleMouseEvent(window, at, window->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                        QEvent::MouseButtonPress, Qt::NoModifier, 1000);
    qt_handleMouseEvent(window, at, window->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                        QEvent::MouseButtonRelease, Qt::NoModifier, 2000);
}
