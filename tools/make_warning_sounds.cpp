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

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;        // frames per second
constexpr int kChannels = 2;
constexpr int kBitsPerSample = 16;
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

void AppendLe16(std::string& out, uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void AppendLe32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// RIFF "WAVE" with a 16-byte "fmt " chunk (PCM) and a "data" chunk.
std::string EncodeWave(const std::vector<double>& samples)
{
    constexpr uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;
    const auto dataBytes = static_cast<uint32_t>(samples.size() * kBlockAlign);
    std::string out;
    out += "RIFF";
    AppendLe32(out, 4 + (8 + 16) + (8 + dataBytes));
    out += "WAVE";
    out += "fmt ";
    AppendLe32(out, 16);
    AppendLe16(out, 1);  // PCM
    AppendLe16(out, kChannels);
    AppendLe32(out, kRate);
    AppendLe32(out, kRate * kBlockAlign);
    AppendLe16(out, kBlockAlign);
    AppendLe16(out, kBitsPerSample);
    out += "data";
    AppendLe32(out, dataBytes);
    for (double sample : samples) {
        const auto value = static_cast<int16_t>(std::lround(sample * 32767));
        for (int channel = 0; channel < kChannels; ++channel)
            AppendLe16(out, static_cast<uint16_t>(value));
    }
    return out;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "make-warning-sounds: cannot create %s: %s\n", temporary.c_str(), std::strerror(errno));
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int writeError = errno;
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "make-warning-sounds: cannot write %s: %s\n", temporary.c_str(),
                     std::strerror(written ? errno : writeError));
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "make-warning-sounds: cannot rename %s to %s: %s\n", temporary.c_str(), path.c_str(),
                     std::strerror(errno));
        std::remove(temporary.c_str());
        return false;
    }
    return true;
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
