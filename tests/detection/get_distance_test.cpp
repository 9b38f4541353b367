#include "get_distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>

namespace {

// A distance given to five decimals is compared within 1e-5; a whole one and
// every balance are compared exactly, bit for bit.
struct GeometryCase {
    float x;
    float y;
    double distance;
    bool exactDistance;
    int16_t flag;
    double balance;
};

std::ostream& operator<<(std::ostream& os, const GeometryCase& c)
{
    return os << "(" << c.x << ", " << c.y << ")";
}

class GetDistanceTable : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(GetDistanceTable, DistanceZoneAndBalance)
{
    const GeometryCase& c = GetParam();
    // Start from values no case produces, so every write is visible.
    ZoneState zone{7, 0.77};
    const double d = GetDistance(c.x, c.y, zone);
    if (c.exactDistance)
        EXPECT_EQ(d, c.distance);
    else
        EXPECT_NEAR(d, c.distance, 1e-5);
    EXPECT_EQ(zone.FrontRearFlag, c.flag);
    EXPECT_EQ(zone.LeftRightBalance, c.balance);
}

constexpr bool kExact = true;
constexpr bool kNear = false;

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, GetDistanceTable,
    ::testing::Values(
        GeometryCase{300, 300, 1197.63845, kNear, 1, 0.0},  // the obstacle's starting centre
        GeometryCase{1000, 1200, 59.32086, kNear, 1, 0.0},
        GeometryCase{1451, 1000, 80.00074, kNear, 1, 0.0},
        GeometryCase{1452, 1000, 80, kExact, 1, 0.0},
        GeometryCase{2262, 1000, 80, kExact, 1, 0.5},
        GeometryCase{1614, 1000, 80, kExact, 1, 0.10000000149011612},
        GeometryCase{3072, 1000, 80, kExact, 1, 1.0},
        GeometryCase{3073, 1000, 80.00074, kNear, 1, 1.0},
        GeometryCase{3500, 1100, 120.82175, kNear, 1, 1.0},
        GeometryCase{3500, 1400, -88.54717, kNear, 1, 1.0},  // overlapping, still zoned
        GeometryCase{1452, 1679, -599, kExact, 1, 0.0},
        GeometryCase{2100, 5500, 220, kExact, -1, 0.4000000059604645},
        GeometryCase{700, 4681, 152.00066, kNear, -1, 0.0},
        GeometryCase{700, 1680, 152, kExact, 0, 0.0},
        GeometryCase{500, 3000, 352, kExact, 0, 0.0},
        GeometryCase{852, 3000, 0, kExact, 0, 0.0},  // touching the side
        GeometryCase{4000, 3000, 328, kExact, 0, 1.0}));

// The zone limits are strict: Y = 1680 and 4680 are beside the car, X = 1452
// and 3072 belong to the straight sections.
INSTANTIATE_TEST_SUITE_P(
    ZoneLimits, GetDistanceTable,
    ::testing::Values(
        GeometryCase{500, 1679, 352.00053, kNear, 1, 0.0},
        GeometryCase{500, 1680, 352, kExact, 0, 0.0},
        GeometryCase{500, 4680, 352, kExact, 0, 0.0},
        GeometryCase{500, 4681, 352.00053, kNear, -1, 0.0},
        GeometryCase{1452, 5000, -280, kExact, -1, 0.0},
        GeometryCase{3072, 5000, -280, kExact, -1, 1.0},
        GeometryCase{3073, 5300, 20.00081, kNear, -1, 1.0},
        GeometryCase{3500, 2000, -172, kExact, 0, 1.0},
        GeometryCase{853, 3000, -1.0, kExact, 0, 0.0},  // -1 is not unique to the inside case
        GeometryCase{2019, 1000, 80, kExact, 1, static_cast<double>(567.0f / 1620.0f)}));

TEST(GetDistanceInside, ReturnsMinusOneAndKeepsThePreviousZone)
{
    struct Previous {
        float x, y;
    };
    // Each previous call leaves a different zone; the inside call must keep it.
    for (const Previous p : {Previous{2100, 5500}, Previous{4000, 3000}, Previous{1614, 1000}}) {
        ZoneState zone;
        GetDistance(p.x, p.y, zone);
        const ZoneState before = zone;
        for (const float y : {1680.0f, 3000.0f, 4680.0f}) {
            for (const float x : {1452.0f, 2262.0f, 3072.0f}) {
                EXPECT_EQ(GetDistance(x, y, zone), -1.0) << x << ", " << y;
                EXPECT_EQ(zone.FrontRearFlag, before.FrontRearFlag);
                EXPECT_EQ(zone.LeftRightBalance, before.LeftRightBalance);
            }
        }
    }
}

TEST(GetDistanceInside, FreshStateStaysAtZero)
{
    ZoneState zone;
    EXPECT_EQ(GetDistance(2262, 3000, zone), -1.0);
    EXPECT_EQ(zone.FrontRearFlag, 0);
    EXPECT_EQ(zone.LeftRightBalance, 0.0);
}

// Where a corner quadrant meets a straight section or a side the two formulas
// agree, so the distance has no jump across the boundary.
TEST(GetDistanceContinuity, NoJumpAtQuadrantBoundaries)
{
    ZoneState zone;
    for (float y = 700; y < 1680; y += 37) {
        const double corner = GetDistance(std::nextafter(1452.0f, 0.0f), y, zone);
        const double straight = GetDistance(1452, y, zone);
        EXPECT_NEAR(corner, straight, 1e-3) << y;
    }
    for (float x = 100; x < 1452; x += 41) {
        const double corner = GetDistance(x, std::nextafter(4680.0f, 9999.0f), zone);
        const double side = GetDistance(x, 4680, zone);
        EXPECT_NEAR(corner, side, 1e-3) << x;
    }
}

}  // namespace
