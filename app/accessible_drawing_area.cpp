/*
 * Presents the drawing area to assistive technology as a canvas, reading its position text from
 * the widget at each query, so no copy here can go stale.
 */
#include "accessible_drawing_area.h"

#include "drawing_area.h"

#include <QAccessibleWidget>

namespace {

class AccessibleArea : public QAccessibleWidget {
public:
    explicit AccessibleArea(DrawingArea* area) : QAccessibleWidget(area, QAccessible::Canvas) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value || kind == QAccessible::Description)
            return static_cast<const DrawingArea*>(widget())->PositionDescription();
        return QAccessibleWidget::text(kind);
    }
};

}  // namespace

QAccessibleInterface* AccessibleDrawingArea(const QString& className, QObject* object)
{
    // Qt offers a class name to its installed factories in turn; null lets it try another.
    if (className != QLatin1String(DrawingArea::staticMetaObject.className()))
        return nullptr;
    auto* area = qobject_cast<DrawingArea*>(object);
    return area ? new AccessibleArea(area) : nullptr;
}
