// Feeds arbitrary bytes to the WAV loader and to the RIFF chunk walk.
//
// Every input must either load, or show exactly one of the loader's messages
// and leave a consistent sound state; no read may leave the file or a block.

#include "global_memory.h"
#include "global_module.h"
#include "recording_host.h"
#include "riff_file.h"
#include "test_seams.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

const std::set<std::string> kLoaderMessages = {
    "Not a wave file",
    "Couldn't get format chunk",
    "Error reading format",
    "Error reading data",
    "Couldn't get data chunk",
    "This sound has no valid frame size",
    "Not enough memory to load this sound",
    "The sound device cannot play this format",
};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "load_wave_fuzz: %s\n", what);
    std::abort();
}

// The input as a file of its own: an in-memory file, opened by path as any
// sound file is.
std::string WriteInput(int fd, const uint8_t* data, size_t size)
{
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        Fail("cannot write the input file");
    return "/proc/self/fd/" + std::to_string(fd);
}

// Walks every chunk the RIFF functions find, reading each one whole into a
// block of its declared size, as the loader does with its data chunk.
void WalkChunks(const std::string& path)
{
    MMIOINFO info{};
    HMMIO file = mmioOpenA(path.c_str(), &info, MMIO_READ);
    if (!file)
        Fail("the input file does not open");
    MMCKINFO riff{};
    riff.fccType = mmioStringToFOURCCA("WAVE", 0);
    if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) == 0) {
        for (int i = 0; i < 64; ++i) {
            MMCKINFO chunk{};
            if (mmioDescend(file, &chunk, &riff, 0) != 0)
                break;
            const uint32_t size = std::min<uint32_t>(chunk.cksize, 1 << 20);
            std::vector<char> data(size);
            const int32_t got = mmioRead(file, data.data(), static_cast<int32_t>(size));
            if (got < 0 || static_cast<uint32_t>(got) > size)
                Fail("a read returned more than was asked");
            mmioAscend(file, &chunk, 0);
        }
    }
    mmioClose(file, 0);
}

// After a load: the block holds the file's bytes from the data chunk's
// start, as many as the file has of the declared size, and zero after them;
// the frame count follows from the declared size.
void CheckBlock(const uint8_t* data, size_t size)
{
    using namespace GlobalModule;
    if (GlobalSize(SampleMemory) != SubChunk.cksize)
        Fail("the sample block is not the data chunk's declared size");
    const size_t offset = SubChunk.dwDataOffset;
    if (offset > size)
        Fail("the data chunk starts beyond the end of the file");
    const size_t fromFile = std::min<size_t>(SubChunk.cksize, size - offset);
    if (fromFile > 0 && std::memcmp(SampleData, data + offset, fromFile) != 0)
        Fail("the sample block does not hold the file's data");
    // The tail is looked at where a read past the file would have written:
    // just after the file's part, and at the block's end. A whole block of up
    // to 1 GiB on every input would slow the fuzzer to a crawl.
    const size_t tail = SubChunk.cksize - fromFile;
    const size_t look = std::min<size_t>(tail, 4096);
    const auto zero = [](const char* bytes, size_t count) {
        return std::all_of(bytes, bytes + count, [](char c) { return c == 0; });
    };
    if (!zero(SampleData + fromFile, look) || !zero(SampleData + SubChunk.cksize - look, look))
        Fail("the sample block is not zero beyond the end of the file");
    const int16_t frameBytes = static_cast<int16_t>(WaveFormat.nBlockAlign);
    const double frames = static_cast<double>(static_cast<int32_t>(SubChunk.cksize)) / frameBytes;
    if (frameBytes <= 0 || SampleCount != static_cast<int32_t>(std::nearbyint(frames)))
        Fail("the frame count does not follow from the data chunk's size");
}

