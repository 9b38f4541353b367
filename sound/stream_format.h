#pragma once

// How a sound's format and a device's left and right levels map onto a
// playback stream of the sound server. No server is asked: these need only
// the client library's own arithmetic (pulse_library.h), loaded already.

#include "mm_types.h"

#include <pulse/pulseaudio.h>

#include <cstddef>
#include <cstdint>
#include <optional>

// A sound's format as its stream plays it.
struct StreamFormat {
    pa_sample_spec spec{};
    pa_channel_map map{};
    size_t sourceFrameBytes = 0;  // one frame of the caller's buffer
    bool monoAsStereo = false;    // a mono frame is played on both channels
};

// The stream format for a sound, or nothing when the server cannot play it.
// The frame size must agree with the channels and the sample width, or the
// buffer could not be cut into frames. A mono sound is played as stereo so
// that the device's left and right levels both apply to it.
std::optional<StreamFormat> StreamFormatOf(const WAVEFORMATEX& format);

// The stream volume for a device's levels: left level in the low 16 bits,
// right in the high 16 bits, each linear amplitude from 0 to 0xFFFF. Channels
// in the middle (centre, bass) get the louder of the two.
pa_cvolume VolumeFor(uint32_t levels, const pa_channel_map& map);
