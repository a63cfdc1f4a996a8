#pragma once
// The end of every benchmark program's main(): Google Benchmark's own
// arguments taken, an unknown one refused, the benchmarks asked for run.

#include <benchmark/benchmark.h>

namespace bench {

inline int RunBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
