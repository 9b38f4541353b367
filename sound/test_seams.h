#pragma once

// What the sound layer keeps for its tests, benchmarks and fuzzer alone, in
// one place: faults made at a chosen step of a real layer, the work done,
// and what the wave-out layer keeps, read back. The program never calls any
// of it.
//
// A server that refuses a prepare or a kernel that refuses a read cannot be
// brought about from outside at the right step: a seam makes the real call
// fail there once, so that the code under test is the code that ships, on
// real files and the real server. (Faults of the server itself, killed,
// frozen or losing a sink, are made from outside by the tests.)
//
// What a warning pays for it: the layer looks at its seams only once one of
// the calls below that makes a fault or counts work has been made in the
// process, which the program never does; until then each look is one
// relaxed load of one flag (test_seams::Used). Any thread.

#include "mm_types.h"

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// ---- Faults at a chosen step ------------------------------------------------

// The next waveOutPrepareHeader on a valid handle returns `code` and leaves
// the header as it is. 0 cancels a pending failure.
void waveOutFailNextPrepare(MMRESULT code);

// The next waveOutWrite on a valid handle returns `code` and plays nothing.
// 0 cancels a pending failure.
void waveOutFailNextWrite(MMRESULT code);

// The next mmioRead on an open file returns -1 and reads nothing, as a read
// that the system refused with EIO.
void mmioFailNextRead();

// The system's read under the RIFF layer, pread until a test puts a
// stand-in in its place: to hand a file over as network and FUSE mounts may,
// in pieces, interrupted, cut short or failing. Null restores pread.
using MmioSystemRead = ssize_t (*)(int fd, void* dest, size_t count, off_t offset);
void mmioReadThrough(MmioSystemRead read);

// GlobalAlloc refuses a block of more than `bytes` from now on, as it does
// one of more than kMaxGlobalBlockBytes, which 0 restores. For the fuzzer:
// under a sanitizer every byte of a block costs time, also where no byte is
// written.
void GlobalLimitBlockBytes(size_t bytes);

// ---- Work done -------------------------------------------------------------

// What the RIFF layer has asked of the file system since the first call of
// a seam above or of this one: reads made, and the bytes they brought. A
// test takes the difference around a load, to state its cost in work rather
// than in time.
struct MmioReadTally {
    uint64_t reads = 0;
    uint64_t bytes = 0;
};
MmioReadTally mmioReadsSoFar();

// How many times, since the process started, the server ran out of a
// sound's samples while the layer still had some of it to hand over: a gap
// in a sound that the layer's feeding made, not the server's. The server's
// own missed cycles are not counted; nor is the end of a sound, when the
// layer has handed over everything.
uint32_t waveOutGetLateUnderflows();

// ---- What the wave-out layer keeps, read back ---------------------------------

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

// ---- Where the layer's own files look at the seams ------------------------------

namespace test_seams {

extern std::atomic<bool> g_used;

// Whether a fault or a count has been asked for in this process: never in
// the program, and the layer then looks no further.
inline bool Used()
{
    return g_used.load(std::memory_order_relaxed);
}

// Only once Used():
enum class Step { Prepare, Write };
// The failure asked for at `step`, taken (so once); 0 for none.
MMRESULT TakeFailure(Step step);
// Whether the next read was asked to fail, taken.
bool TakeReadFailure();
// The system's read (or its stand-in), counted.
ssize_t Read(int fd, void* dest, size_t count, off_t offset);
// The largest block GlobalAlloc gives.
size_t BlockLimit();

// At any time: the server ran out of a sound that the layer was still
// handing over (waveOutGetLateUnderflows).
void CountLateUnderflow();

}  // namespace test_seams
