#pragma once

// Reading WAV recordings of sink monitors (as `parec --file-format=wav`
// writes them) block by block, as left/right sample pairs in full-scale
// units (-1..1).
//
// Accepted: RIFF/WAVE with 16-bit PCM or 32-bit IEEE float samples, one or
// two channels (one channel is read as the same signal on left and right),
// any rate; the format tag may also come as the subformat of an extensible
// "fmt " chunk. Chunks are walked one by one with their pad bytes; the first
// "data" chunk after "fmt " holds the samples.
//
// A recorder that was killed leaves the sizes of its header unwritten (0) or
// stale; a data chunk whose size is 0, 0xFFFFFFFF or more than the file holds
// is read to the end of the file, in whole frames, and the reader says so.
// Offsets are 64-bit, so any file that RIFF's 32-bit sizes can describe
// reads; RF64 files (over 4 GiB) are refused. Recordings of that length are
// not expected: 2^31 bytes are already 3 h 22 min of 16-bit stereo at 44.1 kHz.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

enum class SampleEncoding { Pcm16, Float32 };

struct RecordingFormat {
    SampleEncoding encoding = SampleEncoding::Pcm16;
    int channels = 0;
    uint32_t rate = 0;  // frames per second
};

struct StereoFrame {
    double left = 0;
    double right = 0;
};

class RecordingReader {
public:
    RecordingReader() = default;
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    // Opens `path` and finds its samples. On failure returns false and puts
    // the reason, in words, into `error`.
    bool Open(const std::string& path, std::string& error);

    const RecordingFormat& Format() const { return format_; }
    // Frames in the data chunk, as far as the file holds them.
    uint64_t FrameCount() const { return frameCount_; }
    // True when the header's data size was missing or larger than the file.
    bool HeaderIncomplete() const { return headerIncomplete_; }

    // Fills `out` from the current position; returns the number of frames
    // read (0 at the end of the data), or -1 with `error` set.
    long Read(std::span<StereoFrame> out, std::string& error);

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    bool ReadFormat(uint32_t size, std::string& error);
    bool ReadBytes(unsigned char* dest, size_t count);

    std::unique_ptr<std::FILE, FileCloser> file_;
    RecordingFormat format_;
    uint64_t frameCount_ = 0;
    uint64_t framesRead_ = 0;
    bool headerIncomplete_ = false;
    std::vector<unsigned char> bytes_;
};
