/*
 * Runs the warning tick against a fake window and checks what one tick, or a run of ticks, leaves
 * behind. The fake hands out a settable obstacle position, card choices, sound file and alarm
 * colour, and records what the tick writes back. The zone and the blink value belong to the test
 * and are passed in by reference, so they carry over from tick to tick. A hook inside the yield
 * lets a test move things, or close the window, in the middle of a tick. The last test checks the
 * rounding of the balance percentage by itself.
 */
#include "warning_cycle.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The red part is the low byte, so FF here is full red with green and blue at C0.
constexpr uint32_t kAlarm = 0xC0C0FF;  // light red, the rear area's colour

// A window that keeps what the tick writes, the way the real one shows it.
class WindowState : public WarningWindow {
public:
    float left = 0, top = 0;
    int16_t front = 0, rear = 1;
    std::string soundFile = "beep.wav";
    uint32_t alarm = kAlarm;

    // These starting values differ from what a tick in range writes, so a tick that stops early
    // can be told from one that ran through: the interval, for one, would still be 1000.
    std::string pan = "";
    int32_t device = 0;
    uint32_t fill = WarningColors::kWhite;
    uint32_t distanceBack = 0x80000005;
    int32_t interval = 1000;
    std::vector<int16_t> balances;
    std::vector<std::pair<std::string, int32_t>> played;  // file, device at the time
    // Runs inside a yield, like a queued mouse event; returns false when the
    // window was closed meanwhile.
    std::function<bool()> duringYield;
    int yields = 0;

    // The tick reads the box's left and top, while the cases name the centre, which lies 300 twips
    // in from both.
    void CentreAt(float x, float y)
    {
        left = x - 300;
        top = y - 300;
    }

    float BallLeft() const override { return left; }
    float BallTop() const override { return top; }
    void SetBallFillColor(uint32_t c) override { fill = c; }
    int16_t FrontCardIndex() const override { return front; }
    int16_t RearCardIndex() const override { return rear; }
    std::string SoundFileText() const override { return soundFile; }
    uint32_t AlarmColor() const override { return alarm; }
    void SetPanCaption(const std::string& c) override { pan = c; }
    void SetDistanceBackColor(uint32_t c) override { distanceBack = c; }
    void SetTimerInterval(int32_t ms) override { interval = ms; }
    void SetDeviceID(int32_t d) override { device = d; }
    void SetBalance(int16_t p) override { balances.push_back(p); }
    // Stores the device selected at this moment, so a later change of device can't alter what the
    // test sees.
    void PlaySound(const std::string& f) override { played.emplace_back(f, device); }
    bool Yield() override
    {
        // Counted before the hook runs, so the hook sees 1 during the first yield.
        ++yields;
        return duringYield ? duringYield() : true;
    }
};

struct TickCase {
    float x, y;
    // Expected; an empty caption means out of range.
    std::string pan;
    // In rows out of range the device and percent are placeholders: the test then expects device 7
    // and no balance at all.
    int32_t device;
    int16_t percent;
    int32_t interval;
};

std::ostream& operator<<(std::ostream& os, const TickCase& c)
{
    return os << "(" << c.x << ", " << c.y << ")";
}

class TickTable : public ::testing::TestWithParam<TickCase> {};

// Each row starts with a fresh zone and a blink of 0, so a tick in range has to give cyan and 1.
TEST_P(TickTable, OutcomeOfOneTick)
{
    const TickCase& c = GetParam();
    WindowState w;
    w.front = 0;
    w.rear = 1;
    w.device = 7;  // neither card: shows whether the tick chose one
    w.pan = "before";
    w.CentreAt(c.x, c.y);
    ZoneState zone;
    int16_t blink = 0;

    WarningTick(w, zone, blink);

    EXPECT_EQ(w.interval, c.interval);
    if (c.pan.empty()) {
        EXPECT_EQ(w.fill, WarningColors::kWhite);
        EXPECT_EQ(w.distanceBack, WarningColors::kWhite);
        EXPECT_EQ(blink, 0);
        EXPECT_EQ(w.pan, "before");
        EXPECT_EQ(w.device, 7);
        EXPECT_TRUE(w.balances.empty());
        EXPECT_TRUE(w.played.empty());
        EXPECT_EQ(w.yields, 0);
    } else {
        EXPECT_EQ(w.pan, c.pan);
        EXPECT_EQ(w.device, c.device);
        EXPECT_EQ(w.balances, std::vector<int16_t>{c.percent});
        // Stops the test here if nothing was played, as the next lines index the first entry.
        ASSERT_EQ(w.played.size(), 1u);
        EXPECT_EQ(w.played[0].first, "beep.wav");
        EXPECT_EQ(w.played[0].second, c.device);
        EXPECT_EQ(w.fill, WarningColors::kCyan);
        EXPECT_EQ(w.distanceBack, kAlarm);
        EXPECT_EQ(blink, 1);
        EXPECT_EQ(w.yields, 2);
    }
}

