// What a screen reader is told of the lists once they show what the window
// lists at start: the private sound server's two cards in the card lists.
#include "accessibility_fixture.h"
#include "combo_box.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

// A screen reader says what a list is for, then what it shows: "Sound
// file, chirp.wav". The entry is picked with the arrow key, as a user picks
// it; its drop-down is named as the list is.
struct ListRow {
    const char* list;
    const char* name;
    const char* picked;  // the value once the next entry is picked
};

TEST_F(AccessibilityTest, ListsAreNamedByTheirCaptionsAndValuedByTheEntryTheyShow)
{
    // The window lists the WAV files of its folder so at start; the tests'
    // folder holds none.
    auto* files = driver.Find<ComboBox>("Combo1");
    files->AddItem(QStringLiteral("beep.wav"));
    files->AddItem(QStringLiteral("chirp.wav"));
    files->SetListIndex(0);
    ASSERT_GE(driver.Find<ComboBox>("Combo3")->ListCount(), 2) << "the private sound server's two devices";

    const ListRow rows[] = {{"Combo1", "Sound file", "chirp.wav"},
                            {"Combo3", "Front Sound Card", " 1 - Rear speakers"},
                            {"Combo4", "Rear Sound Card", " 1 - Rear speakers"}};
    for (const ListRow& row : rows) {
        auto* list = driver.Find<ComboBox>(row.list);
        list->setFocus();
        driver.Key(Qt::Key_Down);
        EXPECT_EQ(list->Text().toStdString(), row.picked) << row.list;
        EXPECT_EQ(Text(list, QAccessible::Name), row.name) << row.list;
        EXPECT_EQ(Text(list, QAccessible::Value), row.picked) << row.list;
        // A pick-only list offers its entry as text; an editable one has it in
        // its edit field, named as the list is.
        QWidget* shownIn = list->lineEdit() ? static_cast<QWidget*>(list->lineEdit()) : list;
        EXPECT_EQ(Text(shownIn, QAccessible::Name), row.name) << row.list;
        EXPECT_EQ(ShownText(shownIn), row.picked) << row.list;

        driver.Key(Qt::Key_F4);  // opens the drop-down
        // A few event-loop turns; 5 s only ends a hang.
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->view()->isVisible(); }, 5000)) << row.list;
        EXPECT_EQ(Text(list->view(), QAccessible::Name), row.name) << row.list << "'s drop-down";
        PressKey(list->view(), Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([list] { return !list->view()->isVisible(); }, 5000)) << row.list;
    }
}

}  // namespace
