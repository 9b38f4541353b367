#include "combo_box.h"

#include "accessible_combo_box.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QLineEdit>

ComboBox::ComboBox(Kind kind, QWidget* parent) : QComboBox(parent)
{
    static const bool accessible = (QAccessible::installFactory(AccessibleComboBox), true);
    Q_UNUSED(accessible);
    if (kind == Kind::Editable) {
        // Giving the list its edit field makes it editable, as setEditable()
        // does, without making the drop-down part before it is first shown.
        auto* edit = new QLineEdit(this);
        edit->setPalette(palette());
        setLineEdit(edit);
        setInsertPolicy(QComboBox::NoInsert);
        // No completion: what the user types stays as typed.
        setCompleter(nullptr);
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] { typed_ = true; });
        connect(this, &QComboBox::activated, this, [this] { typed_ = false; });
    }
}

void ComboBox::AddItem(const QString& text)
{
    // With no entry selected yet, Qt would select the first one appended.
    const bool noneSelected = currentIndex() < 0;
    const QString typedText = isEditable() ? currentText() : QString();
    addItem(text);
    if (noneSelected) {
        setCurrentIndex(-1);
        if (isEditable())
            setEditText(typedText);
    }
}

int16_t ComboBox::ListCount() const
{
    return static_cast<int16_t>(count());
}

int16_t ComboBox::ListIndex() const
{
    return typed_ ? int16_t{-1} : static_cast<int16_t>(currentIndex());
}

void ComboBox::SetListIndex(int16_t index)
{
    typed_ = false;
    setCurrentIndex(index);
}

QString ComboBox::Text() const
{
    return currentIndex() >= 0 ? itemText(currentIndex()) : QString();
}

void ComboBox::showPopup()
{
    // The drop-down is made when it is first needed; a screen reader names
    // it after the list when it opens.
    view()->setAccessibleName(accessibleName());
    QComboBox::showPopup();
}
