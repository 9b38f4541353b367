// The oracle of positions against the geometry's worked examples, the
// ticks of the warning, the balance levels, and, as scripts read it, the
// demonstration's five stops.

#include "position_oracle.h"
#include "temp_files.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using oracle::ExpectAt;
using oracle::Section;
using oracle::Zone;

// The geometry's worked examples: a distance given to five decimals is
// compared within 1e-5, a whole one and every balance exactly.
struct GeometryCase {
    float x;
    float y;
    Zone zone;
    Section section;
    // Negative where the point lies within the car's outline but still belongs to the front or
    // rear zone: at y 1679 the straight front gives 1080 - 1679 = -599.
    double gap;
    bool exactGap;
    // From 0 at the left to 1 at the right; empty inside the car, where there is no side to lean
    // to.
    std::optional<double> balance;
};

// These rows have no names of their own, so the printed coordinates are what identifies a failing
// case.
std::ostream& operator<<(std::ostream& os, const GeometryCase& c)
{
    return os << "(" << c.x << ", " << c.y << ")";
}

class GeometryTable : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTable, ZoneGapAndBalance)
{
    const GeometryCase& c = GetParam();
    // The two devices have no part in what is compared here; any pair would do.
    const oracle::Expectation expected = ExpectAt(c.x, c.y, 0, 1);
    // Names are compared instead of the enum values so that a failure prints words, and the
    // std::string makes it a comparison of text.
    EXPECT_EQ(oracle::NameOf(expected.zone), std::string(oracle::NameOf(c.zone)));
    EXPECT_EQ(oracle::NameOf(expected.section), std::string(oracle::NameOf(c.section)));
    if (c.exactGap)
        EXPECT_EQ(expected.gap, c.gap);
    else
        EXPECT_NEAR(expected.gap, c.gap, 1e-5);
    // Compared without tolerance, and two empty values count as equal. The balance is worked out
    // in float: 0.10000000149011612 in the table is the float nearest to 0.1, widened to double.
    EXPECT_EQ(expected.balance, c.balance);
}

// On the straight parts the gap is a plain difference: 1080 - y in front, y - 5280 behind, 852 - x
// on the left and x - 3672 on the right. At a corner it is the distance to an arc of radius 600:
// (1000, 1200) lies 452 and 480 from the centre (1452, 1680), so 659.32 - 600 = 59.32. The
// straight front runs from x 1452 to 3072, both included, and the balance grows evenly along it: x
// 1614 is 162 of 1620, or 0.1.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, GeometryTable, ::testing::Values(
    GeometryCase{300, 300, Zone::Front, Section::LeftCorner, 1197.63845, false, 0.0},
    GeometryCase{1000, 1200, Zone::Front, Section::LeftCorner, 59.32086, false, 0.0},
    GeometryCase{1451, 1000, Zone::Front, Section::LeftCorner, 80.00074, false, 0.0},
    GeometryCase{1452, 1000, Zone::Front, Section::Straight, 80, true, 0.0},
    GeometryCase{2262, 1000, Zone::Front, Section::Straight, 80, true, 0.5},
    GeometryCase{1614, 1000, Zone::Front, Section::Straight, 80, true, 0.10000000149011612},
    GeometryCase{3072, 1000, Zone::Front, Section::Straight, 80, true, 1.0},
    GeometryCase{3073, 1000, Zone::Front, Section::RightCorner, 80.00074, false, 1.0},
    GeometryCase{3500, 1100, Zone::Front, Section::RightCorner, 120.82175, false, 1.0},
    GeometryCase{3500, 1400, Zone::Front, Section::RightCorner, -88.54717, false, 1.0},
    GeometryCase{1452, 1679, Zone::Front, Section::Straight, -599, true, 0.0},
    GeometryCase{2100, 5500, Zone::Rear, Section::Straight, 220, true, 0.4000000059604645},
    GeometryCase{700, 4681, Zone::Rear, Section::LeftCorner, 152.00066, false, 0.0},
    GeometryCase{700, 1680, Zone::Side, Section::LeftSide, 152, true, 0.0},
    GeometryCase{500, 3000, Zone::Side, Section::LeftSide, 352, true, 0.0},
    GeometryCase{852, 3000, Zone::Side, Section::LeftSide, 0, true, 0.0},
    GeometryCase{4000, 3000, Zone::Side, Section::RightSide, 328, true, 1.0},
    GeometryCase{2262, 3000, Zone::Inside, Section::Inside, -1.0, true, std::nullopt},
    // The edges of the zones: 1680 and 4680 are beside the car.
    GeometryCase{700, 4680, Zone::Side, Section::LeftSide, 152, true, 0.0},
    GeometryCase{2262, 4681, Zone::Rear, Section::Straight, -599, true, 0.5}));

