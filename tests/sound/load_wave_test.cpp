// Reading WAV files into the sound state: what each kind of file leaves in it
// and what the user is told.
#include "load_cases.h"
#include "load_file_kinds.h"
#include "sound_fixture.h"
#include "test_seams.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace soundtest {
namespace {

using namespace GlobalModule;

class LoadWaveTest : public SoundStateTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadWaveTest, LeavesTheSoundStateAsTheFileAllows)
{
    const LoadCase& c = GetParam();

    // A sound loaded before, 100 frames of 8-bit mono at 8 kHz, in the
    // extensible form with its one channel in the centre.
    const Format previous{.tag = wav::kExtensible, .channels = 1, .rate = 8000, .bits = 8, .channelMask = 0x4};
    LoadWave(Write("previous.wav", Riff("WAVE", {FmtChunk(previous), Chunk("data", Counting(100))})));
    ASSERT_TRUE(host.messages.empty()) << host.messages.front();
    const HGLOBAL previousBlock = SampleMemory;
    const auto extensionKept = [](const Bytes& expected) {
        return std::memcmp(&WaveFormatExtension, expected.data(), sizeof WaveFormatExtension) == 0;
    };
    ASSERT_TRUE(extensionKept(wav::Extension(previous)));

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
        EXPECT_TRUE(extensionKept(c.extension));
        return;
    }

    // A failure leaves the previous sound whole: format, block and frames.
    EXPECT_EQ(SoundLoaded, kFalse);
    EXPECT_EQ(SampleMemory, previousBlock);
    EXPECT_EQ(SampleCount, 100);
    EXPECT_EQ(WaveFormat.nSamplesPerSec, 8000u);
    EXPECT_TRUE(extensionKept(wav::Extension(previous)));
}

INSTANTIATE_TEST_SUITE_P(Files, LoadWaveTest, ::testing::ValuesIn(kLoadCases),
                         ByName());

// ---- Every way the system's read can come back --------------------------

// How the stand-in for the system's read hands a file over, as network and
// FUSE mounts (SMB, sshfs, GVFS) may: at most `piece` bytes a call (0: all
// that is asked), interrupted (EINTR) before every other call, the file cut
// to `cutTo` bytes by the first call (0: never), or failing (EIO) in every
// call that reaches byte `failAt` (0: never).
struct ReadWay {
    const char* name;
    size_t piece = 0;
    bool interrupted = false;
    uint64_t cutTo = 0;
    uint64_t failAt = 0;
};

struct ReadingRow {
    ReadWay way;
    const char* message;        // null: the sound loads
    size_t delivered = 0;       // bytes of the samples loaded; the rest zero
};

void PrintTo(const ReadingRow& row, std::ostream* out)
{
    *out << row.way.name;
}

// Bytes that never repeat within a sound, so that a sample out of place shows.
Bytes Scrambled(size_t count)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    return bytes;
}

constexpr size_t kSampleBytes = 10000;

// A chunk before "fmt " ends the first 4 KiB of the file with the format's
// chunk header, so the format is read from the file by itself, and so are
// the samples after it.
Bytes ReadingFile()
{
    return Riff("WAVE", {Chunk("LIST", Bytes(4068, 'x')), FmtChunk(kStereo16), Chunk("data", Scrambled(kSampleBytes))});
}

// Where a chunk's data begins in `file`: after its identifier and size.
uint64_t DataOf(const Bytes& file, const char* id)
{
    const auto at = std::search(file.begin(), file.end(), id, id + 4);
    return static_cast<uint64_t>(at - file.begin()) + 8;
}

const Bytes kReadingFile = ReadingFile();
const uint64_t kFormatAt = DataOf(kReadingFile, "fmt ");
const uint64_t kSamplesAt = DataOf(kReadingFile, "data");

const ReadingRow kReadings[] = {
    {{.name = "Whole"}, nullptr, kSampleBytes},
    {{.name = "InPiecesOfThreeBytes", .piece = 3}, nullptr, kSampleBytes},
    {{.name = "Interrupted", .interrupted = true}, nullptr, kSampleBytes},
    {{.name = "InterruptedInPiecesOfFiveBytes", .piece = 5, .interrupted = true}, nullptr, kSampleBytes},
    // Cut after it was opened: what was read loads, as a data chunk that
    // claims more than the file holds.
    {{.name = "CutInItsSamples", .cutTo = kSamplesAt + 6000}, nullptr, 6000},
    {{.name = "CutInItsSamplesInPiecesOfThreeBytes", .piece = 3, .cutTo = kSamplesAt + 6000}, nullptr, 6000},
    {{.name = "FailingInItsFormat", .failAt = kFormatAt}, "Error reading format"},
    {{.name = "FailingInItsSamples", .failAt = kSamplesAt + 5000}, "Error reading data"},
    {{.name = "FailingInItsSamplesInPiecesOfThreeBytes", .piece = 3, .failAt = kSamplesAt + 5000},
     "Error reading data"},
};

