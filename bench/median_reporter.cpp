#include "median_reporter.h"

#include <iostream>
#include <type_traits>

namespace bench {

namespace {

// Whether a run ended in SkipWithError. Google Benchmark up to 1.7 says so in
// the flag error_occurred; from 1.8 on, in skipped, which also tells a run
// skipped on purpose (SkipWithMessage) from one that failed.
template <typename BenchmarkRun>
bool EndedInError(const BenchmarkRun& run)
{
    if constexpr (requires(const BenchmarkRun& r) { r.error_occurred; })
        return run.error_occurred;
    else
        return run.skipped == std::remove_cvref_t<decltype(run.skipped)>::SkippedWithError;
}

// argv with the options the table relies on put first, so that the caller's
// own options win.
std::vector<char*> WithDefaults(int argc, char** argv, int repetitions)
{
    static std::vector<std::string> defaults;
    defaults = {"--benchmark_repetitions=" + std::to_string(repetitions),
                "--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true"};
    std::vector<char*> args{argv[0]};
    for (std::string& option : defaults)
        args.push_back(option.data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    args.pop_back();
    return args;
}

}  // namespace

MedianReporter::MedianReporter()
{
    SetOutputStream(&std::cerr);
    SetErrorStream(&std::cerr);
}

bool MedianReporter::RunAll(int argc, char** argv, int repetitions)
{
    std::vector<char*> args = WithDefaults(argc, argv, repetitions);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(this);
    benchmark::Shutdown();
    return !failed_;
}

void MedianReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        if (EndedInError(run))
            failed_ = true;
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
            const double toNs = 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            medians_[run.run_name.str()] = run.GetAdjustedRealTime() * toNs;
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

double MedianReporter::MedianNs(const std::string& name) const
{
    const auto found = medians_.find(name);
    return found == medians_.end() ? 0 : found->second;
}

}  // namespace bench
