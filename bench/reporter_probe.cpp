// The benchmarks' table reporter on two benchmarks of its own, for its test:
// one that runs, one that ends in SkipWithError. Prints the median of the one
// that runs, and exits 1 when the reporter saw an error, as the benchmarks
// whose rows it keeps do.

#include "median_reporter.h"

#include <benchmark/benchmark.h>

#include <iostream>

namespace {

void Counts(benchmark::State& state)
{
    int sum = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(sum += 1);
}

void FailsWithError(benchmark::State& state)
{
    state.SkipWithError("the probe's planned failure");
    for (auto _ : state) {
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("Counts", Counts);
    benchmark::RegisterBenchmark("FailsWithError", FailsWithError);
    bench::MedianReporter reporter;
    const bool ran = reporter.RunAll(argc, argv, 3);
    std::cout << "median of Counts: " << reporter.MedianNs("Counts") << " ns\n";
    return ran ? 0 : 1;
}
