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
using wav::Concat;
using wav::FmtChunk;
using wav::Format;
using wav::Riff;

inline constexpr Format kStereo16{1, 2, 44100, 16};
inline constexpr Format kMono16{1, 1, 44100, 16};
// The extensible form as sox writes 24-bit stereo.
inline constexpr Format kExtensible24{.tag = wav::kExtensible, .channels = 2, .bits = 24, .channelMask = 0x3};

inline Format With(Format format, uint16_t subFormat, uint16_t validBits = 0)
{
    format.subFormat = subFormat;
    format.validBits = validBits;
    return format;
}

// The first `count` bytes of a "fmt " chunk's data, as the chunk.
inline Bytes CutFmtChunk(const Format& format, size_t count)
{
    const Bytes whole = wav::FmtChunk(format);
    return Chunk("fmt", Bytes(whole.begin() + 8, whole.begin() + 8 + static_cast<std::ptrdiff_t>(count)));
}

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
    // The extension of the file's format, where it has one that is kept.
    Bytes extension = Bytes(22, 0);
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
    // The big-endian form of RIFF.
    {.name = "BigEndianRifx",
     .file = [] {
         Bytes file = Riff("WAVE", {FmtChunk(kStereo16), Chunk("data", Counting(8))});
         file[3] = 'X';
         return file;
     },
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
     .message = "Couldn't get data chunk"},
    {.name = "NoDataChunk", .file = [] { return Riff("WAVE", {FmtChunk(kMono16)}); },
     .message = "Couldn't get data chunk"},
    // No frame size, no frame count: the format never replaces the previous
    // sound's, which still plays.
    {.name = "NoFrameSize",
     .file = [] { return Riff("WAVE", {FmtChunk({1, 2, 44100, 16, 0}), Chunk("data", Counting(8))}); },
     .message = "This sound has no valid frame size"},
    {.name = "NegativeFrameSize",
     .file = [] { return Riff("WAVE", {FmtChunk({1, 2, 44100, 16, 0xFFFC}), Chunk("data", Counting(8))}); },
     .message = "This sound has no valid frame size"},
    // An extensible "fmt " chunk whose extension is not all there: cbSize
    // too small for it, a chunk shorter than cbSize says, a 16-byte chunk
    // whose cbSize is "da", a file that ends first. The previous format
    // stays, with its extension.
    {.name = "ExtensionCutShortByCbSize",
     .file = [] {
         const Bytes extension = wav::Extension(kExtensible24);
         return Riff("WAVE", {FmtChunk(kExtensible24, 21, Bytes(extension.begin(), extension.end() - 1)),
                              Chunk("data", Counting(12))});
     },
     .message = "Error reading format"},
    {.name = "ExtensibleEighteenByteFormat",
     .file = [] { return Riff("WAVE", {FmtChunk(kExtensible24, 0), Chunk("data", Counting(12))}); },
     .message = "Error reading format"},
    {.name = "FormatChunkShorterThanItsCbSize",
     .file = [] { return Riff("WAVE", {CutFmtChunk(kExtensible24, 36), Chunk("data", Counting(12))}); },
     .message = "Error reading format"},
    {.name = "ExtensibleSixteenByteFormat",
     .file = [] { return Riff("WAVE", {CutFmtChunk(kExtensible24, 16), Chunk("data", Counting(12))}); },
     .message = "Error reading format"},
    {.name = "ExtensionPastTheEndOfTheFile",
     .file = [] {
         const Bytes fmt = FmtChunk(kExtensible24);
         return Riff("WAVE", {Bytes(fmt.begin(), fmt.begin() + 8 + 30)});
     },
     .message = "Error reading format"},
    // Well-formed, but of a format that no device plays: the layer's words,
    // and the previous sound stays whole, its format too.
    {.name = "UnknownSubFormat",
     .file = [] {
         Bytes fmt = FmtChunk(kExtensible24);
         fmt.back() ^= 0x01;  // the GUID's last byte
         return Riff("WAVE", {fmt, Chunk("data", Counting(12))});
     },
     .message = "The sound device cannot play this format"},
    {.name = "CompressedSubFormat",
     .file = [] { return Riff("WAVE", {FmtChunk(With(kExtensible24, 2)), Chunk("data", Counting(12))}); },
     .message = "The sound device cannot play this format"},
    {.name = "ValidBitsBeyondTheContainer",
     .file = [] { return Riff("WAVE", {FmtChunk(With(kExtensible24, 1, 25)), Chunk("data", Counting(12))}); },
     .message = "The sound device cannot play this format"},
    {.name = "ContainerOfFiveBytes",
     .file = [] {
         Format format = kExtensible24;
         format.bits = 40;
         return Riff("WAVE", {FmtChunk(format), Chunk("data", Counting(20))});
     },
     .message = "The sound device cannot play this format"},
    {.name = "Float16",
     .file = [] { return Riff("WAVE", {FmtChunk({3, 2, 44100, 16}), Chunk("data", Counting(8))}); },
     .message = "The sound device cannot play this format"},
    {.name = "Compressed",
     .file = [] {
         return Riff("WAVE", {FmtChunk({2, 1, 44100, 4, 256}, 32, Bytes(32, 0)), Chunk("data", Counting(512))});
     },
     .message = "The sound device cannot play this format"},
    {.name = "MoreThanMemoryAllows",
     .file = [] { return Riff("WAVE", {FmtChunk(kMono16), Chunk("data", Counting(8), 0x7FFFFFF0)}); },
     .message = "Not enough memory to load this sound"},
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
    // The extensible form: the 18 bytes, and the extension beside them.
    {.name = "Extensible",
     .file = [] { return Riff("WAVE", {FmtChunk(kExtensible24), Chunk("data", Counting(12))}); },
     .message = nullptr,
     .frames = 2,
     .block = Counting(12),
     .cbSize = 22,
     .extension = wav::Extension(kExtensible24)},
    // A longer extension than the form's: its first 22 bytes are the form's.
    {.name = "ExtensionLongerThanTheForms",
     .file = [] {
         return Riff("WAVE", {FmtChunk(kExtensible24, 30, Concat({wav::Extension(kExtensible24), Bytes(8, 0xEE)})),
                              Chunk("data", Counting(12))});
     },
     .message = nullptr,
     .frames = 2,
     .block = Counting(12),
     .cbSize = 30,
     .extension = wav::Extension(kExtensible24)},
    {.name = "ExtensibleFloat64",
     .file = [] {
         const Format format{.tag = wav::kExtensible, .channels = 2, .bits = 64, .subFormat = 3, .channelMask = 0x3};
         return Riff("WAVE", {FmtChunk(format), Chunk("data", Counting(32))});
     },
     .message = nullptr,
     .frames = 2,
     .block = Counting(32),
     .cbSize = 22,
     .extension = wav::Extension({.channels = 2, .subFormat = 3, .channelMask = 0x3})},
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
