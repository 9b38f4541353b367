#pragma once

// The play request: the one order in which the sound state takes a file and
// plays it, for the window (Form1::PlaySound, and its start-up, which readies
// the first file and plays nothing), the tests and the benchmarks.
//
// Stop first, then load: a device that still plays reads the sample block
// and the header that a load replaces (global_module.h), and StopSound
// returns only once the device has let go of both. Then the whole sound is
// the play range, and it plays on the device asked for.
//
// On the window's event thread, as the procedures it calls; not inside
// another request, which may be waiting in one of its messages.

#include <cstdint>
#include <string>

namespace GlobalModule {

// Stops what plays, loads the WAV file at `path` afresh and makes its whole
// sound the play range. A failed load has said why (LoadWave), and the range
// is then the sound loaded before.
void LoadForPlaying(const std::string& path);

// LoadForPlaying, then PlayWave on device `deviceIndex` (-1: the default),
// which plays what the state then holds.
void PlayFile(const std::string& path, int16_t deviceIndex);

}  // namespace GlobalModule
