// recording-envelope as the demonstration's plots read it: the lowest and
// highest sample of each channel in each window of a recording.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_scenes.h"
#include "temp_files.h"
#include "tool_run.h"

namespace {

using soundtest::TempFile;
using tooltest::Row;
using tooltest::RunTool;
using tooltest::TsvRows;

// Keeps status, output and error text together, since the failing runs are checked on all three.
tooltest::ProgramRun Envelope(const std::string& args)
{
    return RunTool(RECORDING_ENVELOPE, args);
}

// The values are the texts the tool prints, with three decimals for the time and four for the
// samples, so rounding and format are checked along with the numbers.
struct Window {
    const char* start;
    const char* leftLow;
    const char* leftHigh;
    const char* rightLow;
    const char* rightHigh;
};

struct EnvelopeCase {
    const char* name;
    Scene scene;
    // With 1 the scene is written as a mono file. Its right level is then lost: the mono row has
    // left 0.25 and right 0, and 0.25 is expected on both sides.
    int channels;
    std::vector<Window> windows;  // of 10 ms
};

std::ostream& operator<<(std::ostream& os, const EnvelopeCase& c)
{
    return os << c.name;
}

class RecordingEnvelope : public ::testing::TestWithParam<EnvelopeCase> {};

// The beeps of these scenes peak at the same figure that the detector tests expect as their RMS
// level, so a level of 0.5 shows as -0.5000 and 0.5000. A beep from 20 to 40 ms fills the windows
// at 20 and 30 exactly, and the one at 40 must be silent again: a window takes in its start but
// not its end.
TEST_P(RecordingEnvelope, EachWindowHoldsItsLowestAndHighestSample)
{
    const EnvelopeCase& c = GetParam();
    TempFile file(WavBytes(Render(c.scene), SampleEncoding::Pcm16, c.channels));
    const tooltest::ProgramRun run = Envelope("--window-ms=10 " + file.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Row> rows = TsvRows(run.out, "envelope");
    // The output goes into the message because a wrong number of windows is hard to explain from
    // the count alone.
    ASSERT_EQ(rows.size(), c.windows.size()) << run.out;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Window& want = c.windows[i];
        // The full row is compared, so an extra column in the output would fail too.
        const Row expected{{"start_ms", want.start},   {"left_low", want.leftLow},   {"left_high", want.leftHigh},
                           {"right_low", want.rightLow}, {"right_high", want.rightHigh}};
        EXPECT_EQ(rows[i], expected) << "window " << i + 1;
    }
}

// A window of pure silence. As the comparison is on text, a zero printed with a minus sign would
// not match.
constexpr Window Quiet(const char* start)
{
    return {start, "0.0000", "0.0000", "0.0000", "0.0000"};
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, RecordingEnvelope,
    ::testing::Values(
        EnvelopeCase{"BurstInItsWindows",
                     {60, {{20, 20, 0.5, 0.25}}},
                     2,
                     {Quiet("0.000"), Quiet("10.000"), {"20.000", "-0.5000", "0.5000", "-0.2500", "0.2500"},
                      {"30.000", "-0.5000", "0.5000", "-0.2500", "0.2500"}, Quiet("40.000"), Quiet("50.000")}},
        // A beep of 2 ms inside one window still shows there, whole.
        EnvelopeCase{"ShortBurstInsideAWindow",
                     {30, {{15, 2, 0.5, 0}}},
                     2,
                     {Quiet("0.000"), {"10.000", "-0.5000", "0.5000", "0.0000", "0.0000"}, Quiet("20.000")}},
        // A floor of noise is no silence: it shows at its own level.
        EnvelopeCase{"NoiseFloor",
                     {20, {}, 0.01},
                     2,
                     {{"0.000", "-0.0100", "0.0100", "-0.0100", "0.0100"},
                      {"10.000", "-0.0100", "0.0100", "-0.0100", "0.0100"}}},
        // The last window holds what is left: here 5 ms.
        EnvelopeCase{"ShorterLastWindow",
                     {25, {{20, 5, 0.5, 0.5}}},
                     2,
                     {Quiet("0.000"), Quiet("10.000"), {"20.000", "-0.5000", "0.5000", "-0.5000", "0.5000"}}},
        // A mono recording is the same sound on both channels.
        EnvelopeCase{"MonoOnBothChannels",
                     {20, {{0, 10, 0.25, 0}}},
                     1,
                     {{"0.000", "-0.2500", "0.2500", "-0.2500", "0.2500"}, Quiet("10.000")}}),
    [](const ::testing::TestParamInfo<EnvelopeCase>& row) { return std::string(row.param.name); });

TEST(RecordingEnvelopeTool, FiveMillisecondWindowsUnlessTold)
{
    TempFile file(WavBytes(Render({100, {}})));
    const tooltest::ProgramRun run = Envelope(file.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    // 100 ms in windows of 5 ms. At 44100 Hz such a window is 220.5 frames, so the edges cannot
    // all come from one whole frame count rounded down: 220 frames each would leave 10 of the 4410
    // over and print a 21st row.
    EXPECT_EQ(TsvRows(run.out, "envelope").size(), 20u);
}

// Status 1 means the recording could not be read, 2 that the command line is wrong. The tool takes
// exactly one recording, so none and two are both answered with the usage text.
TEST(RecordingEnvelopeTool, ErrorsAreNamed)
{
    TempFile good(WavBytes(Render({100, {}})));
    TempFile bad(Text("not a recording"));
    const struct {
        std::string args;
        int status;
        std::string message;
    } rows[] = {
        {bad.Path(), 1, "recording-envelope: " + bad.Path() + ": not a RIFF/WAVE file\n"},
        {"--window-ms=0 " + good.Path(), 2, "recording-envelope: --window-ms needs a number of milliseconds above 0\n"},
        {"--window-ms=wide " + good.Path(), 2,
         "recording-envelope: --window-ms needs a number of milliseconds above 0\n"},
        {"", 2, "usage: recording-envelope"},
        {good.Path() + " " + good.Path(), 2, "usage: recording-envelope"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args);
        const tooltest::ProgramRun run = Envelope(row.args);
        EXPECT_EQ(run.status, row.status);
        // Compared only as far as the expected text goes, as the usage rows give just its
        // beginning.
        EXPECT_EQ(run.err.substr(0, row.message.size()), row.message);
        // A failed run must leave no rows behind that a plot could take for data.
        EXPECT_TRUE(TsvRows(run.out, "envelope").empty());
    }
}

}  // namespace
