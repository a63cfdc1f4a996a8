#pragma once
// The end of every benchmark program's main(): Google Benchmark's own
// arguments taken, an unknown one refused, the benchmarks asked for run.
//
// A figure is measured or it is an error. Every figure a benchmark reports
// goes through Figure or Outcome below, with the count of the events it
// was measured over (results taken, exchanges answered, paint events,
// transfers done), counted where the program does the work. A count of 0,
// or a time, rate or ratio of 0, is not reported: the benchmark fails with
// a message naming what it did not see. A benchmark that fails (here or
// through SkipWithError) makes the whole run end with a non-zero status,
// the failures listed on standard error, so a run that read 0 where work
// was done cannot pass for a measurement.
// Header only: every .cpp of this folder becomes a program of its own.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace bench {

namespace detail {

// The failures of the benchmark that runs now, until its row is reported.
inline std::vector<std::string> &Pending()
{
    static std::vector<std::string> pending;
    return pending;
}

// Every failure of the run, each with its benchmark's name.
inline std::vector<std::string> &Failures()
{
    static std::vector<std::string> failures;
    return failures;
}

inline std::string FigureText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Shows the rows as the flags ask (console, JSON, CSV) and keeps the name
// and message of every row that failed.
class FailureReporter : public benchmark::BenchmarkReporter
{
public:
    explicit FailureReporter(benchmark::BenchmarkReporter *display) : m_display(display) {}

    bool ReportContext(const Context &context) override { return m_display->ReportContext(context); }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (!run.error_occurred)
                continue;
            const std::string name = run.benchmark_name();
            if (Pending().empty())
                Failures().push_back(name + ": " + run.error_message);
            for (const std::string &why : Pending())
                Failures().push_back(name + ": " + why);
            Pending().clear();
        }
        m_display->ReportRuns(runs);
    }

    void Finalize() override { m_display->Finalize(); }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> m_display;
};

} // namespace detail

// The benchmark failed: why shows in its row (the first failure of a run
// does) and on standard error at the end, and the run's status is not 0.
// The caller leaves its loop.
inline void Fail(benchmark::State &state, const std::string &why)
{
    detail::Pending().push_back(why);
    if (!state.error_occurred())
        state.SkipWithError(why.c_str());
}

// Reports the figure as counter name when it rests on count events (what
// names them, as in "read-all results taken by the main window") and is a
// number above 0 itself: a time, a rate or a ratio of work that was done.
// Otherwise the benchmark fails, naming what it did not see; false then.
inline bool Figure(benchmark::State &state, const char *name, benchmark::Counter figure, long long count,
                   const std::string &what)
{
    if (count <= 0) {
        Fail(state, std::string(name) + ": counted no " + what);
        return false;
    }
    if (!std::isfinite(figure.value) || figure.value <= 0) {
        Fail(state, std::string(name) + " is " + detail::FigureText(figure.value) + " over " +
                        std::to_string(count) + " " + what);
        return false;
    }
    state.counters[name] = figure;
    return true;
}

// Reports an outcome counted over count events, one that may well be 0 (no
// paint for moves that change nothing, no file written by a save with
// nothing changed, no exchange begun on the GUI thread), as counter name.
// It still rests on events that happened: with count 0 the benchmark fails.
inline bool Outcome(benchmark::State &state, const char *name, double outcome, long long count,
                    const std::string &what)
{
    if (count <= 0) {
        Fail(state, std::string(name) + ": counted no " + what);
        return false;
    }
    state.counters[name] = outcome;
    return true;
}

// Requires count events of what (above 0) for what a benchmark shows without
// a counter of its own (Google Benchmark's time per iteration).
inline bool Counted(benchmark::State &state, long long count, const std::string &what)
{
    if (count > 0)
        return true;
    Fail(state, "counted no " + what);
    return false;
}

inline int RunBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    detail::FailureReporter reporter(benchmark::CreateDefaultDisplayReporter());
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (ran == 0) {
        std::fprintf(stderr, "not measured: no benchmark matched\n");
        return 1;
    }
    for (const std::string &failure : detail::Failures())
        std::fprintf(stderr, "not measured: %s\n", failure.c_str());
    return detail::Failures().empty() ? 0 : 1;
}

} // namespace bench
