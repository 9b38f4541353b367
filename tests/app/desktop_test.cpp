// Services of our layer over Qt that the window's handlers rely on.
#include "desktop.h"
#include "interval_timer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

struct FormatRow {
    double value;
    const char* shown;
};

class NumberFormat : public ::testing::TestWithParam<FormatRow> {};

TEST_P(NumberFormat, RoundsHalvesAwayFromZeroWithoutGrouping)
{
    EXPECT_EQ(Desktop::FormatNumber(GetParam().value).toStdString(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Rows, NumberFormat,
                         ::testing::Values(FormatRow{0.0, "0"}, FormatRow{0.4, "0"}, FormatRow{0.5, "1"},
                                           FormatRow{2.5, "3"}, FormatRow{123.6, "124"},
                                           FormatRow{131.508, "132"}, FormatRow{1197.63845, "1198"},
                                           FormatRow{12345.5, "12346"}, FormatRow{-0.4, "0"},
                                           FormatRow{-2.5, "-3"}));

// A tick that waits in a yield longer than the interval is not entered again
// from inside that yield; the ticks go on after it.
TEST(IntervalTimer, NeverStartsATickInsideATickOfItsOwn)
{
    IntervalTimer timer;
    int ticks = 0;
    int depth = 0;
    int deepest = 0;
    timer.OnTick([&] {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        if (ticks == 1) {
            // A handler that takes 20 intervals; how fast the machine is
            // only changes how many ticks fall due meanwhile.
            const QDeadlineTimer busy(100);
            while (!busy.hasExpired())
                Desktop::Yield();
        }
        --depth;
    });
    timer.SetInterval(5);
    timer.SetEnabled(true);
    // Three ticks of 5 ms, after the busy 100 ms; 30 s only ends a hang.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 30000));
    EXPECT_EQ(deepest, 1);
}

TEST(IntervalTimer, TicksOnlyWhileEnabled)
{
    IntervalTimer timer;
    int ticks = 0;
    timer.OnTick([&] { ++ticks; });
    timer.SetInterval(5);
    EXPECT_FALSE(timer.Enabled());
    // Ten intervals in which no tick may come: a slower machine serves
    // fewer events, so it can only miss a fault, never make one.
    QTest::qWait(50);
    EXPECT_EQ(ticks, 0);
    timer.SetEnabled(true);
    // Two ticks of 5 ms; 30 s only ends a hang.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 30000));
    timer.SetEnabled(false);
    const int stopped = ticks;
    QTest::qWait(50);  // as above: no tick may come
    EXPECT_EQ(ticks, stopped);
}

}  // namespace
