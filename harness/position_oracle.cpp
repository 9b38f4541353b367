#include "position_oracle.h"

#include <cmath>

namespace oracle {

namespace {

// How far the centre lies outside the band between two corner lines; 0
// within it.
double Beyond(double value, double low, double high)
{
    if (value < low)
        return low - value;
    if (value > high)
        return value - high;
    return 0;
}

Zone ZoneAt(float x, float y)
{
    if (y < kFrontCorners)
        return Zone::Front;
    if (y > kRearCorners)
        return Zone::Rear;
    if (x < kLeftCorners || x > kRightCorners)
        return Zone::Side;
    return Zone::Inside;
}

Section SectionAt(Zone zone, float x)
{
    const bool left = x < kLeftCorners, right = x > kRightCorners;
    switch (zone) {
    case Zone::Front:
    case Zone::Rear:
        return left ? Section::LeftCorner : right ? Section::RightCorner : Section::Straight;
    case Zone::Side:
        return left ? Section::LeftSide : Section::RightSide;
    case Zone::Inside:
        break;
    }
    return Section::Inside;
}

// Across the straight edges the quotient is formed in single precision, as
// the window forms it, and widened; in the corners and at the sides the
// obstacle is wholly on one side.
double BalanceAt(Section section, float x)
{
    switch (section) {
    case Section::Straight:
        return static_cast<double>((x - static_cast<float>(kLeftCorners))
                                   / static_cast<float>(kRightCorners - kLeftCorners));
    case Section::RightCorner:
    case Section::RightSide:
        return 1.0;
    default:
        return 0.0;
    }
}

// To the nearest whole number, halves to the even one (the default rounding
// mode).
int Nearest(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

}  // namespace

Levels LevelsFor(int percent)
{
    // The channel on the obstacle's side stays full; the other falls in a
    // straight line to silence at the far end. At half scale the level is
    // one short of 32767.5 rounded: the signed 16-bit form that the level
    // passes through wraps by 65535 there, not 65536.
    const int towards = percent <= 50 ? percent : 100 - percent;
    const uint16_t reduced = towards == 25 ? uint16_t{32766} : static_cast<uint16_t>(Nearest(65535.0 * towards / 50));
    if (percent <= 50)
        return {65535, reduced};
    return {reduced, 65535};
}

Expectation ExpectAt(float x, float y, int frontDevice, int rearDevice)
{
    Expectation expectation;
    expectation.zone = ZoneAt(x, y);
    expectation.section = SectionAt(expectation.zone, x);
    if (expectation.zone == Zone::Inside)
        return expectation;
    // The distance from the centre to the rectangle of the four corner
    // centres, less the corner's and the obstacle's radius.
    const double dx = Beyond(x, kLeftCorners, kRightCorners);
    const double dy = Beyond(y, kFrontCorners, kRearCorners);
    expectation.gap = std::sqrt(dx * dx + dy * dy) - kTouching;
    expectation.balance = BalanceAt(expectation.section, x);
    expectation.balancePercent = Nearest(*expectation.balance * 100 + 0.5);
    const Levels levels = LevelsFor(*expectation.balancePercent);
    expectation.leftLevel = levels.left;
    expectation.rightLevel = levels.right;
    expectation.warns = expectation.gap < kRange && expectation.zone != Zone::Side;
    if (expectation.warns) {
        expectation.device = expectation.zone == Zone::Front ? frontDevice : rearDevice;
        expectation.periodMs = Nearest(100 + expectation.gap);
    }
    return expectation;
}

const char* NameOf(Zone zone)
{
    switch (zone) {
    case Zone::Front:
        return "front";
    case Zone::Rear:
        return "rear";
    case Zone::Side:
        return "side";
    case Zone::Inside:
        break;
    }
    return "inside";
}

const char* NameOf(Section section)
{
    switch (section) {
    case Section::LeftCorner:
        return "left-corner";
    case Section::Straight:
        return "straight";
    case Section::RightCorner:
        return "right-corner";
    case Section::LeftSide:
        return "left";
    case Section::RightSide:
        return "right";
    case Section::Inside:
        break;
    }
    return "inside";
}

}  // namespace oracle
