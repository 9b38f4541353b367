#pragma once

// The warning cycle: one tick of the warning timer, and the zone, card and
// balance that the tick and the mouse both set, over the window they are
// given (WarningWindow). The window's Timer1 calls WarningTick on each tick
// (Form1::Timer1_Timer); the distance, zone and balance come from GetDistance
// (get_distance.h).
//
// Everything here runs on the window's event thread.

#include "get_distance.h"

#include <cstdint>
#include <string>

// Colours as the window stores them: red + 256 * green + 65536 * blue.
namespace WarningColors {
inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kCyan = 0xFFFF00;    // (0, 255, 255)
inline constexpr uint32_t kYellow = 0x00FFFF;  // (255, 255, 0)
}  // namespace WarningColors

// What the warning cycle reads and writes of the window and the sound state.
// The window implements it; everything runs on the window's event thread.
class WarningWindow {
public:
    virtual ~WarningWindow() = default;

    // The obstacle's box, single-precision twips of the drawing area.
    virtual float BallLeft() const = 0;
    virtual float BallTop() const = 0;
    virtual void SetBallFillColor(uint32_t color) = 0;

    // Selected entries of the front and rear card lists; -1 for none.
    virtual int16_t FrontCardIndex() const = 0;
    virtual int16_t RearCardIndex() const = 0;
    // The text of the sound-file list.
    virtual std::string SoundFileText() const = 0;
    // The alarm colour: the rear detection area's back colour.
    virtual uint32_t AlarmColor() const = 0;

    virtual void SetPanCaption(const std::string& caption) = 0;
    virtual void SetDistanceBackColor(uint32_t color) = 0;
    virtual void SetTimerInterval(int32_t milliseconds) = 0;

    // The sound state: the device for playback and balance, and the balance
    // percentage (0 all left, 100 all right) applied to it.
    virtual void SetDeviceID(int32_t device) = 0;
    virtual void SetBalance(int16_t percent) = 0;
    // Stops what plays, loads the file afresh and plays it on DeviceID.
    virtual void PlaySound(const std::string& sWavFile) = 0;

    // Lets every queued event run. False when the window was closed meanwhile:
    // the caller then ends at once, touching neither window nor sound.
    virtual bool Yield() = 0;
};

// The warning range in twips: an obstacle closer than this in front of or
// behind the car sounds.
inline constexpr double kWarningRange = 660;

// The balance percentage handed to SetBalance: balance * 100 + 0.5, rounded
// to the nearest integer with halves to even (0.25 gives 26, 0.5 gives 50).
int16_t BalancePercent(double LeftRightBalance);

// Points DeviceID at the card chosen for the zone in `zone` and sets that
// card's balance: for a front or rear obstacle the caption "Front" or "Rear"
// and the front or rear card; beside the car the caption "Side" and DeviceID
// left alone. Both the mouse and the warning tick use it.
void ShowZoneAndBalance(WarningWindow& window, const ZoneState& zone);

// One tick of the warning timer Timer1: re-assesses the obstacle where it stands and, in range,
// plays the warning once, blinks the obstacle and sets the next interval to
// 100 ms plus the distance; out of range clears the alarm and ticks again
// after 100 ms. BlinkState is 0 idle, then 1 and -1 on alternate warnings.
void WarningTick(WarningWindow& window, ZoneState& zone, int16_t& BlinkState);
