// Each fault a user can meet, as the user meets it and as whoever helps them
// finds its cause. Every row runs the program's sound procedures (or, for its
// folder, the window's) in a process of their own (failure_probe.cpp) twice:
// with Qt's logging rules left alone, when the user sees the message and
// nothing is written to standard error; and with "kormel.*.debug=true", when
// the same message comes with one line per failure on standard error, naming
// what was asked and the cause in the words of what refused (dlerror(),
// libpulse's error text, errno's text).
// The first row has no fault: beeps that play tell nothing either way.
#include "child_process.h"
#include "sound_server.h"
#include "temp_files.h"
#include "wav_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace soundtest {
namespace {

// One line expected on standard error: its category, what was asked, and
// pieces of its cause, in order; or, where servers differ in what they do,
// the pieces of the other cause. "{dir}" in any of them is the row's folder,
// "{stand-ins}" the folder of the stand-in client libraries.
struct Line {
    std::string category;
    std::string ask;
    std::vector<std::string> causes;
    std::vector<std::string> otherCauses = {};
};


struct FaultCase {
    const char* name;
    // Over the test's own environment; the probe's arguments.
    std::vector<std::string> environment;
    std::vector<std::string> probe;
    // Under a private PulseAudio that is reached over TCP and lets in only
    // clients with its cookie (tests/support/private-pulse), rather than the
    // tests' own server.
    bool refusingServer;
    // What the window would show, then what whoever helps sees.
    std::vector<std::string> out;
    std::vector<Line> lines;
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}

const std::string kStandIns = KORMEL_STAND_INS;

const std::vector<std::string> kNoLibrary{"libpulse cannot be used: ", "{stand-ins}/pulse-unloadable/libpulse.so.0"};
const std::vector<std::string> kLacking{"libpulse cannot be used: ", "{stand-ins}/pulse-lacking-a-function/libpulse.so.0",
                                        "undefined symbol: pa_stream_drain"};
const std::vector<std::string> kNoServer{"connect to the sound server: Connection refused (context FAILED)"};
const std::vector<std::string> kRefused{"connect to the sound server: Access denied (context FAILED)"};

const FaultCase kFaults[] = {
    // No fault: beeps that play say nothing, also with the lines on.
    {"BeepsThatPlay", {}, {"beeps", "{dir}/tone.wav", "3"}, false, {}, {}},
    {"NoSoundLibrary",
     {"LD_LIBRARY_PATH={stand-ins}/pulse-unloadable"},
     {"play", "{dir}/tone.wav", "0"},
     false,
     {"message: No sound server is running"},
     {{"kormel.sound", "list the sound devices", kNoLibrary}, {"kormel.sound", "open device 0", kNoLibrary}}},
    {"SoundLibraryLackingAFunction",
     {"LD_LIBRARY_PATH={stand-ins}/pulse-lacking-a-function"},
     {"play", "{dir}/tone.wav", "0"},
     false,
     {"message: No sound server is running"},
     {{"kormel.sound", "list the sound devices", kLacking}, {"kormel.sound", "open device 0", kLacking}}},
    {"NoSoundServer",
     {"PULSE_SERVER=unix:{dir}/no-server/native"},
     {"play", "{dir}/tone.wav", "0"},
     false,
     {"message: No sound server is running"},
     {{"kormel.sound", "list the sound devices", kNoServer}, {"kormel.sound", "open device 0", kNoServer}}},
    {"ServerRefusesTheClient",
     {"PULSE_COOKIE={dir}/wrong-cookie"},
     {"play", "{dir}/tone.wav", "0"},
     true,
     {"message: The sound server refused the connection"},
     {{"kormel.sound", "list the sound devices", kRefused}, {"kormel.sound", "open device 0", kRefused}}},
    {"SinkRemovedWhileASoundPlays",
     {},
     {"sink-removed", "{dir}/long-tone.wav"},
     false,
     {"message: There is no sound device with this number"},
     // PulseAudio kills the stream before it tells of the sink; PipeWire
     // tells of the sink first, and the layer ends the stream.
     {{"kormel.sound",
       "play on sink \"rear\"",
       {"the stream failed: Entity killed (stream FAILED, context READY)"},
       {"its sink was removed while the stream was on it"}},
      {"kormel.sound", "open device 1", {"its sink \"rear\" is gone"}}}},
    {"FileIsAFolder",
     {},
     {"load", "{dir}/folder.wav"},
     false,
     {"message: Error opening input file, rc = 21"},
     {{"kormel.sound", "load the file \"{dir}/folder.wav\"", {"Is a directory"}}}},
    {"FileMissing",
     {},
     {"load", "{dir}/missing.wav"},
     false,
     {"message: Error opening input file, rc = 2"},
     {{"kormel.sound", "load the file \"{dir}/missing.wav\"", {"No such file or directory"}}}},
    {"FileReadRefused",
     {},
     {"load-refused", "{dir}/tone.wav"},
     false,
     {"message: Error reading format"},
     {{"kormel.sound", "load the file \"{dir}/tone.wav\"", {"reading its format: Input/output error"}}}},
    {"ProgramFolderGone",
     {},
     {"folder", "{dir}/gone"},
     false,
     {"listed: 0"},
     {{"kormel.app", "make the current folder \"{dir}/gone\"", {"No such file or directory"}},
      {"kormel.app", "list the WAV files of \"{dir}/gone\"", {"No such file or directory"}}}},
};

std::string Expand(std::string text, const std::string& dir)
{
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{dir}", dir}, {"{stand-ins}", kStandIns}}) {
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    }
    return text;
}

