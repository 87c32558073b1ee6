#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Prints as the console reporter does and keeps each benchmark's median, so that a benchmark
// can print the ratio of two measurements taken in the same run.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

// Runs the registered benchmarks with their repetitions interleaved, so that drift of the
// machine hits all of them alike.
inline void runInterleavedBenchmarks(int argc, char **argv, MedianReporter &reporter)
{
    std::vector<char *> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

// A benchmark measured in milliseconds over five repetitions, of which only the aggregates are
// printed (the median among them).
inline benchmark::internal::Benchmark *registerMillisecondBenchmark(const char *name,
                                                                    void (*function)(benchmark::State &))
{
    return benchmark::RegisterBenchmark(name, function)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

// Prints "<label>: <ratio> (<measured> ms, <reference> ms)" from the medians of two benchmarks of
// the run; nothing when the reference has no median.
inline void printMedianRatio(MedianReporter &reporter, const std::string &measured, const std::string &reference,
                             const char *label)
{
    const double top = reporter.medians[measured];
    const double bottom = reporter.medians[reference];
    if (bottom > 0)
        std::printf("%s: %.2f (%s %.3f ms, %s %.3f ms)\n", label, top / bottom, measured.c_str(), top,
                    reference.c_str(), bottom);
}
