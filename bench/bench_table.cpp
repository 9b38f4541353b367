/*
 * Reduces samples to order statistics, each sorting its own copy, formats numbers as text, and
 * writes finished rows to standard output.
 */
#include "bench_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bench {

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Percentile(std::vector<double> values, double percent)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<size_t>(std::ceil(percent / 100 * static_cast<double>(values.size())));
    // Ranks count from 1: 5 values at 50 percent give 2.5, rounded up to rank 3, index 2. The
    // clamp keeps percent 0 from wrapping below index 0.
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Ratio(double ours, double peer)
{
    // A peer with no measurement has a median of 0, which must not become a divisor.
    if (peer <= 0)
        return "-";
    return Fixed(ours / peer, 2) + "x";
}

void PrintRow(const Row& row)
{
    std::printf("row\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", row.id.c_str(), row.figure.c_str(), row.ours.c_str(),
                row.peer.c_str(), row.ratio.c_str(), row.target.c_str(), row.holds.c_str(), row.why.c_str());
    // Piped output is block-buffered; flushing hands over each row even if the run dies later.
    std::fflush(stdout);
}

}  // namespace bench
