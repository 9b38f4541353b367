#pragma once

// Runs Google Benchmark's registered benchmarks with the console output on
// standard error, and keeps the median time of each, for the table's rows.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

// argv with the options the table relies on put first, so that the caller's
// own options win: `repetitions` repetitions in random order, aggregates
// only.
std::vector<char*> WithDefaults(int argc, char** argv, int repetitions);

class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter();
    void ReportRuns(const std::vector<Run>& runs) override;

    // The median real time of benchmark `name` over its repetitions, in
    // nanoseconds; 0 when it did not run.
    double MedianNs(const std::string& name) const;
    // True when a benchmark reported an error.
    bool Failed() const { return failed_; }

private:
    std::map<std::string, double> medians_;
    bool failed_ = false;
};

}  // namespace bench
