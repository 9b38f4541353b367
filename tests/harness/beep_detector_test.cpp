/*
 * Renders scenes of beeps to WAV files, runs the analysis on them and compares what it finds with
 * values written by hand. The table gives each scene with its expected beeps in milliseconds; the
 * test turns these into frames, so onsets and ends are compared to the exact frame while levels
 * get a small tolerance. Found and expected beeps are paired by index, so a row lists its beeps in
 * order of time. Two smaller tests run one scene under several detector settings and check the
 * median on its own.
 */
#include "beep_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "recording_scenes.h"
#include "temp_files.h"

namespace {

using soundtest::TempFile;

// Filled by position in the table, so the order of the fields is part of every row. A row that
// stops after the two levels expects a beep that is whole, has no interval and holds no gap; to
// give an interval, both cut flags have to be written out first.
struct ExpectedBeep {
    double onsetMs;
    // One past the last sounding frame: in the scene of 200 ms that sounds throughout, the end is
    // 200 ms, which is the frame count itself.
    double endMs;
    double rmsLeft;
    double rmsRight;
    bool cutAtStart = false;
    bool cutAtEnd = false;
    // Time from the onset of the beep before to this onset, not the silence between them: onsets
    // at 100 and 400 ms give 300. Empty for the first beep and after one cut at its start, whose
    // true onset is unknown.
    std::optional<double> intervalMs = std::nullopt;
    // Quiet frames inside the beep, in frames because a gap need not be a round time: from 120 to
    // 125.8 ms it is 256 frames.
    uint64_t gapFrames = 0;
};

struct DetectionCase {
    const char* name;
    Scene scene;
    std::vector<ExpectedBeep> beeps;
};

// Found by googletest through the type's namespace when it prints a failing parameter; without it
// the report would show the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const DetectionCase& c)
{
    return os << c.name;
}

class BeepDetection : public ::testing::TestWithParam<DetectionCase> {};

// Levels go through 16-bit samples: a level that is a multiple of 1/32768
// comes back exactly, others within half a step.
constexpr double kLevelTolerance = 0.5 / 32768;

TEST_P(BeepDetection, FindsEachBeepWithItsTimesLevelsAndInterval)
{
    const DetectionCase& c = GetParam();
    TempFile file(WavBytes(Render(c.scene)));
    RecordingReport report;
    std::string error;
    ASSERT_TRUE(AnalyseRecording(file.Path(), DetectorSettings{}, report, error)) << error;

    EXPECT_EQ(report.frames, MsToFrames(c.scene.lengthMs));
    // Stops the test on a wrong count, since the loop reads report.beeps by the index of the
    // expected beep.
    ASSERT_EQ(report.beeps.size(), c.beeps.size());
    const std::vector<std::optional<double>> intervals = IntervalsMs(report);
    for (size_t i = 0; i < c.beeps.size(); ++i) {
        SCOPED_TRACE("beep " + std::to_string(i + 1));
        const Beep& beep = report.beeps[i];
        const ExpectedBeep& expected = c.beeps[i];
        EXPECT_EQ(beep.onsetFrame, MsToFrames(expected.onsetMs));
        EXPECT_EQ(beep.endFrame, MsToFrames(expected.endMs));
        EXPECT_NEAR(beep.rmsLeft, expected.rmsLeft, kLevelTolerance);
        EXPECT_NEAR(beep.rmsRight, expected.rmsRight, kLevelTolerance);
        EXPECT_EQ(beep.cutAtStart, expected.cutAtStart);
        EXPECT_EQ(beep.cutAtEnd, expected.cutAtEnd);
        EXPECT_EQ(beep.gapFrames, expected.gapFrames);
        // Presence is compared first, so a missing or surplus interval fails here; the values are
        // compared only when both exist, as an empty optional must not be dereferenced.
        EXPECT_EQ(intervals[i].has_value(), expected.intervalMs.has_value());
        if (intervals[i] && expected.intervalMs) {
            EXPECT_NEAR(*intervals[i], *expected.intervalMs, 1e-9);
        }
    }
}

// The default settings: threshold 0.001, 20 ms of quiet between beeps.
INSTANTIATE_TEST_SUITE_P(
    Recordings, BeepDetection,
    ::testing::Values(
        DetectionCase{"SilenceOnly", {1000, {}}, {}},
        DetectionCase{"NoiseFloorBelowThreshold", {1000, {}, 0.0009}, {}},
        DetectionCase{"ThreeBeepsPannedLeft",
                      {1000, {{100, 50, 0.5, 0.25}, {400, 50, 0.5, 0.25}, {650, 50, 0.5, 0.25}}},
                      {{100, 150, 0.5, 0.25},
                       {400, 450, 0.5, 0.25, false, false, 300},
                       {650, 700, 0.5, 0.25, false, false, 250}}},
        DetectionCase{"BeepsOverNoiseFloor",
                      {600, {{100, 50, 0.25, 0.5}, {300, 50, 0.25, 0.5}}, 0.0009},
                      {{100, 150, 0.25, 0.5}, {300, 350, 0.25, 0.5, false, false, 200}}},
        DetectionCase{"RightChannelOnly",
                      {300, {{100, 50, 0, 0.5}}},
                      {{100, 150, 0, 0.5}}},
        DetectionCase{"QuietLevelJustAboveThreshold",
                      {300, {{100, 50, 0.0012, 0.0012}}},
                      {{100, 150, 0.0012, 0.0012}}},
        // A quiet stretch inside a beep: from 1 ms on it is a gap in the
        // sound, left out of the levels; shorter, it counts towards them.
        DetectionCase{"GapShorterThanMinSilenceJoins",
                      {400, {{100, 50, 0.5, 0.25}, {160, 50, 0.5, 0.25}}},
                      {{100, 210, 0.5, 0.25, false, false, std::nullopt, MsToFrames(10)}}},
        DetectionCase{"GapOfAServerCycleIsLeftOutOfTheLevels",
                      {400, {{100, 20, 0.5, 0.25}, {125.8, 24.2, 0.5, 0.25}}},
                      {{100, 150, 0.5, 0.25, false, false, std::nullopt, 256}}},
        DetectionCase{"GapInOneChannelIsLeftOutOfItsLevelOnly",
                      {400, {{100, 20, 0.5, 0.25}, {120, 10, 0, 0.25}, {130, 20, 0.5, 0.25}}},
                      {{100, 150, 0.5, 0.25, false, false, std::nullopt, MsToFrames(10)}}},
        DetectionCase{"QuietStretchUnderOneMillisecondCountsTowardsTheLevels",
                      {400, {{100, 20, 0.5, 0.5}, {120.9, 29.1, 0.5, 0.5}}},
                      {{100, 150, 0.5 * std::sqrt(2165.0 / 2205), 0.5 * std::sqrt(2165.0 / 2205)}}},
        DetectionCase{"GapOfExactlyMinSilenceSplits",
                      {400, {{100, 50, 0.5, 0.5}, {170, 50, 0.5, 0.5}}},
                      {{100, 150, 0.5, 0.5}, {170, 220, 0.5, 0.5, false, false, 70}}},
        DetectionCase{"CutAtStartStartsNoInterval",
                      {600, {{0, 30, 0.5, 0.5}, {200, 50, 0.5, 0.5}, {400, 50, 0.5, 0.5}}},
                      {{0, 30, 0.5, 0.5, true},
                       {200, 250, 0.5, 0.5},
                       {400, 450, 0.5, 0.5, false, false, 200}}},
        DetectionCase{"TooLittleSilenceBeforeFirstBeep",
                      {300, {{10, 50, 0.5, 0.5}}},
                      {{10, 60, 0.5, 0.5, true}}},
        DetectionCase{"CutAtEnd",
                      {500, {{100, 50, 0.5, 0.5}, {480, 50, 0.5, 0.5}}},
                      {{100, 150, 0.5, 0.5}, {480, 500, 0.5, 0.5, false, true, 380}}},
        DetectionCase{"EndsLessThanMinSilenceBeforeTheEnd",
                      {500, {{100, 50, 0.5, 0.5}, {440, 50, 0.5, 0.5}}},
                      {{100, 150, 0.5, 0.5}, {440, 490, 0.5, 0.5, false, true, 340}}},
        DetectionCase{"SoundingThroughout",
                      {200, {{0, 200, 0.5, 0.5}}},
                      {{0, 200, 0.5, 0.5, true, true}}}),
    [](const ::testing::TestParamInfo<DetectionCase>& row) { return std::string(row.param.name); });

TEST(BeepDetectionSettings, ThresholdAndMinSilenceApply)
{
    // Pauses of 10 ms and 190 ms, and one beep far quieter than the rest, so that each setting
    // alone changes which onsets are found.
    const Scene scene{600, {{100, 50, 0.01, 0.01}, {160, 50, 0.5, 0.5}, {400, 50, 0.5, 0.5}}};
    TempFile file(WavBytes(Render(scene)));
    struct Row {
        DetectorSettings settings;
        std::vector<double> onsetsMs;
    };
    const Row rows[] = {
        {{0.001, 20}, {100, 400}},  // the 10 ms gap does not split
        {{0.001, 5}, {100, 160, 400}},
        {{0.02, 20}, {160, 400}},   // the quiet beep is not heard
        {{0, 20}, {100, 400}},      // any sample that is not zero sounds
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("threshold " + std::to_string(row.settings.threshold) + ", min silence "
                     + std::to_string(row.settings.minSilenceMs));
        RecordingReport report;
        std::string error;
        ASSERT_TRUE(AnalyseRecording(file.Path(), row.settings, report, error)) << error;
        // All onsets in the scene are multiples of 10 ms, which is 441 whole frames at 44100 Hz.
        // Nothing is rounded on the way to frames, so the vectors can be compared for equality.
        std::vector<double> onsets;
        for (const Beep& beep : report.beeps)
            onsets.push_back(FramesToMs(beep.onsetFrame, kRate));
        EXPECT_EQ(onsets, row.onsetsMs);
    }
}

TEST(BeepDetectionMedian, OddAndEvenCounts)
{
    // No values give no median rather than 0, which would pass for a measured interval.
    EXPECT_EQ(Median({}), std::nullopt);
    EXPECT_EQ(Median({300}), 300);
    // The input is out of order on purpose: the middle element as given is 100, the median 300.
    EXPECT_EQ(Median({400, 100, 300}), 300);
    // An even count takes the mean of the two middle values, here 200 and 300.
    EXPECT_EQ(Median({400, 100, 300, 200}), 250);
}

}  // namespace
