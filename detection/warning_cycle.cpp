#include "warning_cycle.h"

#include <cmath>

int16_t BalancePercent(double LeftRightBalance)
{
    return static_cast<int16_t>(std::nearbyint(LeftRightBalance * 100 + 0.5));
}

void ShowZoneAndBalance(WarningWindow& window, const ZoneState& zone)
{
    switch (zone.FrontRearFlag) {
    case 1:
        window.SetPanCaption("Front");
        window.SetDeviceID(window.FrontCardIndex());
        break;
    case -1:
        window.SetPanCaption("Rear");
        window.SetDeviceID(window.RearCardIndex());
        break;
    default:
        window.SetPanCaption("Side");
        break;
    }
    window.SetBalance(BalancePercent(zone.LeftRightBalance));
}

void WarningTick(WarningWindow& window, ZoneState& zone, int16_t& BlinkState)
{
    // The obstacle's centre, summed in single precision.
    const float X = window.BallLeft() + 300.0f;
    const float Y = window.BallTop() + 300.0f;
    const double D = GetDistance(X, Y, zone);

    // In range only in front or behind: beside the car never sounds, however
    // close.
    const bool inRange = D < kWarningRange && (Y < CarOutline::kFrontCornerY || Y > CarOutline::kRearCornerY);
    if (!inRange) {
        BlinkState = 0;
        window.SetBallFillColor(WarningColors::kWhite);
        window.SetTimerInterval(100);
        window.SetDistanceBackColor(WarningColors::kWhite);
        return;
    }

    // The card for the zone and its balance.
    ShowZoneAndBalance(window, zone);

    // The warning sound, between two yields. Nothing is read again after a
    // yield: the sound goes to the DeviceID of the moment, the interval uses
    // the distance found above.
    if (!window.Yield())
        return;
    window.PlaySound(window.SoundFileText());
    if (!window.Yield())
        return;

    // The obstacle blinks: cyan first, then yellow, alternating.
    if (BlinkState == 0)
        BlinkState = -1;
    BlinkState = static_cast<int16_t>(-BlinkState);
    window.SetBallFillColor(BlinkState == 1 ? WarningColors::kCyan : WarningColors::kYellow);

    // The next tick comes faster as the obstacle comes closer: 100 to 760 ms.
    window.SetTimerInterval(static_cast<int32_t>(std::nearbyint(100 + D)));
    window.SetDistanceBackColor(window.AlarmColor());
}
