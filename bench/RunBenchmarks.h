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
// compares warm with warm. What counts is the warm-up runs done before the
// loop began, not those asked for: a warm-up cut short (its work left by
// an exception the benchmark went past) or done after the loop warmed
// nothing that was measured. Each benchmark needs a least number of
// measured iterations (LeastRuns, kLeastRuns unless it says otherwise). A
// row measured with no warm-up, with fewer warm-up runs done than asked,
// or over fewer iterations than it needs (an Iterations(1), a
// --benchmark_min_time that gave one), fails as a count of 0 does:
// "not measured: BM_X: ran 1 time, needs at least 10".
//
// That is judged of every run, whatever the reporter is told to show. The
// helpers a benchmark calls after its loop (Figure, Outcome, Counted) write
// down on the run itself how many iterations it measured and how it was
// warmed up; Google Benchmark hands those on with the run's row and,
// when only the aggregates of repetitions are shown (the flags
// --benchmark_report_aggregates_only, --benchmark_display_aggregates_only,
// their environment forms, a benchmark's own ReportAggregatesOnly or
// DisplayAggregatesOnly), in the mean of its repetitions, which all ran the
// same number of iterations. A run that went through none of those helpers
// is not a measurement either.
//
// A benchmark the flags select that reports no row at all (none of its runs
// done: --benchmark_repetitions=0, or BENCHMARK_REPETITIONS=0) fails too,
// by its name: "not measured: BM_X: reported nothing". The names are the
// library's own list of what the flags select, asked for before the run.
//
// A count of repetitions below 0 (--benchmark_repetitions=-1, or the same
// in BENCHMARK_REPETITIONS) runs nothing either, and the library would end
// in its own abort as it makes room for that many runs: judged on the
// count the library took from the flags, before anything runs, it fails
// every benchmark selected by its name: "not measured: BM_X: asked for -1
// repetitions, which runs nothing".
//
// A repetition that failed is not left for the library to take aggregates
// over (Google Benchmark 1.7.1 dies computing them: a segmentation fault
// when the first repetition failed, its own check's abort when a later one
// ran fewer iterations than the first).
// The program ends at once, listing what failed and "a repetition failed:
// ended before the library takes aggregates over it", where a failed run
// could be taken in: when a run fails and its benchmark has run before in
// this program (an earlier repetition, or the runs in which the library
// finds how many iterations to measure), or when a benchmark begins another
// run while the failure of an earlier one waits for its row. A benchmark's
// first run that fails, and nothing after it, fails as any other: the run
// goes on and lists it at the end. The benchmark is named by the library's
// order: it runs the selected benchmarks as it lists them, all repetitions
// of one before the next, unless told to interleave them at random.
// Header only: every .cpp of this folder becomes a program of its own.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The count of repetitions the library took from its flags and their
// environment forms. Not in its header, but one of its exported symbols.
namespace benchmark {
extern int32_t FLAGS_benchmark_repetitions;
}

