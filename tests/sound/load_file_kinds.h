#pragma once

// Every kind of file a user can pick as the sound file, in the program's
// folder or through "Browse...", with what the user is told when a request
// plays it. The loader's tests and the window's tests run the same rows.

#include "slowdown.h"
#include "temp_files.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

namespace soundtest {

// The sound of the files that load: 200 ms of 16-bit stereo at 2 kHz.
inline constexpr wav::Format kOwnFormat{.channels = 2};
inline constexpr uint32_t kOwnFrames = 44100 / 5;
inline constexpr double kOwnHertz = 2000;

inline wav::Bytes OwnSamples()
{
    return wav::ToneSamples(kOwnFormat, kOwnFrames, kOwnHertz, 0.5);
}

// The 16 MiB of a file that is all 8-byte chunks before its "fmt ".
inline wav::Bytes TinyChunks()
{
    constexpr size_t kCount = 2 * 1024 * 1024 - 16;
    wav::Bytes chunks(8 * kCount, 0);
    for (size_t i = 0; i < kCount; ++i)
        std::memcpy(&chunks[8 * i], "junk", 4);
    return chunks;
}

struct FileKind {
    const char* name;
    // Puts a file of this kind into `folder`; returns the path a user picks.
    std::function<std::string(const std::string& folder)> make;
    const char* message;  // null: the file loads, and its own sound plays
};

inline void PrintTo(const FileKind& kind, std::ostream* out)
{
    *out << kind.name;
}

inline std::string WriteKind(const std::string& folder, const wav::Bytes& bytes)
{
    return soundtest::WriteFile(folder, "sound.wav", bytes);
}

inline std::string Named(const std::string& folder)
{
    return folder + "/sound.wav";
}

// A file the kernel refuses to read: no read permission, asked as any user
// is (see WithoutReadOverride).
inline std::string Unreadable(const std::string& folder)
{
    const std::string path = WriteKind(folder, wav::ToneFile(kOwnFormat, kOwnFrames, kOwnHertz));
    chmod(path.c_str(), 0);
    return path;
}

// A listening socket's name in the file system; it outlives the socket.
inline std::string Socket(const std::string& folder)
{
    const std::string path = Named(folder);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        ADD_FAILURE() << "socket path too long: " << path;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        ADD_FAILURE() << "cannot make a socket at " << path;
    close(fd);
    return path;
}

inline std::string Link(const std::string& folder, const std::string& target)
{
    const std::string path = Named(folder);
    if (symlink(target.c_str(), path.c_str()) != 0)
        ADD_FAILURE() << "cannot link " << path;
    return path;
}

// The file's own sound in the extensible form, with `change` made to its
// format.
inline std::string Extensible(const std::string& folder, void (*change)(wav::Format&) = nullptr)
{
    wav::Format format = kOwnFormat;
    format.tag = wav::kExtensible;
    format.channelMask = 0x3;
    if (change)
        change(format);
    return WriteKind(folder, wav::Riff("WAVE", {wav::FmtChunk(format), wav::Chunk("data", OwnSamples())}));
}

inline const FileKind kFileKinds[] = {
    {"Regular", [](const std::string& f) { return WriteKind(f, wav::ToneFile(kOwnFormat, kOwnFrames, kOwnHertz)); },
     nullptr},
    {"Empty", [](const std::string& f) { return WriteKind(f, {}); }, "Not a wave file"},
    {"NotAWaveFile", [](const std::string& f) { return WriteKind(f, {'R', 'I', 'F', 'F', ' ', 'n', 'o', 't', 'e', 's'}); },
     "Not a wave file"},
    {"Missing", Named, "Error opening input file, rc = 2"},
    {"Folder",
     [](const std::string& f) {
         mkdir(Named(f).c_str(), 0700);
         return Named(f);
     },
     "Error opening input file, rc = 21"},
    {"Fifo",
     [](const std::string& f) {
         mkfifo(Named(f).c_str(), 0600);
         return Named(f);
     },
     "Error opening input file, rc = 22"},
    {"CharacterDevice", [](const std::string&) { return std::string("/dev/zero"); },
     "Error opening input file, rc = 22"},
    {"Socket", Socket, "Error opening input file, rc = 6"},
    {"LinkToDevice", [](const std::string& f) { return Link(f, "/dev/urandom"); }, "Error opening input file, rc = 22"},
    {"DanglingLink", [](const std::string& f) { return Link(f, f + "/nowhere.wav"); },
     "Error opening input file, rc = 2"},
    {"Unreadable", Unreadable, "Error opening input file, rc = 13"},
    {"ManyTinyChunks",
     [](const std::string& f) {
         return WriteKind(f, wav::Riff("WAVE", {TinyChunks(), wav::FmtChunk(kOwnFormat),
                                                wav::Chunk("data", OwnSamples())}));
     },
     nullptr},
    {"NoFrameSize",
     [](const std::string& f) {
         wav::Format format = kOwnFormat;
         format.blockAlign = 0;
         return WriteKind(f, wav::Riff("WAVE", {wav::FmtChunk(format), wav::Chunk("data", OwnSamples())}));
     },
     "This sound has no valid frame size"},
    {"CompressedFormat",
     [](const std::string& f) {
         wav::Format format = kOwnFormat;
         format.tag = 2;
         return WriteKind(f, wav::Riff("WAVE", {wav::FmtChunk(format), wav::Chunk("data", OwnSamples())}));
     },
     "The sound device cannot play this format"},
    {"Extensible", [](const std::string& f) { return Extensible(f); }, nullptr},
    {"ExtensionCutShort",
     [](const std::string& f) {
         wav::Format format = kOwnFormat;
         format.tag = wav::kExtensible;
         return WriteKind(f, wav::Riff("WAVE", {wav::FmtChunk(format, 10, wav::Bytes(10, 0)),
                                                wav::Chunk("data", OwnSamples())}));
     },
     "Error reading format"},
    {"UnknownSubFormat",
     [](const std::string& f) { return Extensible(f, [](wav::Format& format) { format.subFormat = 0x55; }); },
     "The sound device cannot play this format"},
    {"ValidBitsBeyondTheContainer",
     [](const std::string& f) { return Extensible(f, [](wav::Format& format) { format.validBits = 20; }); },
     "The sound device cannot play this format"},
};

// The row of that name. It takes the name as the callers spell it: a
// std::string made from it would be a temporary bound to a reference of a
// call that returns one, which GCC 14 takes for a dangling reference.
inline const FileKind& KindNamed(const char* name)
{
    return *std::find_if(std::begin(kFileKinds), std::end(kFileKinds),
                         [&](const FileKind& kind) { return std::strcmp(kind.name, name) == 0; });
}

// Bytes in the regular file at `path`; 0 for anything else.
inline uint64_t RegularFileBytes(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
}

// What a load of a file of `fileBytes` may cost: chunk headers are read 4 KiB
// at a time and the samples in one read, so one read for each whole 4 KiB,
// one for the last part, one for the format where it crosses a window and
// one for the samples; and every byte once, but the samples, which may be
// read again over the first window.
inline constexpr uint64_t kHeaderWindowBytes = 4096;
inline uint64_t MostReads(uint64_t fileBytes)
{
    return fileBytes == 0 ? 0 : fileBytes / kHeaderWindowBytes + 3;
}
inline uint64_t MostBytesRead(uint64_t fileBytes)
{
    return fileBytes == 0 ? 0 : fileBytes + kHeaderWindowBytes;
}

// A request that hangs ends the test that made it: after `seconds` (times
// the build's slowdown), SIGALRM, whose default action ends the process,
// unless the guard has gone.
class HangGuard {
public:
    explicit HangGuard(unsigned seconds) { alarm(seconds * kSlowdown); }
    ~HangGuard() { alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

// Takes from this thread the power to open any file whatever its permissions
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), which the tests have when they run
// as root, so that the kernel refuses a file without read permission as it
// does to any user. Capabilities belong to a thread; the thread that loads
// the sound files is this one.
class WithoutReadOverride {
public:
    WithoutReadOverride()
    {
        if (syscall(SYS_capget, &header_, saved_) != 0)
            ADD_FAILURE() << "capget failed";
        __user_cap_data_struct reduced[_LINUX_CAPABILITY_U32S_3];
        std::copy(std::begin(saved_), std::end(saved_), std::begin(reduced));
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        if (syscall(SYS_capset, &header_, reduced) != 0)
            ADD_FAILURE() << "capset failed";
    }
    ~WithoutReadOverride() { syscall(SYS_capset, &header_, saved_); }
    WithoutReadOverride(const WithoutReadOverride&) = delete;
    WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3]{};
};

}  // namespace soundtest
