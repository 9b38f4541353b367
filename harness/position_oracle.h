#pragma once

// What the warning must do with the obstacle's centre at a point of the
// drawing area, worked out from the car's outline alone: the zone, the gap
// between the obstacle's rim and the car, the balance, the left and right
// levels of the warning's device and the period of the beeps. The checks of
// the running program (the demonstration, the fault run, the end-to-end
// tests) take what they expect from here, never from detection/ or sound/:
// a check must not ask the code it checks.
//
// The program position-oracle answers ExpectAt for scripts and report writers
// (one position row a point, its columns named by the #position header;
// points from the command line or from standard input), read through
// session_position (desktop-session.bash) by the demonstration and the fault
// run.
//
// Points are twips of the drawing area, taken in single precision as the
// window takes a pointer position.

#include <cstdint>
#include <optional>
#include <string>

namespace oracle {

// The car's outline: its straight edges run between the centres of its
// quarter-circle corners, and the obstacle's rim keeps this far from a
// corner centre when it touches (300 of the corner, 300 of the obstacle).
inline constexpr double kLeftCorners = 1452, kRightCorners = 3072;
inline constexpr double kFrontCorners = 1680, kRearCorners = 4680;
inline constexpr double kTouching = 600;
// A gap below this in front of or behind the car warns.
inline constexpr double kRange = 660;

enum class Zone { Front, Rear, Side, Inside };
// Where along the zone: the corner quadrants, the straight edge between
// them, the left or right side; Inside for a centre within the corners.
enum class Section { LeftCorner, Straight, RightCorner, LeftSide, RightSide, Inside };

struct Expectation {
    Zone zone = Zone::Inside;
    Section section = Section::Inside;
    // Positive apart, 0 touching, negative overlapping; -1 inside.
    double gap = -1;
    // 0.0 on the car's left to 1.0 on its right; none inside.
    std::optional<double> balance;
    // The percentage handed to the balance: 0 to 100.
    std::optional<int> balancePercent;
    // The device's levels that the percentage sets, 0 to 65535.
    std::optional<uint16_t> leftLevel, rightLevel;
    // Whether the warning sounds there, on which device, every how many ms.
    bool warns = false;
    std::optional<int> device;
    std::optional<int> periodMs;
};

// The expectation for the obstacle's centre at (x, y), with `frontDevice`
// chosen in the front list and `rearDevice` in the rear one.
Expectation ExpectAt(float x, float y, int frontDevice, int rearDevice);

// The levels that a balance percentage (0 to 100) sets: {left, right}.
struct Levels {
    uint16_t left = 0;
    uint16_t right = 0;
};
Levels LevelsFor(int percent);

const char* NameOf(Zone zone);
const char* NameOf(Section section);

}  // namespace oracle