// The "fmt " chunk that a load reads, found as the loader finds it.
MMCKINFO FormatChunk(const std::string& path)
{
    MMIOINFO info{};
    HMMIO file = mmioOpenA(path.c_str(), &info, MMIO_READ);
    MMCKINFO riff{};
    MMCKINFO fmt{};
    riff.fccType = mmioStringToFOURCCA("WAVE", 0);
    fmt.ckid = mmioStringToFOURCCA("fmt", 0);
    if (!file || mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) != 0 ||
        mmioDescend(file, &fmt, &riff, MMIO_FINDCHUNK) != 0)
        Fail("a load took a format that the file has no chunk for");
    mmioClose(file, 0);
    return fmt;
}

// After a load that took the format: the extension kept is the 22 bytes
// after cbSize for the extensible form, from inside a "fmt " chunk that
// holds what cbSize says, and nothing for the plain tags.
void CheckExtension(const std::string& path, const uint8_t* data, size_t size)
{
    using namespace GlobalModule;
    WAVEFORMATEXTENSION expected{};
    if (WaveFormat.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        const MMCKINFO fmt = FormatChunk(path);
        if (WaveFormat.cbSize < sizeof expected || fmt.cksize < sizeof WaveFormat + WaveFormat.cbSize ||
            fmt.dwDataOffset + sizeof WaveFormat + sizeof expected > size)
            Fail("an extension was kept that the file does not hold");
        std::memcpy(&expected, data + fmt.dwDataOffset + sizeof WaveFormat, sizeof expected);
    }
    if (std::memcmp(&WaveFormatExtension, &expected, sizeof expected) != 0)
        Fail("the extension kept is not the file's");
}

// The sound loaded before each input, which a failed load must leave whole:
// two frames of 16-bit stereo at 8 kHz.
const uint8_t kPrevious[] = {
    'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E',
    'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0, 0x40, 0x1F, 0, 0, 0, 0x7D, 0, 0, 4, 0, 16, 0,
    'd', 'a', 't', 'a', 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8,
};

}  // namespace

// Sample blocks of up to 32 MiB, both sides of the size above which a load
// asks for a zero-filled block: under AddressSanitizer every byte of a block
// costs time when it is released, and an input must take less than a second.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    GlobalLimitBlockBytes(32 * 1024 * 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("wave", MFD_CLOEXEC);
    static const int previousFd = memfd_create("previous", MFD_CLOEXEC);
    static const std::string previousPath = WriteInput(previousFd, kPrevious, sizeof kPrevious);
    static soundtest::RecordingHost host;
    GlobalModule::SetHost(&host);
    const std::string path = WriteInput(fd, data, size);

    WalkChunks(path);

    using namespace GlobalModule;
    LoadWave(previousPath);
    if (SoundLoaded != kTrue)
        Fail("the previous sound does not load");
    const HGLOBAL blockBefore = SampleMemory;
    const int32_t countBefore = SampleCount;
    const WAVEFORMATEX formatBefore = WaveFormat;
    const WAVEFORMATEXTENSION extensionBefore = WaveFormatExtension;
    host.messages.clear();
    LoadWave(path);

    if (SoundLoaded == kTrue) {
        if (!host.messages.empty())
            Fail("a load that succeeded showed a message");
        CheckBlock(data, size);
        CheckExtension(path, data, size);
    } else {
        if (host.messages.size() != 1)
            Fail("a failed load did not show exactly one message");
        const std::string& message = host.messages[0];
        if (!kLoaderMessages.count(message))
            Fail("a failed load showed an unknown message");
        // A failure keeps the previous sound whole: its frames, its block,
        // its format and the format's extension.
        if (SampleCount != countBefore)
            Fail("a failed load changed the frame count");
        if (SampleMemory != blockBefore)
            Fail("a failed load left a block of another sound");
        if (std::memcmp(&WaveFormat, &formatBefore, sizeof formatBefore) != 0)
            Fail("a failed load changed the format");
        if (std::memcmp(&WaveFormatExtension, &extensionBefore, sizeof extensionBefore) != 0)
            Fail("a failed load changed the format's extension");
    }
    if ((SampleMemory == nullptr) != (SampleData == nullptr))
        Fail("the sample block and its address disagree");
    if (WaveFile != nullptr)
        Fail("the load left its file open");

    // No block outlives its input: LeakSanitizer, which looks through live
    // memory after an input, would read a large one whole every time.
    LoadWave("");
    return 0;
}
