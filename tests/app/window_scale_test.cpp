// How many twips a logical pixel holds on a desktop, from its resolution,
// its font and its screen's available area, and where the grown window goes.
#include "window_scale.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// The client area's designed size, twips.
const QSizeF kClient(4968, 8940);
const QRect kLargeScreen(0, 0, 2560, 1600);

struct ScaleRow {
    const char* name;
    DesktopMeasures desktop;
    double twipsPerPixel;
};

void PrintTo(const ScaleRow& row, std::ostream* out)
{
    *out << row.name;
}

const ScaleRow kScaleRows[] = {
    {"UsualDesktopIsTheDesign", {96, 10, kLargeScreen}, 15},
    {"SmallerFontKeepsTheDesign", {96, 9, kLargeScreen}, 15},
    {"TextScalingTo144Dpi", {144, 9, kLargeScreen}, 10},
    {"SixteenPointFont", {96, 16, kLargeScreen}, 9.375},
    {"ElevenPointFontAt120Dpi", {120, 11, kLargeScreen}, 1440 / (120 * 1.1)},
    {"LowResolutionShrinksAsItsTextDoes", {72, 9, kLargeScreen}, 20},
    // 144 dpi and 16 points would make the client area 1430 pixels high.
    {"GrowthStopsAtTheAvailableArea", {144, 16, QRect(0, 25, 1920, 1023)}, 8940.0 / 1022},
    {"WidthCountsToo", {144, 16, QRect(0, 25, 600, 2000)}, 4968.0 / 599},
    {"KeepsTheDesignWhereEvenThatDoesNotFit", {96, 16, QRect(0, 25, 800, 475)}, 15},
    {"NoScreenAtAll", {144, 10, QRect()}, 10},
};

class ScaleTable : public ::testing::TestWithParam<ScaleRow> {};

TEST_P(ScaleTable, TwipsPerPixelFollowTheResolutionAndFontWithinTheScreen)
{
    const ScaleRow& row = GetParam();
    const TwipsScale scale = ScaleFor(row.desktop, kClient);
    EXPECT_NEAR(scale.TwipsPerPixel(), row.twipsPerPixel, 1e-9);
    if (!row.desktop.available.isEmpty() && row.twipsPerPixel < TwipsScale::kDesigned) {
        // The window's box at its designed place, each edge rounded.
        const QSize window = scale.Box(2292, 1668, kClient.width(), kClient.height()).size();
        EXPECT_LE(window.width(), row.desktop.available.width());
        EXPECT_LE(window.height(), row.desktop.available.height());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ScaleTable, ::testing::ValuesIn(kScaleRows),
                         [](const auto& row) { return std::string(row.param.name); });

// At the design's 15 twips a pixel the boxes are those the window has
// always had: each edge on the nearest pixel.
TEST(TwipsScale, DesignedScaleGivesTheDesignedBoxes)
{
    const TwipsScale scale;
    EXPECT_EQ(scale.Box(2292, 1668, 4968, 8940), QRect(153, 111, 331, 596));
    EXPECT_EQ(scale.Box(1920, 7260, 615, 255), QRect(128, 484, 41, 17));
    EXPECT_EQ(scale.ToTwips(52), 780);
}

struct PlaceRow {
    const char* name;
    QRect client;
    QRect available;
    QPoint place;
};

void PrintTo(const PlaceRow& row, std::ostream* out)
{
    *out << row.name;
}

// The designed window at 15 twips a pixel; at 10 twips a pixel the window
// asks for (229, 167) and is 497 x 894.
const QSize kDesigned(331, 596);
const QRect kDesignedWindow(153, 111, 331, 596);
const QRect kGrownWindow(229, 167, 497, 894);

const PlaceRow kPlaceRows[] = {
    {"DesignedSizeStaysWhereItIs", kDesignedWindow, QRect(0, 25, 800, 775), {153, 111}},
    {"DesignedSizeStaysAlsoPastTheEdge", kDesignedWindow, QRect(0, 25, 800, 575), {153, 111}},
    {"GrownWindowThatFitsStays", kGrownWindow, QRect(0, 25, 1920, 1175), {229, 167}},
    {"GrownWindowPastTheBottomMovesUp", kGrownWindow, QRect(0, 25, 1920, 1023), {229, 154}},
    {"GrownWindowPastTheRightMovesLeft", kGrownWindow, QRect(0, 25, 700, 1175), {203, 167}},
    {"MovesNoHigherThanTheAvailableAreasTop", kGrownWindow, QRect(0, 25, 1920, 700), {229, 25}},
    {"MovesNoFurtherLeftThanTheAvailableAreasLeft", kGrownWindow, QRect(100, 25, 400, 1175), {100, 167}},
};

class PlaceTable : public ::testing::TestWithParam<PlaceRow> {};

TEST_P(PlaceTable, GrowthNeverPushesTheWindowPastTheAvailableArea)
{
    const PlaceRow& row = GetParam();
    EXPECT_EQ(PlaceWithin(row.client, row.available, kDesigned), row.place);
}

INSTANTIATE_TEST_SUITE_P(Rows, PlaceTable, ::testing::ValuesIn(kPlaceRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
