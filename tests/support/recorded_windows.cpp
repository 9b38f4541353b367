#include "recorded_windows.h"

#include <cmath>

#include "silence.h"

namespace soundtest {

namespace {

// Marks the windows that a gap touches.
void MarkGaps(const std::vector<int16_t>& samples, size_t fromFrame, std::vector<Window>& windows)
{
    const size_t end = fromFrame + windows.size() * kWindowFrames;
    bool heard = false;  // sound before the current quiet
    size_t quietFrom = fromFrame;
    for (size_t i = fromFrame; i < end; ++i) {
        if (IsDigitalSilence(samples[2 * i], samples[2 * i + 1]))
            continue;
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

std::vector<Window> Windows(const std::vector<int16_t>& samples, size_t fromFrame)
{
    std::vector<Window> windows;
    const size_t frames = samples.size() / 2;
    for (size_t start = fromFrame; start + kWindowFrames <= frames; start += kWindowFrames) {
        double left = 0;
        double right = 0;
        Window window;
        for (size_t i = start; i < start + kWindowFrames; ++i) {
            const double l = samples[2 * i];
            const double r = samples[2 * i + 1];
            left += l * l;
            right += r * r;
            // The pair that straddles the window's start counts too, so a window of
            // whole periods always holds the same number of crossings.
            if (i > 0 && samples[2 * (i - 1)] < 0 && l >= 0)
                ++window.leftCrossings;
        }
        window.left = std::sqrt(left / kWindowFrames);
        window.right = std::sqrt(right / kWindowFrames);
        windows.push_back(window);
    }
    MarkGaps(samples, fromFrame, windows);
    return windows;
}

}  // namespace soundtest
