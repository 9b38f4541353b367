// The state behind the seams of test_seams.h, and their calls, but for the
// read-backs of what the wave-out layer keeps, which it answers itself
// (wave_out_pulse.cpp).
#include "test_seams.h"

#include "global_memory.h"
#include "pulse_device.h"

#include <unistd.h>

#include <algorithm>

namespace test_seams {

// Goes true at the first call of Use; nothing here sets it back.
std::atomic<bool> g_used{false};

namespace {

std::atomic<MMRESULT> g_failNextPrepare{MMSYSERR_NOERROR};
std::atomic<MMRESULT> g_failNextWrite{MMSYSERR_NOERROR};
std::atomic<bool> g_failNextRead{false};
// Never null, as mmioReadThrough puts pread in place of null, so Read calls it unchecked.
std::atomic<MmioSystemRead> g_systemRead{&pread};
std::atomic<uint64_t> g_reads{0};
std::atomic<uint64_t> g_bytesRead{0};
std::atomic<size_t> g_blockLimit{kMaxGlobalBlockBytes};
// Written on the server's thread.
std::atomic<uint32_t> g_lateUnderflows{0};

void Use()
{
    g_used.store(true, std::memory_order_relaxed);
}

}  // namespace

// The exchange takes the code and disarms it in one step, so of two threads arriving together only
// one gets the failure. MMSYSERR_NOERROR means that none was armed.
MMRESULT TakeFailure(Step step)
{
    return (step == Step::Prepare ? g_failNextPrepare : g_failNextWrite).exchange(MMSYSERR_NOERROR);
}

bool TakeReadFailure()
{
    return g_failNextRead.exchange(false);
}

ssize_t Read(int fd, void* dest, size_t count, off_t offset)
{
    const ssize_t n = g_systemRead.load(std::memory_order_relaxed)(fd, dest, count, offset);
    // A read that fails or meets the end of the file is counted too. Its result stays out of the
    // byte total, which -1 cast to unsigned would spoil.
    g_reads.fetch_add(1, std::memory_order_relaxed);
    if (n > 0)
        g_bytesRead.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
    return n;
}

size_t BlockLimit()
{
    return g_blockLimit.load(std::memory_order_relaxed);
}

void CountLateUnderflow()
{
    g_lateUnderflows.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace test_seams

using namespace test_seams;

void waveOutFailNextPrepare(MMRESULT code)
{
    g_failNextPrepare = code;
    Use();
}

void waveOutFailNextWrite(MMRESULT code)
{
    g_failNextWrite = code;
    Use();
}

void mmioFailNextRead()
{
    g_failNextRead = true;
    Use();
}

void mmioReadThrough(MmioSystemRead read)
{
    g_systemRead = read ? read : &pread;
    Use();
}

void GlobalLimitBlockBytes(size_t bytes)
{
    // Zero lifts the limit, and a larger value is cut to kMaxGlobalBlockBytes.
    g_blockLimit = bytes == 0 ? kMaxGlobalBlockBytes : std::min(bytes, kMaxGlobalBlockBytes);
    Use();
}

// The totals are never reset, so one stretch of reading is the difference of two tallies. The
// loads are separate: a read finishing on another thread between them can show in the bytes alone.
MmioReadTally mmioReadsSoFar()
{
    Use();
    return {g_reads.load(std::memory_order_relaxed), g_bytesRead.load(std::memory_order_relaxed)};
}

uint32_t waveOutGetLateUnderflows()
{
    return g_lateUnderflows.load(std::memory_order_relaxed);
}

uint32_t waveOutGetRequestedLatency()
{
    return static_cast<uint32_t>(kTargetLatency);
}