// The ticks of the warning, with device 3 picked for the front and 7 for the
// rear: whether it sounds, where, at what balance, how often.
struct TickCase {
    float x;
    float y;
    // Empty when the position gives no warning; the test derives the expected "warns" from this,
    // so a row cannot contradict itself.
    std::optional<int> device;
    std::optional<int> percent;
    std::optional<int> periodMs;
};

std::ostream& operator<<(std::ostream& os, const TickCase& c)
{
    return os << "(" << c.x << ", " << c.y << ")";
}

class TickTable : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickTable, DeviceBalanceAndPeriod)
{
    const TickCase& c = GetParam();
    // Two numbers that differ from each other and from the defaults of 0 and 1 used elsewhere, so
    // a mixed-up pair shows.
    const oracle::Expectation expected = ExpectAt(c.x, c.y, 3, 7);
    EXPECT_EQ(expected.warns, c.device.has_value());
    EXPECT_EQ(expected.device, c.device);
    EXPECT_EQ(expected.periodMs, c.periodMs);
    // Silent rows leave the percentage open, so it is not checked there. Device and period are
    // compared even when empty: silence must come with neither.
    if (c.percent) {
        EXPECT_EQ(expected.balancePercent, c.percent);
    }
}

// The period is the gap plus 100 ms, to the nearest whole: 59.32 gives 159 and 120.82 gives 221.
// The range ends just below 660: y 421 leaves a gap of 659 and warns every 759 ms, y 420 leaves
// 660 and is silent. Beside the car there is no warning at any of the gaps listed, not even 0.
// Percentages are not simply the nearest: x 1961 is 31.4 % of the way along and gives 32.
INSTANTIATE_TEST_SUITE_P(WarningTicks, TickTable, ::testing::Values(
    TickCase{300, 300, std::nullopt, std::nullopt, std::nullopt},
    TickCase{2262, 420, std::nullopt, std::nullopt, std::nullopt},
    TickCase{2262, 421, 3, 50, 759},
    TickCase{2262, 1000, 3, 50, 180},
    TickCase{2262, 1080, 3, 50, 100},
    TickCase{1857, 1000, 3, 26, 180},
    TickCase{2019, 1000, 3, 35, 180},
    TickCase{1961, 1000, 3, 32, 180},
    TickCase{1000, 1200, 3, 0, 159},
    TickCase{3500, 1100, 3, 100, 221},
    TickCase{2100, 5500, 7, 41, 320},
    TickCase{700, 4681, 7, 0, 252},
    TickCase{500, 3000, std::nullopt, std::nullopt, std::nullopt},
    TickCase{852, 3000, std::nullopt, std::nullopt, std::nullopt},
    TickCase{2262, 3000, std::nullopt, std::nullopt, std::nullopt}));

// Levels are 16-bit, with 65535 as full volume.
struct LevelsCase {
    int percent;
    uint16_t left;
    uint16_t right;
};

std::ostream& operator<<(std::ostream& os, const LevelsCase& c)
{
    return os << c.percent << " %";
}

class LevelsTable : public ::testing::TestWithParam<LevelsCase> {};

// Only the side away from the obstacle is turned down, by about 2 % of full volume for each
// percent off centre: 26 gives the right side 0.52 * 65535 = 34078 and keeps the left full.
TEST_P(LevelsTable, TheObstaclesSideStaysFull)
{
    const LevelsCase& c = GetParam();
    const oracle::Levels levels = oracle::LevelsFor(c.percent);
    EXPECT_EQ(levels.left, c.left);
    EXPECT_EQ(levels.right, c.right);
}

