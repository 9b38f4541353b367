#pragma once

// An open wave-out device: one playback stream on one sink, and at most one
// buffer in flight on it. Everything here runs with the connection's lock
// held, on the caller's thread or, for the stream's callbacks, on the
// server's thread.
//
// The device's left and right levels go into the samples as they are written
// (sample_conversion.h); the stream's own volume is never set. A buffer is
// written a little ahead of playback, a piece of about 0.1 s at a time as the
// server asks for more, each piece at the levels of that moment: a level
// change reaches a sound that is playing within about 0.1 s.
//
// Finish makes the done report (WOM_DONE) on the thread that finds the buffer
// done: the server's thread when the sound has played to its end (the drain's
// answer), when a buffer holds no whole frame (a deferred event), when the
// stream fails (OnStreamState) or a piece cannot be written (OnWriteRequest),
// and when a reset's flush is answered, while the caller waits in Reset; the
// caller's own thread, inside Reset, when the flush gets no answer within
// 500 ms or the stream is no longer ready. Either way it has come when Reset
// returns.
//
// A closed device's stream can be kept for the next open of the same sink and
// stream format, corked and emptied (Park, Reuse): making a stream costs a
// round trip to the server, and on PipeWire tens of milliseconds. The
// wave-out layer gives a stream back when it closes its device
// (WaveOut::Keep: Park corks and empties it, and it waits there, one a sink)
// and takes it up at the next open of that sink (WaveOut::OpenDevice) when
// Reuse finds it fit: the same stream format on the same connection, and not
// failed since. The first write uncorks it (Uncork).

#include "failure_log.h"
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

// The handle of the open device numbered `id`, as the layer's calls and its
// done reports give it: the number itself.
inline HWAVEOUT HandleOf(uintptr_t id)
{
    return reinterpret_cast<HWAVEOUT>(id);
}

class PulseDevice {
public:
    // `callback` (or null) gets WOM_DONE with the device's handle.
    PulseDevice(PulseConnection& connection, const std::string& sinkName, const StreamFormat& format,
                WaveOutCallback callback, uintptr_t instance);
    ~PulseDevice();
    PulseDevice(const PulseDevice&) = delete;
    PulseDevice& operator=(const PulseDevice&) = delete;

    // Connects the stream and waits for the server, at most until the
    // deadline; the device plays at `levels` (waveOutSetVolume's form).
    Failure Open(uint32_t levels, pa_usec_t deadline);
    // The open has succeeded and `id` names the device from now on.
    void Opened(uintptr_t id);

    // Why the stream can play no more, once it cannot; no failure while it
    // can. Said by each call that meets it, so once per request.
    Failure Health();
    // Hands over `header`'s whole frames; WOM_DONE comes when the server has
    // played them, or at once when there are none.
    Failure Write(WAVEHDR* header);
    // Drops the buffer in flight, if any, and reports it done before it
    // returns; a flush that the server did not answer is told
    // (failure_log.h), and the buffer is done all the same.
    void Reset();
    // The line for a failure of `verb` on this device's sink, when it has a
    // cause; its code.
    MMRESULT Tell(const char* verb, const Failure& failure) const;
    // The levels of what is written from now on.
    void ApplyLevels(uint32_t levels);
    // The server's thread: the sink of server index `sinkIndex` has gone.
    void SinkGone(uint32_t sinkIndex);

    // The device has been closed with nothing in flight: its stream is
    // corked and emptied, so that nothing of it plays until it is reused.
    // False when the stream cannot be kept (it has failed).
    bool Park();
    // Takes a parked stream up again for a device opened with these
    // arguments, once the server has answered the parking (so that a server
    // that stopped answering is found out here, as at any open), at most
    // until the deadline. Unfit: it cannot serve them (another stream format,
    // a stream that has failed since, or one of an earlier connection).
    enum class Reused { Yes, Unfit, NotAnswering };
    Reused Reuse(const StreamFormat& format, WaveOutCallback callback, uintptr_t instance, uint32_t levels,
                 pa_usec_t deadline);

    bool Busy() const { return queued_ != nullptr; }
    const std::string& SinkName() const { return sinkName_; }
    WaveOutCallback Callback() const { return callback_; }
    uintptr_t Instance() const { return instance_; }
    pa_usec_t GrantedLatency() const { return grantedLatency_; }

private:
    bool Playable() const;
    MMRESULT WhyBroken() const;
    Failure StreamError(const char* step);
    Failure OpenFailure(bool settled) const;
    pa_mainloop_api* LoopApi() const;
    Failure Feed(size_t budgetBytes);
    Failure Uncork();
    bool StartDrain();
    void Finish();
    void ClearQueue();
    void OnStreamState();
    void OnWriteRequest(size_t bytes);
    void OnUnderflow();
    static void EndOnceCreated(pa_stream* stream, void*);

    PulseConnection& connection_;
    std::string sinkName_;
    StreamFormat format_;
    ChannelGains gains_{};  // the levels, per channel of the stream
    WaveOutCallback callback_;
    uintptr_t instance_;
    uintptr_t id_ = 0;  // 0 until the open has succeeded
    pa_stream* stream_ = nullptr;
    size_t pieceBytes_ = 0;               // handed over at a time
    pa_usec_t grantedLatency_ = 0;        // the target buffer the server granted
    MMRESULT broken_ = MMSYSERR_NOERROR;  // why the stream can play no more
    std::string brokenCause_;             // the same in libpulse's words
    bool corked_ = false;                 // parked, until the next write
    Operation park_;                      // answered when the server has corked it

    WAVEHDR* queued_ = nullptr;   // the buffer in flight
    const char* next_ = nullptr;  // its first byte not yet handed to the server
    size_t framesLeft_ = 0;       // its whole frames not yet handed over
    Operation drain_;             // answered when the server has played it all
    Operation flush_;             // answered when the server has dropped it
    pa_defer_event* finishEmpty_ = nullptr;  // ends a buffer without a whole frame
};
