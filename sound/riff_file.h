#pragma once

// Reading RIFF files chunk by chunk over POSIX file I/O.
//
// A chunk is a four-character identifier, a 32-bit little-endian size and
// that many bytes of data, then a pad byte when the size is odd. A search
// runs from the current position to the end of the parent chunk (or of the
// file). Declared sizes are not trusted: the file's size when it was opened
// bounds every search and every read, so a chunk that claims more bytes than
// its parent or the file holds ends the search there, and no read is asked
// for beyond the end of the file.
//
// Any thread, a file by one thread at a time; the program reads its sounds on
// the window's event thread (LoadWave).

#include "mm_types.h"

// Opens `path` for reading, following links. Only regular files open: a
// folder fails with EISDIR, any other kind of file (a device, a FIFO) with
// EINVAL. On failure returns null and puts the errno value into
// info->wErrorRet.
HMMIO mmioOpenA(const char* path, MMIOINFO* info, uint32_t flags);

// Four characters of `text`, padded with spaces, case kept: "fmt" is "fmt ".
FOURCC mmioStringToFOURCCA(const char* text, uint32_t flags);

// Finds the chunk named by ck->ckid (MMIO_FINDCHUNK), or a RIFF chunk of form
// type ck->fccType (MMIO_FINDRIFF), from the current position to the end of
// `parent` (null: the end of the file). On success fills `ck` and leaves the
// file at the chunk's data (after a RIFF chunk's form type); else returns
// MMIOERR_CHUNKNOTFOUND.
MMRESULT mmioDescend(HMMIO file, MMCKINFO* ck, const MMCKINFO* parent, uint32_t flags);

// Reads up to `count` bytes; returns the number read, 0 at the end of the
// file, -1 on an error.
int32_t mmioRead(HMMIO file, char* dest, int32_t count);

// Moves the file to just after `ck` and its pad byte.
MMRESULT mmioAscend(HMMIO file, MMCKINFO* ck, uint32_t flags);

MMRESULT mmioClose(HMMIO file, uint32_t flags);
