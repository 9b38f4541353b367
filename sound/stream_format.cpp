#include "stream_format.h"

#include "pulse_library.h"

#include <algorithm>

namespace {

std::optional<SampleCoding> CodingOf(const WAVEFORMATEX& format)
{
    switch (format.wFormatTag) {
    case WAVE_FORMAT_PCM:
        switch (format.wBitsPerSample) {
        case 8: return SampleCoding::Unsigned8;
        case 16: return SampleCoding::Signed16;
        case 24: return SampleCoding::Signed24;
        case 32: return SampleCoding::Signed32;
        }
        break;
    case WAVE_FORMAT_IEEE_FLOAT:
        if (format.wBitsPerSample == 32)
            return SampleCoding::Float32;
        break;
    case WAVE_FORMAT_ALAW:
        if (format.wBitsPerSample == 8)
            return SampleCoding::ALaw;
        break;
    case WAVE_FORMAT_MULAW:
        if (format.wBitsPerSample == 8)
            return SampleCoding::MuLaw;
        break;
    }
    return std::nullopt;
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
    const std::optional<SampleCoding> coding = CodingOf(format);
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
    if (stream.sampleSpec.channels == 2)
        Pulse().channel_map_init_stereo(&stream.map);
    else if (!Pulse().channel_map_init_extend(&stream.map, stream.sampleSpec.channels, PA_CHANNEL_MAP_WAVEEX))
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
