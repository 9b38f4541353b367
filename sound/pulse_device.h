#pragma once

// An open wave-out device: one playback stream on one sink, and at most one
// buffer in flight on it. Everything here runs with the connection's lock
// held, on the caller's thread or, for the stream's callbacks, on the
// server's thread.

#include "mm_types.h"
#include "pulse_connection.h"
#include "pulse_owners.h"
#include "stream_format.h"
#include "wave_out.h"

#include <cstdint>
#include <string>

// A beep must start when it is asked for: about 20 ms of buffer instead of
// the server's default of seconds. Prebuffering then comes out at half of it,
// below the length of any beep.
inline constexpr pa_usec_t kTargetLatency = 20 * PA_USEC_PER_MSEC;

class PulseDevice {
public:
    // `callback` (or null) gets WOM_DONE with the device's handle.
    PulseDevice(PulseConnection& connection, const std::string& sinkName, const StreamFormat& format,
                WaveOutCallback callback, uintptr_t instance);
    ~PulseDevice();
    PulseDevice(const PulseDevice&) = delete;
    PulseDevice& operator=(const PulseDevice&) = delete;

    // Connects the stream at the device's `levels` (waveOutSetVolume's form)
    // and waits for the server, at most until the deadline.
    MMRESULT Open(uint32_t levels, pa_usec_t deadline);
    // The open has succeeded and `id` names the device from now on.
    void Opened(uintptr_t id);

    // Why the stream can play no more, once it cannot; 0 while it can. Said
    // by each call that meets it, so once per request.
    MMRESULT Health();
    // Hands over `header`'s whole frames; WOM_DONE comes when the server has
    // played them, or at once when there are none.
    MMRESULT Write(WAVEHDR* header);
    // Drops the buffer in flight, if any, and reports it done before it
    // returns.
    void Reset();
    void ApplyLevels(uint32_t levels);

    bool Busy() const { return queued_ != nullptr; }
    const std::string& SinkName() const { return sinkName_; }
    WaveOutCallback Callback() const { return callback_; }
    uintptr_t Instance() const { return instance_; }
    pa_usec_t GrantedLatency() const { return grantedLatency_; }

private:
    MMRESULT WhyBroken() const;
    MMRESULT StreamError();
    MMRESULT OpenFailure(bool settled) const;
    pa_mainloop_api* LoopApi() const;
    MMRESULT Feed(size_t budgetBytes);
    bool StartDrain();
    void Finish();
    void ClearQueue();
    void OnStreamState();
    void OnWriteRequest(size_t bytes);
    static void EndOnceCreated(pa_stream* stream, void*);

    PulseConnection& connection_;
    std::string sinkName_;
    StreamFormat format_;
    WaveOutCallback callback_;
    uintptr_t instance_;
    uintptr_t id_ = 0;  // 0 until the open has succeeded
    pa_stream* stream_ = nullptr;
    size_t maxQueuedBytes_ = 0;          // what the server holds for the stream at most
    pa_usec_t grantedLatency_ = 0;       // the target buffer the server granted
    MMRESULT broken_ = MMSYSERR_NOERROR;  // why the stream can play no more

    WAVEHDR* queued_ = nullptr;      // the buffer in flight
    const char* next_ = nullptr;     // its first byte not yet handed to the server
    size_t framesLeft_ = 0;          // its whole frames not yet handed over
    Operation drain_;                // answered when the server has played it all
    Operation flush_;                // answered when the server has dropped it
    pa_defer_event* finishEmpty_ = nullptr;  // ends a buffer without a whole frame
};
