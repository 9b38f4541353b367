// Says what the warning must do with the obstacle's centre at given points
// of the drawing area: one row a point, for scripts and report writers.
//
//   position-oracle [--front-device=N] [--rear-device=N] [X Y]...

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "position_oracle.h"

namespace {

constexpr const char* kUsage =
    "usage: position-oracle [--front-device=N] [--rear-device=N] [X Y]...\n"
    "\n"
    "Says what the warning must do with the obstacle's centre at (X, Y), twips\n"
    "of the drawing area, worked out from the car's outline: a 'position' row\n"
    "a point, tab separated, its columns named once by the '#position' header:\n"
    "\n"
    "  x, y             the point as given\n"
    "  zone             front, rear, side or inside\n"
    "  section          left-corner, straight or right-corner in front and\n"
    "                   behind; left or right beside the car; inside\n"
    "  gap              twips between the obstacle's rim and the car (negative\n"
    "                   when they overlap, -1 inside), to 5 decimals\n"
    "  warns            yes when the warning sounds there\n"
    "  device           the device it sounds on: the front or rear one\n"
    "  balance_percent  the balance handed to the device, 0 (left) to 100\n"
    "  left_level, right_level\n"
    "                   the device's levels that it sets, 0 to 65535\n"
    "  period_ms        the time from one beep to the next\n"
    "\n"
    "A value that does not apply is '-'. Without points, reads 'X Y' pairs\n"
    "from standard input, one a line.\n"
    "\n"
    "  --front-device=N  the device picked in the front list (default 0)\n"
    "  --rear-device=N   the device picked in the rear list (default 0)\n"
    "\n"
    "Exit status: 0, or 2 on a usage error or a point that is no number.\n";

// The points stay as text, x and y by turns, so that a row can show them just as they were given;
// an even count is what main's steps of two rely on.
struct Options {
    int frontDevice = 0;
    int rearDevice = 0;
    std::vector<std::string> points;
};

// Takes a whole decimal number from -1 to 32767 and leaves `value` as it was otherwise.
bool ParseInteger(std::string_view text, int& value)
{
    // strtol needs a terminated string, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    const long parsed = std::strtol(copy.c_str(), &end, 10);
    // An empty text would pass the end test, so it is refused by itself; "3x" stops at the x. A
    // number too large for a long comes back as the largest long and fails the range.
    if (copy.empty() || *end != '\0' || parsed < -1 || parsed > 0x7FFF)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// Reads straight into single precision, the form that ExpectAt takes. "nan", "inf" and a number
// too large for a float are refused by the isfinite test. `value` is written even when the result
// is false.
bool ParseCoordinate(const std::string& text, float& value)
{
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(value);
}

// Empty when the command line is good, otherwise what is wrong with it.
std::string Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--front-device=")) {
            if (!ParseInteger(arg.substr(15), options.frontDevice))
                return "--front-device needs a device number";
        } else if (arg.starts_with("--rear-device=")) {
            // 14 is the length of "--rear-device=", as 15 is that of the front option; a changed
            // name needs a changed number.
            if (!ParseInteger(arg.substr(14), options.rearDevice))
                return "--rear-device needs a device number";
        } else if (arg.starts_with("--")) {
            // Just a double dash marks an option, so a negative coordinate such as -5 falls
            // through to the points.
            return "unknown option " + std::string(arg);
        } else {
            options.points.emplace_back(arg);
        }
    }
    if (options.points.size() % 2 != 0)
        return "a point needs both X and Y";
    return {};
}

// Five decimals with the idle zeros cut: 80.50000 becomes 80.5, and 100.00000 becomes 100.
std::string Number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", value);
    std::string shown = text;
    // The point in the text stops the cut, so zeros before it stay: 100.00000 gives "100.", not
    // "1".
    shown.erase(shown.find_last_not_of('0') + 1);
    if (shown.back() == '.')
        shown.pop_back();
    // A tiny negative value such as -0.000001 prints as -0.00000 and would otherwise show as "-0".
    return shown == "-0" ? "0" : shown;
}

template <typename T>
std::string Optional(const std::optional<T>& value)
{
    return value ? std::to_string(*value) : "-";
}

void PrintHeader()
{
    std::printf("#position\tx\ty\tzone\tsection\tgap\twarns\tdevice\tbalance_percent\tleft_level\tright_level"
                "\tperiod_ms\n");
}

// For (2262, 1000) and front device 0 the fields are front, straight, 80, yes, 0, 50, 65535,
// 65535, 180: 680 twips ahead of the corner line less 600, and half way between the corners. The
// order must match PrintHeader.
void PrintRow(const std::string& x, const std::string& y, const oracle::Expectation& expected)
{
    std::printf("position\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", x.c_str(), y.c_str(),
                oracle::NameOf(expected.zone), oracle::NameOf(expected.section), Number(expected.gap).c_str(),
                expected.warns ? "yes" : "no", Optional(expected.device).c_str(),
                Optional(expected.balancePercent).c_str(), Optional(expected.leftLevel).c_str(),
                Optional(expected.rightLevel).c_str(), Optional(expected.periodMs).c_str());
}

// False when a coordinate is no number.
bool Answer(const Options& options, const std::string& x, const std::string& y)
{
    float fx = 0, fy = 0;
    if (!ParseCoordinate(x, fx) || !ParseCoordinate(y, fy)) {
        // Puts the rows already answered ahead of the message when both streams go to one place.
        std::fflush(stdout);
        std::fprintf(stderr, "position-oracle: (%s, %s) is no point\n", x.c_str(), y.c_str());
        return false;
    }
    PrintRow(x, y, oracle::ExpectAt(fx, fy, options.frontDevice, options.rearDevice));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    Options options;
    if (const std::string wrong = Parse(argc, argv, options); !wrong.empty()) {
        std::fprintf(stderr, "position-oracle: %s\n%s", wrong.c_str(), kUsage);
        return 2;
    }
    // Comes before any point is looked at, so the header is there even when the first point is
    // refused.
    PrintHeader();
    // Stops at the first bad point; the rows before it stay printed.
    for (size_t i = 0; i < options.points.size(); i += 2) {
        if (!Answer(options, options.points[i], options.points[i + 1]))
            return 2;
    }
    if (!options.points.empty())
        return 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream fields(line);
        std::string x, y, more;
        // Blank lines and lines whose first word starts with # are passed over, so input may carry
        // comments.
        if (!(fields >> x) || x.starts_with("#"))
            continue;
        // Exactly two words make a point: "1452" and "1452 1000 7" both end the run with 2.
        if (!(fields >> y) || (fields >> more)) {
            std::fprintf(stderr, "position-oracle: '%s' is not 'X Y'\n", line.c_str());
            return 2;
        }
        if (!Answer(options, x, y))
            return 2;
    }
    return 0;
}
