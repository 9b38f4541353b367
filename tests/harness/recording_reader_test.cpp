/*
 * Writes one short recording in many WAV forms, byte by byte, and checks that the analysis reads
 * each of them as the same sound or refuses it with the right reason. The readable forms differ in
 * sample format, channels and chunk layout, yet have to give the same frame count and the same
 * single beep. The refused ones have to return false with an exact message. Files and paths both
 * go through AnalyseRecording, so reader and detector are tested together.
 */
#include "recording_reader.h"

#include <gtest/gtest.h>

#include <ostream>

#include "beep_detector.h"
#include "recording_scenes.h"
#include "temp_files.h"

namespace {

using soundtest::TempFile;
using wav::Bytes;
using wav::Chunk;
using wav::Riff;

// 300 ms with one beep at 100 ms, left 0.5 and right 0.25.
const Scene kOneBeep{300, {{100, 50, 0.5, 0.25}}};

struct ReadCase {
    const char* name;
    Bytes bytes;
    uint64_t frames;
    // Expected to be true when the size of the data chunk cannot be right and the frames were
    // counted from the file itself.
    bool headerIncomplete;
    // The left level is 0.5 in every row. The right one is 0.25, except in mono, where both sides
    // read the one channel and give 0.5.
    double rmsRight;  // of the one beep
};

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
    ASSERT_EQ(report.beeps.size(), 1u);
    // The onset also shows that the samples were read from the right byte: data taken from a wrong
    // offset would move or distort the beep.
    EXPECT_EQ(report.beeps[0].onsetFrame, MsToFrames(100));
    // 0.5 and 0.25 are exact in 16-bit samples and in float alike, so one narrow tolerance serves
    // every format.
    EXPECT_NEAR(report.beeps[0].rmsLeft, 0.5, 1e-6);
    EXPECT_NEAR(report.beeps[0].rmsRight, c.rmsRight, 1e-6);
}

// These constants build on each other and on kOneBeep, and within a file they are initialised in
// the order written, so the order has to stay.
const std::vector<StereoFrame> kFrames = Render(kOneBeep);
const Bytes kData = Samples(kFrames);
const Bytes kPcmStereo = wav::FmtChunk({1, 2, kRate, 16});
const uint64_t kFrameCount = kFrames.size();

