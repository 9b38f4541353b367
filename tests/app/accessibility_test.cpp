// What assistive technology learns of the window through Qt's accessibility
// interface: the names of every control it can reach, the lists' values, and
// the obstacle's position in words, announced as it changes.
#include "combo_box.h"
#include "form1.h"
#include "window_driver.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QAccessible>
#include <QComboBox>
#include <QGuiApplication>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

std::string Text(QObject* object, QAccessible::Text kind)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(kind).toStdString() : "<no interface>";
}

class AccessibilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.Start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    QWidget* Picture1() const { return driver.Find<QWidget>("Picture1"); }

    Form1 form;
    WindowDriver driver{form};
};

TEST_F(AccessibilityTest, DrawingAreaAndButtonsAreNamedByTheirCaptions)
{
    const std::pair<const char*, const char*> names[] = {
        {"Picture1", "Obstacle position"}, {"Command2", "Browse..."}, {"Command1", "Exit"}};
    for (const auto& [control, name] : names)
        EXPECT_EQ(Text(driver.Find<QWidget>(control), QAccessible::Name), name) << control;
}

// A list is labelled by its caption, which a screen reader reads with it.
TEST_F(AccessibilityTest, ListsAreLabelledByTheirCaptions)
{
    const std::pair<const char*, const char*> captions[] = {
        {"Combo1", "Sound file:"}, {"Combo3", "Front Sound Card"}, {"Combo4", "Rear Sound Card"}};
    for (const auto& [list, caption] : captions) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(driver.Find<QWidget>(list));
        ASSERT_NE(accessible, nullptr);
        std::vector<std::string> labels;
        for (const auto& [label, relation] : accessible->relations(QAccessible::Label))
            labels.push_back(label->text(QAccessible::Name).toStdString());
        // The frame round the sound card lists labels them too.
        EXPECT_NE(std::find(labels.begin(), labels.end(), caption), labels.end()) << list;
    }
    auto* empty = driver.Find<QComboBox>("Combo1");
    empty->clear();
    EXPECT_EQ(Text(empty, QAccessible::Name), "Sound file");
}

// The text a control offers to a screen reader, which reads a list's entry
// from it.
std::string ShownText(QObject* object)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    QAccessibleTextInterface* text = accessible ? accessible->textInterface() : nullptr;
    return text ? text->text(0, text->characterCount()).toStdString() : "<no text>";
}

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

// Every control a user can reach, as assistive technology finds it in the
// window: its role and a name that says what it is for. The readouts are
// named by the values they show, here for an obstacle pressed in front of
// the car; the hidden device list and "Test Sound" button are not there.
struct ShownRow {
    const char* control;
    QAccessible::Role role;
    const char* name;
};

void Collect(QAccessibleInterface* node, std::vector<std::tuple<std::string, QAccessible::Role, std::string>>& shown)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child || child->state().invisible)
            continue;
        const QObject* object = child->object();
        shown.emplace_back(object ? object->objectName().toStdString() : std::string(), child->role(),
                           child->text(QAccessible::Name).toStdString());
        Collect(child, shown);
    }
}

