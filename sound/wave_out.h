#pragma once

// Wave-out devices over the desktop's sound server (PulseAudio, or PipeWire
// through its PulseAudio service).
//
// Device numbers stand for the server's output sinks, each for one sink for
// the life of the program: the sinks found first are devices 0, 1, 2 ... by
// ascending sink index, and a sink that the server gains later is the next
// device. A device whose sink has gone gives MMSYSERR_BADDEVICEID and plays
// nowhere else; when the same card comes back, it is that device again, at
// the levels it had. Device WAVE_MAPPER (-1) is the server's default sink.
// The connection to the
// server is made on first use and made again after the server went away, so
// the program recovers by itself when the server returns. No call waits for
// the server longer than about a second; a server that does not answer in
// time gives MMSYSERR_NOTANSWERING, and one that answers and does not let
// the program in (it wants a cookie the program lacks) gives
// MMSYSERR_SERVERREFUSED. Where the server's client library
// (libpulse.so.0) cannot be loaded or lacks a function the layer uses, there
// is no server for the program: MMSYSERR_NODRIVER, and no device ever opens.
//
// A device opened with waveOutOpen plays one buffer at a time, handed over
// with waveOutWrite (only its whole frames), and reports it through the
// callback given at the open with WOM_DONE: on the sound server's thread once
// it has been played to its end or lost with the server or the sink, and
// before waveOutReset returns when a reset stops it. WOM_OPEN and WOM_CLOSE
// come on the caller's thread during waveOutOpen and waveOutClose. The
// callback must not call these functions: such calls are refused with
// MMSYSERR_ERROR.
//
// The format handed to waveOutOpen is a WAVEFORMATEX, which for the tag
// WAVE_FORMAT_EXTENSIBLE is the start of a WAVEFORMATEXTENSIBLE, cbSize 22 or
// more: the extension's SubFormat is the coding, its mask the channels'
// positions (stream_format.h). With WAVE_FORMAT_QUERY in the flags, the call
// only says whether the format plays, WAVERR_BADFORMAT if not, and opens
// nothing: `device` may be null, the device number is not looked at (every
// device takes every format that plays), and the server is not asked.
//
// A closed device's stream stays on the server, corked and empty, for the
// next open of the same sink at the same rate and channels: a mixer lists it
// as the program's paused stream, one a sink at most.
//
// A handle that names no open device gives MMSYSERR_INVALHANDLE and changes
// nothing. waveOutGetErrorTextA gives every code a text for the user.
//
// Any thread but the sound server's, which these functions refuse; the
// program calls them on the window's event thread.

#include "mm_types.h"

using WaveOutCallback = void (*)(HWAVEOUT device, uint32_t message, uintptr_t instance,
                                 uintptr_t param1, uintptr_t param2);

// One more than the highest device whose sink is there now, so that devices
// 0 to N - 1 take in every sink; 0 when no server answers.
uint32_t waveOutGetNumDevs();

// Devices that the server gains while the program runs: `callback` is called
// with the highest device number given so far, whenever new ones have been
// given, on the sound server's thread. It must only hand the news on: it may
// not call these functions, nor touch a window. Null stops the calls; once
// this returns, no call of the routine set before is running.
using WaveOutArrivalCallback = void (*)(uint32_t lastDevice, uintptr_t instance);
void waveOutSetArrivalCallback(WaveOutArrivalCallback callback, uintptr_t instance);

// Fills at most `size` bytes of `caps`; szPname is the sink's description,
// cut to at most 31 bytes on a UTF-8 character boundary.
MMRESULT waveOutGetDevCapsA(uintptr_t deviceId, WAVEOUTCAPSA* caps, uint32_t size);

MMRESULT waveOutOpen(HWAVEOUT* device, uint32_t deviceId, const WAVEFORMATEX* format,
                     WaveOutCallback callback, uintptr_t instance, uint32_t flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t size);
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, uint32_t size);
MMRESULT waveOutReset(HWAVEOUT device);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, uint32_t size);
MMRESULT waveOutClose(HWAVEOUT device);

// The text for `code`, NUL-ended, cut to `size` bytes. These are the texts a
// user sees when a sound cannot be played.
MMRESULT waveOutGetErrorTextA(MMRESULT code, char* text, uint32_t size);

// Sets the left (low 16 bits) and right (high 16 bits) level, 0 to 0xFFFF
// linear, of this program's own sound on device `deviceId`, a sound already
// playing included (within about 0.1 s). The levels go into the samples;
// neither the sink's volume nor the stream's is touched, so a sound server
// that remembers streams' volumes keeps none of them.
MMRESULT waveOutSetVolume(uint32_t deviceId, uint32_t volume);
