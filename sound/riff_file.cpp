#include "riff_file.h"

#include "test_hooks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

// The first bytes of a file are read once, in one call, on the first use:
// a short file whole, so that its headers and its sound cost one read
// between them; of a longer one only the first part, where the headers
// usually are, since its sound needs a read of its own anyway.
inline constexpr size_t kHeadBytes = 4096;
inline constexpr size_t kLongFileHeadBytes = 512;

struct MmioFile {
    int fd = -1;
    uint64_t size = 0;  // bytes in the file when it was opened
    uint64_t pos = 0;   // the current position; may lie beyond the end
    bool headRead = false;
    size_t headBytes = 0;  // how much of head holds the file's first bytes
    unsigned char head[kHeadBytes];
};

namespace {

std::atomic<bool> g_failNextRead{false};

// The record of the last closed file, kept for the next open: a sound is
// loaded on every warning tick, and its record with the head is larger
// than the heap's caches hold.
std::atomic<MmioFile*> g_spareFile{nullptr};

constexpr FOURCC kRiff = 'R' | 'I' << 8 | 'F' << 16 | uint32_t{'F'} << 24;

uint32_t LittleEndian32(const unsigned char* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
}

// Reads up to `count` bytes at `offset` from the file itself; the number
// read, short at the end of the file, or -1 on an error.
ssize_t ReadFromFile(const MmioFile& file, uint64_t offset, char* dest, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t n = pread(file.fd, dest + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;  // the file shrank since it was opened
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Reads up to `count` bytes at `offset`, those within the head from memory.
ssize_t ReadThroughHead(MmioFile& file, uint64_t offset, char* dest, size_t count)
{
    if (!file.headRead) {
        const size_t want = file.size <= kHeadBytes ? static_cast<size_t>(file.size) : kLongFileHeadBytes;
        const ssize_t n = ReadFromFile(file, 0, reinterpret_cast<char*>(file.head), want);
        if (n < 0)
            return -1;
        file.headRead = true;
        file.headBytes = static_cast<size_t>(n);
    }
    // Within the head, or running to the end of a file that the head holds
    // whole: from memory. Anything else comes from the file in one read.
    const bool wholeFile = file.headBytes == file.size;
    if (offset <= file.headBytes && (count <= file.headBytes - offset || wholeFile)) {
        const size_t done = std::min<size_t>(count, file.headBytes - static_cast<size_t>(offset));
        std::memcpy(dest, file.head + offset, done);
        return static_cast<ssize_t>(done);
    }
    return ReadFromFile(file, offset, dest, count);
}

// Reads exactly `count` bytes at `offset`, or fails.
bool ReadAt(MmioFile& file, uint64_t offset, unsigned char* dest, size_t count)
{
    if (offset > file.size || file.size - offset < count)
        return false;
    return ReadThroughHead(file, offset, reinterpret_cast<char*>(dest), count) == static_cast<ssize_t>(count);
}

}  // namespace

HMMIO mmioOpenA(const char* path, MMIOINFO* info, uint32_t /*flags*/)
{
    auto fail = [info](int error) -> HMMIO {
        if (info)
            info->wErrorRet = static_cast<uint32_t>(error);
        return nullptr;
    };
    if (!path)
        return fail(EINVAL);
    // Non-blocking, so that a FIFO cannot hang the open; only regular files
    // are read.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(errno);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        return fail(error);
    }
    MmioFile* file = g_spareFile.exchange(nullptr);
    if (!file)
        file = new MmioFile;
    file->fd = fd;
    file->size = static_cast<uint64_t>(st.st_size);
    file->pos = 0;
    file->headRead = false;
    file->headBytes = 0;
    return file;
}

FOURCC mmioStringToFOURCCA(const char* text, uint32_t /*flags*/)
{
    FOURCC code = 0;
    bool ended = !text;
    for (int i = 0; i < 4; ++i) {
        unsigned char c = ' ';
        if (!ended && text[i] != '\0')
            c = static_cast<unsigned char>(text[i]);
        else
            ended = true;
        code |= uint32_t{c} << (8 * i);
    }
    return code;
}

MMRESULT mmioDescend(HMMIO file, MMCKINFO* ck, const MMCKINFO* parent, uint32_t flags)
{
    if (!file || !ck)
        return MMSYSERR_INVALHANDLE;
    uint64_t end = file->size;
    if (parent)
        end = std::min<uint64_t>(end, uint64_t{parent->dwDataOffset} + parent->cksize);

    const bool findRiff = (flags & MMIO_FINDRIFF) != 0;
    const bool findChunk = (flags & MMIO_FINDCHUNK) != 0;
    uint64_t pos = file->pos;
    while (pos + 8 <= end) {
        unsigned char header[12];
        if (!ReadAt(*file, pos, header, 8))
            break;
        const FOURCC id = LittleEndian32(header);
        const uint32_t size = LittleEndian32(header + 4);
        const uint64_t dataOffset = pos + 8;
        bool match = false;
        FOURCC formType = 0;
        if (findRiff) {
            if (id == kRiff && ReadAt(*file, dataOffset, header + 8, 4)) {
                formType = LittleEndian32(header + 8);
                match = formType == ck->fccType;
            }
        } else if (findChunk) {
            match = id == ck->ckid;
        } else {
            match = true;  // the next chunk, whatever it is
        }
        // Offsets are recorded in 32 bits; nothing beyond 4 GiB is addressed.
        if (match && dataOffset <= UINT32_MAX) {
            ck->ckid = id;
            ck->cksize = size;
            ck->fccType = findRiff ? formType : 0;
            ck->dwDataOffset = static_cast<uint32_t>(dataOffset);
            ck->dwFlags = 0;
            file->pos = findRiff ? dataOffset + 4 : dataOffset;
            return MMSYSERR_NOERROR;
        }
        pos = dataOffset + size + (size & 1);
    }
    return MMIOERR_CHUNKNOTFOUND;
}

int32_t mmioRead(HMMIO file, char* dest, int32_t count)
{
    if (!file || (!dest && count > 0))
        return -1;
    if (g_failNextRead.exchange(false))
        return -1;
    if (count <= 0 || file->pos >= file->size)
        return 0;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(count), file->size - file->pos));
    const ssize_t done = ReadThroughHead(*file, file->pos, dest, want);
    if (done < 0)
        return -1;
    file->pos += static_cast<uint64_t>(done);
    return static_cast<int32_t>(done);
}

MMRESULT mmioAscend(HMMIO file, MMCKINFO* ck, uint32_t /*flags*/)
{
    if (!file || !ck)
        return MMSYSERR_INVALHANDLE;
    file->pos = uint64_t{ck->dwDataOffset} + ck->cksize + (ck->cksize & 1);
    return MMSYSERR_NOERROR;
}

MMRESULT mmioClose(HMMIO file, uint32_t /*flags*/)
{
    if (!file)
        return MMSYSERR_INVALHANDLE;
    close(file->fd);
    file->fd = -1;
    delete g_spareFile.exchange(file);
    return MMSYSERR_NOERROR;
}

void mmioFailNextRead()
{
    g_failNextRead = true;
}
