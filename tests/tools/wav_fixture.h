#pragma once

// Small recordings for the analyser's tests, written byte by byte: bursts of
// a square wave at chosen times and levels over silence or a noise floor,
// as 16-bit PCM or 32-bit float WAV; and the chunks to build malformed files.

#include <cstdint>
#include <string>
#include <vector>

#include "recording_reader.h"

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

// A canonical WAV file: RIFF, "WAVE", a 16-byte "fmt " chunk, "data".
std::string WavBytes(const std::vector<StereoFrame>& frames, SampleEncoding encoding = SampleEncoding::Pcm16,
                     int channels = 2);

std::string Le16(uint16_t value);
std::string Le32(uint32_t value);
// An identifier, a little-endian size, the bytes and a pad byte when odd.
std::string Chunk(const std::string& id, const std::string& body);
std::string FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);

// A file in a temporary folder that lives as long as the object.
class TempFile {
public:
    explicit TempFile(const std::string& bytes);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
