#include "riff_file.h"

#include "test_seams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// Chunk headers are read a window of this many bytes at a time: a file of
// many small chunks costs one read per window, not one per chunk. The first
// window holds the headers of a common file and, for a short sound, its
// samples too, which are then copied from it rather than read again.
constexpr size_t kWindowBytes = 4096;

struct MmioFile {
    int fd = -1;
    uint64_t size = 0;  // bytes in the file when it was opened; nothing beyond is read
    uint64_t pos = 0;   // the current position; may lie beyond the end
    // Bytes [windowStart, windowStart + windowBytes) of the file.
    uint64_t windowStart = 0;
    size_t windowBytes = 0;
    unsigned char window[kWindowBytes];
};

namespace {

constexpr FOURCC kRiff = 'R' | 'I' << 8 | 'F' << 16 | uint32_t{'F'} << 24;

uint32_t LittleEndian32(const unsigned char* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
}

// Reads `count` bytes at `offset`, which the caller keeps within the file;
// fewer only when the file has shrunk since it was opened. -1 with errno
// set on an error.
ssize_t ReadFromFile(const MmioFile& file, uint64_t offset, void* dest, size_t count)
{
    size_t done = 0;
    while (done < count) {
        char* const into = static_cast<char*>(dest) + done;
        const auto at = static_cast<off_t>(offset + done);
        // A test may count the reads or hand the file over in its own way.
        const ssize_t n = test_seams::Used() ? test_seams::Read(file.fd, into, count - done, at)
                                             : pread(file.fd, into, count - done, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// The `count` bytes at `offset` through the file's window, which is read
// again from `offset` when they do not lie in it; null when they do not lie
// whole before `end`.
const unsigned char* WindowAt(MmioFile& file, uint64_t offset, size_t count, uint64_t end)
{
    if (offset > end || end - offset < count)
        return nullptr;
    if (offset < file.windowStart || offset + count > file.windowStart + file.windowBytes) {
        const auto want = static_cast<size_t>(std::min<uint64_t>(kWindowBytes, file.size - offset));
        const ssize_t n = ReadFromFile(file, offset, file.window, want);
        file.windowStart = offset;
        file.windowBytes = n > 0 ? static_cast<size_t>(n) : 0;
        if (file.windowBytes < count)
            return nullptr;
    }
    return file.window + (offset - file.windowStart);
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
    // Non-blocking, so that a FIFO cannot hang the open. Only a regular file
    // is read: a device, a pipe or a folder has no end to bound a search by,
    // or none that a read would meet.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(errno);
    struct stat st {};
    int error = fstat(fd, &st) == 0 ? 0 : errno;
    if (error == 0 && !S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (error != 0) {
        close(fd);
        return fail(error);
    }
    auto* file = new MmioFile;
    file->fd = fd;
    file->size = static_cast<uint64_t>(st.st_size);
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
    // A chunk may claim more than its parent or the file holds: the search
    // ends at whichever end comes first.
    uint64_t end = file->size;
    if (parent)
        end = std::min<uint64_t>(end, uint64_t{parent->dwDataOffset} + parent->cksize);

    const bool findRiff = (flags & MMIO_FINDRIFF) != 0;
    const bool findChunk = (flags & MMIO_FINDCHUNK) != 0;
    uint64_t pos = file->pos;
    while (const unsigned char* header = WindowAt(*file, pos, 8, end)) {
        const FOURCC id = LittleEndian32(header);
        const uint32_t size = LittleEndian32(header + 4);
        const uint64_t dataOffset = pos + 8;
        bool match = false;
        FOURCC formType = 0;
        if (findRiff) {
            const unsigned char* form = id == kRiff ? WindowAt(*file, dataOffset, 4, end) : nullptr;
            if (form) {
                formType = LittleEndian32(form);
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
    if (test_seams::Used() && test_seams::TakeReadFailure()) {
        errno = EIO;
        return -1;
    }
    if (count <= 0 || file->pos >= file->size)
        return 0;
    const auto want = static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(count), file->size - file->pos));
    if (file->pos >= file->windowStart && file->pos + want <= file->windowStart + file->windowBytes) {
        std::memcpy(dest, file->window + (file->pos - file->windowStart), want);
        file->pos += want;
        return static_cast<int32_t>(want);
    }
    const ssize_t done = ReadFromFile(*file, file->pos, dest, want);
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
    delete file;
    return MMSYSERR_NOERROR;
}
