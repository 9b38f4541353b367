#include "stream_format.h"

#include "pulse_library.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The format tag that a SubFormat names; nothing for a GUID of another kind.
std::optional<uint16_t> TagOf(const GUID& subFormat)
{
    const GUID& base = kSubFormatBase;
    if (subFormat.Data1 > 0xFFFF || subFormat.Data2 != base.Data2 || subFormat.Data3 != base.Data3 ||
        std::memcmp(subFormat.Data4, base.Data4, sizeof base.Data4) != 0)
        return std::nullopt;
    return static_cast<uint16_t>(subFormat.Data1);
}

// The extension that a format of the extensible form carries after it.
const WAVEFORMATEXTENSION* ExtensionOf(const WAVEFORMATEX& format)
{
    if (format.wFormatTag != WAVE_FORMAT_EXTENSIBLE || format.cbSize < sizeof(WAVEFORMATEXTENSION))
        return nullptr;
    return &reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format).Extension;
}

// A coding of `tag` for samples of `bits` in the least whole bytes that hold
// them, of which the top `validBits` carry the sample: integers of 1 to 4
// bytes, whatever their valid bits, floats of 4 or 8, G.711 of 1.
std::optional<SampleCoding> CodingOf(uint16_t tag, uint16_t bits, uint16_t validBits)
{
    const unsigned containerBits = (bits + 7u) / 8 * 8;
    if (validBits == 0 || validBits > containerBits)
        return std::nullopt;
    switch (tag) {
    case WAVE_FORMAT_PCM:
        switch (containerBits) {
        case 8: return SampleCoding::Unsigned8;
        case 16: return SampleCoding::Signed16;
        case 24: return SampleCoding::Signed24;
        case 32: return SampleCoding::Signed32;
        }
        break;
    case WAVE_FORMAT_IEEE_FLOAT:
        if (bits == 32)
            return SampleCoding::Float32;
        if (bits == 64)
            return SampleCoding::Float64;
        break;
    case WAVE_FORMAT_ALAW:
        if (bits == 8)
            return SampleCoding::ALaw;
        break;
    case WAVE_FORMAT_MULAW:
        if (bits == 8)
            return SampleCoding::MuLaw;
        break;
    }
    return std::nullopt;
}

// The coding of the plain tags, or of the extensible form's SubFormat, whose
// valid bits 0 means all of them.
std::optional<SampleCoding> CodingOf(const WAVEFORMATEX& format, const WAVEFORMATEXTENSION* extension)
{
    if (!extension)
        return CodingOf(format.wFormatTag, format.wBitsPerSample, format.wBitsPerSample);
    const std::optional<uint16_t> tag = TagOf(extension->SubFormat);
    if (!tag)
        return std::nullopt;
    const uint16_t valid = extension->wValidBitsPerSample;
    return CodingOf(*tag, format.wBitsPerSample, valid == 0 ? format.wBitsPerSample : valid);
}

// The server's position for each bit of a channel mask, lowest first; the
// higher bits name no position.
constexpr pa_channel_position_t kSpeakerPositions[] = {
    PA_CHANNEL_POSITION_FRONT_LEFT,             // 0x1
    PA_CHANNEL_POSITION_FRONT_RIGHT,            // 0x2
    PA_CHANNEL_POSITION_FRONT_CENTER,           // 0x4
    PA_CHANNEL_POSITION_LFE,                    // 0x8
    PA_CHANNEL_POSITION_REAR_LEFT,              // 0x10
    PA_CHANNEL_POSITION_REAR_RIGHT,             // 0x20
    PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER,   // 0x40
    PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER,  // 0x80
    PA_CHANNEL_POSITION_REAR_CENTER,            // 0x100
    PA_CHANNEL_POSITION_SIDE_LEFT,              // 0x200
    PA_CHANNEL_POSITION_SIDE_RIGHT,             // 0x400
    PA_CHANNEL_POSITION_TOP_CENTER,             // 0x800
    PA_CHANNEL_POSITION_TOP_FRONT_LEFT,         // 0x1000
    PA_CHANNEL_POSITION_TOP_FRONT_CENTER,       // 0x2000
    PA_CHANNEL_POSITION_TOP_FRONT_RIGHT,        // 0x4000
    PA_CHANNEL_POSITION_TOP_REAR_LEFT,          // 0x8000
    PA_CHANNEL_POSITION_TOP_REAR_CENTER,        // 0x10000
    PA_CHANNEL_POSITION_TOP_REAR_RIGHT,         // 0x20000
};

