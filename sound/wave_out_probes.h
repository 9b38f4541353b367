#pragma once

// For tests and benchmarks only: what the wave-out layer keeps, read back.
// The program itself never asks.

#include "mm_types.h"

// The stream latency (the server's target buffer) that every device asks
// for, and what the server granted the open device `device`, in
// microseconds. A warning is heard at most this late after its write.
MMRESULT waveOutGetStreamLatency(HWAVEOUT device, uint32_t* requestedUsec, uint32_t* grantedUsec);

// The stream latency that every device asks for, in microseconds, with no
// device open and no server asked: what a peer that the layer is measured
// against asks for too.
uint32_t waveOutGetRequestedLatency();

// The levels last set for device `deviceId`, in the form waveOutSetVolume
// takes; 0xFFFFFFFF (both full) for a device never set.
MMRESULT waveOutGetVolume(uint32_t deviceId, uint32_t* volume);

// How many times, since the process started, the server ran out of a
// sound's samples while the layer still had some of it to hand over: a gap
// in a sound that the layer's feeding made, not the server's. The server's
// own missed cycles are not counted; nor is the end of a sound, when the
// layer has handed over everything.
uint32_t waveOutGetLateUnderflows();
