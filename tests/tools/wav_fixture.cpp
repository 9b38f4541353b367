/*
 * Turns a Scene into a recording on disk for the analyser's tests. Render draws the square waves
 * as frames, WavBytes encodes them and adds the headers, and TempFile stores the result until it
 * is destroyed. The little-endian and chunk helpers serve WavBytes and also let tests assemble
 * other layouts by hand.
 */
#include "wav_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

uint64_t MsToFrames(double ms)
{
    // Rounds to the nearest frame: 100 ms is 4410 frames, and 1 ms is 44 rather than 44.1.
    return static_cast<uint64_t>(std::llround(ms * kRate / 1000));
}

std::vector<StereoFrame> Render(const Scene& scene)
{
    std::vector<StereoFrame> frames(MsToFrames(scene.lengthMs));
    for (size_t i = 0; i < frames.size(); ++i) {
        // The sign flips after 7 frames, so a period is 14 frames, or 3150 Hz.
        const double sign = (i / 7) % 2 ? -1 : 1;
        frames[i] = {scene.noise * sign, scene.noise * sign};
    }
    // A burst replaces the noise and earlier bursts where they overlap; levels are not added.
    for (const Burst& burst : scene.bursts) {
        const uint64_t first = MsToFrames(burst.startMs);
        // Cuts a burst at the end of the scene. One that starts later gives first >= end and draws
        // nothing.
        const uint64_t end = std::min<uint64_t>(frames.size(), first + MsToFrames(burst.lengthMs));
        for (uint64_t i = first; i < end; ++i) {
            // About 1 kHz; the first frame of a burst is at its level.
            const double sign = ((i - first) / 22) % 2 ? -1 : 1;
            frames[i] = {burst.left * sign, burst.right * sign};
        }
    }
    return frames;
}

std::string Le16(uint16_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

std::string Le32(uint32_t value)
{
    return Le16(static_cast<uint16_t>(value & 0xFFFF)) + Le16(static_cast<uint16_t>(value >> 16));
}

std::string Chunk(const std::string& id, const std::string& body)
{
    // The size leaves out the pad: a body of 3 bytes declares 3 but takes 12 bytes with its
    // identifier, size and pad.
    std::string chunk = id + Le32(static_cast<uint32_t>(body.size())) + body;
    if (body.size() % 2)
        chunk.push_back('\0');
    return chunk;
}

std::string FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    // Two channels of 16 bits give 4 bytes a frame, and 176400 bytes a second at 44.1 kHz.
    const auto blockAlign = static_cast<uint16_t>(channels * bits / 8);
    return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * blockAlign) + Le16(blockAlign) + Le16(bits);
}

namespace {

std::string Encode(double sample, SampleEncoding encoding)
{
    if (encoding == SampleEncoding::Float32)
        return Le32(std::bit_cast<uint32_t>(static_cast<float>(sample)));
    // Full scale 1.0 would be 32768, one more than 16 bits can hold, so it is clamped to 32767;
    // -1.0 fits as -32768.
    const double scaled = std::clamp(std::round(sample * 32768), -32768.0, 32767.0);
    return Le16(static_cast<uint16_t>(static_cast<int16_t>(scaled)));
}

}  // namespace

std::string WavBytes(const std::vector<StereoFrame>& frames, SampleEncoding encoding, int channels)
{
    const bool pcm = encoding == SampleEncoding::Pcm16;
    std::string data;
    for (const StereoFrame& frame : frames) {
        // With one channel the left side is stored and the right side is dropped.
        data += Encode(frame.left, encoding);
        if (channels == 2)
            data += Encode(frame.right, encoding);
    }
    const std::string body = "WAVE"
                             + Chunk("fmt ", FormatBody(pcm ? 1 : 3, static_cast<uint16_t>(channels), kRate,
                                                        pcm ? 16 : 32))
                             + Chunk("data", data);
    return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
}

TempFile::TempFile(const std::string& bytes)
{
    char name[] = "/tmp/kormel-recording-XXXXXX";
    // mkstemp creates the file and writes its real name into the array, so path_ is copied
    // afterwards.
    const int fd = mkstemp(name);
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    path_ = name;
    // A partial write counts as a failure too.
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (!written)
        throw std::runtime_error("cannot write " + path_);
}

TempFile::~TempFile()
{
    std::remove(path_.c_str());
}