// An extensible "fmt " chunk: 18 bytes of the plain one with an extension
// size of 22, valid bits, channel mask and the subformat GUID of PCM.
Bytes ExtensiblePcm()
{
    // 2 + 4 + 16 = 22 bytes, the size announced in the call below; the two have to agree.
    const Bytes extension{16,   0,    3,    0,    0,    0,    1,    0,    0x00, 0x00, 0x00,
                          0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    return wav::FmtChunk({0xFFFE, 2, kRate, 16}, 22, extension);
}

// A "fmt " chunk header that says 16 bytes, and one byte of them.
Bytes FormatCutOff()
{
    Bytes bytes = Text("fmt ");
    wav::Append32(bytes, 16);
    bytes.push_back(1);
    return bytes;
}

// A chunk of odd length is followed by a pad byte: "abc" takes four bytes, and a reader that
// skipped three would look for the next chunk one byte early. In the row with a size of 1000000,
// the file holds 13230 frames of 4 bytes, then two stray bytes that make half a frame and must not
// be counted. A RIFF size that is too small neither shortens the data nor marks the header as
// incomplete.
INSTANTIATE_TEST_SUITE_P(
    Files, RecordingRead,
    ::testing::Values(
        ReadCase{"Pcm16Stereo", WavBytes(kFrames), kFrameCount, false, 0.25},
        ReadCase{"Float32Stereo", WavBytes(kFrames, SampleEncoding::Float32), kFrameCount, false, 0.25},
        ReadCase{"Pcm16MonoReadsOnBothSides", WavBytes(kFrames, SampleEncoding::Pcm16, 1), kFrameCount, false, 0.5},
        ReadCase{"ExtensibleFormat", Riff("WAVE", {ExtensiblePcm(), Chunk("data", kData)}), kFrameCount, false, 0.25},
        ReadCase{"OddChunkBeforeFormatIsSkippedWithItsPad",
                 Riff("WAVE", {Chunk("LIST", Text("abc")), kPcmStereo, Chunk("data", kData)}), kFrameCount, false, 0.25},
        // What a recorder that was killed leaves: sizes never written.
        ReadCase{"DataSizeZeroReadsToTheEnd", wav::Concat({Riff("WAVE", {kPcmStereo}), Chunk("data", kData, 0)}), kFrameCount,
                 true, 0.25},
        ReadCase{"DataSizeBeyondTheFileReadsWholeFrames",
                 wav::Concat({Riff("WAVE", {kPcmStereo}), Chunk("data", kData, 1000000), {1, 2}}), kFrameCount, true,
                 0.25},
        ReadCase{"RiffSizeTooSmallIsIgnored",
                 Riff("WAVE", {kPcmStereo, Chunk("data", kData)}, 4), kFrameCount, false, 0.25}),
    [](const ::testing::TestParamInfo<ReadCase>& row) { return std::string(row.param.name); });

struct RefusedCase {
    const char* name;
    Bytes bytes;
    const char* reason;
};

std::ostream& operator<<(std::ostream& os, const RefusedCase& c)
{
    return os << c.name;
}

class RecordingRefused : public ::testing::TestWithParam<RefusedCase> {};

// The message is compared in full, as users see it after the file name.
TEST_P(RecordingRefused, SaysWhy)
{
    const RefusedCase& c = GetParam();
    TempFile file(c.bytes);
    RecordingReport report;
    std::string error;
    EXPECT_FALSE(AnalyseRecording(file.Path(), DetectorSettings{}, report, error));
    EXPECT_EQ(error, c.reason);
}

// Where two reasons could apply, the row fixes which one is given: data without a format is
// reported as out of order, not as a missing format. The text in "NotRiff" is long enough to get
// past the check for length.
INSTANTIATE_TEST_SUITE_P(
    Files, RecordingRefused,
    ::testing::Values(
        RefusedCase{"Empty", {}, "too short for a WAV file"},
        RefusedCase{"NotRiff", Text("This is some text, not a recording."), "not a RIFF/WAVE file"},
        RefusedCase{"Rf64", Chunk("RF64", Text("WAVE"), 0xFFFFFFFF), "RF64 recordings (over 4 GiB) are not supported"},
        RefusedCase{"NoFormat", Riff("WAVE", {Chunk("data", kData)}),
                    "the \"data\" chunk comes before any \"fmt \" chunk"},
        RefusedCase{"NoData", Riff("WAVE", {kPcmStereo}), "no \"data\" chunk"},
        RefusedCase{"FormatCutOff", Riff("WAVE", {FormatCutOff()}), "the \"fmt \" chunk is cut off"},
        RefusedCase{"Pcm24", Riff("WAVE", {wav::FmtChunk({1, 2, kRate, 24}), Chunk("data", kData)}),
                    "unsupported samples: format tag 1, 24 bits (16-bit PCM or 32-bit float are read)"},
        RefusedCase{"ThreeChannels", Riff("WAVE", {wav::FmtChunk({1, 3, kRate, 16}), Chunk("data", kData)}),
                    "unsupported channel count 3 (1 or 2 are read)"}),
    [](const ::testing::TestParamInfo<RefusedCase>& row) { return std::string(row.param.name); });

TEST(RecordingRefusedPath, MissingFileAndFolder)
{
    // Both calls share these variables, so the second one has to replace the message of the first.
    RecordingReport report;
    std::string error;
    EXPECT_FALSE(AnalyseRecording("/nonexistent/recording.wav", DetectorSettings{}, report, error));
    // This is the system's own text for the error, in its untranslated form.
    EXPECT_EQ(error, "No such file or directory");
    // On Linux a folder can be opened for reading like a file, so it takes a check of its own to
    // name the reason.
    EXPECT_FALSE(AnalyseRecording("/tmp", DetectorSettings{}, report, error));
    EXPECT_EQ(error, "not a regular file");
}

}  // namespace