TEST_F(AccessibilityTest, EveryShownControlSaysWhatItIsFor)
{
    driver.Press(driver.AtPicture(2250, 780));
    const ShownRow expected[] = {
        {"Label2", QAccessible::StaticText, "Sound file:"},
        {"Label1", QAccessible::StaticText, "Distance from obstacle :"},
        {"DistanceLabel", QAccessible::StaticText, "300"},
        {"Label3", QAccessible::StaticText, "mm"},
        {"Label8", QAccessible::StaticText, "Left - Right balance :"},
        {"BalanceLabel", QAccessible::StaticText, "49%"},
        {"Label7", QAccessible::StaticText, "Front - Rear flag :"},
        {"PanLabel", QAccessible::StaticText, "Front"},
        {"Combo1", QAccessible::ComboBox, "Sound file"},
        {"Command2", QAccessible::Button, "Browse..."},
        {"Picture1", QAccessible::Canvas, "Obstacle position"},
        {"Command1", QAccessible::Button, "Exit"},
        {"Frame1", QAccessible::Grouping, "Sound Card Settings"},
        {"Label10", QAccessible::StaticText, "Front Sound Card"},
        {"Label11", QAccessible::StaticText, "Rear Sound Card"},
        {"Combo3", QAccessible::ComboBox, "Front Sound Card"},
        {"", QAccessible::EditableText, "Front Sound Card"},
        {"Combo4", QAccessible::ComboBox, "Rear Sound Card"},
        {"", QAccessible::EditableText, "Rear Sound Card"},
    };
    std::vector<std::tuple<std::string, QAccessible::Role, std::string>> want;
    for (const ShownRow& row : expected)
        want.emplace_back(row.control, row.role, row.name);
    std::vector<std::tuple<std::string, QAccessible::Role, std::string>> shown;
    Collect(QAccessible::queryAccessibleInterface(&form), shown);
    EXPECT_EQ(shown, want);
}

// The pointer on whole pixels: a press in front of the car, a move ahead,
// a release beside the car.
TEST_F(AccessibilityTest, ValueIsWhatTheReadoutsShowForTheObstacle)
{
    EXPECT_EQ(Text(Picture1(), QAccessible::Value), "");
    driver.Press(driver.AtPicture(2250, 780));
    EXPECT_EQ(Text(Picture1(), QAccessible::Value), "300 mm, balance 49%, Front");
    driver.Move(driver.AtPicture(2250, 480), Qt::LeftButton);
    EXPECT_EQ(Text(Picture1(), QAccessible::Value), "600 mm, balance 49%, Front");
    driver.Release(driver.AtPicture(600, 3000));
    EXPECT_EQ(Text(Picture1(), QAccessible::Value), "252 mm, balance 0%, Side");
    EXPECT_EQ(Text(Picture1(), QAccessible::Description), "252 mm, balance 0%, Side");
}

// What Qt hands its bridge to the desktop's accessibility bus: a change of
// the drawing area's description, which the bridge passes on to a screen
// reader, with the position in words as it then stands. (Linux's bridge
// passes a value's change on only for a number.)
std::vector<std::string>* g_announced = nullptr;

void Record(QAccessibleEvent* event)
{
    if (g_announced && event->type() == QAccessible::DescriptionChanged &&
        event->object()->objectName() == QLatin1String("Picture1"))
        g_announced->push_back(Text(event->object(), QAccessible::Description));
}

// Each change is told once, in the order it shows; a move that changes
// nothing tells nothing. Needs Qt's bridge to an accessibility bus: run under
// tests/app/accessibility-session.
TEST_F(AccessibilityTest, EachChangeOfThePositionIsAnnounced)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "the offscreen platform has no accessibility bridge";
    // The bridge starts once the bus answers, within a second here; 20 s
    // only ends a hang.
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 20000))
        << "no screen reader's accessibility bus: run under tests/app/accessibility-session";
    std::vector<std::string> announced;
    g_announced = &announced;
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(Record);

    driver.Press(driver.AtPicture(2250, 780));
    driver.Move(driver.AtPicture(2250, 480), Qt::LeftButton);
    driver.Move(driver.AtPicture(2250, 480), Qt::LeftButton);  // the same place again
    driver.Release(driver.AtPicture(600, 3000));              // beside the car

    QAccessible::installUpdateHandler(previous);
    g_announced = nullptr;
    const std::vector<std::string> expected = {
        "300 mm, balance 49%",  // the zone is shown after the distance and the balance
        "300 mm, balance 49%, Front",
        "600 mm, balance 49%, Front",
        "252 mm, balance 0%, Front",
        "252 mm, balance 0%, Side",
    };
    EXPECT_EQ(announced, expected);
}

}  // namespace
