#pragma once

// A bare libpulse client, the floor that the program's playback is held
// against: one connection, one stream per sound with the buffer attributes a
// low-latency client asks for, one write, then drain; and the flush that
// stops it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

class BareClient {
public:
    BareClient();
    ~BareClient();
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;

    // Empty when connected; otherwise why not.
    std::string Failed() const;

    // Opens a stream on sink `sink` for 16-bit stereo frames at 44.1 kHz,
    // writes `frames` in one go and drains; returns once the write is done.
    // A stream still open from the last call is closed first.
    bool Play(const std::string& sink, const std::vector<int16_t>& frames);

    // Drops what the server still holds of the sound; returns once the
    // server has answered. False when there was no stream or no answer.
    bool Flush();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace bench
