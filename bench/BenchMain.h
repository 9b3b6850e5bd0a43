#pragma once
// The end every benchmark's main shares (BenchSupport.h brings it to the
// editor benchmarks; the imaging ones include it alone).
#include <benchmark/benchmark.h>

// The end of a benchmark's main, after its own set-up: reads the benchmark
// options, runs the benchmarks asked for (shown through reporter when one is
// given, else the usual console table) and ends; 1 for an option it does not
// know.
inline int RunBenchmarks(int& argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(reporter);
    benchmark::Shutdown();
    return 0;
}
