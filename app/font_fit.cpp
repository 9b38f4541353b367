#include "font_fit.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kFontStep = 0.5;  // points
constexpr double kSmallestPoints = 6.0;
// The layout's boxes fit a font about four fifths the size of the usual
// desktop font: the likely step is the one nearest to that.
constexpr double kLikelyShare = 0.8;

double PointsAt(double desktopPoints, int steps)
{
    return desktopPoints - steps * kFontStep;
}

// The first step at or below the smallest size: the search goes no further.
int LowestStep(double desktopPoints)
{
    return std::max(0, static_cast<int>(std::ceil((desktopPoints - kSmallestPoints) / kFontStep)));
}

int LikelyStep(double desktopPoints)
{
    return std::clamp(static_cast<int>(std::lround(desktopPoints * (1 - kLikelyShare) / kFontStep)), 0,
                      LowestStep(desktopPoints));
}

// Whether every caption fits at a size. Once all have fitted at one size,
// those with the least room to spare are tried first, so that a size too
// large shows at its first caption.
class Captions {
public:
    Captions(std::vector<CaptionBox> captions, const MeasureText& measure) : measure_(measure)
    {
        for (CaptionBox& caption : captions)
            captions_.push_back({std::move(caption)});
    }

    bool FitAt(double points)
    {
        for (Caption& caption : captions_) {
            const TextExtent extent = measure_(caption.box.text, points);
            if (extent.width > caption.box.width || (caption.box.height > 0 && extent.height > caption.box.height))
                return false;
            caption.used = caption.box.width > 0 ? static_cast<double>(extent.width) / caption.box.width : 0;
        }
        if (!tightestFirst_) {
            std::stable_sort(captions_.begin(), captions_.end(),
                             [](const Caption& a, const Caption& b) { return a.used > b.used; });
            tightestFirst_ = true;
        }
        return true;
    }

private:
    struct Caption {
        CaptionBox box;
        double used = 0;  // the share of the width taken at the last size
    };
    std::vector<Caption> captions_;
    const MeasureText& measure_;
    bool tightestFirst_ = false;
};

}  // namespace

double LikelyFontSize(double desktopPoints)
{
    return PointsAt(desktopPoints, LikelyStep(desktopPoints));
}

// The search starts from the likely size and measures one size either side
// of the answer.
double FitFontSize(double desktopPoints, std::vector<CaptionBox> captions, const MeasureText& measure)
{
    Captions fitting(std::move(captions), measure);
    const int lowest = LowestStep(desktopPoints);
    int steps = LikelyStep(desktopPoints);
    if (fitting.FitAt(PointsAt(desktopPoints, steps))) {
        while (steps > 0 && fitting.FitAt(PointsAt(desktopPoints, steps - 1)))
            --steps;
    } else {
        while (steps < lowest && !fitting.FitAt(PointsAt(desktopPoints, ++steps))) {
        }
    }
    return PointsAt(desktopPoints, steps);
}