// The positions of `channels` channels: the default order (that of the
// mask's bits, as far as the server has a layout for the count), or the
// mask's positions, lowest bit first, for as many channels as it names. The
// channels it leaves unnamed take the default order's positions that it left
// free, in that order; bits beyond the channels are ignored.
bool MapChannels(unsigned channels, uint32_t mask, pa_channel_map& map)
{
    if (channels == 2)
        Pulse().channel_map_init_stereo(&map);
    else if (!Pulse().channel_map_init_extend(&map, channels, PA_CHANNEL_MAP_WAVEEX))
        return false;
    const pa_channel_map defaults = map;
    unsigned named = 0;
    for (unsigned bit = 0; bit < std::size(kSpeakerPositions) && named < channels; ++bit) {
        if (mask & (1u << bit))
            map.map[named++] = kSpeakerPositions[bit];
    }
    const pa_channel_position_t* const namedBegin = map.map;
    const pa_channel_position_t* const namedEnd = map.map + named;
    unsigned next = named;
    for (unsigned i = 0; i < channels && next < channels; ++i) {
        if (std::find(namedBegin, namedEnd, defaults.map[i]) == namedEnd)
            map.map[next++] = defaults.map[i];
    }
    return true;
}

bool OnLeft(pa_channel_position_t position)
{
    switch (position) {
    case PA_CHANNEL_POSITION_FRONT_LEFT:
    case PA_CHANNEL_POSITION_REAR_LEFT:
    case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
    case PA_CHANNEL_POSITION_SIDE_LEFT:
    case PA_CHANNEL_POSITION_TOP_FRONT_LEFT:
    case PA_CHANNEL_POSITION_TOP_REAR_LEFT:
        return true;
    default:
        return false;
    }
}

bool OnRight(pa_channel_position_t position)
{
    switch (position) {
    case PA_CHANNEL_POSITION_FRONT_RIGHT:
    case PA_CHANNEL_POSITION_REAR_RIGHT:
    case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
    case PA_CHANNEL_POSITION_SIDE_RIGHT:
    case PA_CHANNEL_POSITION_TOP_FRONT_RIGHT:
    case PA_CHANNEL_POSITION_TOP_REAR_RIGHT:
        return true;
    default:
        return false;
    }
}

}  // namespace

std::optional<StreamFormat> StreamFormatOf(const WAVEFORMATEX& format)
{
    const WAVEFORMATEXTENSION* extension = ExtensionOf(format);
    if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && !extension)
        return std::nullopt;
    const std::optional<SampleCoding> coding = CodingOf(format, extension);
    if (!coding || format.nChannels == 0 || format.nChannels > PA_CHANNELS_MAX)
        return std::nullopt;
    StreamFormat stream;
    stream.source = {*coding, format.nChannels, format.nChannels == 1};
    if (format.nBlockAlign != stream.source.FrameBytes())
        return std::nullopt;

    stream.sampleSpec.format = PA_SAMPLE_FLOAT32NE;
    stream.sampleSpec.rate = format.nSamplesPerSec;
    stream.sampleSpec.channels = static_cast<uint8_t>(stream.source.OutputChannels());
    if (!Pulse().sample_spec_valid(&stream.sampleSpec))
        return std::nullopt;
    // A mono sound's one channel is the whole sound, on both sides, wherever
    // its mask would put it.
    const uint32_t mask = extension && !stream.source.monoAsStereo ? extension->dwChannelMask : 0;
    if (!MapChannels(stream.sampleSpec.channels, mask, stream.map))
        return std::nullopt;
    return stream;
}

bool SameStream(const StreamFormat& a, const StreamFormat& b)
{
    return a.sampleSpec.format == b.sampleSpec.format && a.sampleSpec.rate == b.sampleSpec.rate &&
           a.sampleSpec.channels == b.sampleSpec.channels && a.map.channels == b.map.channels &&
           std::equal(a.map.map, a.map.map + a.map.channels, b.map.map);
}

ChannelGains GainsFor(uint32_t levels, const pa_channel_map& map)
{
    const float left = static_cast<float>((levels & 0xFFFF) / 65535.0);
    const float right = static_cast<float>((levels >> 16) / 65535.0);
    ChannelGains gains{};
    for (unsigned i = 0; i < map.channels && i < gains.size(); ++i) {
        if (OnLeft(map.map[i]))
            gains[i] = left;
        else if (OnRight(map.map[i]))
            gains[i] = right;
        else
            gains[i] = std::max(left, right);
    }
    return gains;
}
