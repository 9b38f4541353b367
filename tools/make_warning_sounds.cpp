// Writes the simulator's warning sounds as PCM WAV files into a folder:
//   beep.wav   a 2 kHz beep, 50 ms
//   chirp.wav  a lower two-tone chirp, 1 kHz then 1.5 kHz, 35 ms each
//
// Usage: make-warning-sounds FOLDER
//
// 16-bit stereo at 44.1 kHz with the same signal on both channels: the
// device levels that pan the warning act on the left and right channels of
// the program's own stream, and a mono stream has only one. The sounds start
// at once (no leading silence, so the warning is not delayed), peak at half
// of full scale, and fade in and out over 5 ms with a raised cosine so that
// neither end clicks. Each file is written under a temporary name and then
// renamed, so the folder never holds a half-written sound.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "wav_writer.h"

namespace {

constexpr uint32_t kRate = 44100;   // frames per second
constexpr uint16_t kChannels = 2;
constexpr uint16_t kBitsPerSample = 16;
constexpr double kPeak = 0.5;       // of full scale
constexpr double kFadeSeconds = 0.005;

// One stretch of constant pitch.
struct Tone {
    double hertz;
    double seconds;
};

// Mono samples in -1..1: the tones one after the other with a continuous
// phase, so that the change of pitch makes no step.
std::vector<double> Synthesise(const std::vector<Tone>& tones)
{
    std::vector<double> samples;
    double phase = 0;  // radians
    for (const Tone& tone : tones) {
        const auto frames = static_cast<long>(std::lround(tone.seconds * kRate));
        const double step = 2 * std::numbers::pi * tone.hertz / kRate;
        for (long i = 0; i < frames; ++i) {
            samples.push_back(kPeak * std::sin(phase));
            phase = std::fmod(phase + step, 2 * std::numbers::pi);
        }
    }
    const auto total = static_cast<long>(samples.size());
    const auto fade = static_cast<long>(std::lround(kFadeSeconds * kRate));
    for (long i = 0; i < fade && i < total; ++i) {
        const double gain = 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / fade);
        samples[static_cast<size_t>(i)] *= gain;
        samples[static_cast<size_t>(total - 1 - i)] *= gain;
    }
    return samples;
}

// 16-bit PCM, the same sample on both channels.
wav::Bytes EncodeWave(const std::vector<double>& samples)
{
    const wav::Format format{1, kChannels, kRate, kBitsPerSample};
    wav::Bytes data;
    for (double sample : samples) {
        for (int channel = 0; channel < kChannels; ++channel)
            wav::AppendSample(data, format, sample);
    }
    return wav::File(format, data);
}

bool WriteFile(const std::string& path, const wav::Bytes& bytes)
{
    const std::string error = wav::Save(path, bytes);
    if (!error.empty())
        std::fprintf(stderr, "make-warning-sounds: %s\n", error.c_str());
    return error.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-warning-sounds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = WriteFile(folder + "/beep.wav", EncodeWave(Synthesise({{2000, 0.050}})))
                    && WriteFile(folder + "/chirp.wav", EncodeWave(Synthesise({{1000, 0.035}, {1500, 0.035}})));
    return ok ? 0 : 1;
}