// The stand-in's row, the file it may cut, and what it has done so far.
struct StandIn {
    ReadWay way;
    std::string path;
    bool cut = false;
    size_t calls = 0;
    size_t interruptions = 0;
};
StandIn* g_standIn = nullptr;

ssize_t ReadAsTheRowSays(int fd, void* dest, size_t count, off_t offset)
{
    StandIn& s = *g_standIn;
    const ReadWay& way = s.way;
    if (way.interrupted && s.calls++ % 2 == 0) {
        ++s.interruptions;
        errno = EINTR;
        return -1;
    }
    if (way.cutTo && !s.cut) {
        s.cut = truncate(s.path.c_str(), static_cast<off_t>(way.cutTo)) == 0;
        if (!s.cut)
            ADD_FAILURE() << "cannot cut " << s.path;
    }
    if (way.piece)
        count = std::min(count, way.piece);
    if (way.failAt && static_cast<uint64_t>(offset) + count > way.failAt) {
        errno = EIO;
        return -1;
    }
    return pread(fd, dest, count, offset);
}

// The stand-in in place of the system's read while it lives.
class ReadingAsTheRowSays {
public:
    explicit ReadingAsTheRowSays(StandIn& standIn)
    {
        g_standIn = &standIn;
        mmioReadThrough(ReadAsTheRowSays);
    }
    ~ReadingAsTheRowSays()
    {
        mmioReadThrough(nullptr);
        g_standIn = nullptr;
    }
    ReadingAsTheRowSays(const ReadingAsTheRowSays&) = delete;
    ReadingAsTheRowSays& operator=(const ReadingAsTheRowSays&) = delete;
};

class ReadingTest : public SoundStateTest, public ::testing::WithParamInterface<ReadingRow> {};

TEST_P(ReadingTest, LoadsWhatTheFileDeliveredOrSaysWhyNot)
{
    const ReadingRow& row = GetParam();
    LoadWave(Write("previous.wav", Riff("WAVE", {FmtChunk({1, 1, 8000, 8}), Chunk("data", Counting(100))})));
    ASSERT_TRUE(host.messages.empty());
    const HGLOBAL previousBlock = SampleMemory;
    StandIn standIn{row.way, Write("sound.wav", kReadingFile)};

    {
        ReadingAsTheRowSays reading(standIn);
        LoadWave(standIn.path);
    }

    if (row.way.interrupted) {
        EXPECT_GT(standIn.interruptions, 0u);
    }
    if (row.message) {
        EXPECT_EQ(host.messages, std::vector<std::string>{row.message});
        EXPECT_EQ(SoundLoaded, kFalse);
        EXPECT_EQ(SampleCount, 100);
        EXPECT_EQ(SampleMemory, previousBlock);
        EXPECT_EQ(WaveFormat.nSamplesPerSec, 8000u);
        return;
    }
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_EQ(SoundLoaded, kTrue);
    EXPECT_EQ(SampleCount, static_cast<int32_t>(kSampleBytes / 4));
    Bytes expected = Scrambled(row.delivered);
    expected.resize(kSampleBytes, 0);
    ASSERT_EQ(GlobalSize(SampleMemory), expected.size());
    const auto* block = reinterpret_cast<const uint8_t*>(SampleData);
    const auto differs = std::mismatch(expected.begin(), expected.end(), block);
    EXPECT_EQ(differs.first, expected.end()) << "the samples differ from byte " << differs.first - expected.begin();
}

INSTANTIATE_TEST_SUITE_P(Reads, ReadingTest, ::testing::ValuesIn(kReadings),
                         [](const ::testing::TestParamInfo<ReadingRow>& row) { return std::string(row.param.way.name); });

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
    const std::string path = Write("beep.wav", wav::ToneFile(kMono16, 441));
    const size_t blocksBefore = GlobalBlocksInUse();
    const size_t filesBefore = OpenFiles();

    LoadWave(path);
    LoadWave(path);

    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(GlobalBlocksInUse(), blocksBefore + 1);
    EXPECT_EQ(OpenFiles(), filesBefore);
    EXPECT_EQ(SampleCount, 441);
}

// Every kind of file a user can pick, asked for twice: each load says what
// it must once and costs reads bounded by the file's size, not by its
// chunks; what does not load leaves the previous sound whole, its format
// and its block, and no file open.
class FileKindTest : public SoundStateTest, public ::testing::WithParamInterface<FileKind> {};

