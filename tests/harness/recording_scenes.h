#pragma once

// Small recordings for the analyser's tests: bursts of a square wave at
// chosen times and levels over silence or a noise floor, as 16-bit PCM or
// 32-bit float WAV files.

#include <cstdint>
#include <string_view>
#include <vector>

#include "recording_reader.h"
#include "wav_writer.h"

constexpr uint32_t kRate = 44100;

// Times in milliseconds; multiples of 10 ms are whole frames at 44.1 kHz.
struct Burst {
    double startMs;
    double lengthMs;
    double left;   // level, full scale = 1; a square wave's RMS is its level
    double right;
};

struct Scene {
    double lengthMs;
    std::vector<Burst> bursts;
    double noise = 0;  // level of a square wave of 7 frames under everything
};

uint64_t MsToFrames(double ms);

std::vector<StereoFrame> Render(const Scene& scene);

// The frames' samples in `encoding`: both channels, or the left alone.
wav::Bytes Samples(const std::vector<StereoFrame>& frames, SampleEncoding encoding = SampleEncoding::Pcm16,
                   int channels = 2);
// The well-formed file of those samples.
wav::Bytes WavBytes(const std::vector<StereoFrame>& frames, SampleEncoding encoding = SampleEncoding::Pcm16,
                    int channels = 2);

// A file's bytes that are text, for files that are no recording.
inline wav::Bytes Text(std::string_view text)
{
    return {text.begin(), text.end()};
}
