#pragma once

// Runs Google Benchmark's registered benchmarks with the console output on
// standard error, and keeps the median time of each, for the table's rows.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter();

    // Runs the registered benchmarks, `repetitions` times each in random
    // order, so that a change of load falls on all alike; the command
    // line's own benchmark options win. False when one reported an error.
    bool RunAll(int argc, char** argv, int repetitions);
    void ReportRuns(const std::vector<Run>& runs) override;

    // The median real time of benchmark `name` over its repetitions, in
    // nanoseconds; 0 when it did not run.
    double MedianNs(const std::string& name) const;

private:
    std::map<std::string, double> medians_;
    bool failed_ = false;
};

}  // namespace bench