// The interval is the distance plus 100, halves rounded to even: at Y = 999.5 the distance is
// 80.5, and 180.5 gives 180. A distance of 660 is already out of range, 659 is not. Beside the car
// the zone flag is 0, which counts as out of range however near the obstacle is. At X = 2019 the
// balance is the float nearest 0.35, slightly below it, so the sum stays under 35.5 and gives 35,
// not 36.
INSTANTIATE_TEST_SUITE_P(
    Positions, TickTable,
    ::testing::Values(TickCase{300, 300, "", 7, 0, 100},  // the starting place
                      TickCase{2262, 420, "", 7, 0, 100},  // D = 660 exactly
                      TickCase{2262, 421, "Front", 0, 50, 759},
                      TickCase{2262, 1000, "Front", 0, 50, 180},
                      TickCase{2262, 999.5, "Front", 0, 50, 180},  // 180.5 to even
                      TickCase{2262, 1080, "Front", 0, 50, 100},  // touching
                      TickCase{1857, 1000, "Front", 0, 26, 180},  // 25.5 to even
                      TickCase{2019, 1000, "Front", 0, 35, 180},
                      TickCase{1961, 1000, "Front", 0, 32, 180},
                      TickCase{1000, 1200, "Front", 0, 0, 159},
                      TickCase{3500, 1100, "Front", 0, 100, 221},
                      TickCase{2100, 5500, "Rear", 1, 41, 320},
                      TickCase{700, 4681, "Rear", 1, 0, 252},
                      TickCase{500, 3000, "", 7, 0, 100},  // beside the car
                      TickCase{852, 3000, "", 7, 0, 100}));  // touching the side

TEST(WarningCycle, BlinksCyanYellowAndRestartsWithCyanAfterLeavingRange)
{
    WindowState w;
    ZoneState zone;
    int16_t blink = 0;
    struct Step {
        float x, y;
        uint32_t fill;
        int16_t blink;
    };
    // Leaving range is tried after cyan and after yellow. After cyan the reset shows: without it
    // the next tick in range would turn yellow. Going from front to rear does not restart the
    // blinking.
    const Step steps[] = {
        {2262, 1000, WarningColors::kCyan, 1},   {2262, 1000, WarningColors::kYellow, -1},
        {2100, 5500, WarningColors::kCyan, 1},   {500, 3000, WarningColors::kWhite, 0},
        {2100, 5500, WarningColors::kCyan, 1},   {2100, 5500, WarningColors::kYellow, -1},
        {300, 300, WarningColors::kWhite, 0},    {2262, 1000, WarningColors::kCyan, 1},
    };
    for (const Step& s : steps) {
        w.CentreAt(s.x, s.y);
        WarningTick(w, zone, blink);
        EXPECT_EQ(w.fill, s.fill) << s.x << ", " << s.y;
        EXPECT_EQ(blink, s.blink);
    }
}

TEST(WarningCycle, ListWithoutSelectionSendsTheSoundToTheDefaultDevice)
{
    WindowState w;
    // An index of -1 is passed on as the device, and the sound is still played.
    w.front = -1;
    w.rear = -1;
    ZoneState zone;
    int16_t blink = 0;
    w.CentreAt(2262, 1000);
    WarningTick(w, zone, blink);
    EXPECT_EQ(w.device, -1);
    w.CentreAt(2100, 5500);
    WarningTick(w, zone, blink);
    EXPECT_EQ(w.device, -1);
    EXPECT_EQ(w.played.size(), 2u);
}

TEST(WarningCycle, OutOfRangeKeepsTheLastZoneCaption)
{
    WindowState w;
    ZoneState zone;
    int16_t blink = 0;
    w.CentreAt(2100, 5500);
    WarningTick(w, zone, blink);
    // Beside the car, 328 twips away: the zone flag becomes 0, yet caption and device stay as the
    // rear tick left them.
    w.CentreAt(4000, 3000);
    WarningTick(w, zone, blink);
    EXPECT_EQ(w.pan, "Rear");
    EXPECT_EQ(w.device, 1);
}

// A mouse event that runs inside the first yield moves the obstacle and
// points DeviceID at the other card: the sound goes to the card of that
// moment, while the interval still comes from the distance found before.
TEST(WarningCycle, ReadsNothingAgainAfterAYield)
{
    WindowState w;
    ZoneState zone;
    int16_t blink = 0;
    w.CentreAt(2262, 1000);  // D = 80
    w.duringYield = [&] {
        // Only the first yield interferes. The tick has chosen card 0 by then and plays
        // afterwards, so the 1 set here is what the sound gets.
        if (w.yields == 1) {
            w.CentreAt(2100, 5500);
            w.SetDeviceID(1);
        }
        return true;
    };
    WarningTick(w, zone, blink);
    ASSERT_EQ(w.played.size(), 1u);
    EXPECT_EQ(w.played[0].second, 1);
    EXPECT_EQ(w.interval, 180);
    EXPECT_EQ(w.pan, "Front");
}

// The window closed while the tick waited in a yield: it ends at once.
TEST(WarningCycle, EndsAtOnceWhenTheWindowIsGone)
{
    // The first yield comes before the sound and the second after it, so closing at the second
    // leaves one sound played. Colour, interval and blink are written only after both, and keep
    // their starting values.
    for (const int closedAt : {1, 2}) {
        WindowState w;
        ZoneState zone;
        int16_t blink = 0;
        w.CentreAt(2262, 1000);
        w.duringYield = [&] { return w.yields < closedAt; };
        WarningTick(w, zone, blink);
        EXPECT_EQ(w.played.size(), closedAt == 1 ? 0u : 1u);
        EXPECT_EQ(w.fill, WarningColors::kWhite);
        EXPECT_EQ(w.interval, 1000);
        EXPECT_EQ(blink, 0);
    }
}

TEST(BalancePercent, AddsAHalfThenRoundsHalvesToEven)
{
    struct Row {
        double balance;
        int16_t percent;
    };
    // 0.25 gives 25.5 and so 26, while 0.5 gives 50.5 and so 50. The last row's float quotient is
    // slightly above 0.4, which lifts the sum past 40.5 to 41.
    for (const Row r : {Row{0.0, 0}, Row{0.25, 26}, Row{0.5, 50}, Row{1.0, 100}, Row{0.50185, 51},
                        Row{static_cast<double>(648.0f / 1620.0f), 41}}) {
        EXPECT_EQ(BalancePercent(r.balance), r.percent) << r.balance;
    }
}

}  // namespace
