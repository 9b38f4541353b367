// Feeds arbitrary bytes to the WAV loader and to the RIFF chunk walk.
//
// Every input must either load, or show exactly one of the loader's messages
// and leave a consistent sound state; no read may leave the file or a block.

#include "global_memory.h"
#include "global_module.h"
#include "riff_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

class CountingHost : public GlobalModule::Host {
public:
    std::vector<std::string> messages;
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void SetTimer1Enabled(bool) override {}
};

const std::set<std::string> kLoaderMessages = {
    "Not a wave file",
    "Couldn't get format chunk",
    "Error reading format",
    "Couldn't get data chunk",
    "This sound has no valid frame size",
    "Not enough memory to load this sound",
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("wave", MFD_CLOEXEC);
    static CountingHost host;
    GlobalModule::SetHost(&host);
    const std::string path = WriteInput(fd, data, size);

    WalkChunks(path);

    host.messages.clear();
    GlobalModule::LoadWave(path);

    using namespace GlobalModule;
    if (SoundLoaded == kTrue) {
        if (!host.messages.empty())
            Fail("a load that succeeded showed a message");
        if (GlobalSize(SampleMemory) != SubChunk.cksize)
            Fail("the sample block is not the data chunk's declared size");
    } else {
        if (host.messages.size() != 1)
            Fail("a failed load did not show exactly one message");
        if (!kLoaderMessages.count(host.messages[0]))
            Fail("a failed load showed an unknown message");
    }
    if ((SampleMemory == nullptr) != (SampleData == nullptr))
        Fail("the sample block and its address disagree");
    if (WaveFile != nullptr)
        Fail("the load left its file open");
    return 0;
}
