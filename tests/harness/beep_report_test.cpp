// beep-report as scripts and people see it: its output and exit status.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "recording_scenes.h"
#include "temp_files.h"
#include "tool_run.h"

namespace {

using soundtest::TempFile;

using tooltest::ProgramRun;
using tooltest::Row;
using tooltest::TsvRows;

// Takes the command line as one string, so options and paths are joined with spaces by the caller.
ProgramRun BeepReport(const std::string& args)
{
    return tooltest::RunTool(BEEP_REPORT, args);
}

// Gathers one column over all rows, so that a single comparison checks both the values and the
// number of rows. A column missing from the output makes at() throw, which fails the test instead
// of passing as an empty value.
std::vector<std::string> Column(const std::vector<Row>& rows, const std::string& name)
{
    std::vector<std::string> values;
    for (const Row& row : rows)
        values.push_back(row.at(name));
    return values;
}

using Strings = std::vector<std::string>;

// Onsets 300 and 250 ms apart and a right side at half the left: the intervals differ, so median,
// minimum and maximum can be told apart. Several tests below hold numbers worked out from this
// scene.
const Scene kThreeBeeps{1000, {{100, 50, 0.5, 0.25}, {400, 50, 0.5, 0.25}, {650, 50, 0.5, 0.25}}};

// Two files in one run, one of them silent, show that rows carry their own file name and that a
// recording without beeps still gets its summary.
TEST(BeepReportTsv, BeepRowsAndSummaryPerFile)
{
    TempFile beeps(WavBytes(Render(kThreeBeeps)));
    TempFile silence(WavBytes(Render({500, {}})));
    const ProgramRun run = BeepReport("--tsv " + beeps.Path() + " " + silence.Path());
    ASSERT_EQ(run.status, 0) << run.err;

    const std::vector<Row> rows = TsvRows(run.out, "beep");
    // Round brackets build three copies of one value; with braces the list would hold the values
    // as written.
    EXPECT_EQ(Column(rows, "file"), Strings(3, beeps.Path()));
    EXPECT_EQ(Column(rows, "beep"), (Strings{"1", "2", "3"}));
    // Milliseconds times 44.1: 100 gives 4410, 400 gives 17640 and 650 gives 28665.
    EXPECT_EQ(Column(rows, "onset_frame"), (Strings{"4410", "17640", "28665"}));
    EXPECT_EQ(Column(rows, "onset_ms"), (Strings{"100.000", "400.000", "650.000"}));
    EXPECT_EQ(Column(rows, "end_ms"), (Strings{"150.000", "450.000", "700.000"}));
    EXPECT_EQ(Column(rows, "length_ms"), Strings(3, "50.000"));
    EXPECT_EQ(Column(rows, "rms_left"), Strings(3, "0.5"));
    EXPECT_EQ(Column(rows, "rms_right"), Strings(3, "0.25"));
    EXPECT_EQ(Column(rows, "right_over_left"), Strings(3, "0.5"));
    // The first beep has none before it, and the dash keeps its column filled.
    EXPECT_EQ(Column(rows, "interval_ms"), (Strings{"-", "300.000", "250.000"}));
    EXPECT_EQ(Column(rows, "cut"), Strings(3, "-"));
    EXPECT_EQ(Column(rows, "gap_ms"), Strings(3, "0.000"));

    const std::vector<Row> summaries = TsvRows(run.out, "summary");
    ASSERT_EQ(summaries.size(), 2u);
    // The whole row is compared, so a column that is added, renamed or dropped in the summary
    // fails here, unlike in the beep rows, which are read by column name. The median of the two
    // intervals 300 and 250 is their mean, 275.
    const Row expectedBeeps{{"file", beeps.Path()},
                            {"rate", "44100"},
                            {"duration_ms", "1000.000"},
                            {"beeps", "3"},
                            {"first_onset_ms", "100.000"},
                            {"median_interval_ms", "275.000"},
                            {"min_interval_ms", "250.000"},
                            {"max_interval_ms", "300.000"},
                            {"median_right_over_left", "0.5"},
                            {"header", "complete"}};
    EXPECT_EQ(summaries[0], expectedBeeps);
    // Without beeps the count is 0, but everything derived from beeps is a dash: a 0.000 would
    // read as an onset at the very start.
    const Row expectedSilence{{"file", silence.Path()},
                              {"rate", "44100"},
                              {"duration_ms", "500.000"},
                              {"beeps", "0"},
                              {"first_onset_ms", "-"},
                              {"median_interval_ms", "-"},
                              {"min_interval_ms", "-"},
                              {"max_interval_ms", "-"},
                              {"median_right_over_left", "-"},
                              {"header", "complete"}};
    EXPECT_EQ(summaries[1], expectedSilence);
}

// The three lists hold one text per beep, as printed. The median is a single text, as each case
// analyses one file.
struct CutCase {
    const char* name;
    Scene scene;
    Strings cut;
    Strings interval;
    Strings ratio;
    const char* medianInterval;
};

std::ostream& operator<<(std::ostream& os, const CutCase& c)
{
    return os << c.name;
}

class BeepReportCut : public ::testing::TestWithParam<CutCase> {};

// A beep cut at its start has no known onset, so the interval that would begin there is left out:
// with beeps at 0, 200 and 400 ms only the last gets one, 200. A cut end leaves the onset known,
// so the beep at 470 ms still gets its 370. The ratio is printed for cut beeps too, and a silent
// left side makes it "inf".
TEST_P(BeepReportCut, MarksCutBeepsAndLeavesOutWhatIsUnknown)
{
    const CutCase& c = GetParam();
    TempFile file(WavBytes(Render(c.scene)));
    const ProgramRun run = BeepReport("--tsv " + file.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Row> rows = TsvRows(run.out, "beep");
    EXPECT_EQ(Column(rows, "cut"), c.cut);
    EXPECT_EQ(Column(rows, "interval_ms"), c.interval);
    EXPECT_EQ(Column(rows, "right_over_left"), c.ratio);
    // Comparing with a list of one also checks that the run printed exactly one summary row.
    EXPECT_EQ(Column(TsvRows(run.out, "summary"), "median_interval_ms"), Strings{c.medianInterval});
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, BeepReportCut,
    ::testing::Values(
        CutCase{"AtStart",
                {500, {{0, 30, 0.5, 0.5}, {200, 50, 0, 0.5}, {400, 50, 0.5, 0.5}}},
                {"start", "-", "-"},
                {"-", "-", "200.000"},
                {"1", "inf", "1"},
                "200.000"},
        CutCase{"AtEnd",
                {500, {{100, 50, 0.5, 0.5}, {470, 50, 0.5, 0.5}}},
                {"-", "end"},
                {"-", "370.000"},
                {"1", "1"},
                "370.000"},
        CutCase{"Throughout", {200, {{0, 200, 0.5, 0.5}}}, {"start,end"}, {"-"}, {"1"}, "-"}),
    [](const ::testing::TestParamInfo<CutCase>& row) { return std::string(row.param.name); });

// The readable form is checked by searching for whole pieces of the output, so the heading of the
// columns is left free, while the figures, their widths and the line ends are fixed.
TEST(BeepReportTable, OneTablePerFileWithItsSummary)
{
    TempFile beeps(WavBytes(Render(kThreeBeeps)));
    TempFile silence(WavBytes(Render({500, {}})));
    const ProgramRun run = BeepReport(beeps.Path() + " " + silence.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(beeps.Path() + ": 44100 Hz, 16-bit PCM stereo, 1.000 s\n"), std::string::npos) << run.out;
    // The spaces are part of the expectation: they are the column widths that keep the table
    // aligned. Levels and ratio have four decimals here, where the TSV prints them as short as
    // "0.5".
    EXPECT_NE(run.out.find("     2     400.000     450.000     50.000    0.5000    0.2500     0.5000      300.000   0.000  -\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  summary: 3 beeps, first onset 100.000 ms, median interval 275.000 ms (250.000 to "
                           "300.000), median right/left 0.5000\n"),
              std::string::npos)
        << run.out;
    // The summary has to follow the file's own line directly, so a silent file gets no table
    // between them.
    EXPECT_NE(run.out.find(silence.Path() + ": 44100 Hz, 16-bit PCM stereo, 0.500 s\n  summary: no beeps\n"),
              std::string::npos)
        << run.out;
}

TEST(BeepReportOptions, ThresholdAndMinSilence)
{
    TempFile file(WavBytes(Render({600, {{100, 50, 0.01, 0.01}, {160, 50, 0.5, 0.5}, {400, 50, 0.5, 0.5}}})));
    // With the threshold at 0.02 the beep of level 0.01 goes unheard, which leaves the onsets at
    // 160 and 400 ms.
    const ProgramRun run = BeepReport("--tsv --threshold=0.02 --min-silence=5 " + file.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Column(TsvRows(run.out, "beep"), "onset_ms"), (Strings{"160.000", "400.000"}));
}

TEST(BeepReportErrors, AnUnreadableFileIsNamedAndTheOthersStillReported)
{
    TempFile good(WavBytes(Render(kThreeBeeps)));
    TempFile bad(Text("not a recording"));
    // The bad file comes first, so the good one is reported only if the run goes on after the
    // failure.
    const ProgramRun run = BeepReport("--tsv " + bad.Path() + " " + good.Path());
    // 1 stands for a recording that could not be read, 2 for a wrong command line; scripts can
    // tell them apart.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "beep-report: " + bad.Path() + ": not a RIFF/WAVE file\n");
    EXPECT_EQ(Column(TsvRows(run.out, "summary"), "file"), Strings{good.Path()});
}

// Most rows name a readable recording, so that the option alone is at fault. The zeros differ: a
// threshold of 0 is allowed, a minimum silence of 0 is not.
TEST(BeepReportErrors, UsageErrors)
{
    TempFile file(WavBytes(Render({100, {}})));
    const std::pair<std::string, std::string> rows[] = {
        {"", "beep-report: no recording given\n"},
        {"--tsv", "beep-report: no recording given\n"},
        {"--loud " + file.Path(), "beep-report: unknown option --loud\n"},
        {"--threshold=-0.1 " + file.Path(), "beep-report: --threshold needs a fraction of full scale of 0 or more\n"},
        {"--threshold=loud " + file.Path(), "beep-report: --threshold needs a fraction of full scale of 0 or more\n"},
        {"--min-silence=0 " + file.Path(), "beep-report: --min-silence needs a number of milliseconds above 0\n"},
    };
    for (const auto& [args, message] : rows) {
        SCOPED_TRACE(args);
        const ProgramRun run = BeepReport(args);
        EXPECT_EQ(run.status, 2);
        // Options are judged before anything is reported: even with a good recording on the
        // command line, standard output stays empty.
        EXPECT_TRUE(run.out.empty());
        // Only the beginning is compared, because the usage text follows the message.
        EXPECT_EQ(run.err.substr(0, message.size()), message);
        EXPECT_NE(run.err.find("usage: beep-report"), std::string::npos);
    }
}

}  // namespace
