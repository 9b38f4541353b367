#pragma once

// What the layer knows of the sound server's sinks, and the device numbers
// it gives them. Nothing here talks to the server: the connection
// (pulse_connection.h) tells it what the server says, in that order.
//
// A device number stands for one sink, by the sink's name, for the life of
// the program: the sinks of the first complete listing get 0, 1, 2 ... by
// ascending server index, and a sink seen after that gets the next number.
// A sink that goes away keeps its number and is reached by it again when it
// comes back (a card that is plugged in again comes back under the same
// name, at a new index); a new connection after the server restarted finds
// its sinks under their old numbers. Two cards with the same description
// have different names, so different numbers.
//
// When a card is unplugged, the connection hears its sink go
// (PulseConnection::OnSubscription) and tells Remove; the number stays. A
// stream on the sink fails with it: a sound playing there ends and is
// reported done (PulseDevice::OnStreamState), and a stream kept there for the
// next sound ends too. A stream that the server leaves on no sink instead
// (pipewire-pulse 1.4) is ended alike by PulseDevice::SinkGone, which the
// wave-out layer calls for each sink that goes (ReportSinkGone). From then on waveOutOpen answers the number with
// MMSYSERR_BADDEVICEID and plays nowhere else, and a request that meets the
// removal between its open and its write is told that the device was removed
// (PulseDevice::Health). When the card is back under the same name, Update
// gives it its old number, and the wave-out layer its old levels. A card
// never seen before gets the next number, which the wave-out layer reports to
// the routine set by waveOutSetArrivalCallback: the window's, which appends
// it to its lists.
//
// Under the connection's lock only (pulse_connection.h): the server's thread
// writes it as the server tells of its sinks, and the callers of the wave-out
// functions read it.

#include "mm_types.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Sink {
    std::string name;
    std::string description;
    uint8_t channels = 0;
};

class SinkCache {
public:
    // What a connection says of the server.
    void Update(uint32_t index, const Sink& sink);  // listed, added or changed
    void Remove(uint32_t index);
    void ListingDone();  // every sink of the connection's listing has come
    void SetDefault(const std::string& sinkName);
    // The connection is gone, and what it said with it; the numbers stay.
    void Forget();

    // The listing has ended and the default sink is known.
    bool Complete() const { return listed_ && defaultKnown_; }
    // The sink of device `deviceId` while it is there; WAVE_MAPPER is the
    // server's default sink. Null when there is none.
    const Sink* Resolve(uint32_t deviceId) const;
    // Why Resolve finds no sink for `deviceId`, in words: the name of the
    // sink that had the number and is gone, or that none ever had it.
    std::string Absence(uint32_t deviceId) const;
    // One more than the highest device number whose sink is there, so that
    // devices 0 to DeviceCount() - 1 take in every sink there is.
    uint32_t DeviceCount() const;
    // How many device numbers have been given; the last one is this less 1.
    uint32_t NumbersGiven() const { return static_cast<uint32_t>(numbered_.size()); }

private:
    void Number(const std::string& sinkName);
    const Sink* Present(const std::string& sinkName) const;

    std::map<uint32_t, Sink> sinks_;  // by server index
    std::string defaultSink_;
    bool listed_ = false;
    bool defaultKnown_ = false;
    std::vector<std::string> numbered_;  // the sink name of each device number
};
