/*
 * Chains the stop, the load and the play, handing results on only through the shared sound state.
 */
#include "play_request.h"

#include "global_module.h"

namespace GlobalModule {

void LoadForPlaying(const std::string& path)
{
    StopSound();
    LoadWave(path);
    StartSample = 0;
    EndSample = SampleCount;
}

void PlayFile(const std::string& path, int16_t deviceIndex)
{
    LoadForPlaying(path);
    PlayWave(deviceIndex);
}

}  // namespace GlobalModule