namespace bench {

// The measured iterations a figure needs at least, unless its benchmark
// says otherwise: a median or a largest value over fewer says little.
constexpr long long kLeastRuns = 10;

namespace detail {

// The counters that carry a row's warm-up runs done before its loop
// (shown) and those asked for, and the least iterations its benchmark needs
// (both taken off before the row is shown), to the reporter.
constexpr char kWarmUpCounter[] = "warm_ups";
constexpr char kWarmUpAskedCounter[] = "warm_ups_asked";
constexpr char kLeastCounter[] = "least_runs";
// What the end of a run says of it (taken off before the row is shown):
// the iterations it measured, 1 when it was not warmed up (0 when it was),
// and the warm-up runs asked for but not done before its loop. In the mean
// of repetitions the first is each one's count, and the others are above 0
// when any of them went cold or short.
constexpr char kMeasuredCounter[] = "measured_iterations";
constexpr char kColdCounter[] = "cold";
constexpr char kWarmUpsShortCounter[] = "warm_ups_short";

// Set on every run by the first of our helpers it calls (taken off before
// the row is shown): a run that has none has not been counted yet.
constexpr char kRunCounter[] = "guard_run";

// What ends a run whose failed repetition could be aggregated.
constexpr char kFailedRepetition[] = "a repetition failed: ended before the library takes aggregates over it";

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

// The benchmarks the flags select, in the order the library lists and runs
// them, and those that have reported a row.
inline std::vector<std::string> &Selected()
{
    static std::vector<std::string> selected;
    return selected;
}

inline std::set<std::string> &Reported()
{
    static std::set<std::string> reported;
    return reported;
}

// The benchmark that runs now: the first selected one not reported yet.
inline std::string Running()
{
    for (const std::string &name : Selected())
        if (Reported().count(name) == 0)
            return name;
    return "a benchmark";
}

// The runs of each selected benchmark so far.
inline std::map<std::string, int> &Runs()
{
    static std::map<std::string, int> runs;
    return runs;
}

inline void PrintFailures()
{
    for (const std::string &failure : Failures())
        std::fprintf(stderr, "not measured: %s\n", failure.c_str());
}

// Ends the program with the failures of the benchmark running now (and
// those before it) listed and the status of a run that was not measured,
// before the library takes aggregates over a failed repetition.
[[noreturn]] inline void EndAtFailedRepetition()
{
    const std::string name = Running();
    for (const std::string &pending : Pending())
        Failures().push_back(name + ": " + pending);
    Failures().push_back(name + ": " + kFailedRepetition);
    std::cout.flush();
    std::fflush(stdout);
    PrintFailures();
    std::fflush(stderr);
    // Not exit(): the benchmark's own objects (peers, threads, windows) are
    // alive on the stack below, and static destructors must not run under
    // them.
    std::_Exit(1);
}

// Counts a run of the benchmark running now, once.
inline void CountRun(benchmark::State &state)
{
    if (state.counters.count(kRunCounter) != 0 || state.error_occurred())
        return;
    state.counters[kRunCounter] = 1;
    ++Runs()[Running()];
}

// A run that has not failed, while the failure of an earlier run waits for
// its row: that earlier run was a repetition of the benchmark running now
// (the library reports a benchmark once all its repetitions are done), and
// the library would take the aggregates of its repetitions, the failed one
// among them, once this one ends.
inline bool RepeatingAFailure(const benchmark::State &state)
{
    return !state.error_occurred() && !Pending().empty();
}

// Called by every helper as it begins: ends the program when the run
// repeats a failure, counts it otherwise.
inline void NoteRun(benchmark::State &state)
{
    if (RepeatingAFailure(state))
        EndAtFailedRepetition();
    CountRun(state);
}

inline std::string FigureText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

inline double CounterValue(const benchmark::State &state, const char *name)
{
    const auto found = state.counters.find(name);
    return found == state.counters.end() ? 0.0 : found->second.value;
}

// Writes down on the run that has just left its loop what it measured:
// its iterations, and how WarmUp went before it. Called by every helper
// a benchmark calls after its loop; the row of this run, or the mean of its
// repetitions, carries it to the reporter, which holds it against the
// benchmark's LeastRuns.
inline void Judge(benchmark::State &state)
{
    NoteRun(state);
    const double done = CounterValue(state, kWarmUpCounter);
    const double asked = CounterValue(state, kWarmUpAskedCounter);
    state.counters[kColdCounter] = done < 1 ? 1 : 0;
    state.counters[kWarmUpsShortCounter] = asked > done ? asked - done : 0;
    state.counters[kMeasuredCounter] = double(state.iterations());
}

// Takes, through the library's list mode or from a run refused at its
// start, what the flags select without running it: the names, and whether
// the flags ask for a run at all (the library asks a reporter for its
// context only when it runs the benchmarks).
class Lister : public benchmark::BenchmarkReporter
{
public:
    Lister()
    {
        SetOutputStream(&m_names);
        SetErrorStream(&m_errors);
    }

    bool ReportContext(const Context &) override
    {
        m_runAsked = true;
        return false;   // nothing is run
    }
    void ReportRuns(const std::vector<Run> &) override {}

    bool runAsked() const { return m_runAsked; }
    std::string names() const { return m_names.str(); }
    std::string errors() const { return m_errors.str(); }

private:
    std::ostringstream m_names, m_errors;
    bool m_runAsked = false;
};

// Sets one of the library's flags, as its command line would; the other
// flags keep what the command line said. The library adds the custom
// context it was given again at each call, and says on the error stream
// that it has it already: that is not shown.
inline void SetFlag(char *program, std::string flag)
{
    char *args[] = {program, flag.data(), nullptr};
    int count = 2;
    std::ostringstream said;
    std::streambuf *const errors = std::cerr.rdbuf(said.rdbuf());
    benchmark::Initialize(&count, args);
    std::cerr.rdbuf(errors);
}

// The names the flags select, in the library's order. It lists them only
// in list mode; that is switched on for the listing and off again after,
// as a run was asked for.
inline std::vector<std::string> SelectedNames(char *program)
{
    SetFlag(program, "--benchmark_list_tests=true");
    Lister lister;
    benchmark::RunSpecifiedBenchmarks(&lister);
    SetFlag(program, "--benchmark_list_tests=false");
    std::vector<std::string> names;
    std::istringstream lines(lister.names());
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            names.push_back(line);
    return names;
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
            Reported().insert(run.run_name.str());
            run.counters.erase(kRunCounter);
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
        double warmUps = 0;
        double warmUpsAsked = 0;
        double warmUpsShort = 0;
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
        TakeCounter(run, kWarmUpAskedCounter, judged.warmUpsAsked);
        const auto warmUps = run.counters.find(kWarmUpCounter);   // shown
        if (warmUps != run.counters.end())
            judged.warmUps = warmUps->second.value;
        const bool cold = TakeCounter(run, kColdCounter, judged.cold);
        const bool warmUpsShort = TakeCounter(run, kWarmUpsShortCounter, judged.warmUpsShort);
        const bool measured = TakeCounter(run, kMeasuredCounter, judged.measured);
        judged.found = cold && warmUpsShort && measured;
        return judged;
    }

