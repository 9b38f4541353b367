// What assistive technology learns of the window through Qt's accessibility
// interface: the names of the drawing area, the lists and the buttons, and
// the obstacle's position in words, announced as it changes.
#include "form1.h"
#include "window_driver.h"

#include <QAccessible>
#include <QComboBox>
#include <QGuiApplication>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

// On Linux Qt names a list by the text it shows, and a screen reader reads
// the caption that labels it with it; an empty list takes its caption's
// words as its name.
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
