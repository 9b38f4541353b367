#pragma once

// Records, handles and codes of the sound layer: the multimedia file
// functions (riff_file.h), the memory blocks (global_memory.h) and the
// wave-out devices (wave_out.h). Multi-byte fields that mirror a file's
// bytes are little-endian; addresses and handles are native pointers.
//
// Records, handles and codes alone, with no call of their own: the calls that
// take them say on which thread.

#include <cstddef>
#include <cstdint>

using FOURCC = uint32_t;
using MMRESULT = uint32_t;

// Opaque handles; a null handle names nothing.
using HMMIO = struct MmioFile*;
using HWAVEOUT = struct WaveOutDevice*;
using HGLOBAL = struct GlobalBlock*;

// The start of a "fmt " chunk, byte for byte: 18 bytes, no padding.
struct __attribute__((packed)) WAVEFORMATEX {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;  // bytes per sample frame
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
static_assert(sizeof(WAVEFORMATEX) == 18);

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
inline constexpr uint16_t WAVE_FORMAT_ALAW = 6;
inline constexpr uint16_t WAVE_FORMAT_MULAW = 7;
// The coding is named by the extension's SubFormat, and the channels'
// positions by its mask: what sox and ffmpeg write for more than 16 bits or
// 2 channels, and ffmpeg for float.
inline constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// 16 bytes as a "fmt " chunk holds them: Data1 to Data3 little-endian.
struct __attribute__((packed)) GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);

// A format tag as a SubFormat: the tag in Data1, then the fixed
// 0000-0010-8000-00AA00389B71 of every such GUID.
inline constexpr GUID kSubFormatBase = {0, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// What follows cbSize in a "fmt " chunk of the extensible form, byte for
// byte: 22 bytes, which cbSize counts.
struct __attribute__((packed)) WAVEFORMATEXTENSION {
    uint16_t wValidBitsPerSample;  // of each sample's wBitsPerSample, the top ones that carry it; 0: all
    uint32_t dwChannelMask;        // SPEAKER_* bits: the channels' positions, lowest bit first
    GUID SubFormat;                // the coding
};
static_assert(sizeof(WAVEFORMATEXTENSION) == 22);

// A format of the extensible form as a device is handed it: the 18 bytes
// with the extension after them.
struct __attribute__((packed)) WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    WAVEFORMATEXTENSION Extension;
};
static_assert(sizeof(WAVEFORMATEXTENSIBLE) == 40);

// One chunk of a RIFF file, as the chunk search fills it in.
struct MMCKINFO {
    FOURCC ckid;            // chunk identifier
    uint32_t cksize;        // size of the chunk's data, as declared in the file
    FOURCC fccType;         // form type of a RIFF chunk
    uint32_t dwDataOffset;  // file offset of the chunk's data
    uint32_t dwFlags;
};

// Handed to the open; only wErrorRet is read back.
struct MMIOINFO {
    uint32_t dwFlags;
    FOURCC fccIOProc;
    void* pIOProc;
    uint32_t wErrorRet;  // why an open failed: the system's errno value
    void* hTask;
    int32_t cchBuffer;
    char* pchBuffer;
    char* pchNext;
    char* pchEndRead;
    char* pchEndWrite;
    int32_t lBufOffset;
    int32_t lDiskOffset;
    uint32_t adwInfo[3];
    uint32_t dwReserved1;
    uint32_t dwReserved2;
    HMMIO hmmio;
};

// The one buffer handed to a wave-out device.
struct WAVEHDR {
    char* lpData;
    uint32_t dwBufferLength;  // bytes
    uint32_t dwBytesRecorded;
    uintptr_t dwUser;
    uint32_t dwFlags;  // WHDR_* bits, kept by the layer
    uint32_t dwLoops;
    WAVEHDR* lpNext;
    uintptr_t reserved;
};

inline constexpr uint32_t WHDR_DONE = 0x1;
inline constexpr uint32_t WHDR_PREPARED = 0x2;
inline constexpr uint32_t WHDR_INQUEUE = 0x10;

struct WAVEOUTCAPSA {
    uint16_t wMid;
    uint16_t wPid;
    uint32_t vDriverVersion;
    char szPname[32];  // product name, NUL-ended UTF-8
    uint32_t dwFormats;
    uint16_t wChannels;
    uint16_t wReserved1;
    uint32_t dwSupport;
};

// Flags and messages.
inline constexpr uint32_t MMIO_READ = 0x0;
inline constexpr uint32_t MMIO_FINDCHUNK = 0x10;
inline constexpr uint32_t MMIO_FINDRIFF = 0x20;
inline constexpr uint32_t GMEM_FIXED = 0x0;
inline constexpr uint32_t GMEM_ZEROINIT = 0x40;
inline constexpr uint32_t CALLBACK_FUNCTION = 0x30000;
inline constexpr uint32_t WAVE_FORMAT_QUERY = 0x1;  // waveOutOpen only asks whether the format plays
inline constexpr uint32_t WAVE_MAPPER = 0xFFFFFFFF;  // device -1: the server's default sink
inline constexpr uint32_t WOM_OPEN = 0x3BB;
inline constexpr uint32_t WOM_CLOSE = 0x3BC;
inline constexpr uint32_t WOM_DONE = 0x3BD;

// Result codes. 0 is success everywhere.
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;  // no sound server is running
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_BADERRNUM = 9;  // no text for this code
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
// Our own: the connection broke, the server did not answer within about a
// second, the sink that a device played on went away, or a server answered
// and would not let the program in (it wants a cookie the program lacks).
inline constexpr MMRESULT MMSYSERR_SERVERLOST = 64;
inline constexpr MMRESULT MMSYSERR_NOTANSWERING = 65;
inline constexpr MMRESULT MMSYSERR_DEVICEREMOVED = 66;
inline constexpr MMRESULT MMSYSERR_SERVERREFUSED = 67;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;
inline constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265;
