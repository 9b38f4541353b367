/*
 * Finds the beeps in a recording and measures when they start and end and how loud each side is.
 * AnalyseRecording reads the file in blocks, passes them to Feed in order and collects the beeps
 * with Finish. The detector keeps its position and sums between calls, so a beep may span blocks.
 * IntervalsMs works on the finished report, and Median reduces a list of values to one.
 */
#include "beep_detector.h"

#include <algorithm>
#include <cmath>

// 10 ms at 44.1 kHz is 441 frames. The minimum of one frame lets a beep on the very first frame
// still be marked as cut at the start.
BeepDetector::BeepDetector(const DetectorSettings& settings, uint32_t rate)
    : threshold_(settings.threshold),
      minSilenceFrames_(std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(settings.minSilenceMs * rate / 1000))))
{
}

void BeepDetector::Feed(std::span<const StereoFrame> frames)
{
    for (const StereoFrame& frame : frames) {
        const double left = frame.left * frame.left;
        const double right = frame.right * frame.right;
        // One side above the threshold is enough; a level equal to it counts as quiet.
        const bool loud = std::max(std::fabs(frame.left), std::fabs(frame.right)) > threshold_;
        if (loud) {
            if (!inBeep_) {
                inBeep_ = true;
                current_ = Beep{};
                current_.onsetFrame = position_;
                // At the start of the recording nothing says how long it
                // had been quiet before.
                current_.cutAtStart = quietRun_ < minSilenceFrames_;
                committed_ = pending_ = Sums{};
            }
            // Quiet frames wait in pending_ until sound returns, so gaps inside a beep count
            // towards its RMS and the silence after it does not. Three loud, two quiet and one
            // loud frame make six committed frames.
            committed_.left += pending_.left + left;
            committed_.right += pending_.right + right;
            committed_.frames += pending_.frames + 1;
            pending_ = Sums{};
            // One past the last loud frame.
            current_.endFrame = position_ + 1;
            quietRun_ = 0;
        } else {
            ++quietRun_;
            if (inBeep_) {
                pending_.left += left;
                pending_.right += right;
                ++pending_.frames;
                if (quietRun_ >= minSilenceFrames_)
                    CloseBeep();
            }
        }
        ++position_;
    }
}

// The division is sound because a beep opens with a loud frame, so committed_.frames is at least
// 1.
void BeepDetector::CloseBeep()
{
    const auto frames = static_cast<double>(committed_.frames);
    current_.rmsLeft = std::sqrt(committed_.left / frames);
    current_.rmsRight = std::sqrt(committed_.right / frames);
    beeps_.push_back(current_);
    inBeep_ = false;
}

// Call once, after the last Feed, since the list is moved out. A beep still open here is marked as
// cut, even if some quiet frames followed it.
std::vector<Beep> BeepDetector::Finish()
{
    if (inBeep_) {
        current_.cutAtEnd = true;
        CloseBeep();
    }
    return std::move(beeps_);
}

// When a read fails midway, the format and frame count are already in report but the beeps have
// not been set.
bool AnalyseRecording(const std::string& path, const DetectorSettings& settings, RecordingReport& report,
                      std::string& error)
{
    RecordingReader reader;
    if (!reader.Open(path, error))
        return false;
    report.path = path;
    report.format = reader.Format();
    report.frames = reader.FrameCount();
    report.headerIncomplete = reader.HeaderIncomplete();

    BeepDetector detector(settings, report.format.rate);
    std::vector<StereoFrame> block(16384);
    for (;;) {
        const long count = reader.Read(block, error);
        if (count < 0)
            return false;
        if (count == 0)
            break;
        // A read may fill part of the block; the rest holds old frames.
        detector.Feed(std::span(block).first(static_cast<size_t>(count)));
    }
    report.beeps = detector.Finish();
    return true;
}

double FramesToMs(uint64_t frames, uint32_t rate)
{
    return static_cast<double>(frames) * 1000.0 / rate;
}

std::vector<std::optional<double>> IntervalsMs(const RecordingReport& report)
{
    std::vector<std::optional<double>> intervals;
    for (size_t i = 0; i < report.beeps.size(); ++i) {
        // Keeps one entry per beep. It is empty for the first beep and after one cut at the start,
        // whose true onset is unknown.
        if (i == 0 || report.beeps[i - 1].cutAtStart) {
            intervals.emplace_back();
            continue;
        }
        intervals.emplace_back(
            FramesToMs(report.beeps[i].onsetFrame - report.beeps[i - 1].onsetFrame, report.format.rate));
    }
    return intervals;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 1, 2, 4, 10 gives 3.
std::optional<double> Median(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[middle];
    return (values[middle - 1] + values[middle]) / 2;
}
