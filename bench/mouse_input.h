#pragma once

// Mouse events handed to Qt as the platform hands them, synchronously:
// QtGui's own entry point, which its tests also use.

#include <QEvent>
#include <QPointF>
#include <QWindow>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
QT_END_NAMESPACE
