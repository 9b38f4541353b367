#include "stream_format.h"

#include "pulse_library.h"

#include <algorithm>

namespace {

std::optional<pa_sample_format_t> SampleFormatOf(const WAVEFORMATEX& format)
{
    switch (format.wFormatTag) {
    case WAVE_FORMAT_PCM:
        switch (format.wBitsPerSample) {
        case 8: return PA_SAMPLE_U8;
        case 16: return PA_SAMPLE_S16LE;
        case 24: return PA_SAMPLE_S24LE;
        case 32: return PA_SAMPLE_S32LE;
        }
        break;
    case WAVE_FORMAT_IEEE_FLOAT:
        if (format.wBitsPerSample == 32)
            return PA_SAMPLE_FLOAT32LE;
        break;
    case WAVE_FORMAT_ALAW:
        if (format.wBitsPerSample == 8)
            return PA_SAMPLE_ALAW;
        break;
    case WAVE_FORMAT_MULAW:
        if (format.wBitsPerSample == 8)
            return PA_SAMPLE_ULAW;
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
    const std::optional<pa_sample_format_t> sampleFormat = SampleFormatOf(format);
    if (!sampleFormat || format.nChannels == 0 || format.nChannels > PA_CHANNELS_MAX)
        return std::nullopt;
    const size_t frameBytes = size_t{format.nChannels} * (format.wBitsPerSample / 8u);
    if (format.nBlockAlign != frameBytes)
        return std::nullopt;

    StreamFormat stream;
    stream.sourceFrameBytes = frameBytes;
    stream.monoAsStereo = format.nChannels == 1;
    stream.spec.format = *sampleFormat;
    stream.spec.rate = format.nSamplesPerSec;
    stream.spec.channels = static_cast<uint8_t>(stream.monoAsStereo ? 2 : format.nChannels);
    if (!Pulse().sample_spec_valid(&stream.spec))
        return std::nullopt;
    if (stream.spec.channels == 2)
        Pulse().channel_map_init_stereo(&stream.map);
    else if (!Pulse().channel_map_init_extend(&stream.map, stream.spec.channels, PA_CHANNEL_MAP_WAVEEX))
        return std::nullopt;
    return stream;
}

pa_cvolume VolumeFor(uint32_t levels, const pa_channel_map& map)
{
    const pa_volume_t left = Pulse().sw_volume_from_linear((levels & 0xFFFF) / 65535.0);
    const pa_volume_t right = Pulse().sw_volume_from_linear((levels >> 16) / 65535.0);
    pa_cvolume volume;
    Pulse().cvolume_init(&volume);
    volume.channels = map.channels;
    for (unsigned i = 0; i < map.channels; ++i) {
        if (OnLeft(map.map[i]))
            volume.values[i] = left;
        else if (OnRight(map.map[i]))
            volume.values[i] = right;
        else
            volume.values[i] = std::max(left, right);
    }
    return volume;
}
