/*
 * Runs AnalyseRecording on recordings built in memory and saved through TempFile. The
 * RecordingRead rows wrap one rendered beep in different layouts, so they share the expected onset
 * and frame count and differ in the right level and the header flag. The RecordingRefused rows
 * must fail with an exact message. The shared constants are built in order, kFrames from kOneBeep
 * and kData from kFrames, so their declarations must keep that order.
 */
#include "recording_reader.h"

#include <gtest/gtest.h>

#include <ostream>

#include "beep_detector.h"
#include "wav_fixture.h"

namespace {

// 300 ms with one beep at 100 ms, left 0.5 and right 0.25.
const Scene kOneBeep{300, {{100, 50, 0.5, 0.25}}};

// Strips the header so that the samples can go behind a different one. The 44 bytes are 12 of RIFF
// header, 24 of "fmt " chunk and 8 of "data" identifier and size.
std::string Samples16(const std::vector<StereoFrame>& frames)
{
    std::string bytes = WavBytes(frames);
    return bytes.substr(44);  // the canonical header is 44 bytes
}

// The size covers just the chunks passed in. Bytes that a row appends to the result lie beyond it,
// as in the rows with a wrong data size.
std::string Riff(const std::string& chunks)
{
    const std::string body = "WAVE" + chunks;
    return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
}

struct ReadCase {
    const char* name;
    std::string bytes;
    uint64_t frames;
    bool headerIncomplete;
    double rmsRight;  // of the one beep
};

// GoogleTest prints a parameter through this operator, so a failure shows the row's name rather
// than the bytes of a whole recording.
std::ostream& operator<<(std::ostream& os, const ReadCase& c)
{
    return os << c.name;
}

class RecordingRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RecordingRead, GivesTheFramesAndTheBeep)
{
    const ReadCase& c = GetParam();
    TempFile file(c.bytes);
    RecordingReport report;
    std::string error;
    ASSERT_TRUE(AnalyseRecording(file.Path(), DetectorSettings{}, report, error)) << error;
    EXPECT_EQ(report.frames, c.frames);
    EXPECT_EQ(report.headerIncomplete, c.headerIncomplete);
    // Stops the test here if the count is wrong, because the lines below index beeps[0].
    ASSERT_EQ(report.beeps.size(), 1u);
    EXPECT_EQ(report.beeps[0].onsetFrame, MsToFrames(100));
    // The levels survive encoding exactly: 0.5 and 0.25 are 16384 and 8192 of 32768, and the RMS
    // of a square wave equals its level. The tolerance is therefore for arithmetic, not for
    // quantisation.
    EXPECT_NEAR(report.beeps[0].rmsLeft, 0.5, 1e-6);
    EXPECT_NEAR(report.beeps[0].rmsRight, c.rmsRight, 1e-6);
}

const std::vector<StereoFrame> kFrames = Render(kOneBeep);
const std::string kData = Samples16(kFrames);
const std::string kPcmStereo = Chunk("fmt ", FormatBody(1, 2, kRate, 16));
const uint64_t kFrameCount = kFrames.size();

// An extensible "fmt " chunk: 18 bytes of the plain one with an extension
// size of 22, valid bits, channel mask and the subformat GUID of PCM.
std::string ExtensiblePcm()
{
    // The explicit length is needed because the text starts with a zero byte, where a plain C
    // string would end. With the Le16(1) before it these 14 bytes make a 16-byte GUID, and 2 + 4 +
    // 16 gives the extension size of 22.
    const std::string guidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    return Chunk("fmt ", FormatBody(0xFFFE, 2, kRate, 16) + Le16(22) + Le16(16) + Le32(3) + Le16(1) + guidTail);
}

