#pragma once

// Writes small WAV files for the window's tests: a 16-bit stereo 44.1 kHz
// tone, or any bytes at all.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace TestWave {

inline void PutLe(std::vector<char>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline void WriteBytes(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A 1 kHz tone of `frames` frames; returns the frame count.
inline int32_t WriteTone(const std::string& path, int32_t frames)
{
    constexpr uint32_t kRate = 44100;
    constexpr uint16_t kChannels = 2;
    constexpr uint16_t kFrameBytes = 4;
    const auto dataBytes = static_cast<uint32_t>(frames) * kFrameBytes;
    std::vector<char> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutLe(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, kChannels, 2);
    PutLe(out, kRate, 4);
    PutLe(out, kRate * kFrameBytes, 4);
    PutLe(out, kFrameBytes, 2);
    PutLe(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe(out, dataBytes, 4);
    for (int32_t i = 0; i < frames; ++i) {
        const auto sample = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 1000 * i / kRate));
        PutLe(out, static_cast<uint16_t>(sample), 2);
        PutLe(out, static_cast<uint16_t>(sample), 2);
    }
    WriteBytes(path, out);
    return frames;
}

}  // namespace TestWave
