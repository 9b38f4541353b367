// Stands in for the sound-server layer until it is built: no devices, and
// every open reports that no sound server is running.
#include "wave_out.h"

#include <cstring>

// Answers each call at once with a fixed result and keeps no state. As no open ever yields a
// handle, the calls that take one refuse whatever they are given.
uint32_t waveOutGetNumDevs() { return 0; }
MMRESULT waveOutGetDevCapsA(uintptr_t, WAVEOUTCAPSA*, uint32_t) { return MMSYSERR_BADDEVICEID; }
MMRESULT waveOutOpen(HWAVEOUT* device, uint32_t, const WAVEFORMATEX*, WaveOutCallback, uintptr_t, uint32_t)
{
    // Clears the caller's variable, so that no stale handle outlives the failed open.
    if (device)
        *device = nullptr;
    return MMSYSERR_NODRIVER;
}
MMRESULT waveOutPrepareHeader(HWAVEOUT, WAVEHDR*, uint32_t) { return MMSYSERR_INVALHANDLE; }
MMRESULT waveOutWrite(HWAVEOUT, WAVEHDR*, uint32_t) { return MMSYSERR_INVALHANDLE; }
MMRESULT waveOutReset(HWAVEOUT) { return MMSYSERR_INVALHANDLE; }
MMRESULT waveOutUnprepareHeader(HWAVEOUT, WAVEHDR*, uint32_t) { return MMSYSERR_INVALHANDLE; }
MMRESULT waveOutClose(HWAVEOUT) { return MMSYSERR_INVALHANDLE; }
MMRESULT waveOutGetErrorTextA(MMRESULT code, char* text, uint32_t size)
{
    const char* message = code == MMSYSERR_NODRIVER ? "No sound server is running" : "The sound device reported an error";
    // With size 0, size - 1 would wrap round to the largest uint32_t.
    if (text && size) {
        std::strncpy(text, message, size - 1);
        // strncpy adds no NUL when it cuts: size 10 copies nine characters, "No sound ", and this
        // ends them.
        text[size - 1] = '\0';
    }
    return MMSYSERR_NOERROR;
}
MMRESULT waveOutSetVolume(uint32_t, uint32_t) { return MMSYSERR_NODRIVER; }
MMRESULT waveOutGetVolume(uint32_t, uint32_t*) { return MMSYSERR_NODRIVER; }
