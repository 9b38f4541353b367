#pragma once

// For tests only: make the real layers fail at a chosen step, so that the
// paths that handle those failures can be driven through real files and the
// real sound server. Each failure happens once.

#include "mm_types.h"

#include <sys/types.h>

#include <cstdint>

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

// What the RIFF layer has asked of the file system since the process
// started: reads made, and the bytes they brought. A test takes the
// difference around a load, to state its cost in work rather than in time.
struct MmioReadTally {
    uint64_t reads = 0;
    uint64_t bytes = 0;
};
MmioReadTally mmioReadsSoFar();

// GlobalAlloc refuses a block of more than `bytes` from now on, as it does
// one of more than kMaxGlobalBlockBytes, which 0 restores. For the fuzzer:
// under a sanitizer every byte of a block costs time, also where no byte is
// written.
void GlobalLimitBlockBytes(size_t bytes);
