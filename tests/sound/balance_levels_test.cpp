// The left and right levels that a balance percentage sets on a device, read
// back from the device layer.
#include "sound_fixture.h"

namespace soundtest {
namespace {

using namespace GlobalModule;

struct LevelCase {
    int16_t percent;
    uint16_t left;
    uint16_t right;
};

// GoogleTest finds this through the namespace of LevelCase and uses it to show the case in failure
// messages.
void PrintTo(const LevelCase& c, std::ostream* out)
{
    *out << c.percent << "%";
}

uint32_t LevelsOf(uint32_t device)
{
    uint32_t volume = 0;
    EXPECT_EQ(waveOutGetVolume(device, &volume), MMSYSERR_NOERROR);
    return volume;
}

class BalanceLevelsTest : public ServerTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(BalanceLevelsTest, SetsTheLevelsOfTheChosenDevice)
{
    const LevelCase& c = GetParam();
    ASSERT_EQ(waveOutGetNumDevs(), 2u);
    // Whatever the device held before does not matter.
    DeviceID = 1;
    // Starts from the far end, so that a SetBalance that changed nothing would fail: 80 starts
    // from 0, 20 from 100.
    SetBalance(c.percent > 50 ? 0 : 100);

    SetBalance(c.percent);

    // Left is in the low 16 bits, right in the high 16. right is widened before the shift, as
    // 0xFFFF << 16 does not fit the int that a uint16_t promotes to.
    EXPECT_EQ(LevelsOf(1), uint32_t{c.left} | uint32_t{c.right} << 16);
}

// One channel stays full while the other falls off with the distance from 50: 20 leaves the right
// at 0.4 * 65535 = 26214, or 0x6666. Percentages p and 100 - p swap the channels.
INSTANTIATE_TEST_SUITE_P(
    Percentages, BalanceLevelsTest,
    ::testing::Values(LevelCase{0, 0xFFFF, 0x0000}, LevelCase{1, 0xFFFF, 0x051F}, LevelCase{5, 0xFFFF, 0x199A},
                      LevelCase{10, 0xFFFF, 0x3333}, LevelCase{20, 0xFFFF, 0x6666}, LevelCase{24, 0xFFFF, 0x7AE1},
                      LevelCase{25, 0xFFFF, 0x7FFE}, LevelCase{26, 0xFFFF, 0x851E}, LevelCase{40, 0xFFFF, 0xCCCC},
                      LevelCase{45, 0xFFFF, 0xE666}, LevelCase{49, 0xFFFF, 0xFAE0}, LevelCase{50, 0xFFFF, 0xFFFF},
                      LevelCase{51, 0xFAE0, 0xFFFF}, LevelCase{55, 0xE666, 0xFFFF}, LevelCase{60, 0xCCCC, 0xFFFF},
                      LevelCase{74, 0x851E, 0xFFFF}, LevelCase{75, 0x7FFE, 0xFFFF}, LevelCase{76, 0x7AE1, 0xFFFF},
                      LevelCase{80, 0x6666, 0xFFFF}, LevelCase{90, 0x3333, 0xFFFF}, LevelCase{95, 0x199A, 0xFFFF},
                      LevelCase{99, 0x051F, 0xFFFF}, LevelCase{100, 0x0000, 0xFFFF},
                      // Out of range: held to the nearest end.
                      LevelCase{-20, 0xFFFF, 0x0000}, LevelCase{130, 0x0000, 0xFFFF}),
    [](const ::testing::TestParamInfo<LevelCase>& row) {
        // Neither a minus sign nor % is allowed in a test name, so -20 becomes minus20percent.
        const int p = row.param.percent;
        return (p < 0 ? "minus" + std::to_string(-p) : std::to_string(p)) + "percent";
    });

TEST_F(ServerTest, KeepsLevelsPerDevice)
{
    ASSERT_EQ(waveOutGetNumDevs(), 2u);
    DeviceID = 0;
    SetBalance(100);
    DeviceID = 1;
    SetBalance(0);

    // Both devices are set, to opposite ends, before either is read; a level shared between them
    // would show here.
    EXPECT_EQ(LevelsOf(0), 0xFFFF0000u);
    EXPECT_EQ(LevelsOf(1), 0x0000FFFFu);
    uint32_t volume = 0;
    EXPECT_EQ(waveOutGetVolume(2, &volume), MMSYSERR_BADDEVICEID);
}

}  // namespace
}  // namespace soundtest
