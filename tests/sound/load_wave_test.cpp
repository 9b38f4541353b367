// Reading WAV files into the sound state: what each kind of file leaves in it
// and what the user is told.
#include "load_cases.h"
#include "sound_fixture.h"
#include "test_hooks.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace soundtest {
namespace {

using namespace GlobalModule;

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
        EXPECT_TRUE(std::equal(c.block.begin(), c.block.end(), reinterpret_cast<const uint8_t*>(SampleData)));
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

// What is not a file is refused when it is opened, with the system's error
// number, and leaves nothing open; a pipe with no writer does not hold the
// load up.
TEST_F(SoundStateTest, APipeOrAFolderIsRefusedWhenOpened)
{
    const std::string pipe = dir + "/pipe.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = dir + "/folder.wav";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const size_t filesBefore = OpenFiles();

    LoadWave(pipe);
    LoadWave(folder);

    EXPECT_EQ(host.messages,
              (std::vector<std::string>{"Error opening input file, rc = 22", "Error opening input file, rc = 21"}));
    EXPECT_EQ(SoundLoaded, kFalse);
    EXPECT_EQ(OpenFiles(), filesBefore);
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
