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

// The quiet that separates two sounds, in milliseconds: less than the 50 ms
// between the beeps of the fastest warning (one every 100 ms, 50 ms long),
// more than a tone's zero crossing or a cycle that a server misses inside a
// sound.
inline constexpr double kQuietBetweenSoundsMs = 20;
