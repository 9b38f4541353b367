/*
 * Turns a Scene into sample frames, and frames into the bytes of a WAV file. Render fixes the
 * length and lays down the noise before the bursts. WavBytes builds header and data from the same
 * encoding and channel count, so that the two agree.
 */
#include "recording_scenes.h"

#include <algorithm>
#include <cmath>

uint64_t MsToFrames(double ms)
{
    return static_cast<uint64_t>(std::llround(ms * kRate / 1000));
}

std::vector<StereoFrame> Render(const Scene& scene)
{
    std::vector<StereoFrame> frames(MsToFrames(scene.lengthMs));
    for (size_t i = 0; i < frames.size(); ++i) {
        const double sign = (i / 7) % 2 ? -1 : 1;
        frames[i] = {scene.noise * sign, scene.noise * sign};
    }
    // A burst replaces the noise instead of adding to it, and where two overlap the later in the
    // list wins. One that runs past the scene's end is cut there; one that starts beyond it leaves
    // nothing.
    for (const Burst& burst : scene.bursts) {
        const uint64_t first = MsToFrames(burst.startMs);
        const uint64_t end = std::min<uint64_t>(frames.size(), first + MsToFrames(burst.lengthMs));
        for (uint64_t i = first; i < end; ++i) {
            // About 1 kHz; the first frame of a burst is at its level.
            const double sign = ((i - first) / 22) % 2 ? -1 : 1;
            frames[i] = {burst.left * sign, burst.right * sign};
        }
    }
    return frames;
}

namespace {

wav::Format FormatOf(SampleEncoding encoding, int channels)
{
    const bool pcm = encoding == SampleEncoding::Pcm16;
    // Format tag 1 is integer PCM, 3 is IEEE float.
    return {static_cast<uint16_t>(pcm ? 1 : 3), static_cast<uint16_t>(channels), kRate,
            static_cast<uint16_t>(pcm ? 16 : 32)};
}

}  // namespace

wav::Bytes Samples(const std::vector<StereoFrame>& frames, SampleEncoding encoding, int channels)
{
    const wav::Format format = FormatOf(encoding, channels);
    wav::Bytes data;
    for (const StereoFrame& frame : frames) {
        wav::AppendSample(data, format, frame.left);
        if (channels == 2)
            wav::AppendSample(data, format, frame.right);
    }
    return data;
}

wav::Bytes WavBytes(const std::vector<StereoFrame>& frames, SampleEncoding encoding, int channels)
{
    return wav::File(FormatOf(encoding, channels), Samples(frames, encoding, channels));
}
