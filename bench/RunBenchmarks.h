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
// through Fail; not through a SkipWithError of its own, which leaves its
// reason in its row alone, and a row may be hidden behind the aggregates of
// repetitions) makes the whole run end with a non-zero status, the failures
// listed on standard error, so a run that read 0 where work was done cannot
// pass for a measurement.
//
// A figure is also warm, and rests on enough runs. Every benchmark does
// the work it measures through WarmUp first, and discards it: the first,
// cold runs of a process or of a fresh object (the first paint, the first
// connect, caches filled, Qt's lazy set-up) are not what its figures show,
// and a baseline measured beside it is warmed in the same runs, so a ratio
// compares warm with warm. Each benchmark needs a least number of measured
// iterations (LeastRuns, kLeastRuns unless it says otherwise). A row
// measured with no warm-up, or over fewer iterations than it needs (an
// Iterations(1), a --benchmark_min_time that gave one), fails as a count
// of 0 does: "not measured: BM_X: ran 1 time, needs at least 10".
//
// That is judged of every run, whatever the reporter is told to show. The
// helpers a benchmark calls after its loop (Figure, Outcome, Counted) write
// down on the run itself how many iterations it measured and whether it
// was warmed up; Google Benchmark hands those on with the run's row and,
// when only the aggregates of repetitions are shown (the flags
// --benchmark_report_aggregates_only, --benchmark_display_aggregates_only,
// their environment forms, a benchmark's own ReportAggregatesOnly or
// DisplayAggregatesOnly), in the mean of its repetitions, which all ran the
// same number of iterations. A run that went through none of those helpers
// is not a measurement either.
// Header only: every .cpp of this folder becomes a program of its own.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace bench {

// The measured iterations a figure needs at least, unless its benchmark
// says otherwise: a median or a largest value over fewer says little.
constexpr long long kLeastRuns = 10;

namespace detail {

// The counters that carry a row's warm-up runs (shown) and the least
// iterations its benchmark needs (taken off before the row is shown) to
// the reporter.
constexpr char kWarmUpCounter[] = "warm_ups";
constexpr char kLeastCounter[] = "least_runs";
// What the end of a run says of it (taken off before the row is shown):
// the iterations it measured, and 1 when it was not warmed up (0 when it
// was). In the mean of repetitions the first is each one's count, and the
// second is above 0 when any of them went cold.
constexpr char kMeasuredCounter[] = "measured_iterations";
constexpr char kColdCounter[] = "cold";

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

// Writes down on the run that has just left its loop what it measured:
// its iterations, and whether WarmUp went before it. Called by every helper
// a benchmark calls after its loop; the row of this run, or the mean of its
// repetitions, carries it to the reporter, which holds it against the
// benchmark's LeastRuns.
inline void Judge(benchmark::State &state)
{
    const auto warmUps = state.counters.find(kWarmUpCounter);
    const bool cold = warmUps == state.counters.end() || warmUps->second.value < 1;
    state.counters[kColdCounter] = cold ? 1 : 0;
    state.counters[kMeasuredCounter] = double(state.iterations());
}

// Shows the rows as the flags ask (console, JSON, CSV) and keeps the name
// and message of every row that failed - of every run, shown or not.
class FailureReporter : public benchmark::BenchmarkReporter
{
public:
    explicit FailureReporter(benchmark::BenchmarkReporter *display) : m_display(display) {}

    bool ReportContext(const Context &context) override { return m_display->ReportContext(context); }

    void ReportRuns(const std::vector<Run> &reported) override
    {
        std::vector<Run> runs = reported;
        std::vector<Run *> aggregates;
        Judged mean;
        for (Run &run : runs) {
            const Judged judged = TakeJudgement(run);
            if (run.run_type == Run::RT_Aggregate) {
                aggregates.push_back(&run);
                if (run.aggregate_name == "mean")
                    mean = judged;
                continue;
            }
            const std::pair<int64_t, int64_t> instance(run.family_index, run.per_family_instance_index);
            m_shown = instance;
            const std::string name = run.run_name.str();
            if (run.error_occurred) {
                TakePending(name, run.error_message);
                m_short = instance;
                continue;
            }
            const std::string shortfall = Shortfall(judged, double(run.iterations));
            if (shortfall.empty())
                continue;
            // Measured, but not so that its figures can be taken.
            run.error_occurred = true;
            run.error_message = shortfall;
            Failures().push_back(name + ": " + shortfall);
            m_short = instance;
        }
        if (!aggregates.empty())
            JudgeAggregates(aggregates, mean);
        m_display->ReportRuns(runs);
    }

    void Finalize() override { m_display->Finalize(); }

private:
    // What the end of a run wrote down of it (Judge), with the least
    // iterations its benchmark needs; found false when the run went
    // through none of the helpers that write it.
    struct Judged
    {
        bool found = false;
        double cold = 0;
        double measured = 0;
        double least = double(kLeastRuns);
    };

