#include "accessible_combo_box.h"

#include "combo_box.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QLineEdit>

namespace {

// A pick-only list also offers the entry it shows as read-only text, which
// is where a screen reader on the desktop's accessibility bus looks for a
// list's value; an editable list has it in its edit field.
class AccessibleList : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleList(ComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface && !list()->isEditable())
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return Shown();
        if (kind == QAccessible::Name && list()->accessibleName().isEmpty())
            return Shown();
        return QAccessibleWidget::text(kind);
    }

    // Its parts: the drop-down list of entries and, for an editable list,
    // the edit field.
    int childCount() const override { return list()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(list()->view());
        if (index == 1 && list()->isEditable())
            return QAccessible::queryAccessibleInterface(list()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child->object() == list()->view())
            return 0;
        if (list()->isEditable() && child->object() == list()->lineEdit())
            return 1;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (!list()->isEditable())
            return nullptr;
        const QRect edit(list()->lineEdit()->mapToGlobal(QPoint(0, 0)), list()->lineEdit()->size());
        return edit.contains(x, y) ? child(1) : nullptr;
    }

    // Pressing it opens the drop-down, or closes it when it is open.
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString& action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return;
        if (list()->view()->isVisible())
            list()->hidePopup();
        else
            list()->showPopup();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // The shown entry as text: nothing to select, no cursor to move.
    QString text(int startOffset, int endOffset) const override
    {
        return Shown().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(Shown().size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    ComboBox* list() const { return static_cast<ComboBox*>(widget()); }
    QString Shown() const { return list()->isEditable() ? list()->lineEdit()->text() : list()->currentText(); }
};

}  // namespace

QAccessibleInterface* AccessibleComboBox(const QString& className, QObject* object)
{
    if (className != QLatin1String(ComboBox::staticMetaObject.className()))
        return nullptr;
    auto* list = qobject_cast<ComboBox*>(object);
    return list ? new AccessibleList(list) : nullptr;
}
