#include "global_module.h"

#include "failure_log.h"
#include "global_memory.h"
#include "riff_file.h"
#include "wave_out.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace GlobalModule {

WAVEFORMATEX WaveFormat{};
WAVEFORMATEXTENSION WaveFormatExtension{};
int32_t SampleCount = 0;
int32_t DeviceID = 0;
int32_t StartSample = 0;
int32_t EndSample = 0;
int16_t SoundLoaded = kFalse;
std::atomic<int16_t> SoundPlaying{kFalse};
int32_t LastResult = 0;
std::array<char, 200> ErrorText{};
HMMIO WaveFile = nullptr;
MMCKINFO RiffChunk{};
MMCKINFO SubChunk{};
HWAVEOUT WaveOutHandle = nullptr;
char* SampleData = nullptr;
HGLOBAL SampleMemory = nullptr;
WAVEHDR WaveHeader{};

namespace {

Host* g_host = nullptr;

// The largest sample block that a load zeroes beyond the read itself, 8 MiB
// (47 s of CD sound): a few milliseconds of writes at the most.
constexpr uint32_t kLargestZeroedTail = 8 * 1024 * 1024;

void ShowMessage(const std::string& text)
{
    if (g_host)
        g_host->ShowMessage(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

// Results of the multimedia calls are kept as signed 32-bit values, a read's
// byte count and -1 included.
void Keep(MMRESULT result)
{
    LastResult = static_cast<int32_t>(result);
}

void ReleaseSampleBlock()
{
    if (SampleMemory)
        GlobalFree(SampleMemory);
    SampleMemory = nullptr;
    SampleData = nullptr;
}

// What a load asked, for the line of its failure (failure_log.h).
std::string LoadAsk(const std::string& path)
{
    return "load the file \"" + path + "\"";
}

// Every failure after a successful open closes the file, tells its cause,
// then shows its message as the last thing the load does.
void CloseAndShow(const std::string& path, const std::string& message, const std::string& cause)
{
    Keep(mmioClose(WaveFile, 0));
    WaveFile = nullptr;
    LogFailure(LoadAsk(path), cause);
    ShowMessage(message);
}

// A read of the file, and the system's reason when it fails; no reason when
// it does not say one.
int32_t ReadWaveFile(char* dest, int32_t count, std::string& why)
{
    errno = 0;
    const int32_t result = mmioRead(WaveFile, dest, count);
    if (result == -1)
        why = errno ? ErrnoText(errno) : "the read failed";
    return result;
}

// Nearest integer, halves to even (the default rounding mode).
double RoundHalfEven(double value)
{
    return std::nearbyint(value);
}

// The wave-out layer's text for `code`, through ErrorText.
std::string DeviceErrorText(MMRESULT code)
{
    waveOutGetErrorTextA(code, ErrorText.data(), static_cast<uint32_t>(ErrorText.size()));
    return std::string(ErrorText.data(), strnlen(ErrorText.data(), ErrorText.size()));
}

void ShowDeviceError(MMRESULT code)
{
    ShowMessage(DeviceErrorText(code));
}

// The extensible form's 22 bytes after cbSize, when the tag says there are
// some: false when cbSize or the chunk has too few for them, or the file
// ends first. Nothing is read beyond the "fmt " chunk.
bool ReadExtension(const WAVEFORMATEX& format, WAVEFORMATEXTENSION& extension)
{
    extension = {};
    if (format.wFormatTag != WAVE_FORMAT_EXTENSIBLE)
        return true;
    if (format.cbSize < sizeof extension || SubChunk.cksize < sizeof format + format.cbSize)
        return false;
    LastResult = mmioRead(WaveFile, reinterpret_cast<char*>(&extension), sizeof extension);
    return LastResult == sizeof extension;
}

bool FormatIsAllZero()
{
    static const WAVEFORMATEX zero{};
    return std::memcmp(&WaveFormat, &zero, sizeof zero) == 0;
}

// The play range as one buffer, cut so that it never reaches past the sample
// block: a frame count rounded up can end up to half a frame beyond it.
void FillHeader()
{
    const int64_t frameBytes = static_cast<int16_t>(WaveFormat.nBlockAlign);
    const int64_t offset = int64_t{StartSample} * frameBytes;
    int64_t length = (int64_t{EndSample} - StartSample) * frameBytes;
    const int64_t blockBytes = static_cast<int64_t>(GlobalSize(SampleMemory));
    if (!SampleData || offset < 0 || offset > blockBytes || length < 0) {
        length = 0;
        WaveHeader.lpData = SampleData;
    } else {
        length = std::min(length, blockBytes - offset);
        WaveHeader.lpData = SampleData + offset;
    }
    WaveHeader.dwBufferLength = static_cast<uint32_t>(length);
    WaveHeader.dwFlags = 0;
    WaveHeader.dwLoops = 0;
}

}  // namespace

void SetHost(Host* host)
{
    g_host = host;
}

void LoadWave(const std::string& path)
{
    // Nothing counts as loaded until the whole load has succeeded.
    SoundLoaded = kFalse;

    // An empty path only drops the block.
    if (path.empty()) {
        ReleaseSampleBlock();
        return;
    }

    MMIOINFO info{};
    WaveFile = mmioOpenA(path.c_str(), &info, MMIO_READ);
    if (!WaveFile) {
        LogFailure(LoadAsk(path), ErrnoText(static_cast<int>(info.wErrorRet)));
        ShowMessage("Error opening input file, rc = " + std::to_string(info.wErrorRet));
        return;
    }

    // The first RIFF chunk of form type WAVE.
    RiffChunk.fccType = mmioStringToFOURCCA("WAVE", 0);
    Keep(mmioDescend(WaveFile, &RiffChunk, nullptr, MMIO_FINDRIFF));
    if (LastResult != 0)
        return CloseAndShow(path, "Not a wave file", "it holds no RIFF chunk of form type \"WAVE\"");

    // Its "fmt " chunk.
    SubChunk.ckid = mmioStringToFOURCCA("fmt", 0);
    Keep(mmioDescend(WaveFile, &SubChunk, &RiffChunk, MMIO_FINDCHUNK));
    if (LastResult != 0)
        return CloseAndShow(path, "Couldn't get format chunk", "its WAVE chunk holds no \"fmt \" chunk");

    // Always 18 bytes, whatever the chunk's size: after a 16-byte chunk
    // cbSize receives the two bytes that follow it. A short read is accepted
    // and leaves the rest of the format as it was. The format is read aside:
    // it joins the sound state only with the samples of a load that succeeds.
    WAVEFORMATEX format = WaveFormat;
    std::string why;
    LastResult = ReadWaveFile(reinterpret_cast<char*>(&format), sizeof format, why);
    if (LastResult == -1)
        return CloseAndShow(path, "Error reading format", "reading its format: " + why);

    // The extensible form names its coding and channels after cbSize; one
    // cut short cannot be read as what it says it is.
    WAVEFORMATEXTENSION extension;
    if (!ReadExtension(format, extension))
        return CloseAndShow(path, "Error reading format",
                            "its extensible format is cut short (cbSize " + std::to_string(format.cbSize) +
                                ", \"fmt \" chunk of " + std::to_string(SubChunk.cksize) + " bytes)");

    // Without a frame size there is no frame count, and no device could play
    // the format.
    if (static_cast<int16_t>(format.nBlockAlign) <= 0)
        return CloseAndShow(path, "This sound has no valid frame size",
                            "its format gives " + std::to_string(static_cast<int16_t>(format.nBlockAlign)) +
                                " bytes a frame");

    // Nor can a format that no device plays: the user is told in the
    // wave-out layer's words.
    const WAVEFORMATEXTENSIBLE asked{format, extension};
    const MMRESULT playable = waveOutOpen(nullptr, WAVE_MAPPER, &asked.Format, nullptr, 0, WAVE_FORMAT_QUERY);
    if (playable == WAVERR_BADFORMAT)
        return CloseAndShow(path, DeviceErrorText(playable), "no sound device plays its coding, container or channels");

    // Out of the "fmt " chunk, to look for the data after it.
    Keep(mmioAscend(WaveFile, &SubChunk, 0));

    // The first "data" chunk after the "fmt " chunk.
    SubChunk.ckid = mmioStringToFOURCCA("data", 0);
    Keep(mmioDescend(WaveFile, &SubChunk, &RiffChunk, MMIO_FINDCHUNK));
    if (LastResult != 0)
        return CloseAndShow(path, "Couldn't get data chunk", "no \"data\" chunk follows its \"fmt \" chunk");

    // A fresh block of the declared size, zero wherever the read below
    // leaves it. The read fills a sound's block, so only what it does not
    // deliver is zeroed: the same block as a zero-filled one, without writing
    // every byte twice on every tick. A block too large for that is asked
    // zero-filled: a file may declare far more than it holds, up to 1 GiB,
    // and its missing bytes must cost no write each. The previous sound's
    // block stays until this one is filled, so that a load that fails here
    // leaves that sound whole.
    const bool zeroTail = SubChunk.cksize <= kLargestZeroedTail;
    const HGLOBAL block = GlobalAlloc(zeroTail ? GMEM_FIXED : GMEM_ZEROINIT, SubChunk.cksize);
    if (!block)
        return CloseAndShow(path, "Not enough memory to load this sound",
                            "no block of " + std::to_string(SubChunk.cksize) + " bytes for its samples");
    char* const data = static_cast<char*>(GlobalLock(block));

    // One read; a short one (the file ends early, also when it was cut since
    // it was opened) leaves the rest of the block zero. One that fails
    // delivered nothing to trust: rather than play silence as a sound, the
    // load fails and the previous sound stays.
    LastResult = ReadWaveFile(data, static_cast<int32_t>(SubChunk.cksize), why);
    if (LastResult == -1) {
        GlobalFree(block);
        return CloseAndShow(path, "Error reading data", "reading its samples: " + why);
    }
    const size_t delivered = static_cast<size_t>(LastResult);
    if (zeroTail && delivered < SubChunk.cksize)
        std::memset(data + delivered, 0, SubChunk.cksize - delivered);

    // The new sound replaces the previous one whole: its format, its block
    // and its frames together, so that the format never describes another
    // sound's samples.
    ReleaseSampleBlock();
    SampleMemory = block;
    SampleData = data;
    WaveFormat = format;
    WaveFormatExtension = extension;

    // Frames from the declared size, halves to even: 1003 bytes of 2-byte
    // frames give 502.
    const int16_t frameBytes = static_cast<int16_t>(WaveFormat.nBlockAlign);
    const double frames = static_cast<double>(static_cast<int32_t>(SubChunk.cksize)) / frameBytes;
    SampleCount = static_cast<int32_t>(RoundHalfEven(frames));

    Keep(mmioClose(WaveFile, 0));
    WaveFile = nullptr;
    SoundLoaded = kTrue;
}

void PlayWave(int16_t deviceIndex)
{
    // A block released by an earlier failure, and a load that failed after
    // reading a format: there is nothing to play, and the load said why.
    if (!SampleMemory && !FormatIsAllZero())
        return;

    // Open; -1 widens to WAVE_MAPPER.
    const auto deviceId = static_cast<uint32_t>(static_cast<int32_t>(deviceIndex));
    const WAVEFORMATEXTENSIBLE format{WaveFormat, WaveFormatExtension};
    Keep(waveOutOpen(&WaveOutHandle, deviceId, &format.Format, &WaveOutProc, 0, CALLBACK_FUNCTION));
    if (LastResult != 0) {
        ReleaseSampleBlock();
        ShowDeviceError(static_cast<MMRESULT>(LastResult));
        return;
    }

    FillHeader();

    // A failed prepare is shown; the write below then fails without a
    // second message.
    Keep(waveOutPrepareHeader(WaveOutHandle, &WaveHeader, sizeof WaveHeader));
    const bool prepared = LastResult == 0;
    if (!prepared)
        ShowDeviceError(static_cast<MMRESULT>(LastResult));

    // SoundPlaying goes up before the write, so that the done report of a
    // very short sound cannot come before it.
    SoundPlaying = kTrue;
    Keep(waveOutWrite(WaveOutHandle, &WaveHeader, sizeof WaveHeader));
    if (LastResult != 0) {
        SoundPlaying = kFalse;
        // No prepared header may refer to released memory.
        if (prepared)
            waveOutUnprepareHeader(WaveOutHandle, &WaveHeader, sizeof WaveHeader);
        ReleaseSampleBlock();
        return;
    }

    // A sound that plays switches the warning timer on again.
    if (g_host)
        g_host->SetTimer1Enabled(true);
}

void StopSound()
{
    Keep(waveOutReset(WaveOutHandle));
    Keep(waveOutUnprepareHeader(WaveOutHandle, &WaveHeader, sizeof WaveHeader));
    Keep(waveOutClose(WaveOutHandle));
    WaveOutHandle = nullptr;
}

void WaveOutProc(HWAVEOUT /*device*/, uint32_t message, uintptr_t /*instance*/, uintptr_t /*param1*/,
                 uintptr_t /*param2*/)
{
    if (message == WOM_DONE)
        SoundPlaying = kFalse;
}

void SetBalance(const int16_t& percent)
{
    const int32_t device = DeviceID;
    // Callers pass 0 to 100; anything else is held to that range.
    const int16_t p = std::clamp<int16_t>(percent, 0, 100);

    // The side of the obstacle stays full; the other falls off linearly.
    double left = 65535;
    double right = 65535;
    if (p <= 50)
        right = 65535 - static_cast<int16_t>(50 - p) * 65535.0 / 50;
    else
        left = 65535 - static_cast<int16_t>(p - 50) * 65535.0 / 50;

    // The signed 16-bit form of each level. The second correction adds
    // 65535, so p = 25 and p = 75 give 0x7FFE rather than 0x8000.
    for (double* level : {&left, &right}) {
        if (*level > 32767)
            *level -= 65536;
        if (*level < -32768)
            *level += 65535;
    }

    // Halves to even; left in the low half, right in the high half.
    const auto l = static_cast<int16_t>(RoundHalfEven(left));
    const auto r = static_cast<int16_t>(RoundHalfEven(right));
    const uint32_t volume = uint32_t{static_cast<uint16_t>(l)} | uint32_t{static_cast<uint16_t>(r)} << 16;

    // The result is not looked at.
    waveOutSetVolume(static_cast<uint32_t>(device), volume);
}

}  // namespace GlobalModule
