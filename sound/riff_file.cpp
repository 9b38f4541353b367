#include "riff_file.h"

#include "test_hooks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

// The first bytes of a file are read when it is opened, in one call: the
// headers and a short sound then cost one read between them, and only what
// lies beyond is read again, from the file, in one call. The file's size is
// not asked for: a read at the end of the file comes back short.
inline constexpr size_t kHeadBytes = 4096;

struct MmioFile {
    int fd = -1;
    uint64_t pos = 0;      // the current position; may lie beyond the end
    size_t headBytes = 0;  // how much of head holds the file's first bytes; less
                           // than all of it when that is the whole file
    unsigned char head[kHeadBytes];
};

namespace {

std::atomic<bool> g_failNextRead{false};

// The record of the last file the thread closed, kept for its next open: a
// sound is loaded on every warning tick, and its record with the head is
// larger than the heap's caches hold.
thread_local std::unique_ptr<MmioFile> t_spareFile;

constexpr FOURCC kRiff = 'R' | 'I' << 8 | 'F' << 16 | uint32_t{'F'} << 24;

uint32_t LittleEndian32(const unsigned char* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
}

// Reads up to `count` bytes at `offset` from the file itself; the number
// read, short at the end of the file, or -1 with errno set on an error.
ssize_t ReadFromFile(const MmioFile& file, uint64_t offset, char* dest, size_t count)
{
    while (true) {
        const ssize_t n = pread(file.fd, dest, count, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// Reads up to `count` bytes at `offset`: within the head, or running to the
// end of a file that the head holds whole, from memory; anything else from
// the file in one read.
ssize_t ReadThroughHead(MmioFile& file, uint64_t offset, char* dest, size_t count)
{
    if (offset <= file.headBytes && (count <= file.headBytes - offset || file.headBytes < kHeadBytes)) {
        const size_t done = std::min<size_t>(count, file.headBytes - static_cast<size_t>(offset));
        std::memcpy(dest, file.head + offset, done);
        return static_cast<ssize_t>(done);
    }
    return ReadFromFile(file, offset, dest, count);
}

// Reads exactly `count` bytes at `offset`, or fails.
bool ReadAt(MmioFile& file, uint64_t offset, unsigned char* dest, size_t count)
{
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
    // Non-blocking, so that a FIFO cannot hang the open. Only what reads
    // like a file is read: a directory or a pipe refuses the first read.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(errno);
    MmioFile* file = t_spareFile ? t_spareFile.release() : new MmioFile;
    file->fd = fd;
    file->pos = 0;
    const ssize_t n = ReadFromFile(*file, 0, reinterpret_cast<char*>(file->head), kHeadBytes);
    if (n < 0) {
        const int error = errno == ESPIPE ? EINVAL : errno;
        mmioClose(file, 0);
        return fail(error);
    }
    file->headBytes = static_cast<size_t>(n);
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
    // Without a parent the search runs to the end of the file, where a
    // header can no longer be read whole.
    const uint64_t end = parent ? uint64_t{parent->dwDataOffset} + parent->cksize : UINT64_MAX;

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
    if (count <= 0)
        return 0;
    const ssize_t done = ReadThroughHead(*file, file->pos, dest, static_cast<size_t>(count));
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
    t_spareFile.reset(file);
    return MMSYSERR_NOERROR;
}

void mmioFailNextRead()
{
    g_failNextRead = true;
}
