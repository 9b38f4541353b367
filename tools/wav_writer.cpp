/*
 * Builds WAV files as byte vectors in memory and puts them on disk, either whole or growing. Small
 * appenders lay down little-endian fields, FmtChunk and Header join these into what precedes the
 * samples, and AppendSample turns values of -1 to 1 into the format's encoding. Save stores a
 * finished vector, while Stream writes a header first and rewrites it after each append. A Stream
 * therefore needs Open, then Append, then Finish; these share a byte count and a failure flag that
 * stays set until a later Open.
 */
#include "wav_writer.h"

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace wav {

namespace {

// Writes exactly four characters: a shorter id is filled with spaces, so "fmt" becomes "fmt ", and
// a longer one is cut.
void AppendId(Bytes& bytes, std::string_view id)
{
    for (size_t i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(i < id.size() ? id[i] : ' '));
}

void AppendBytes(Bytes& bytes, const Bytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

// ITU-T G.711 companding of a 16-bit sample.
uint8_t MuLaw(int16_t sample)
{
    // The bias puts a set bit at position 7 or above, so the exponent search below finds one even
    // for silence. The clip keeps the biased sum within 15 bits: 32635 + 132 = 32767.
    constexpr int kBias = 0x84;
    constexpr int kClip = 32635;
    int value = sample;
    const int sign = value < 0 ? 0x80 : 0;
    if (value < 0)
        value = -value;
    value = std::min(value, kClip) + kBias;
    // The exponent is the position of the highest set bit, less 7. For 1000 the biased value is
    // 1132, whose top bit is 10, giving exponent 3 and mantissa 1132 >> 6 & 15 = 1; inverted, 0x31
    // becomes the byte 0xCE. Zero gives 0xFF.
    int exponent = 7;
    for (int mask = 0x4000; (value & mask) == 0 && exponent > 0; mask >>= 1)
        --exponent;
    const int mantissa = (value >> (exponent + 3)) & 0x0F;
    return static_cast<uint8_t>(~(sign | exponent << 4 | mantissa));
}

uint8_t ALaw(int16_t sample)
{
    // Works on the top 13 bits. A sample of 1000 becomes 125, which lies in segment 2 (64 to 127)
    // with low bits 125 >> 2 & 15 = 15, so the code 0x2F ^ 0xD5 is stored as 0xFA.
    int value = sample >> 3;
    int mask = 0xD5;
    if (value < 0) {
        mask = 0x55;
        // The extra -1 folds -1 onto 0 and -4096 onto 4095, so both signs cover the same range of
        // magnitudes.
        value = -value - 1;
    }
    int segment = 0;
    while (segment < 8 && value > (0x20 << segment) - 1)
        ++segment;
    if (segment >= 8)
        return static_cast<uint8_t>(0x7F ^ mask);
    int code = segment << 4;
    // Segments 0 and 1 have the same step, hence the same shift; from segment 2 on the step
    // doubles with each segment.
    code |= segment < 2 ? (value >> 1) & 0x0F : (value >> segment) & 0x0F;
    return static_cast<uint8_t>(code ^ mask);
}

int16_t Pcm16(double x)
{
    // Clamped while still a double, because converting an out-of-range value to int16_t is
    // undefined: 1.0 scales to 32768 and is stored as 32767.
    return static_cast<int16_t>(std::clamp(std::round(x * 32768), -32768.0, 32767.0));
}

// A negative blockAlign asks for the computed value, with bits rounded up to whole bytes: 2
// channels of 12 bits give 4. Zero counts as given and is written as it is.
uint16_t BlockAlign(const Format& format)
{
    const int sampleBytes = (format.bits + 7) / 8;
    return static_cast<uint16_t>(format.blockAlign >= 0 ? format.blockAlign : format.channels * sampleBytes);
}

// `x` rounded to a signed integer of `valid` bits, in the top of a
// container of `bits`.
uint32_t InContainer(double x, int valid, int bits)
{
    // For 20 valid bits in 24, top is 524287: x = 0.5 rounds to 262144, and the factor 16 moves it
    // to 0x400000, leaving the low four bits zero.
    const double top = std::ldexp(1.0, valid - 1) - 1;
    const auto value = static_cast<int64_t>(std::clamp(std::round(x * top), -top - 1, top));
    return static_cast<uint32_t>(value * (int64_t{1} << (bits - valid)));
}

// Writes only the low `count` bytes, so the sign extension above a 24-bit sample is dropped.
void AppendLittleEndian(Bytes& bytes, uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace

void Append16(Bytes& bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void Append32(Bytes& bytes, uint32_t value)
{
    Append16(bytes, static_cast<uint16_t>(value));
    Append16(bytes, static_cast<uint16_t>(value >> 16));
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        AppendBytes(all, part);
    return all;
}

Bytes Chunk(std::string_view id, const Bytes& data, std::optional<uint32_t> declaredSize)
{
    Bytes bytes;
    AppendId(bytes, id);
    // The size leaves out the pad byte, which is added below according to the real data length
    // even when another size is declared.
    Append32(bytes, declaredSize.value_or(static_cast<uint32_t>(data.size())));
    AppendBytes(bytes, data);
    if (data.size() % 2 == 1)
        bytes.push_back(0);
    return bytes;
}

Bytes Riff(std::string_view formType, std::initializer_list<Bytes> chunks, std::optional<uint32_t> declaredSize)
{
    Bytes body;
    AppendId(body, formType);
    for (const Bytes& chunk : chunks)
        AppendBytes(body, chunk);
    // No pad byte: a caller that puts bare bytes after the last chunk wants
    // the file to end with them.
    Bytes bytes;
    AppendId(bytes, "RIFF");
    Append32(bytes, declaredSize.value_or(static_cast<uint32_t>(body.size())));
    AppendBytes(bytes, body);
    return bytes;
}

uint16_t CodingTag(const Format& format)
{
    return format.tag == kExtensible ? format.subFormat : format.tag;
}

Bytes Extension(const Format& format)
{
    // The tag, then 0000-0010-8000-00AA00389B71, Data1 to Data3 little-endian.
    static constexpr uint8_t kGuidTail[] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    Bytes bytes;
    Append16(bytes, format.validBits);
    Append32(bytes, format.channelMask);
    Append32(bytes, format.subFormat);
    bytes.insert(bytes.end(), std::begin(kGuidTail), std::end(kGuidTail));
    return bytes;
}

Bytes FmtChunk(const Format& format, std::optional<uint16_t> cbSize, const Bytes& extension)
{
    // Calls itself once with cbSize set, which skips this branch the second time. A caller that
    // passes its own cbSize gets just the extension it supplies, even for kExtensible.
    if (format.tag == kExtensible && !cbSize)
        return FmtChunk(format, 22, Extension(format));
    const uint16_t blockAlign = BlockAlign(format);
    Bytes data;
    Append16(data, format.tag);
    Append16(data, format.channels);
    Append32(data, format.rate);
    Append32(data, format.rate * blockAlign);
    Append16(data, blockAlign);
    Append16(data, format.bits);
    if (cbSize)
        Append16(data, *cbSize);
    AppendBytes(data, extension);
    return Chunk("fmt", data);
}

void AppendSample(Bytes& bytes, const Format& format, double x)
{
    // Float and the two companded codings return from here; any other tag goes on to be written as
    // integer PCM.
    switch (CodingTag(format)) {
    case 3:
        // Any float width other than 64 is written as four bytes. memcpy takes the bit pattern
        // without converting the value.
        if (format.bits == 64) {
            uint64_t bits;
            std::memcpy(&bits, &x, 8);
            AppendLittleEndian(bytes, bits, 8);
        } else {
            const auto f = static_cast<float>(x);
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            Append32(bytes, bits);
        }
        return;
    case 6:
        bytes.push_back(ALaw(Pcm16(x)));
        return;
    case 7:
        bytes.push_back(MuLaw(Pcm16(x)));
        return;
    }
    // Fewer valid bits than the container: in its top bits; 8-bit PCM is
    // unsigned, 128 its zero.
    const int container = (format.bits + 7) / 8 * 8;
    const int valid = format.tag == kExtensible ? format.validBits : format.bits;
    // Also catches plain tags with odd widths, such as 12 bits in a 16-bit container. Zero valid
    // bits means the full width, which the switch below handles.
    if (valid > 0 && valid < container && container <= 32) {
        const uint32_t value = InContainer(x, valid, container);
        AppendLittleEndian(bytes, container == 8 ? (value + 128) & 0xFF : value, container / 8);
        return;
    }
    // Full-width samples. Apart from the 16-bit case these do not clip, so x must lie within -1 to
    // 1; at 8 bits that range maps to 1 to 255.
    switch (format.bits) {
    case 8:
        bytes.push_back(static_cast<uint8_t>(std::lround(128 + x * 127)));
        return;
    case 16:
        Append16(bytes, static_cast<uint16_t>(Pcm16(x)));
        return;
    case 24: {
        const auto v = static_cast<uint32_t>(std::lround(x * 8388607));
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v >> 16));
        return;
    }
    case 32:
        Append32(bytes, static_cast<uint32_t>(std::lround(x * 2147483647.0)));
        return;
    }
    throw std::invalid_argument("no samples of " + std::to_string(format.bits) + " bits");
}

Bytes ToneSamples(const Format& format, uint32_t frames, double frequency, double amplitude)
{
    Bytes bytes;
    for (uint32_t i = 0; i < frames; ++i) {
        // The phase comes from the frame index rather than a running sum, so rounding errors do
        // not build up over a long tone. The first frame is zero.
        const double x = amplitude * std::sin(2 * std::numbers::pi * frequency * i / format.rate);
        for (int c = 0; c < format.channels; ++c)
            AppendSample(bytes, format, x);
    }
    return bytes;
}

Bytes Header(const Format& format, uint32_t dataBytes)
{
    const Bytes fmt = FmtChunk(format);
    Bytes bytes;
    AppendId(bytes, "RIFF");
    // The pad byte after odd data belongs to the RIFF chunk too.
    Append32(bytes, static_cast<uint32_t>(4 + fmt.size() + 8 + dataBytes + dataBytes % 2));
    AppendId(bytes, "WAVE");
    AppendBytes(bytes, fmt);
    AppendId(bytes, "data");
    Append32(bytes, dataBytes);
    return bytes;
}

Bytes File(const Format& format, const Bytes& samples)
{
    Bytes bytes = Header(format, static_cast<uint32_t>(samples.size()));
    AppendBytes(bytes, samples);
    if (samples.size() % 2 == 1)
        bytes.push_back(0);
    return bytes;
}

Bytes ToneFile(const Format& format, uint32_t frames, double frequency, double amplitude)
{
    return File(format, ToneSamples(format, frames, frequency, amplitude));
}

std::string Save(const std::string& path, const Bytes& bytes)
{
    // The temporary file sits in the same directory as the target, so the rename does not have to
    // cross file systems.
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return "cannot create " + temporary + ": " + std::strerror(errno);
    // An empty file (a test's) has no bytes, and data() may then be null,
    // which fwrite must not get.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Kept now because fclose may overwrite errno.
    const int writeError = errno;
    // fclose comes first in the condition so that the file is closed even after a failed write; it
    // can also be the first to report an error in buffered data.
    if (std::fclose(file) != 0 || !written) {
        const std::string why = std::strerror(written ? errno : writeError);
        std::remove(temporary.c_str());
        return "cannot write " + temporary + ": " + why;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        std::remove(temporary.c_str());
        return "cannot rename " + temporary + " to " + path + ": " + why;
    }
    return {};
}

std::string Stream::Open(const std::string& path, const Format& format)
{
    // A file still open from an earlier Open is closed here without the final pad byte or header
    // update that Finish would do.
    file_.reset(std::fopen(path.c_str(), "wb"));
    if (!file_)
        return "cannot create " + path + ": " + std::strerror(errno);
    format_ = format;
    dataBytes_ = 0;
    const Bytes header = Header(format, 0);
    failed_ = std::fwrite(header.data(), 1, header.size(), file_.get()) != header.size() || std::fflush(file_.get()) != 0;
    return failed_ ? "cannot write " + path + ": " + std::strerror(errno) : std::string();
}

bool Stream::Append(const Bytes& samples)
{
    // A failure is final for this file: later appends write nothing, and Finish returns false.
    if (!file_ || failed_)
        return false;
    // An empty vector's data() may be null, which fwrite must not get.
    if (!samples.empty())
        failed_ = std::fwrite(samples.data(), 1, samples.size(), file_.get()) != samples.size();
    dataBytes_ += samples.size();
    // The samples first, then the sizes that count them: a reader never
    // finds a size larger than what the file holds.
    failed_ = failed_ || std::fflush(file_.get()) != 0 || !WriteHeader() || std::fseek(file_.get(), 0, SEEK_END) != 0 ||
              std::fflush(file_.get()) != 0;
    return !failed_;
}

bool Stream::WriteHeader()
{
    // A size beyond 32 bits is written as the largest, which readers also
    // take as "to the end of the file".
    const auto dataBytes = static_cast<uint32_t>(std::min<uint64_t>(dataBytes_, 0xFFFFFFFF - 44));
    const Bytes header = Header(format_, dataBytes);
    // Overwrites the header in place, which works because its length depends on the format and not
    // on the data size. The position is left just after the header, so Append must seek back to
    // the end.
    return std::fseek(file_.get(), 0, SEEK_SET) == 0 &&
           std::fwrite(header.data(), 1, header.size(), file_.get()) == header.size();
}

bool Stream::Finish()
{
    if (!file_)
        return false;
    const bool pad = dataBytes_ % 2 == 1;
    // The pad byte goes first, while the position is still at the end of the samples; WriteHeader
    // moves it to the start.
    bool ok = !failed_ && (!pad || std::fputc(0, file_.get()) != EOF) && WriteHeader();
    // release() gives up ownership so that the file is closed once and the result of fclose can be
    // checked. It runs even after a failure, and a second Finish then returns false.
    ok = std::fclose(file_.release()) == 0 && ok;
    return ok;
}

}  // namespace wav
