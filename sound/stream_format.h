#pragma once

// How a sound's format and a device's left and right levels map onto a
// playback stream of the sound server. No server is asked: these need only
// the client library's own arithmetic (pulse_library.h), loaded already.
//
// StreamFormatOf decides which sounds play: CodingOf takes the tag, or the
// extensible form's SubFormat (TagOf), with its container and valid bits, and
// MapChannels puts each channel where the mask's bits say
// (kSpeakerPositions), the rest in the default order. LoadWave asks it before
// it takes a format (waveOutOpen with WAVE_FORMAT_QUERY, answered without the
// server), so that a file that cannot play says "The sound device cannot play
// this format" and the previous sound plays on; PlayWave hands the format
// with its extension after it. The list for users is the manual page's SOUND
// FILES (docs/kormel-obstacle.h2m).
//
// Any thread, once the library is loaded.

#include "mm_types.h"
#include "sample_conversion.h"

#include <pulse/pulseaudio.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// A sound's format as its stream plays it. Every sound goes out as 32-bit
// float (sample_conversion.h), so sounds of one rate and one channel layout
// share a stream format whatever their coding.
struct StreamFormat {
    SampleLayout source;  // the caller's samples
    pa_sample_spec sampleSpec{};
    pa_channel_map map{};
};

// The stream format for a sound, or nothing when the server cannot play it.
// The frame size must agree with the channels and the sample width, or the
// buffer could not be cut into frames. A mono sound is played as stereo so
// that the device's left and right levels both apply to it.
//
// A format of the tag WAVE_FORMAT_EXTENSIBLE is the start of a
// WAVEFORMATEXTENSIBLE: with cbSize below 22 it does not play. Its SubFormat
// is the coding (PCM, float, A-law, mu-law), its valid bits at most the
// container's, and its mask the channels' positions: the mask's bits name
// the channels in order, lowest first; channels beyond its bits take the
// free positions of the default order, and bits beyond the channels are
// ignored. Without a mask, or for the plain tags, the channels are in the
// default order, that of the mask's bits where the server has a layout for
// the count (2, 3, 4, 6, 8 ...), others filled with auxiliary positions.
std::optional<StreamFormat> StreamFormatOf(const WAVEFORMATEX& format);

// Whether a stream made for `a` plays sounds of format `b` as well.
bool SameStream(const StreamFormat& a, const StreamFormat& b);

// The gain of each of the stream's channels for a device's levels: left
// level in the low 16 bits, right in the high 16 bits, each linear amplitude
// from 0 to 0xFFFF. Channels in the middle (centre, bass) get the louder of
// the two.
using ChannelGains = std::array<float, PA_CHANNELS_MAX>;
ChannelGains GainsFor(uint32_t levels, const pa_channel_map& map);
