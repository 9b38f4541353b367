// What assistive technology learns of the window through Qt's accessibility
// interface: the names of every control it can reach and the obstacle's
// position in words, announced as it changes; and on the desktop's
// accessibility bus, the window and its lists as a screen reader finds them.
// (What it is told of the lists' entries, the sound cards among them, is in
// card_list_accessibility_test.cpp.)
#include "accessibility_fixture.h"
#include "combo_box.h"
#include "desktop.h"
#include "screen_reader.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QAccessible>
#include <QComboBox>
#include <QGuiApplication>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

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

// ---- On the desktop's accessibility bus, as a screen reader finds it -------

// Needs Qt's bridge to an accessibility bus: run under
// tests/app/accessibility-session. Every list has two entries of the test's
// own, as no sound card and no WAV file is listed here.
class OnTheBus : public AccessibilityTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            GTEST_SKIP() << "the offscreen platform has no accessibility bridge";
        AccessibilityTest::SetUp();
        for (const char* name : {"Combo1", "Combo3", "Combo4"}) {
            auto* list = driver.Find<ComboBox>(name);
            list->AddItem(QStringLiteral(" 0 - first"));
            list->AddItem(QStringLiteral(" 1 - second"));
            list->SetListIndex(0);
        }
        // The bridge starts once the bus answers, within a second here; 20 s
        // only ends a hang.
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 20000))
            << "no screen reader's accessibility bus: run under tests/app/accessibility-session";
        ScreenReader& reader = reader_.emplace();
        ASSERT_TRUE(reader.Failure().isEmpty()) << reader.Failure().toStdString();
        const std::optional<ScreenReader::Node> application = reader.ThisApplication();
        ASSERT_TRUE(application) << "the registry does not list this program";
        for (const ScreenReader::Node& child : reader.Children(*application)) {
            if (reader.Name(child) == QStringLiteral("Kormel obstacle detection system"))
                window = child;
        }
        ASSERT_TRUE(window) << "no object named by the window's title";
    }

    // Made only where there is a bus to read.
    std::optional<ScreenReader> reader_;
    std::optional<ScreenReader::Node> window;
};

// A screen reader takes a frame for a window, and says its name.
TEST_F(OnTheBus, WindowIsAFrameNamedByItsTitle)
{
    ScreenReader& reader = *reader_;
    EXPECT_EQ(reader.RoleName(*window).toStdString(), "frame");
}

struct BusListRow {
    const char* name;
    int parts;  // the drop-down list, and an edit field where it has one
};

const BusListRow kBusLists[] = {{"Sound file", 1}, {"Front Sound Card", 2}, {"Rear Sound Card", 2}};

// A screen reader moves through a list's parts by their places.
TEST_F(OnTheBus, EachPartOfAListSaysItsPlace)
{
    ScreenReader& reader = *reader_;
    for (const BusListRow& row : kBusLists) {
        SCOPED_TRACE(row.name);
        const auto list = reader.Find(*window, QStringLiteral("combo box"), QString::fromUtf8(row.name));
        ASSERT_TRUE(list);
        const std::vector<ScreenReader::Node> parts = reader.Children(*list);
        ASSERT_EQ(parts.size(), static_cast<size_t>(row.parts));
        for (int place = 0; place < row.parts; ++place)
            EXPECT_EQ(reader.IndexInParent(parts[place]), place) << "part " << place;
    }
}

// Either action opens the drop-down, and the same action closes it again.
TEST_F(OnTheBus, EachActionOfAListOpensItAndTheSameActionClosesIt)
{
    ScreenReader& reader = *reader_;
    const std::pair<const char*, const char*> lists[] = {
        {"Sound file", "Combo1"}, {"Front Sound Card", "Combo3"}, {"Rear Sound Card", "Combo4"}};
    for (const auto& [name, control] : lists) {
        auto* shown = driver.Find<ComboBox>(control);
        const auto list = reader.Find(*window, QStringLiteral("combo box"), QString::fromUtf8(name));
        ASSERT_TRUE(list) << name;
        const QStringList actions = reader.ActionNames(*list);
        for (const QString& action : {QStringLiteral("Press"), QStringLiteral("ShowMenu")}) {
            SCOPED_TRACE(std::string(name) + ", " + action.toStdString());
            const int index = static_cast<int>(actions.indexOf(action));
            ASSERT_GE(index, 0) << "the bus offers " << actions.join(QStringLiteral(", ")).toStdString();
            // A few event-loop turns; 5 s only ends a hang.
            EXPECT_TRUE(reader.DoAction(*list, index));
            EXPECT_TRUE(QTest::qWaitFor([shown] { return shown->view()->isVisible(); }, 5000)) << "opened";
            EXPECT_TRUE(reader.DoAction(*list, index));
            EXPECT_TRUE(QTest::qWaitFor([shown] { return !shown->view()->isVisible(); }, 5000)) << "closed";
        }
    }
}

}  // namespace
