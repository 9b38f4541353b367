/*
 * Turns a recording into beeps with levels, gaps and timing. AnalyseRecording passes blocks to
 * Feed, which carries its state from call to call, so a beep may span blocks. Feed sorts each
 * sample of a beep through Take; Settle decides whether a finished quiet stretch was sound or gap,
 * and CloseBeep stores the result. Finish must come after the last Feed, as it closes an open beep
 * and gives the list away.
 */
#include "beep_detector.h"

#include <algorithm>
#include <cmath>

// Both lengths become whole frames: 1 ms at 48000 Hz gives 48. The floor of 1 keeps a beep at the
// very first frame marked as cut even when the silence setting is 0.
BeepDetector::BeepDetector(const DetectorSettings& settings, uint32_t rate)
    : threshold_(settings.threshold),
      minSilenceFrames_(std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(settings.minSilenceMs * rate / 1000)))),
      minGapFrames_(std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(settings.minGapMs * rate / 1000))))
{
}

void BeepDetector::Feed(std::span<const StereoFrame> frames)
{
    for (const StereoFrame& frame : frames) {
        const bool loudLeft = std::fabs(frame.left) > threshold_;
        const bool loudRight = std::fabs(frame.right) > threshold_;
        if (loudLeft || loudRight) {
            if (!inBeep_) {
                inBeep_ = true;
                current_ = Beep{};
                current_.onsetFrame = position_;
                // At the start of the recording nothing says how long it
                // had been quiet before.
                current_.cutAtStart = quietRun_ < minSilenceFrames_;
                left_ = right_ = Channel{};
            }
            Take(left_, frame.left, loudLeft);
            Take(right_, frame.right, loudRight);
            // Restarted at each loud frame, so at closing it holds just the trailing quiet that
            // both channels share.
            pending_ = Sums{};
            current_.endFrame = position_ + 1;
            quietRun_ = 0;
        } else {
            ++quietRun_;
            if (inBeep_) {
                Take(left_, frame.left, false);
                Take(right_, frame.right, false);
                pending_.left += frame.left * frame.left;
                pending_.right += frame.right * frame.right;
                ++pending_.frames;
                if (quietRun_ >= minSilenceFrames_)
                    CloseBeep();
            }
        }
        ++position_;
    }
}

void BeepDetector::Take(Channel& channel, double sample, bool loud)
{
    if (!loud) {
        channel.quiet += sample * sample;
        ++channel.quietFrames;
        return;
    }
    Settle(channel, 0, 0);
    channel.sound += sample * sample;
    ++channel.soundFrames;
}

void BeepDetector::Settle(Channel& channel, uint64_t tailFrames, double tail) const
{
    // The tail is part of this stretch, so the subtraction cannot wrap. With a minimum gap of 48,
    // 2450 quiet frames less a tail of 2400 leave 50, a gap; a tail of 2410 leaves 40, which join
    // the sound.
    const uint64_t frames = channel.quietFrames - tailFrames;
    if (frames >= minGapFrames_) {
        channel.gapFrames += frames;
    } else {
        channel.sound += channel.quiet - tail;
        channel.soundFrames += frames;
    }
    channel.quiet = 0;
    channel.quietFrames = 0;
}

void BeepDetector::CloseBeep()
{
    // The quiet after the last loud frame is not the beep's.
    Settle(left_, pending_.frames, pending_.left);
    Settle(right_, pending_.frames, pending_.right);
    const auto level = [](const Channel& channel) {
        return channel.soundFrames > 0 ? std::sqrt(channel.sound / static_cast<double>(channel.soundFrames)) : 0.0;
    };
    current_.rmsLeft = level(left_);
    current_.rmsRight = level(right_);
    // A channel with no sound frames may still have collected a gap; counting it would report a
    // silent channel as missing sound.
    current_.gapFrames = std::max(left_.soundFrames > 0 ? left_.gapFrames : 0,
                                  right_.soundFrames > 0 ? right_.gapFrames : 0);
    beeps_.push_back(current_);
    inBeep_ = false;
}

std::vector<Beep> BeepDetector::Finish()
{
    if (inBeep_) {
        current_.cutAtEnd = true;
        CloseBeep();
    }
    return std::move(beeps_);
}

bool AnalyseRecording(const std::string& path, const DetectorSettings& settings, RecordingReport& report,
                      std::string& error)
{
    RecordingReader reader;
    if (!reader.Open(path, error))
        return false;
    // Filled before reading starts, so a later read error leaves these fields set but the beeps as
    // the caller passed them.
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
        // Testing i first keeps the lookup of the beep before from running off the front. Each
        // beep gets an entry, so results match report.beeps by index.
        if (i == 0 || report.beeps[i - 1].cutAtStart) {
            intervals.emplace_back();
            continue;
        }
        intervals.emplace_back(
            FramesToMs(report.beeps[i].onsetFrame - report.beeps[i - 1].onsetFrame, report.format.rate));
    }
    return intervals;
}

std::optional<double> Median(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    // Four values give a middle of 2: sorted 1, 2, 3, 4 yields (2 + 3) / 2 = 2.5.
    const size_t middle = values.size() / 2;
    if (values.size() % 2 == 1)
        return values[middle];
    return (values[middle - 1] + values[middle]) / 2;
}