    // Why a run's figures cannot be taken although it measured (over
    // iterations): fewer warm-up runs done before its loop than asked, none
    // at all, fewer iterations than its benchmark needs, or nothing that
    // judged it. Empty when they can.
    static std::string Shortfall(const Judged &judged, double iterations)
    {
        if (!judged.found)
            return "its run went through none of Figure, Outcome or Counted, which judge a run";
        if (judged.warmUpsShort > 0)
            return "warm-up cut short: " + FigureText(judged.warmUps) + " of " + FigureText(judged.warmUpsAsked) +
                   " runs done before it measured";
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
    // a repetition that failed left its failure behind (none through Fail
    // does: that ends the run before the aggregates), and the mean says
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
    const bool repeating = detail::RepeatingAFailure(state);
    detail::CountRun(state);
    detail::Pending().push_back(why);
    if (state.error_occurred())
        return;
    // A run of a benchmark that has run before may be one repetition of
    // several, and the library would take aggregates over it next.
    if (repeating || detail::Runs()[detail::Running()] > 1)
        detail::EndAtFailedRepetition();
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
    detail::NoteRun(state);
    state.counters[detail::kLeastCounter] = double(least);
}

// Does the benchmark's work runs times (at least once) before it measures,
// untimed, and discards it: the first, cold runs of what the loop measures
// (first paint, first connect, caches, lazy set-up), of a baseline measured
// beside it too. run does what one iteration does, without touching the
// benchmark's timer or its counts (they start after the warm-up), and
// answers false, or the benchmark fails through Fail, when the work did not
// go through. Called once per benchmark, just before its loop; false then,
// the benchmark failed and leaves. Each run is counted as it is done, and
// only before the loop has begun: a row with fewer done than asked fails.
template <typename Work>
bool WarmUp(benchmark::State &state, int runs, Work &&run)
{
    detail::NoteRun(state);
    // The loop has not begun while the library says 0 iterations.
    const bool beforeLoop = state.iterations() == 0;
    // Said before the first run: what was asked stands whatever ends them.
    state.counters[detail::kWarmUpAskedCounter] = detail::CounterValue(state, detail::kWarmUpAskedCounter) + runs;
    for (int i = 0; i < runs && !state.error_occurred(); ++i) {
        bool done = true;
        if constexpr (std::is_void_v<decltype(run())>)
            run();
        else
            done = run();
        if (!done && !state.error_occurred())
            Fail(state, "warm-up run " + std::to_string(i + 1) + " of " + std::to_string(runs) + " failed");
        if (done && beforeLoop)
            state.counters[detail::kWarmUpCounter] = detail::CounterValue(state, detail::kWarmUpCounter) + 1;
    }
    return !state.error_occurred();
}

inline int RunBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // What the flags select, and whether they ask for a run or for the list
    // of names: asked of the library without running anything.
    detail::Lister asked;
    const std::size_t selected = benchmark::RunSpecifiedBenchmarks(&asked);
    if (selected == 0) {
        std::fputs(asked.errors().c_str(), stderr);
        std::fprintf(stderr, "not measured: no benchmark matched\n");
        return 1;
    }
    if (!asked.runAsked()) {   // the list: no measurement was asked for
        std::fputs(asked.names().c_str(), stdout);
        return 0;
    }
    detail::Selected() = detail::SelectedNames(argv[0]);
    if (benchmark::FLAGS_benchmark_repetitions < 0) {
        for (const std::string &name : detail::Selected())
            detail::Failures().push_back(name + ": asked for " +
                                         std::to_string(benchmark::FLAGS_benchmark_repetitions) +
                                         " repetitions, which runs nothing");
        detail::PrintFailures();
        return 1;
    }
    detail::FailureReporter reporter(benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const std::string &name : detail::Selected())
        if (detail::Reported().count(name) == 0)
            detail::Failures().push_back(name + ": reported nothing");
    // A failure no row took (none should be left): still a failure.
    for (const std::string &why : detail::Pending())
        detail::Failures().push_back(why);
    detail::PrintFailures();
    return detail::Failures().empty() ? 0 : 1;
}

} // namespace bench
