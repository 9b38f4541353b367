#pragma once

// The WAV files of the loader's tests, one row per kind of file, with what
// loading each must leave in the sound state. The fuzzer of the loader starts
// from the same files (write_load_cases writes them out).

#include "wav_writer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>

namespace soundtest {

using wav::Bytes;
using wav::Chunk;
using wav::FmtChunk;
using wav::Format;
using wav::Riff;

inline constexpr Format kStereo16{1, 2, 44100, 16};
inline constexpr Format kMono16{1, 1, 44100, 16};

// Bytes 1, 2, 3, ... so that a block's contents show where they came from.
inline Bytes Counting(size_t count)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i + 1);
    return bytes;
}

struct LoadCase {
    const char* name;
    std::function<Bytes()> file;  // null: no file at the path
    const char* message;          // null: no message
    bool failRead = false;        // the system refuses the first read
    // A successful load: its frames, its block, and the format's cbSize.
    std::optional<int32_t> frames = std::nullopt;
    Bytes block = {};
    std::optional<uint16_t> cbSize = std::nullopt;
    // A failed load that got as far as the format leaves the new one.
    bool newFormatAfterFailure = false;
    bool keepsPreviousBlock = true;
};

// Test output names a row by its name.
inline void PrintTo(const LoadCase& c, std::ostream* out)
{
    *out << c.name;
}

inline const LoadCase kLoadCases[] = {
    {.name = "MissingFile", .file = nullptr, .message = "Error opening input file, rc = 2"},
    {.name = "NotRiff", .file = [] { return Bytes{'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'}; },
     .message = "Not a wave file"},
    {.name = "RiffOfAnotherForm",
     .file = [] { return Riff("AVI", {FmtChunk(kStereo16), Chunk("data", Counting(8))}); },
     .message = "Not a wave file"},
    {.name = "NoFormatChunk", .file = [] { return Riff("WAVE", {Chunk("data", Counting(8))}); },
     .message = "Couldn't get format chunk"},
    {.name = "FormatReadRefused",
     .file = [] { return Riff("WAVE", {FmtChunk(kStereo16), Chunk("data", Counting(8))}); },
     .message = "Error reading format",
     .failRead = true},
    // The search for "data" starts after "fmt ".
    {.name = "DataBeforeFormat",
     .file = [] { return Riff("WAVE", {Chunk("data", Counting(8)), FmtChunk(kMono16)}); },
     .message = "Couldn't get data chunk",
     .newFormatAfterFailure = true},
    {.name = "NoDataChunk", .file = [] { return Riff("WAVE", {FmtChunk(kMono16)}); },
     .message = "Couldn't get data chunk",
     .newFormatAfterFailure = true},
    // No frame size, no frame count: the format never replaces the previous
    // sound's, which still plays.
    {.name = "NoFrameSize",
     .file = [] { return Riff("WAVE", {FmtChunk({1, 2, 44100, 16, 0}), Chunk("data", Counting(8))}); },
     .message = "This sound has no valid frame size"},
    {.name = "NegativeFrameSize",
     .file = [] { return Riff("WAVE", {FmtChunk({1, 2, 44100, 16, 0xFFFC}), Chunk("data", Counting(8))}); },
     .message = "This sound has no valid frame size"},
    {.name = "MoreThanMemoryAllows",
     .file = [] { return Riff("WAVE", {FmtChunk(kMono16), Chunk("data", Counting(8), 0x7FFFFFF0)}); },
     .message = "Not enough memory to load this sound",
     .newFormatAfterFailure = true,
     .keepsPreviousBlock = false},
    // The common 16-byte "fmt " chunk: cbSize takes "da" of the "data" that
    // follows, and the sound loads all the same.
    {.name = "SixteenByteFormat",
     .file = [] { return Riff("WAVE", {FmtChunk(kStereo16), Chunk("data", Counting(8))}); },
     .message = nullptr,
     .frames = 2,
     .block = Counting(8),
     .cbSize = 0x6164},
    {.name = "EighteenByteFormat",
     .file = [] { return Riff("WAVE", {FmtChunk(kStereo16, 0), Chunk("data", Counting(8))}); },
     .message = nullptr,
     .frames = 2,
     .block = Counting(8),
     .cbSize = 0},
    // An odd-sized chunk before "data" is followed by its pad byte.
    {.name = "OddChunkBeforeData",
     .file = [] { return Riff("WAVE", {FmtChunk(kMono16), Chunk("note", {'a', 'b', 'c'}), Chunk("data", Counting(4))}); },
     .message = nullptr,
     .frames = 2,
     .block = Counting(4)},
    // An empty "data" chunk whose header ends the file: found, and a sound of
    // no frames.
    {.name = "EmptyDataAtTheEnd",
     .file = [] { return Riff("WAVE", {FmtChunk(kStereo16, 0), Chunk("data", {})}); },
     .message = nullptr,
     .frames = 0,
     .block = {}},
    // A data chunk that claims more than the file holds: the block has the
    // declared size, its missing tail is zero, and nothing is said.
    {.name = "DataLongerThanFile",
     .file = [] { return Riff("WAVE", {FmtChunk(kMono16), Chunk("data", Counting(6), 1000)}); },
     .message = nullptr,
     .frames = 500,
     .block = [] {
         Bytes b = Counting(6);
         b.resize(1000, 0);
         return b;
     }()},
    // Chunks and samples beyond the first 4 KiB of the file, and a data
    // chunk that begins before that mark and ends after it.
    {.name = "ChunksAfterALongChunk",
     .file = [] { return Riff("WAVE", {Chunk("LIST", Bytes(5000, 'x')), FmtChunk(kStereo16), Chunk("data", Counting(4000))}); },
     .message = nullptr,
     .frames = 1000,
     .block = Counting(4000)},
    {.name = "DataAcrossTheFirst4KiB",
     .file = [] { return Riff("WAVE", {FmtChunk(kStereo16), Chunk("data", Counting(10000))}); },
     .message = nullptr,
     .frames = 2500,
     .block = Counting(10000)},
    // Frames from the declared size, halves to even.
    {.name = "OddBytesOfFourByteFrames",
     .file = [] { return Riff("WAVE", {FmtChunk(kStereo16), Chunk("data", Counting(1003))}); },
     .message = nullptr,
     .frames = 251,
     .block = Counting(1003)},
    {.name = "OddBytesOfTwoByteFramesRoundDown",
     .file = [] { return Riff("WAVE", {FmtChunk(kMono16), Chunk("data", Counting(1001))}); },
     .message = nullptr,
     .frames = 500,
     .block = Counting(1001)},
    {.name = "OddBytesOfTwoByteFramesRoundUp",
     .file = [] { return Riff("WAVE", {FmtChunk(kMono16), Chunk("data", Counting(1003))}); },
     .message = nullptr,
     .frames = 502,
     .block = Counting(1003)},
};

}  // namespace soundtest
