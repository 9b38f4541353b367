// Reading WAV files into the sound state: what each kind of file leaves in it
// and what the user is told.
#include "sound_fixture.h"
#include "test_hooks.h"

#include <dirent.h>

#include <cstring>
#include <functional>
#include <optional>

namespace soundtest {
namespace {

using namespace GlobalModule;
using wavtest::Bytes;
using wavtest::Chunk;
using wavtest::FmtChunk;
using wavtest::Format;
using wavtest::Riff;

constexpr Format kStereo16{1, 2, 44100, 16};
constexpr Format kMono16{1, 1, 44100, 16};

// Bytes 1, 2, 3, ... so that a block's contents show where they came from.
Bytes Counting(size_t count)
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

void PrintTo(const LoadCase& c, std::ostream* out)
{
    *out << c.name;
}

const LoadCase kLoadCases[] = {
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
    {.name = "NoFrameSize",
     .file = [] { return Riff("WAVE", {FmtChunk({1, 2, 44100, 16, 0}), Chunk("data", Counting(8))}); },
     .message = "This sound has no valid frame size",
     .newFormatAfterFailure = true},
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

class LoadWaveTest : public SoundStateTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadWaveTest, LeavesTheSoundStateAsTheFileAllows)
{
    const LoadCase& c = GetParam();

    // A sound loaded before, 100 frames of 8-bit mono at 8 kHz.
    const Format previous{1, 1, 8000, 8};
    LoadWave(Write("previous.wav", Riff("WAVE", {FmtChunk(previous), Chunk("data", Counting(100))})));
    ASSERT_TRUE(host.messages.empty());
    const HGLOBAL previousBlock = SampleMemory;

    const std::string path = dir + "/sound.wav";
    if (c.file)
        Write("sound.wav", c.file());
    if (c.failRead)
        mmioFailNextRead();
    LastResult = 12345;
    LoadWave(path);

    if (c.message) {
        EXPECT_EQ(host.messages, std::vector<std::string>{c.message});
    } else {
        EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    }
    EXPECT_EQ(WaveFile, nullptr);
    // A failed open leaves LastResult alone; otherwise the close's result.
    EXPECT_EQ(LastResult, c.file ? 0 : 12345);

    if (c.frames) {
        EXPECT_EQ(SoundLoaded, kTrue);
        EXPECT_EQ(SampleCount, *c.frames);
        ASSERT_NE(SampleMemory, nullptr);
        ASSERT_EQ(GlobalSize(SampleMemory), c.block.size());
        EXPECT_EQ(std::memcmp(SampleData, c.block.data(), c.block.size()), 0);
        EXPECT_EQ(WaveFormat.nSamplesPerSec, 44100u);
        if (c.cbSize) {
            EXPECT_EQ(WaveFormat.cbSize, *c.cbSize);
        }
        return;
    }

    EXPECT_EQ(SoundLoaded, kFalse);
    if (c.keepsPreviousBlock) {
        EXPECT_EQ(SampleMemory, previousBlock);
        EXPECT_EQ(SampleCount, 100);
    } else {
        EXPECT_EQ(SampleMemory, nullptr);
        EXPECT_EQ(SampleData, nullptr);
    }
    EXPECT_EQ(WaveFormat.nSamplesPerSec, c.newFormatAfterFailure ? 44100u : 8000u);
}

INSTANTIATE_TEST_SUITE_P(Files, LoadWaveTest, ::testing::ValuesIn(kLoadCases),
                         ByName());

size_t OpenFiles()
{
    size_t count = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds))
            ++count;
        closedir(fds);
    }
    return count;
}

TEST_F(SoundStateTest, TwoLoadsLeaveOneBlockAndNoOpenFile)
{
    const std::string path = Write("beep.wav", wavtest::ToneFile(kMono16, 441));
    const size_t blocksBefore = GlobalBlocksInUse();
    const size_t filesBefore = OpenFiles();

    LoadWave(path);
    LoadWave(path);

    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(GlobalBlocksInUse(), blocksBefore + 1);
    EXPECT_EQ(OpenFiles(), filesBefore);
    EXPECT_EQ(SampleCount, 441);
}

TEST_F(SoundStateTest, EmptyPathDropsTheBlockAndSaysNothing)
{
    LoadWave(Write("beep.wav", wavtest::ToneFile(kMono16, 441)));
    ASSERT_NE(SampleMemory, nullptr);

    LoadWave("");

    EXPECT_EQ(SampleMemory, nullptr);
    EXPECT_EQ(SampleData, nullptr);
    EXPECT_EQ(SoundLoaded, kFalse);
    EXPECT_EQ(SampleCount, 441);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(SoundStateTest, StopWithNothingOpenSaysNothing)
{
    StopSound();
    StopSound();

    EXPECT_EQ(LastResult, static_cast<int32_t>(MMSYSERR_INVALHANDLE));
    EXPECT_EQ(WaveOutHandle, nullptr);
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace soundtest
