// The warning's beeps one after another, as its ticks play them while the
// obstacle moves around the car: each beep on its own position's device and
// at its own position's left and right levels, from its first sample to its
// last, whatever the beeps before it had. Judged by what the sinks received.
#include "sound_fixture.h"

#include <cstdio>
#include <sstream>

namespace soundtest {
namespace {

using namespace GlobalModule;

// One tick in range: the device of the obstacle's zone, its balance
// percentage, and the levels that it sets (fractions of full).
struct BeepRow {
    int16_t device;
    int16_t percent;
    double left;
    double right;
};

// Dragged across the front, round to the back, to the front again; twice at
// one place, where nothing changes between the beeps.
const BeepRow kDrag[] = {
    {0, 26, 1.0, 34078 / 65535.0},
    {0, 74, 34078 / 65535.0, 1.0},
    {0, 74, 34078 / 65535.0, 1.0},
    {1, 41, 1.0, 53739 / 65535.0},
    {1, 100, 0.0, 1.0},
    {0, 0, 1.0, 0.0},
    {0, 50, 1.0, 1.0},
    {1, 5, 1.0, 6554 / 65535.0},
};

// A beep as the warning's sound is: short, the same tone on both channels.
constexpr wav::Format kStereo16{1, 2, kRecordRate, 16};
constexpr auto kBeep = 100ms;
// The quiet between two beeps: at least the shortest interval of the warning
// less its sound.
constexpr auto kGap = 150ms;
// A right/left ratio within this of the levels' own.
constexpr double kRatioTolerance = 0.02;

// The beeps of a recording: runs of windows with sound in them, apart by at
// least two silent windows. A window that a gap touched is not quiet: the
// gap is the server's, inside a beep.
std::vector<std::vector<Window>> Beeps(const std::vector<Window>& windows)
{
    std::vector<std::vector<Window>> beeps;
    size_t quiet = 2;
    for (const Window& w : windows) {
        if (!w.gap && std::max(w.left, w.right) < kSilent) {
            ++quiet;
            continue;
        }
        if (quiet >= 2)
            beeps.emplace_back();
        beeps.back().push_back(w);
        quiet = 0;
    }
    return beeps;
}

// Whether every window of `beep` with a channel sounding has the row's
// levels: the quieter channel at its share of the louder, or silent.
bool HasLevels(const std::vector<Window>& beep, const BeepRow& row)
{
    const bool rightQuieter = row.right < row.left;
    const double share = rightQuieter ? row.right / row.left : row.left / row.right;
    for (const Window& w : beep) {
        if (w.gap)
            continue;  // set aside by the caller
        const double louder = rightQuieter ? w.left : w.right;
        const double quieter = rightQuieter ? w.right : w.left;
        if (louder < kSounding)
            continue;
        if (share == 0 ? quieter >= kSilent : std::abs(quieter / louder - share) > kRatioTolerance)
            return false;
    }
    return true;
}

// The right/left ratio of each window of a beep, for the failure message.
std::string Ratios(const std::vector<Window>& beep)
{
    std::ostringstream out;
    for (const Window& w : beep) {
        char ratio[16];
        std::snprintf(ratio, sizeof ratio, " %.3f", w.left > 0 ? w.right / w.left : 0.0);
        out << ratio;
    }
    return out.str();
}

TEST_F(ListeningTest, EachBeepPlaysAtTheLevelsOfItsOwnPosition)
{
    const std::string beep = Write("beep.wav", wav::ToneFile(kStereo16, FramesFor(kBeep)));
    const size_t frontFrom = front->Frames();
    const size_t rearFrom = rear->Frames();

    for (const BeepRow& row : kDrag) {
        DeviceID = row.device;
        SetBalance(row.percent);
        PlayFile(beep, row.device);
        ASSERT_TRUE(host.messages.empty()) << host.messages.front();
        ASSERT_TRUE(WaitUntilDone());
        // At least this much quiet: a slower machine only makes it longer.
        std::this_thread::sleep_for(kGap);
    }
    RecordFor(500ms);

    const std::vector<std::vector<Window>> heard[] = {Beeps(Windows(front->Samples(), frontFrom)),
                                                      Beeps(Windows(rear->Samples(), rearFrom))};
    size_t next[] = {0, 0};
    size_t gapWindows = 0;
    for (size_t i = 0; i < std::size(kDrag); ++i) {
        const BeepRow& row = kDrag[i];
        const auto& beeps = heard[row.device];
        ASSERT_LT(next[row.device], beeps.size()) << "beep " << i + 1 << " was not heard on device " << row.device;
        const std::vector<Window>& played = beeps[next[row.device]++];
        gapWindows += static_cast<size_t>(std::count_if(played.begin(), played.end(), [](const Window& w) { return w.gap; }));
        EXPECT_TRUE(HasLevels(played, row))
            << "beep " << i + 1 << ", device " << row.device << " at " << row.percent << " %: levels left "
            << row.left << ", right " << row.right << "; right/left in its windows of 10 ms:" << Ratios(played);
    }
    SetAside(gapWindows);
    EXPECT_EQ(heard[0].size(), next[0]) << "more beeps on the front device than were played there";
    EXPECT_EQ(heard[1].size(), next[1]) << "more beeps on the rear device than were played there";
}

}  // namespace
}  // namespace soundtest
