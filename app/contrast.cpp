/*
 * Weighs each colour's linear light into a luminance, compares two as a ratio, and keeps or
 * replaces a text colour by it.
 */
#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace Contrast {

namespace {

// One sRGB channel, 0 to 255, as linear light.
double Linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * Linear(rgb.red()) + 0.7152 * Linear(rgb.green()) + 0.0722 * Linear(rgb.blue());
}

}  // namespace

double Ratio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // Max over min makes the argument order irrelevant.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableTextOn(const QColor& background, const QColor& preferred)
{
    if (Ratio(preferred, background) >= kReadable)
        return preferred;
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    // The two ratios multiply to 21, so the larger is at least about 4.58, above kReadable; a tie
    // gives black.
    return Ratio(black, background) >= Ratio(white, background) ? black : white;
}

}  // namespace Contrast