    // A counter's value taken off the row; false when it has none.
    static bool TakeCounter(Run &run, const char *name, double &value)
    {
        const auto found = run.counters.find(name);
        if (found == run.counters.end())
            return false;
        value = found->second.value;
        run.counters.erase(found);
        return true;
    }

    static Judged TakeJudgement(Run &run)
    {
        Judged judged;
        TakeCounter(run, kLeastCounter, judged.least);
        const bool cold = TakeCounter(run, kColdCounter, judged.cold);
        const bool measured = TakeCounter(run, kMeasuredCounter, judged.measured);
        judged.found = cold && measured;
        return judged;
    }

    // Why a run's figures cannot be taken although it measured (over
    // iterations): no warm-up before it, fewer iterations than its
    // benchmark needs, or nothing that judged it. Empty when they can.
    static std::string Shortfall(const Judged &judged, double iterations)
    {
        if (!judged.found)
            return "its run went through none of Figure, Outcome or Counted, which judge a run";
        if (judged.cold > 0)
            return "measured without a warm-up: its first, cold runs were not done and discarded first";
        if (iterations < judged.least) {
            const long long ran = std::llround(iterations);
            return "ran " + std::to_string(ran) + (ran == 1 ? " time" : " times") + ", needs at least " +
                   FigureText(judged.least);
        }
        return std::string();
    }

    // The failures the runs of benchmark name had, listed; why, when there
    // was none of ours (a SkipWithError of its own).
    static void TakePending(const std::string &name, const std::string &why)
    {
        if (Pending().empty())
            Failures().push_back(name + ": " + why);
        for (const std::string &pending : Pending())
            Failures().push_back(name + ": " + pending);
        Pending().clear();
    }

    // The mean, median, spread ... of one benchmark's repetitions. When its
    // repetitions were shown, they were judged one by one, and its
    // aggregates are no figures if one of them was not measured. When they
    // were not shown (only the aggregates asked for), they are judged here:
    // a repetition that failed left its failure behind, and the mean says
    // whether any went cold and how many iterations each measured.
    void JudgeAggregates(const std::vector<Run *> &aggregates, const Judged &mean)
    {
        const Run &first = *aggregates.front();
        const std::pair<int64_t, int64_t> instance(first.family_index, first.per_family_instance_index);
        std::string why;
        if (m_shown == instance) {
            if (m_short == instance)
                why = "not measured in every repetition";
        } else {
            const std::string name = first.run_name.str();
            if (!Pending().empty()) {
                TakePending(name, std::string());
                why = "not measured in every repetition";
            } else {
                why = Shortfall(mean, mean.measured);
                if (!why.empty())
                    Failures().push_back(name + ": " + why);
            }
        }
        if (why.empty())
            return;
        for (Run *run : aggregates) {
            if (!run->error_occurred) {
                run->error_occurred = true;
                run->error_message = why;
            }
        }
    }

    std::unique_ptr<benchmark::BenchmarkReporter> m_display;
    // The last benchmark whose repetitions were shown, and the last one with
    // a row that could not be taken: their aggregates come after them.
    std::pair<int64_t, int64_t> m_shown{-1, -1};
    std::pair<int64_t, int64_t> m_short{-1, -1};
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
    detail::Judge(state);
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
    detail::Judge(state);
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
    detail::Judge(state);
    if (count > 0)
        return true;
    Fail(state, "counted no " + what);
    return false;
}

// The least number of measured iterations the benchmark's figures need,
// when it needs another than kLeastRuns. Said before its loop; a row
// measured over fewer fails.
inline void LeastRuns(benchmark::State &state, long long least)
{
    state.counters[detail::kLeastCounter] = double(least);
}

// Does the benchmark's work runs times (at least once) before it measures,
// untimed, and discards it: the first, cold runs of what the loop measures
// (first paint, first connect, caches, lazy set-up), of a baseline measured
// beside it too. run does what one iteration does, without touching the
// benchmark's timer or its counts (they start after the warm-up), and
// answers false, or the benchmark fails through Fail, when the work did not
// go through. Called once per benchmark, just before its loop; false then,
// the benchmark failed and leaves. A row without a warm-up fails.
template <typename Work>
bool WarmUp(benchmark::State &state, int runs, Work &&run)
{
    for (int i = 0; i < runs && !state.error_occurred(); ++i) {
        bool done = true;
        if constexpr (std::is_void_v<decltype(run())>)
            run();
        else
            done = run();
        if (!done && !state.error_occurred())
            Fail(state, "warm-up run " + std::to_string(i + 1) + " of " + std::to_string(runs) + " failed");
    }
    if (state.error_occurred())
        return false;
    state.counters[detail::kWarmUpCounter] = runs;
    return true;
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
    // A failure no row took (none should be left): still a failure.
    for (const std::string &why : detail::Pending())
        detail::Failures().push_back(why);
    for (const std::string &failure : detail::Failures())
        std::fprintf(stderr, "not measured: %s\n", failure.c_str());
    return detail::Failures().empty() ? 0 : 1;
}

} // namespace bench
