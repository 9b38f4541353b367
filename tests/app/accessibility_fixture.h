#pragma once

// What the accessibility tests share: the window as it opens, and what Qt's
// accessibility interface tells assistive technology of a control.

#include "form1.h"
#include "window_driver.h"

#include <QAccessible>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <string>

// One of the texts of a control's accessible interface.
inline std::string Text(QObject* object, QAccessible::Text kind)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(kind).toStdString() : "<no interface>";
}

// The text a control offers to a screen reader, which reads a list's entry
// from it.
inline std::string ShownText(QObject* object)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    QAccessibleTextInterface* text = accessible ? accessible->textInterface() : nullptr;
    return text ? text->text(0, text->characterCount()).toStdString() : "<no text>";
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
