#pragma once

// A bare libpulse client, the floor that the program's playback is held
// against: one connection, a stream with the buffer attributes a low-latency
// client asks for, one write, then drain; and the flush that stops it. Its
// steps are also offered one by one, for the probes that find out what a
// server does with a stream's volume and where the time of a sound goes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// Left and right levels, fractions of full, applied as the server's linear
// volume.
struct StereoLevels {
    double left = 1;
    double right = 1;
};

// How a stream is made.
struct StreamSetup {
    // Handed to pa_stream_connect_playback; none: the server chooses.
    std::optional<StereoLevels> levels;
    // Asks PipeWire's session manager not to put remembered volumes on the
    // stream, nor to remember its own (the stream property
    // state.restore-props = false).
    bool noRestore = false;
    // Made corked: nothing plays until Uncork.
    bool corked = false;
};

class BareClient {
public:
    // Its streams ask for `targetLatencyUsec` of buffer: the layer's
    // (waveOutGetRequestedLatency), so that the two are held against each
    // other at the same latency. `name` is the application name the server
    // sees (and PipeWire's session manager remembers volumes by).
    explicit BareClient(uint32_t targetLatencyUsec, const std::string& name = "kormel-bench-bare-client");
    ~BareClient();
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;

    // Empty when connected; otherwise why not.
    std::string Failed() const;

    // Opens a stream on sink `sink` for 16-bit stereo frames at 44.1 kHz,
    // writes `frames` in one go and drains; returns once the write is done.
    // A stream still open from the last call is closed first.
    bool Play(const std::string& sink, const std::vector<int16_t>& frames);

    // Writes `frames` into the stream that the first call opened on `sink`
    // and keeps open: a sound with no stream to make.
    bool PlayKept(const std::string& sink, const std::vector<int16_t>& frames);

    // Drops what the server still holds of the sound; returns once the
    // server has answered. False when there was no stream or no answer.
    bool Flush();

    // The steps. Each waits for the server's answer and returns false when
    // there is none or no stream. Open closes a stream still open first.
    bool Open(const std::string& sink, const StreamSetup& setup = {});
    bool Write(const std::vector<int16_t>& frames);  // one write, then drain
    bool SetLevels(const StereoLevels& levels);      // pa_context_set_sink_input_volume
    bool Cork(bool corked);
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bench
