/*
 * Cuts interleaved samples into consecutive 10 ms windows and measures each one. Windows sums the
 * squares of each channel for the RMS and counts zero crossings, then MarkGaps goes over the same
 * frames again to flag windows touched by a short silence. ToneInWindow works apart from these,
 * splitting one channel of one window into a tone and the rest.
 */
#include "recorded_windows.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "silence.h"

namespace soundtest {

namespace {

// Marks the windows that a gap touches.
void MarkGaps(const std::vector<int16_t>& samples, size_t fromFrame, unsigned channels, std::vector<Window>& windows)
{
    const size_t end = fromFrame + windows.size() * kWindowFrames;
    // Stays false until the first sounding frame, so leading silence is no gap. Silence that lasts
    // to the end is none either, as marking happens only when sound returns.
    bool heard = false;  // sound before the current quiet
    size_t quietFrom = fromFrame;
    for (size_t i = fromFrame; i < end; ++i) {
        if (IsDigitalSilence(&samples[channels * i], channels))
            continue;
        // At 44100 frames a second, silence over frames 430 to 899, counted from frame 0, is
        // judged at i = 900: quiet is 470, between 44 and 4410, so windows 0 to 2 are marked.
        const size_t quiet = i - quietFrom;
        if (heard && quiet >= kGapFrames && quiet <= kLongestGapFrames) {
            for (size_t w = (quietFrom - fromFrame) / kWindowFrames; w <= (i - 1 - fromFrame) / kWindowFrames; ++w)
                windows[w].gap = true;
        }
        heard = true;
        quietFrom = i + 1;
    }
}

}  // namespace

std::vector<Window> Windows(const std::vector<int16_t>& samples, size_t fromFrame, unsigned channels)
{
    std::vector<Window> windows;
    const size_t frames = samples.size() / channels;
    std::vector<double> sums(channels);
    for (size_t start = fromFrame; start + kWindowFrames <= frames; start += kWindowFrames) {
        std::fill(sums.begin(), sums.end(), 0.0);
        Window window;
        for (size_t i = start; i < start + kWindowFrames; ++i) {
            const int16_t* frame = &samples[channels * i];
            for (unsigned c = 0; c < channels; ++c)
                sums[c] += static_cast<double>(frame[c]) * frame[c];
            // The pair that straddles the window's start counts too, so a window of
            // whole periods always holds the same number of crossings.
            if (i > 0 && samples[channels * (i - 1)] < 0 && frame[0] >= 0)
                ++window.leftCrossings;
        }
        window.left = std::sqrt(sums[0] / kWindowFrames);
        // Reads the second sum, so `channels` must be at least 2.
        window.right = std::sqrt(sums[1] / kWindowFrames);
        window.loudest = std::sqrt(*std::max_element(sums.begin(), sums.end()) / kWindowFrames);
        windows.push_back(window);
    }
    MarkGaps(samples, fromFrame, channels, windows);
    return windows;
}

ToneHeard ToneInWindow(const std::vector<int16_t>& samples, unsigned channels, size_t firstFrame, unsigned channel,
                       double hertz)
{
    // The tone's part: the samples' projection on its sine and cosine.
    double in = 0, quadrature = 0, all = 0;
    // The caller must see to it that the whole window lies within `samples`.
    for (size_t i = 0; i < kWindowFrames; ++i) {
        const double x = samples[channels * (firstFrame + i) + channel];
        const double phase = 2 * std::numbers::pi * hertz * static_cast<double>(i) / kRecordRate;
        in += x * std::cos(phase);
        quadrature += x * std::sin(phase);
        all += x * x;
    }
    // A sine of amplitude A projects to A * kWindowFrames / 2, hence the factor 2. With A = 1000
    // the power is 500000 and the RMS about 707.
    const double amplitude = 2 * std::hypot(in, quadrature) / kWindowFrames;
    const double power = amplitude * amplitude / 2;
    // For a pure tone, rounding can bring the difference just below zero, whose square root would
    // be NaN.
    return {std::sqrt(power), std::sqrt(std::max(0.0, all / kWindowFrames - power))};
}

}  // namespace soundtest
