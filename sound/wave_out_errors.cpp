// The texts that a user sees when a sound cannot be played, one per code of
// the wave-out layer.
#include "fixed_text.h"
#include "wave_out.h"

namespace {

// Turns a result code of the wave-out calls into a sentence for the user. The switch holds the
// fixed texts and gives null for a code it does not list; waveOutGetErrorTextA relies on that null
// both to choose a fallback sentence and to report the code as unknown.
const char* TextFor(MMRESULT code)
{
    switch (code) {
    case MMSYSERR_NOERROR:
        return "The sound device reported no error";
    case MMSYSERR_ERROR:
        return "The sound server refused the request";
    case MMSYSERR_BADDEVICEID:
        return "There is no sound device with this number";
    case MMSYSERR_INVALHANDLE:
        return "The sound device is not open";
    case MMSYSERR_NODRIVER:
        return "No sound server is running";
    case MMSYSERR_NOMEM:
        return "Not enough memory to play this sound";
    case MMSYSERR_INVALPARAM:
        return "The sound device was given an invalid request";
    case MMSYSERR_SERVERLOST:
        return "The connection to the sound server was lost";
    case MMSYSERR_NOTANSWERING:
        return "The sound server is not answering";
    case MMSYSERR_DEVICEREMOVED:
        return "The sound device was removed";
    case MMSYSERR_SERVERREFUSED:
        return "The sound server refused the connection";
    case WAVERR_BADFORMAT:
        return "The sound device cannot play this format";
    case WAVERR_STILLPLAYING:
        return "The sound device is still playing this sound";
    case WAVERR_UNPREPARED:
        return "The sound was not prepared for the device";
    default:
        return nullptr;
    }
}

}  // namespace

MMRESULT waveOutGetErrorTextA(MMRESULT code, char* text, uint32_t size)
{
    // A size of 0 leaves no room even for the ending NUL, so nothing is written.
    if (!text || size == 0)
        return MMSYSERR_INVALPARAM;
    const char* message = TextFor(code);
    // The buffer is filled for an unknown code too, so a caller that ignores the result still has
    // a sentence to show.
    CopyTextCut(message ? message : "The sound device reported an unknown error", text, size);
    // MMSYSERR_BADERRNUM has no case above, so asking for its text returns it again.
    return message ? MMSYSERR_NOERROR : MMSYSERR_BADERRNUM;
}
