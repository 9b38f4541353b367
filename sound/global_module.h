#pragma once

// The sound state of the program and the procedures that work on it: load a
// WAV file into one sample block, play it on a wave-out device, stop it, and
// set a device's stereo balance.
//
// LoadWave reads a WAV file over the RIFF chunk reader (riff_file.h:
// mmioDescend, mmioRead) and keeps its format in WaveFormat and, for the
// extensible form, the 22 bytes after its cbSize in WaveFormatExtension
// (ReadExtension).
//
// Every message of the sound state goes to the window through
// Host::ShowMessage, which shows it in a message box titled with the
// program's title: a load's are LoadWave's own fixed texts, a play's the
// wave-out layer's result code in its words (waveOutGetErrorTextA,
// wave_out_errors.cpp), shown by PlayWave (ShowDeviceError).
//
// Everything here runs on the window's event thread, except WaveOutProc,
// which only clears SoundPlaying (atomic). The wave-out layer calls it on
// the sound server's thread when a buffer has played, is dropped by an
// answered reset or is lost with its stream; on the caller's own thread for
// the open and close reports, and inside waveOutReset when the server does
// not answer the reset in time.
// The procedures share one device handle, one header and one sample block
// and are not re-entrant.

#include "mm_types.h"

#include <array>
#include <atomic>
#include <string>

namespace GlobalModule {

// Booleans as the window and the sound state keep them.
inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

// What the sound state needs of the window.
class Host {
public:
    virtual ~Host() = default;
    // A message box with a single OK button and no icon, titled with the
    // program's title; returns when the user has closed it.
    virtual void ShowMessage(const std::string& text) = 0;
    // Enabled of the warning timer Timer1.
    virtual void SetTimer1Enabled(bool enabled) = 0;
};

// The window that receives messages and timer requests; null writes messages
// to standard error.
void SetHost(Host* host);

// The state, all zero at start except ErrorText, which always holds 200 bytes.
extern WAVEFORMATEX WaveFormat;
// What follows WaveFormat in a "fmt " chunk of the extensible form; all zero
// for the plain tags. Changes with WaveFormat.
extern WAVEFORMATEXTENSION WaveFormatExtension;
extern int32_t SampleCount;  // frames of the loaded sound
extern int32_t DeviceID;     // device for playback and balance; -1: the default
extern int32_t StartSample;  // play range, frames
extern int32_t EndSample;
extern int16_t SoundLoaded;
extern std::atomic<int16_t> SoundPlaying;  // cleared by WaveOutProc, on either thread
extern int32_t LastResult;
extern std::array<char, 200> ErrorText;
extern HMMIO WaveFile;
extern MMCKINFO RiffChunk;
extern MMCKINFO SubChunk;
extern HWAVEOUT WaveOutHandle;
extern char* SampleData;
extern HGLOBAL SampleMemory;
extern WAVEHDR WaveHeader;

// Reads the WAV file at `path` into a new sample block. A failure shows one
// message and leaves the previous sound whole: its format with the
// extension, its block and SampleCount, so that the next request plays it as
// it was. Callers stop playback first (StopSound).
void LoadWave(const std::string& path);

// Opens device `deviceIndex` (-1: the default) and hands it the play range
// as one buffer; returns at once while the device plays.
void PlayWave(int16_t deviceIndex);

// Stops and closes the device of the last PlayWave, if any.
void StopSound();

// The device's report: on the sound server's thread, or on the thread of the
// wave-out call that brought it about (see above).
void WaveOutProc(HWAVEOUT device, uint32_t message, uintptr_t instance, uintptr_t param1,
                 uintptr_t param2);

// Sets the left and right level of device DeviceID from a balance
// percentage: 0 all left, 50 centre, 100 all right.
void SetBalance(const int16_t& percent);

}  // namespace GlobalModule