// Whether `line` holds each of `causes`, in order, from `from` on.
bool HoldsInOrder(const std::string& line, size_t from, const std::vector<std::string>& causes, const std::string& dir)
{
    for (const std::string& cause : causes) {
        const size_t at = line.find(Expand(cause, dir), from);
        if (at == std::string::npos)
            return false;
        from = at;
    }
    return true;
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

class FaultTableTest : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override
    {
        dir_ = MakeTempDir();
        WriteFile(dir_, "tone.wav", wav::ToneFile({1, 2, 44100, 16}, 4410));
        WriteFile(dir_, "long-tone.wav", wav::ToneFile({1, 2, 44100, 16}, 44100 * 5));
        ASSERT_EQ(mkdir((dir_ + "/folder.wav").c_str(), 0755), 0);
        // A cookie of the right length that no server gave out.
        std::ofstream(dir_ + "/wrong-cookie", std::ios::binary) << std::string(256, 'Z');
    }

    void TearDown() override { RemoveTree(dir_); }

    // One run of the probe for `c`, with the logging rules given (empty:
    // none, as a user runs the program).
    ChildRun Probe(const FaultCase& c, const std::string& rules) const
    {
        std::vector<std::string> with;
        for (const std::string& variable : c.environment)
            with.push_back(Expand(variable, dir_));
        if (!rules.empty())
            with.push_back("QT_LOGGING_RULES=" + rules);
        if (c.refusingServer)
            with.push_back("KORMEL_PULSE_REFUSING=1");
        // A helper's own settings of Qt's logging would change the lines.
        const std::vector<std::string> environment =
            EnvironmentWith(with, {"QT_LOGGING_RULES", "QT_LOGGING_CONF", "QT_MESSAGE_PATTERN"});
        std::vector<std::string> command;
        if (c.refusingServer)
            command = {KORMEL_PRIVATE_PULSE_SCRIPT, "run"};
        command.push_back(KORMEL_FAILURE_PROBE);
        for (const std::string& argument : c.probe)
            command.push_back(Expand(argument, dir_));
        ChildRun run = RunChild(command, environment);
        // The next run starts from the server as the tests have it.
        RestoreServer();
        return run;
    }

    std::string dir_;
};

TEST_P(FaultTableTest, ShowsItsMessageAndTellsTheCauseOnlyWhenAsked)
{
    const FaultCase& c = GetParam();
    ASSERT_TRUE(PrivateServerConfigured()) << "run the sound tests through scripts/test";

    const ChildRun quiet = Probe(c, "");
    EXPECT_EQ(quiet.status, 0) << quiet.out;
    EXPECT_EQ(LinesOf(quiet.out), c.out);
    EXPECT_EQ(quiet.err, "") << "written with the lines off";

    const ChildRun told = Probe(c, "kormel.*.debug=true");
    EXPECT_EQ(told.status, 0) << told.out;
    EXPECT_EQ(LinesOf(told.out), c.out) << "the lines changed what the user sees";
    const std::vector<std::string> lines = LinesOf(told.err);
    ASSERT_EQ(lines.size(), c.lines.size()) << told.err;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& expected = c.lines[i];
        const std::string start = expected.category + ": " + Expand(expected.ask, dir_) + ": ";
        EXPECT_EQ(lines[i].substr(0, start.size()), start) << "line " << i << ": " << lines[i];
        const bool causeTold = HoldsInOrder(lines[i], start.size(), expected.causes, dir_) ||
                               (!expected.otherCauses.empty() &&
                                HoldsInOrder(lines[i], start.size(), expected.otherCauses, dir_));
        EXPECT_TRUE(causeTold) << "line " << i << " lacks its cause, " << ::testing::PrintToString(expected.causes)
                               << (expected.otherCauses.empty()
                                       ? ""
                                       : " or " + ::testing::PrintToString(expected.otherCauses))
                               << ": " << lines[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTableTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace soundtest
