#pragma once

// The distance model of the car and the obstacle: pure arithmetic, any
// thread; the window calls it on its event thread.

#include <cstdint>

// Where the obstacle lies relative to the car, as the last GetDistance call
// found it. The window owns one; both fields start at zero and keep their
// value between calls.
struct ZoneState {
    // 1 front, 0 side, -1 rear.
    int16_t FrontRearFlag = 0;
    // 0.0 obstacle on the car's left, 1.0 on its right.
    double LeftRightBalance = 0.0;
};

// The car outline as the distance model sees it, in twips of the drawing
// area: straight edges 300 outside the corner centres, corners of radius 300.
namespace CarOutline {
inline constexpr float kLeftCornerX = 1452;
inline constexpr float kRightCornerX = 3072;
inline constexpr float kFrontCornerY = 1680;
inline constexpr float kRearCornerY = 4680;
// Corner radius 300 plus obstacle radius 300.
inline constexpr float kClearance = 600;
// Length of the straight front and rear sections, the balance's divisor.
inline constexpr float kStraightLength = 1620;
}  // namespace CarOutline

// Gap in twips between the rim of an obstacle of radius 300 centred at (X, Y)
// and the car: positive apart, 0 touching, negative overlapping, -1.0 for a
// centre inside the rectangle of the corner centres. Writes the zone and
// balance into `zone`, except in the inside case, which leaves both alone.
//
// X and Y are single precision, and so is every difference from a constant,
// the straight formulas' further subtraction of 600 and the balance quotient;
// only the corner distance (squares, sum, root, minus 600) is double. Callers
// and tests rely on those exact values (X = 2100 gives a balance of
// 0.4000000059604645, not 0.4).
double GetDistance(float X, float Y, ZoneState& zone);