// Percentages on both sides of 50 mirror each other: 49 and 51 swap left and right. The rows are
// exact and should not be recomputed by a rounded formula: half of 65535 is 32767.5, but 25 and 75
// hold 32766.
INSTANTIATE_TEST_SUITE_P(BalanceLevels, LevelsTable, ::testing::Values(
    LevelsCase{0, 65535, 0}, LevelsCase{1, 65535, 1311}, LevelsCase{5, 65535, 6554}, LevelsCase{10, 65535, 13107},
    LevelsCase{20, 65535, 26214}, LevelsCase{24, 65535, 31457}, LevelsCase{25, 65535, 32766},
    LevelsCase{26, 65535, 34078}, LevelsCase{40, 65535, 52428}, LevelsCase{45, 65535, 58982},
    LevelsCase{49, 65535, 64224}, LevelsCase{50, 65535, 65535}, LevelsCase{51, 64224, 65535},
    LevelsCase{55, 58982, 65535}, LevelsCase{60, 52428, 65535}, LevelsCase{74, 34078, 65535},
    LevelsCase{75, 32766, 65535}, LevelsCase{76, 31457, 65535}, LevelsCase{80, 26214, 65535},
    LevelsCase{90, 13107, 65535}, LevelsCase{95, 6554, 65535}, LevelsCase{99, 1311, 65535},
    LevelsCase{100, 0, 65535}));

struct ToolRun {
    int status = -1;
    std::vector<tooltest::Row> rows;
};

// The tool's answer as scripts read it: its 'position' rows by column name.
ToolRun RunOracle(const std::string& args)
{
    // The argument string may carry a redirection, which is how a test below hands over points on
    // standard input.
    const tooltest::ProgramRun run = tooltest::RunTool(POSITION_ORACLE, args);
    return {run.status, tooltest::TsvRows(run.out, "position")};
}

// The five stops of the demonstration, with the second device picked for the
// rear, as the demonstration reads the tool: in front, at the front right
// corner, beyond the range, behind, beside.
TEST(PositionOracleTool, AnswersTheDemonstrationsStops)
{
    // After the options the numbers are read in pairs, x then y. The first stop checks by hand:
    // gap 1080 - 900 = 180, period 280, and 558 of 1620 along the front is 34.4 %, given as 35.
    const ToolRun run = RunOracle("--front-device=0 --rear-device=1 2010 900 3495 1095 2010 405 2385 5505 510 3000");
    ASSERT_EQ(run.status, 0);
    // Has to hold before the loop, which reads the rows by the index of the wanted stop.
    ASSERT_EQ(run.rows.size(), 5u);
    const std::vector<tooltest::Row> want = {
        {{"x", "2010"}, {"y", "900"}, {"zone", "front"}, {"gap", "180"}, {"warns", "yes"}, {"device", "0"},
         {"balance_percent", "35"}, {"left_level", "65535"}, {"right_level", "45874"}, {"period_ms", "280"}},
        {{"x", "3495"}, {"y", "1095"}, {"zone", "front"}, {"section", "right-corner"}, {"gap", "121.90997"},
         {"warns", "yes"}, {"device", "0"}, {"balance_percent", "100"}, {"left_level", "0"},
         {"right_level", "65535"}, {"period_ms", "222"}},
        {{"zone", "front"}, {"gap", "675"}, {"warns", "no"}, {"device", "-"}, {"period_ms", "-"}},
        {{"zone", "rear"}, {"gap", "225"}, {"warns", "yes"}, {"device", "1"}, {"balance_percent", "58"},
         {"left_level", "55049"}, {"right_level", "65535"}, {"period_ms", "325"}},
        {{"zone", "side"}, {"section", "left"}, {"gap", "342"}, {"warns", "no"}, {"device", "-"},
         {"period_ms", "-"}},
    };
    for (size_t i = 0; i < want.size(); ++i) {
        // Only the columns listed for a stop are compared. The silent stops name no balance or
        // levels, so the test leaves open what the tool prints there.
        for (const auto& [column, value] : want[i])
            EXPECT_EQ(run.rows[i].at(column), value) << "stop " << i + 1 << ", " << column;
    }
}

// Points from standard input, as a sweep hands them over; a point that is
// no number ends the answer with a usage error.
TEST(PositionOracleTool, ReadsPointsFromStandardInput)
{
    // The line that starts with # gives no answer: three lines of input, two rows of output.
    const std::string points = "# x y\n2262 1000\n2100 5500\n";
    const soundtest::TempFile input(wav::Bytes(points.begin(), points.end()));
    const ToolRun run = RunOracle("--rear-device=1 < " + input.Path());
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.rows.size(), 2u);
    EXPECT_EQ(run.rows[0].at("period_ms"), "180");
    EXPECT_EQ(run.rows[1].at("device"), "1");
    EXPECT_EQ(run.rows[1].at("balance_percent"), "41");
    EXPECT_EQ(RunOracle("2262 one").status, 2);
    // A single number is half a point and is refused as well.
    EXPECT_EQ(RunOracle("2262").status, 2);
}

}  // namespace
