#pragma once

// The window's playback request (Form1::PlaySound) for a path already
// resolved: stop what plays, load the file afresh, set the play range to the
// whole sound and play it on `device`. The tests ask for sound through this,
// as the window does, also where they need no window.

#include "global_module.h"

#include <cstdint>
#include <string>

namespace soundtest {

inline void PlayFile(const std::string& path, int16_t device)
{
    GlobalModule::StopSound();
    GlobalModule::LoadWave(path);
    GlobalModule::StartSample = 0;
    GlobalModule::EndSample = GlobalModule::SampleCount;
    GlobalModule::PlayWave(device);
}

}  // namespace soundtest
