#pragma once

// A list that the window's handlers read by position: entries appended at
// the end and never sorted, the selected position (-1 for none) and the
// selected entry's text.
//
// A pick-only list lets the user choose an entry and nothing else. An
// editable one also has an edit field; once the user types into it no entry
// counts as selected (ListIndex reads -1) until one is picked again. Typing
// never adds an entry.
//
// The program calls AddItem and ListIndex, never Qt's addItem and currentIndex:
// Qt would select the first entry appended and keep the index while one types.
//
// On the window's event thread, as every widget.

#include <QComboBox>

#include <cstdint>

class ComboBox : public QComboBox {
    Q_OBJECT
public:
    enum class Kind { PickOnly, Editable };

    ComboBox(Kind kind, QWidget* parent);

    void AddItem(const QString& text);
    int16_t ListCount() const;
    int16_t ListIndex() const;
    void SetListIndex(int16_t index);
    // The selected entry's text; empty when none is selected.
    QString Text() const;

    void showPopup() override;

private:
    bool typed_ = false;
};
