// The choice of the window's font size from its captions and their boxes,
// with texts measured by a rule of thumb instead of a font.
#include "font_fit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

// Each character is as wide as the size in points, a line 1.5 times as
// high.
TextExtent Measure(const QString& text, double points)
{
    return {static_cast<int>(static_cast<double>(text.size()) * points), static_cast<int>(points * 1.5)};
}

struct FitRow {
    const char* name;
    double desktopPoints;
    std::vector<CaptionBox> captions;
    double points;
};

void PrintTo(const FitRow& row, std::ostream* out)
{
    *out << row.name;
}

const QString kTen = QStringLiteral("0123456789");

const FitRow kFitRows[] = {
    {"EveryCaptionFitsTheDesktopsSize", 10, {{kTen, 100, 15}, {kTen, 120, 0}}, 10},
    {"NoCaptions", 10, {}, 10},
    {"WidestThatFitsTheNarrowestBox", 10, {{kTen, 200, 0}, {kTen, 85, 0}}, 8.5},
    {"BetweenTwoStepsTheSmallerOne", 10, {{kTen, 84, 0}}, 8},
    {"BelowTheLikelySize", 10, {{kTen, 70, 0}}, 7},
    {"TheLinesHeightCounts", 10, {{kTen, 200, 11}}, 7.5},
    {"AHeightOfZeroIsNotTheTexts", 10, {{kTen, 200, 0}}, 10},
    {"NothingFitsTheSmallestStep", 10, {{kTen, 10, 0}}, 6},
    {"TheSmallestStepIsTheFirstAtOrBelowSix", 9.25, {{kTen, 10, 0}}, 5.75},
    {"ADesktopFontAtTheSmallestAlready", 6, {{kTen, 10, 0}}, 6},
    {"ALargeDesktopFont", 16, {{kTen, 130, 0}}, 13},
};

class FitTable : public ::testing::TestWithParam<FitRow> {};

TEST_P(FitTable, LargestHalfPointStepAtWhichEveryCaptionFits)
{
    const FitRow& row = GetParam();
    EXPECT_EQ(FitFontSize(row.desktopPoints, row.captions, Measure), row.points);
}

INSTANTIATE_TEST_SUITE_P(Rows, FitTable, ::testing::ValuesIn(kFitRows),
                         [](const auto& row) { return std::string(row.param.name); });

// The layout's boxes fit a font of about four fifths of the usual desktop
// size, on a half-point step, not below the smallest step.
TEST(LikelyFontSize, IsFourFifthsOfTheDesktopsOnAHalfPointStep)
{
    EXPECT_EQ(LikelyFontSize(10), 8);
    EXPECT_EQ(LikelyFontSize(11), 9);
    EXPECT_EQ(LikelyFontSize(9), 7);
    EXPECT_EQ(LikelyFontSize(6.5), 6);
}

}  // namespace
