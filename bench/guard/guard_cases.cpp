// Cases of the benchmark guard (RunBenchmarks.h, SameProcessor.h), built
// with the tests and run by them, never for a figure. Each benchmark here
// but BM_Measured is measured wrongly in one way; the suite runs it alone
// through expect_not_measured.sh, which wants the guard's own line and its
// status 1 (a crash of the library is not the guard's refusal). BM_Measured
// is measured rightly: alone it passes, and under --benchmark_repetitions=0
// (or the environment's BENCHMARK_REPETITIONS=0) it reports nothing, which
// fails.

#include "bench/RunBenchmarks.h"
#include "bench/SameProcessor.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace {

// A little work to measure: adds up its numbers.
long long Work()
{
    long long sum = 0;
    for (int i = 0; i < 64; ++i)
        benchmark::DoNotOptimize(sum += i);
    return sum;
}

// The measured loop, judged through Counted.
void MeasureWork(benchmark::State &state)
{
    long long runs = 0;
    for (auto _ : state)
        runs += Work() > 0 ? 1 : 0;
    bench::Counted(state, runs, "runs of the work");
}

void BM_Measured(benchmark::State &state)
{
    if (!bench::WarmUp(state, 2, Work))
        return;
    MeasureWork(state);
}

// Measures from its first run on.
void BM_NeverWarmedUp(benchmark::State &state)
{
    MeasureWork(state);
}

// Warms up and measures, but nothing judges its run.
void BM_ThroughNoHelper(benchmark::State &state)
{
    if (!bench::WarmUp(state, 2, Work))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(Work());
}

// Asks for three warm-up runs; the second leaves by an exception, which the
// benchmark goes past: one was done.
void BM_WarmUpCutShort(benchmark::State &state)
{
    int started = 0;
    try {
        bench::WarmUp(state, 3, [&started] {
            if (++started == 2)
                throw std::runtime_error("the second warm-up run");
            return Work() > 0;
        });
    } catch (const std::runtime_error &) {
    }
    MeasureWork(state);
}

// Does its warm-up runs after it measured: they warmed nothing measured.
void BM_WarmedUpAfterItsLoop(benchmark::State &state)
{
    long long runs = 0;
    for (auto _ : state)
        runs += Work() > 0 ? 1 : 0;
    bench::WarmUp(state, 2, Work);
    bench::Counted(state, runs, "runs of the work");
}

// Fails in the repetition its argument names (counted from 1), passes in
// the others.
void BM_FailsInRepetition(benchmark::State &state)
{
    static std::map<int64_t, int> repetitions;
    const int repetition = ++repetitions[state.range(0)];
    if (repetition == state.range(0)) {
        bench::Fail(state, "failed in repetition " + std::to_string(repetition) + ", as it was told to");
        return;
    }
    if (!bench::WarmUp(state, 2, Work))
        return;
    MeasureWork(state);
}

// A comparison with a peer thread started before its threads were held to
// one processor, which therefore places itself. With argument 0 it serves
// on the held processor, noting it, and then waits allowed another one too:
// only its affinity shows it apart. With 1 it serves on another processor,
// noting it, and then waits held to the held one: only its notes show it.
void BM_PlacedApart(benchmark::State &state)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) {
        bench::Fail(state, "needs two processors to place a thread apart");
        return;
    }
    const bool allowedApart = state.range(0) == 0;
    std::atomic<int> held{-1};
    std::atomic<bool> served{false}, stop{false};
    std::thread peer([&] {
        while (held < 0 && !stop)
            std::this_thread::yield();
        if (stop)
            return;
        cpu_set_t heldOnly, other, both;
        CPU_ZERO(&heldOnly);
        CPU_SET(held, &heldOnly);
        CPU_ZERO(&other);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (cpu != held && CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &other);
                break;
            }
        }
        CPU_OR(&both, &heldOnly, &other);
        // Setting its own affinity moves the thread before the call returns.
        ::pthread_setaffinity_np(::pthread_self(), sizeof(cpu_set_t), allowedApart ? &heldOnly : &other);
        bench::NoteProcessor();
        ::pthread_setaffinity_np(::pthread_self(), sizeof(cpu_set_t), allowedApart ? &both : &heldOnly);
        served = true;
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    {
        const bench::SameProcessor placement(state);
        held = placement.processor();
        if (placement.held() && bench::WarmUp(state, 2, Work)) {
            while (!served)
                std::this_thread::yield();
            long long runs = 0;
            for (auto _ : state) {
                bench::NoteProcessor();
                runs += Work() > 0 ? 1 : 0;
            }
            if (bench::Counted(state, runs, "runs of the work"))
                placement.check(state);
        }
    }
    stop = true;
    peer.join();
}

} // namespace

BENCHMARK(BM_Measured);
BENCHMARK(BM_NeverWarmedUp);
BENCHMARK(BM_ThroughNoHelper);
BENCHMARK(BM_WarmUpCutShort);
BENCHMARK(BM_WarmedUpAfterItsLoop);
// Held to a count of iterations: each call is one repetition, none spent
// finding how many iterations to run.
BENCHMARK(BM_FailsInRepetition)->Arg(1)->Arg(3)->Iterations(bench::kLeastRuns);
BENCHMARK(BM_PlacedApart)->Arg(0)->Arg(1)->Iterations(bench::kLeastRuns);

int main(int argc, char **argv)
{
    return bench::RunBenchmarks(argc, argv);
}