// The mono row expects 0.5 on the right because WavBytes stores the left side alone. "abc" is odd,
// so a reader that forgot the pad would look for the next chunk one byte early. The two bytes
// after the oversized data are half of a 4-byte stereo frame and must not add to the frame count.
// The last argument turns the row's name into the test name, so names must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Files, RecordingRead,
    ::testing::Values(
        ReadCase{"Pcm16Stereo", WavBytes(kFrames), kFrameCount, false, 0.25},
        ReadCase{"Float32Stereo", WavBytes(kFrames, SampleEncoding::Float32), kFrameCount, false, 0.25},
        ReadCase{"Pcm16MonoReadsOnBothSides", WavBytes(kFrames, SampleEncoding::Pcm16, 1), kFrameCount, false, 0.5},
        ReadCase{"ExtensibleFormat", Riff(ExtensiblePcm() + Chunk("data", kData)), kFrameCount, false, 0.25},
        ReadCase{"OddChunkBeforeFormatIsSkippedWithItsPad",
                 Riff(Chunk("LIST", "abc") + kPcmStereo + Chunk("data", kData)), kFrameCount, false, 0.25},
        // What a recorder that was killed leaves: sizes never written.
        ReadCase{"DataSizeZeroReadsToTheEnd", Riff(kPcmStereo) + "data" + Le32(0) + kData, kFrameCount, true, 0.25},
        ReadCase{"DataSizeBeyondTheFileReadsWholeFrames",
                 Riff(kPcmStereo) + "data" + Le32(1000000) + kData + "\x01\x02", kFrameCount, true, 0.25},
        ReadCase{"RiffSizeTooSmallIsIgnored",
                 "RIFF" + Le32(4) + "WAVE" + kPcmStereo + Chunk("data", kData), kFrameCount, false, 0.25}),
    [](const ::testing::TestParamInfo<ReadCase>& row) { return std::string(row.param.name); });

struct RefusedCase {
    const char* name;
    std::string bytes;
    // Compared with the whole message, so a change of wording in the reader has to be made here
    // too.
    const char* reason;
};

std::ostream& operator<<(std::ostream& os, const RefusedCase& c)
{
    return os << c.name;
}

class RecordingRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RecordingRefused, SaysWhy)
{
    const RefusedCase& c = GetParam();
    TempFile file(c.bytes);
    RecordingReport report;
    std::string error;
    EXPECT_FALSE(AnalyseRecording(file.Path(), DetectorSettings{}, report, error));
    EXPECT_EQ(error, c.reason);
}

// Rows built with Riff have a valid outer header, so the refusal comes from the chunks inside. The
// cut-off format chunk declares 16 bytes and holds one.
INSTANTIATE_TEST_SUITE_P(
    Files, RecordingRefused,
    ::testing::Values(
        RefusedCase{"Empty", "", "too short for a WAV file"},
        RefusedCase{"NotRiff", "This is some text, not a recording.", "not a RIFF/WAVE file"},
        RefusedCase{"Rf64", "RF64" + Le32(0xFFFFFFFF) + "WAVE", "RF64 recordings (over 4 GiB) are not supported"},
        RefusedCase{"NoFormat", Riff(Chunk("data", kData)),
                    "the \"data\" chunk comes before any \"fmt \" chunk"},
        RefusedCase{"NoData", Riff(kPcmStereo), "no \"data\" chunk"},
        RefusedCase{"FormatCutOff", Riff("fmt " + Le32(16) + "\x01"), "the \"fmt \" chunk is cut off"},
        RefusedCase{"Pcm24", Riff(Chunk("fmt ", FormatBody(1, 2, kRate, 24)) + Chunk("data", kData)),
                    "unsupported samples: format tag 1, 24 bits (16-bit PCM or 32-bit float are read)"},
        RefusedCase{"ThreeChannels", Riff(Chunk("fmt ", FormatBody(1, 3, kRate, 16)) + Chunk("data", kData)),
                    "unsupported channel count 3 (1 or 2 are read)"}),
    [](const ::testing::TestParamInfo<RefusedCase>& row) { return std::string(row.param.name); });

TEST(RecordingRefusedPath, MissingFileAndFolder)
{
    // Both calls share report and error, so the second one must replace the message left by the
    // first.
    RecordingReport report;
    std::string error;
    EXPECT_FALSE(AnalyseRecording("/nonexistent/recording.wav", DetectorSettings{}, report, error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(AnalyseRecording("/tmp", DetectorSettings{}, report, error));
    EXPECT_EQ(error, "not a regular file");
}

}  // namespace
