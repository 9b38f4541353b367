#include "accessible_window.h"

#include "form1.h"

#include <QAccessibleWidget>

QAccessibleInterface* AccessibleWindow(const QString& className, QObject* object)
{
    if (className != QLatin1String(Form1::staticMetaObject.className()))
        return nullptr;
    auto* window = qobject_cast<Form1*>(object);
    // As a window, Qt names it by its title.
    return window ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}
