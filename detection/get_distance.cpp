/*
 * Finds the gap between obstacle and car by which of nine regions, cut by the lines through the
 * corner centres, holds the point. GetDistance tests Y first, so FrontOrRear gets the corners too
 * and the side formulas see only Y from 1680 to 4680. Outside the inner region, the zone is
 * written before the distance is returned.
 */
#include "get_distance.h"

#include <cmath>

namespace {

using namespace CarOutline;

// Corner quadrants: the differences are single precision, the rest double.
double CornerDistance(float X, float Y, float cornerX, float cornerY)
{
    const float dx = X - cornerX;
    const float dy = Y - cornerY;
    // Widened before multiplying, a float's square fits a double exactly. Offsets of 300 and 400
    // give 500 - 600 = -100, an overlap.
    const double dx2 = static_cast<double>(dx) * dx;
    const double dy2 = static_cast<double>(dy) * dy;
    return std::sqrt(dx2 + dy2) - 600.0;
}

// The gap beside a straight edge: both subtractions in single precision.
double StraightDistance(float fromCorner)
{
    const float gap = fromCorner - kClearance;
    return gap;
}

double StraightBalance(float X)
{
    const float quotient = (X - kLeftCornerX) / kStraightLength;
    return quotient;
}

double FrontOrRear(float X, float Y, float cornerY, float straightGap, ZoneState& zone)
{
    if (X < kLeftCornerX) {
        zone.LeftRightBalance = 0.0;
        return CornerDistance(X, Y, kLeftCornerX, cornerY);
    }
    if (X > kRightCornerX) {
        zone.LeftRightBalance = 1.0;
        return CornerDistance(X, Y, kRightCornerX, cornerY);
    }
    // Both X limits land here: 1452 gives 0 and 3072 gives 1620 / 1620 = 1, so the balance meets
    // the corner cases without a jump.
    zone.LeftRightBalance = StraightBalance(X);
    return StraightDistance(straightGap);
}

}  // namespace

double GetDistance(float X, float Y, ZoneState& zone)
{
    if (Y < kFrontCornerY) {
        zone.FrontRearFlag = 1;
        return FrontOrRear(X, Y, kFrontCornerY, kFrontCornerY - Y, zone);
    }
    if (Y > kRearCornerY) {
        zone.FrontRearFlag = -1;
        return FrontOrRear(X, Y, kRearCornerY, Y - kRearCornerY, zone);
    }
    if (X < kLeftCornerX) {
        zone.FrontRearFlag = 0;
        zone.LeftRightBalance = 0.0;
        return StraightDistance(kLeftCornerX - X);
    }
    if (X > kRightCornerX) {
        zone.FrontRearFlag = 0;
        zone.LeftRightBalance = 1.0;
        return StraightDistance(X - kRightCornerX);
    }
    // Inside the rectangle of the corner centres: no zone is written.
    return -1.0;
}
