// How readable a text colour is on a background, and the text colour a
// control takes on one of the window's own background colours.
#include "contrast.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct RatioRow {
    const char* name;
    QColor a, b;
    double ratio;
};

void PrintTo(const RatioRow& row, std::ostream* out)
{
    *out << row.name;
}

// Worked values: black on white is the largest ratio, 21; #767676 is the
// lightest grey that keeps 4.5:1 on white; white digits on the alarm colour
// are the fault the readout had in a dark scheme.
const RatioRow kRatioRows[] = {
    {"BlackOnWhite", QColor(0, 0, 0), QColor(255, 255, 255), 21.0},
    {"WhiteOnBlackTheSame", QColor(255, 255, 255), QColor(0, 0, 0), 21.0},
    {"OneColourOnItself", QColor(255, 192, 192), QColor(255, 192, 192), 1.0},
    {"LightestGreyReadableOnWhite", QColor(0x76, 0x76, 0x76), QColor(255, 255, 255), 4.54},
    {"WhiteOnTheAlarmColour", QColor(255, 255, 255), QColor(255, 192, 192), 1.55},
    {"BlackOnTheAlarmColour", QColor(0, 0, 0), QColor(255, 192, 192), 13.55},
    {"PureRedOnWhite", QColor(255, 0, 0), QColor(255, 255, 255), 4.0},
};

class ContrastRatioTable : public ::testing::TestWithParam<RatioRow> {};

TEST_P(ContrastRatioTable, IsTheGuidelinesRatioOfTheTwoLuminances)
{
    const RatioRow& row = GetParam();
    EXPECT_NEAR(Contrast::Ratio(row.a, row.b), row.ratio, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Rows, ContrastRatioTable, ::testing::ValuesIn(kRatioRows),
                         [](const auto& row) { return std::string(row.param.name); });

struct TextRow {
    const char* name;
    QColor background, desktopText;
    QColor text;
};

void PrintTo(const TextRow& row, std::ostream* out)
{
    *out << row.name;
}

const TextRow kTextRows[] = {
    // The light scheme's black text stays on the readout's white and alarm
    // colour, so that nothing changes there.
    {"LightSchemeOnWhiteKeepsItsText", QColor(255, 255, 255), QColor(0, 0, 0), QColor(0, 0, 0)},
    {"LightSchemeOnTheAlarmColourKeepsItsText", QColor(255, 192, 192), QColor(0, 0, 0), QColor(0, 0, 0)},
    {"DarkGreyTextReadableOnWhiteIsKept", QColor(255, 255, 255), QColor(0x23, 0x26, 0x29), QColor(0x23, 0x26, 0x29)},
    // A dark scheme's white text is not readable on the window's own light
    // colours: black is.
    {"DarkSchemeOnWhiteTakesBlack", QColor(255, 255, 255), QColor(255, 255, 255), QColor(0, 0, 0)},
    {"DarkSchemeOnTheAlarmColourTakesBlack", QColor(255, 192, 192), QColor(255, 255, 255), QColor(0, 0, 0)},
    // Black text on a dark fill of the window's own takes white.
    {"BlackTextOnNavyTakesWhite", QColor(0, 0, 128), QColor(0, 0, 0), QColor(255, 255, 255)},
    // Just below 4.5:1 is not enough.
    {"GreyJustBelowTheRatioIsReplaced", QColor(255, 255, 255), QColor(0x77, 0x77, 0x77), QColor(0, 0, 0)},
};

class ReadableTextTable : public ::testing::TestWithParam<TextRow> {};

TEST_P(ReadableTextTable, KeepsTheDesktopsTextWhereReadableAndOtherwiseTakesBlackOrWhite)
{
    const TextRow& row = GetParam();
    const QColor text = Contrast::ReadableTextOn(row.background, row.desktopText);
    EXPECT_EQ(text.name().toStdString(), row.text.name().toStdString());
    EXPECT_GE(Contrast::Ratio(text, row.background), Contrast::kReadable);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadableTextTable, ::testing::ValuesIn(kTextRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
