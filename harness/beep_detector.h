#pragma once

// Finding beeps in a recording of a sink monitor.
//
// A frame is loud when the magnitude of its left or right sample is above the
// threshold (full-scale units); a null sink's idle output is exact zeros,
// which a threshold of 0 already tells apart. A beep begins at a loud frame
// that follows at least `minSilenceMs` of quiet frames, and ends after its
// last loud frame once that much quiet has followed. Quiet stretches shorter
// than that belong to the beep.
//
// Its levels are the RMS of each channel over that channel's sound, from the
// beep's first to its last loud frame. A stretch of at least `minGapMs` in
// which a channel is quiet is a gap in its sound, as a sound server leaves
// when it misses a cycle (on PipeWire the two channels may even lose
// different spans): it is left out of that channel's level, and the beep's
// gaps are the longer total of its two channels. A shorter quiet stretch (a
// zero crossing) counts towards the level. A channel that is quiet all
// through the beep has level 0 and no gaps.
//
// A beep that sounds before the recording has shown `minSilenceMs` of quiet
// may have begun before the recording did: it is marked cut at the start and
// its onset is not a true onset. One still sounding, or followed by less than
// `minSilenceMs` of quiet when the recording ends, is marked cut at the end.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "recording_reader.h"
#include "silence.h"

struct DetectorSettings {
    double threshold = 0.001;  // a sample's magnitude, full scale = 1; 0.001 is -60 dBFS
    double minSilenceMs = kQuietBetweenBeepsMs;
    double minGapMs = 1;  // well above a zero crossing of a tone in the hearing range
};

struct Beep {
    uint64_t onsetFrame = 0;  // first loud frame
    uint64_t endFrame = 0;    // one past the last loud frame
    double rmsLeft = 0;       // full-scale units
    double rmsRight = 0;
    uint64_t gapFrames = 0;   // frames in gaps of its sound, the channel with more
    bool cutAtStart = false;
    bool cutAtEnd = false;
};

// Fed block by block, so that a recording of any length needs little memory.
class BeepDetector {
public:
    BeepDetector(const DetectorSettings& settings, uint32_t rate);

    void Feed(std::span<const StereoFrame> frames);
    // Ends the recording and returns every beep in order.
    std::vector<Beep> Finish();

private:
    struct Sums {
        double left = 0;
        double right = 0;
        uint64_t frames = 0;
    };

    // One channel's part of the beep being found.
    struct Channel {
        double sound = 0;          // squares of its sound so far
        uint64_t soundFrames = 0;
        double quiet = 0;          // squares of its current quiet stretch
        uint64_t quietFrames = 0;
        uint64_t gapFrames = 0;
    };

    void Take(Channel& channel, double sample, bool loud);
    // Ends a quiet stretch of `channel` that lies inside the beep, all but
    // its last `tailFrames` (squares `tail`).
    void Settle(Channel& channel, uint64_t tailFrames, double tail) const;
    void CloseBeep();

    double threshold_;
    uint64_t minSilenceFrames_;
    uint64_t minGapFrames_;
    uint64_t position_ = 0;   // frames fed so far
    uint64_t quietRun_ = 0;   // quiet frames since the last loud one (or the start)
    bool inBeep_ = false;
    Beep current_;
    Channel left_;
    Channel right_;
    Sums pending_;            // squares of the quiet frames after the last loud one
    std::vector<Beep> beeps_;
};

struct RecordingReport {
    std::string path;
    RecordingFormat format;
    uint64_t frames = 0;
    bool headerIncomplete = false;
    std::vector<Beep> beeps;
};

// Reads and analyses one recording. On failure returns false with the reason
// in `error`.
bool AnalyseRecording(const std::string& path, const DetectorSettings& settings, RecordingReport& report,
                      std::string& error);

double FramesToMs(uint64_t frames, uint32_t rate);

// For each beep, the time in milliseconds from the onset of the beep before
// it to its own; none for the first beep, and none after a beep cut at the
// start, which has no true onset.
std::vector<std::optional<double>> IntervalsMs(const RecordingReport& report);

// The median (mean of the middle two for an even count); none when empty.
std::optional<double> Median(std::vector<double> values);
