// The table reporter that the benchmarks' rows come from: a benchmark that
// ends in an error fails the run (scripts/bench then says a figure could not
// be taken), one that runs gives its median. Google Benchmark reports an
// error in a different field from 1.8 on; both must be read.

#include "child_process.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct ProbeRow {
    const char* name;
    const char* filter;  // the probe's benchmarks that run
    int status;          // what the probe exits with
};

void PrintTo(const ProbeRow& row, std::ostream* out)
{
    *out << row.name;
}

class ReporterTable : public ::testing::TestWithParam<ProbeRow> {};

TEST_P(ReporterTable, FailsTheRunOnlyWhenABenchmarkEndsInAnError)
{
    const ProbeRow& row = GetParam();
    const soundtest::ChildRun run = soundtest::RunChild(
        {REPORTER_PROBE, std::string("--benchmark_filter=") + row.filter},
        soundtest::EnvironmentWith({}));
    EXPECT_EQ(run.status, row.status) << run.out << run.err;
    // The benchmark that ran has its median all the same.
    EXPECT_EQ(run.out.find("median of Counts: 0 ns"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("median of Counts: "), std::string::npos) << run.out;
}

const ProbeRow kRows[] = {
    {"AllRun", "^Counts$", 0},
    {"OneEndsInAnError", "^(Counts|FailsWithError)$", 1},
};

INSTANTIATE_TEST_SUITE_P(Rows, ReporterTable, ::testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
