#pragma once

// What counts as silence in what a sink played, for the recorder, the beep
// analyser, the tests and the benchmarks. A null sink plays exact digital
// zeros while nothing plays on it, so any other sample is sound.

#include <cstdint>

// A frame of 16-bit stereo with nothing in it. The recorder times a sound's
// onset, to the frame, by the first frame that is not.
constexpr bool IsDigitalSilence(int16_t left, int16_t right)
{
    return left == 0 && right == 0;
}

// The same for a frame of any number of channels: all of them zero.
constexpr bool IsDigitalSilence(const int16_t* frame, unsigned channels)
{
    for (unsigned c = 0; c < channels; ++c) {
        if (frame[c] != 0)
            return false;
    }
    return true;
}

// The quiet that separates two beeps of a recording in the beep analyser,
// in milliseconds: less than the 50 ms between the beeps of the fastest
// warning (one every 100 ms, 50 ms long), more than a tone's zero crossing.
inline constexpr double kQuietBetweenBeepsMs = 20;

// The quiet that ends a sound the recorder hears, in milliseconds; also
// longer than a zero crossing and shorter than the quiet between two beeps.
// Kept apart from the analyser's: a hole of 10 ms in a sound cuts it short here, as tests of its length rely on.
inline constexpr double kQuietEndingAHeardSoundMs = 10;