TEST_P(FileKindTest, EachLoadSaysItsMessageOnceAndKeepsThePreviousSoundWhole)
{
    const FileKind& kind = GetParam();
    LoadWave(Write("previous.wav", Riff("WAVE", {FmtChunk({1, 1, 8000, 8}), Chunk("data", Counting(100))})));
    ASSERT_TRUE(host.messages.empty());
    const HGLOBAL previousBlock = SampleMemory;
    const WAVEFORMATEX previousFormat = WaveFormat;
    const std::string path = kind.make(dir);
    const size_t filesBefore = OpenFiles();

    const uint64_t fileBytes = RegularFileBytes(path);

    for (int request = 0; request < 2; ++request) {
        WithoutReadOverride asAnyUser;
        // A plain build loads the largest kind, 16 MiB of 8-byte chunks, in
        // a fraction of a second: 10 s (scaled under a sanitizer) only ends
        // a hang.
        HangGuard guard(10);
        const MmioReadTally before = mmioReadsSoFar();
        LoadWave(path);
        const MmioReadTally after = mmioReadsSoFar();
        EXPECT_LE(after.reads - before.reads, MostReads(fileBytes)) << "request " << request;
        EXPECT_LE(after.bytes - before.bytes, MostBytesRead(fileBytes)) << "request " << request;
    }

    const std::vector<std::string> once = kind.message ? std::vector<std::string>{kind.message}
                                                       : std::vector<std::string>{};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(host.messages, twice);
    EXPECT_EQ(OpenFiles(), filesBefore);
    if (!kind.message) {
        EXPECT_EQ(SoundLoaded, kTrue);
        EXPECT_EQ(SampleCount, static_cast<int32_t>(kOwnFrames));
        EXPECT_EQ(WaveFormat.nSamplesPerSec, 44100u);
        const wav::Bytes own = OwnSamples();
        ASSERT_EQ(GlobalSize(SampleMemory), own.size());
        EXPECT_EQ(std::memcmp(SampleData, own.data(), own.size()), 0);
        return;
    }
    EXPECT_EQ(SoundLoaded, kFalse);
    EXPECT_EQ(SampleMemory, previousBlock);
    EXPECT_EQ(SampleCount, 100);
    EXPECT_EQ(std::memcmp(&WaveFormat, &previousFormat, sizeof previousFormat), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileKindTest, ::testing::ValuesIn(kFileKinds), ByName());

// Resident memory of the process, bytes.
size_t ResidentBytes()
{
    size_t pages = 0;
    size_t resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%zu %zu", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// A few bytes that declare a data chunk of 256 MiB: the block has the
// declared size and is zero beyond them, and the load costs what the file
// holds, not what it declares: no write, and no memory, for each byte it
// lacks.
TEST_F(SoundStateTest, DataDeclaredFarPastTheEndCostsWhatTheFileHolds)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's calloc writes every byte of a block";
#endif
    constexpr uint32_t kDeclared = 0x0FFFFF00;
    const std::string path = Write("sound.wav", Riff("WAVE", {FmtChunk(kStereo16), Chunk("data", Counting(8), kDeclared)}));
    const size_t residentBefore = ResidentBytes();
    const MmioReadTally before = mmioReadsSoFar();

    {
        // The load takes milliseconds; 10 s (scaled under a sanitizer) only
        // ends a hang.
        HangGuard guard(10);
        LoadWave(path);
    }
    const MmioReadTally after = mmioReadsSoFar();
    const uint64_t fileBytes = RegularFileBytes(path);
    EXPECT_LE(after.reads - before.reads, MostReads(fileBytes));
    EXPECT_LE(after.bytes - before.bytes, fileBytes);
    EXPECT_LT(ResidentBytes(), residentBefore + kDeclared / 16);

    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_EQ(SoundLoaded, kTrue);
    EXPECT_EQ(SampleCount, static_cast<int32_t>(kDeclared / 4));
    ASSERT_EQ(GlobalSize(SampleMemory), kDeclared);
    const Bytes first = Counting(8);
    EXPECT_EQ(std::memcmp(SampleData, first.data(), first.size()), 0);
    for (size_t at : {size_t{8}, size_t{kDeclared} / 2, size_t{kDeclared} - 1})
        EXPECT_EQ(SampleData[at], 0) << "byte " << at;
}

TEST_F(SoundStateTest, EmptyPathDropsTheBlockAndSaysNothing)
{
    LoadWave(Write("beep.wav", wav::ToneFile(kMono16, 441)));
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
