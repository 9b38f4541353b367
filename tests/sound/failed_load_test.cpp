// What a play request plays after a file that fails to load once its format
// has been read: the previous sound whole, at its own pitch and length, and
// never its samples in the failed file's format; nothing where a device's
// failure had already released its block.
#include "sound_fixture.h"
#include "test_seams.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <ostream>

namespace soundtest {
namespace {

using namespace GlobalModule;
using wav::Bytes;
using wav::Chunk;
using wav::FmtChunk;
using wav::Riff;

// The sound the user picked first: 300 ms of a 1 kHz tone, 16-bit stereo.
constexpr wav::Format kBeepFormat{1, 2, kRecordRate, 16};
constexpr auto kBeepLength = 300ms;
constexpr uint32_t kBeepFrames = kRecordRate * 3 / 10;

// The failed files' own format, 8-bit mono at 8 kHz: the beep's frames in
// it would last 1.65 s and sound as noise.
constexpr wav::Format kOther{1, 1, 8000, 8};
constexpr wav::Format kOtherExtensible{.tag = wav::kExtensible, .channels = 1, .rate = 8000, .bits = 8,
                                       .channelMask = 0x4};

// The system's read, refusing (EIO) every read that reaches past the first
// 8000 bytes of the file: the header comes whole, the samples do not.
ssize_t RefusingTheSamples(int fd, void* dest, size_t count, off_t offset)
{
    if (offset + static_cast<off_t>(count) > 8000) {
        errno = EIO;
        return -1;
    }
    return pread(fd, dest, count, offset);
}

struct FailedLoadRow {
    const char* name;
    std::function<Bytes()> file;
    const char* message;
    bool readFailsInSamples = false;
    // A device's failure released the block before this load.
    bool blockReleasedFirst = false;
};

void PrintTo(const FailedLoadRow& row, std::ostream* out)
{
    *out << row.name;
}

Bytes OtherFile()
{
    return wav::ToneFile(kOther, 20000);
}

// The file's first 40 bytes: its format, and the data chunk's identifier
// without its size.
Bytes CutAfterItsFormat()
{
    Bytes file = OtherFile();
    file.resize(40);
    return file;
}

const FailedLoadRow kRows[] = {
    // Cut after its format, as a failed download or copy leaves it.
    {.name = "NoDataChunk",
     .file = CutAfterItsFormat,
     .message = "Couldn't get data chunk"},
    {.name = "DataBeforeFormat",
     .file = [] { return Riff("WAVE", {Chunk("data", Bytes(4000, 0x80)), FmtChunk(kOther)}); },
     .message = "Couldn't get data chunk"},
    {.name = "DataReadFails", .file = OtherFile, .message = "Error reading data", .readFailsInSamples = true},
    {.name = "FormatNoDevicePlays",
     .file = [] { return Riff("WAVE", {FmtChunk({3, 1, 8000, 16}), Chunk("data", Bytes(4000, 0))}); },
     .message = "The sound device cannot play this format"},
    {.name = "ExtensionCutShort",
     .file = [] { return Riff("WAVE", {FmtChunk(kOtherExtensible, 0), Chunk("data", Bytes(4000, 0x80))}); },
     .message = "Error reading format"},
    {.name = "NoFrameSize",
     .file = [] { return Riff("WAVE", {FmtChunk({1, 1, 8000, 8, 0}), Chunk("data", Bytes(4000, 0x80))}); },
     .message = "This sound has no valid frame size"},
    // More than a sample block may hold.
    {.name = "NotEnoughMemory",
     .file = [] { return Riff("WAVE", {FmtChunk(kOther), Chunk("data", Bytes(4000, 0x80), 0x7FFFFFF0)}); },
     .message = "Not enough memory to load this sound"},
    // The device's open failed and released the beep's block: the failed
    // load finds none, and nothing plays until a load succeeds.
    {.name = "AfterAFailedOpenNothingPlays",
     .file = CutAfterItsFormat,
     .message = "Couldn't get data chunk",
     .blockReleasedFirst = true},
};

class FailedLoadTest : public ListeningTest, public ::testing::WithParamInterface<FailedLoadRow> {
protected:
    void TearDown() override
    {
        mmioReadThrough(nullptr);
        ListeningTest::TearDown();
    }
};

TEST_P(FailedLoadTest, TheNextRequestPlaysThePreviousSoundWholeOrNothing)
{
    const FailedLoadRow& row = GetParam();
    const Bytes beepSamples = wav::ToneSamples(kBeepFormat, kBeepFrames, 1000, 0.5);
    LoadWave(Write("beep.wav", wav::File(kBeepFormat, beepSamples)));
    ASSERT_EQ(SoundLoaded, kTrue);
    const WAVEFORMATEX beepFormat = WaveFormat;
    const WAVEFORMATEXTENSION beepExtension = WaveFormatExtension;
    const HGLOBAL beepBlock = SampleMemory;
    std::vector<std::string> messages;
    if (row.blockReleasedFirst) {
        StartSample = 0;
        EndSample = SampleCount;
        PlayWave(2);  // beyond the sinks
        messages.push_back("There is no sound device with this number");
        ASSERT_EQ(SampleMemory, nullptr);
    }
    const std::string path = Write("broken.wav", row.file());
    if (row.readFailsInSamples)
        mmioReadThrough(RefusingTheSamples);

    PlayFile(path, 0);
    mmioReadThrough(nullptr);

    messages.push_back(row.message);
    EXPECT_EQ(host.messages, messages);
    EXPECT_EQ(SoundLoaded, kFalse);
    EXPECT_EQ(std::memcmp(&WaveFormat, &beepFormat, sizeof beepFormat), 0) << "the format is no longer the beep's";
    EXPECT_EQ(std::memcmp(&WaveFormatExtension, &beepExtension, sizeof beepExtension), 0);
    EXPECT_EQ(SampleCount, static_cast<int32_t>(kBeepFrames));
    if (row.blockReleasedFirst) {
        EXPECT_EQ(SampleMemory, nullptr);
        EXPECT_EQ(SampleData, nullptr);
    } else {
        ASSERT_EQ(SampleMemory, beepBlock);
        ASSERT_EQ(GlobalSize(SampleMemory), beepSamples.size());
        EXPECT_EQ(std::memcmp(SampleData, beepSamples.data(), beepSamples.size()), 0);
    }

    ASSERT_TRUE(WaitUntilDone());
    RecordFor(300ms);
    const std::vector<Window> heard = Windows(front->Samples());
    EXPECT_LT(Loudest(Windows(rear->Samples())), kSilent);
    if (row.blockReleasedFirst) {
        EXPECT_LT(Loudest(heard), kSilent) << "a sound played with no block loaded";
        return;
    }
    // The beep at its own length and pitch: 1 kHz is 10 rising crossings in
    // a window of 10 ms.
    const long played = PlayedMs(heard, true);
    EXPECT_GE(played, kBeepLength.count() - 20);
    EXPECT_LE(played, kBeepLength.count() + 20);
    const SteadyTone tone = Steady(heard);
    EXPECT_GE(tone.windows + SetAside(tone.gapWindows), 25u);
    EXPECT_NEAR(tone.crossings, 10, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Files, FailedLoadTest, ::testing::ValuesIn(kRows), ByName());

}  // namespace
}  // namespace soundtest
