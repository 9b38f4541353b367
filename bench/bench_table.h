#pragma once

// What the benchmark programs share: order statistics, and the rows of the
// table that scripts/bench prints.
//
// A row goes to standard output as one line of tab-separated fields:
//   row  id  figure  ours  peer  ratio  target  holds  why
// where holds is "yes", "no" or "-" (no target), and why is the reason the
// code is left as it is where the target is missed, or empty where a miss
// would be a fault to look into: scripts/bench lists the rows of a run that
// miss, each with its why, under the table. Everything else a benchmark says
// goes to standard error.

#include <string>
#include <vector>

namespace bench {

// The median, the mean of the middle two for an even count; 0 when empty.
double Median(std::vector<double> values);

// The nearest-rank percentile: the smallest value with at least `percent`
// of the values at or below it; 0 when empty.
double Percentile(std::vector<double> values, double percent);

// A number with `decimals` places.
std::string Fixed(double value, int decimals);

// "0.42x"
std::string Ratio(double ours, double peer);

struct Row {
    std::string id;
    std::string figure;
    std::string ours;
    std::string peer;
    std::string ratio;
    std::string target;
    std::string holds;  // "yes", "no", "-"
    std::string why{};  // of a miss; one line, no tab
};

void PrintRow(const Row& row);

inline std::string Holds(bool held)
{
    return held ? "yes" : "no";
}

}  // namespace bench
