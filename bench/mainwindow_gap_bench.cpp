// The largest pause of the GUI thread's event loop while the main window
// works with a processor, each beside the same window's event loop left idle
// for as long in the same run (the baseline: the timer's own jitter and
// whatever else the machine does at that moment). The window tests assert
// what does not depend on the machine (no exchange begins on the GUI thread);
// how long the loop pauses is measured here. Goal: under 100 ms for the
// waits on a silent processor, warm.
//
//  - BM_StartupConnect_Silent: the main window made and shown with the
//    start-up connect on, the processor silent, until the connect's failure
//    is shown. The gap includes making the window; the process's first
//    window (fonts, style sheet, pictures) is the warm-up's, not measured
//    (bench_startup_bench measures it, in fresh processes).
//  - BM_ReadAll: the read-all button against the answering processor, to
//    its result shown; the gap is what applying the result costs the loop.
//  - BM_BrightnessSend_Silent: the brightness popup's send against a silent
//    processor, to its failure shown.
//
// Each first does one iteration's work untimed and discards it, then reports
// gap_ms (largest of the measured iterations), idle_gap_ms (largest idle gap
// over the same times) and gui_exchanges (exchanges begun on the GUI thread
// in them: 0 in a working program). Each gap rests on the ticks of the
// loop's timer it was measured from, and every iteration on the result its
// window's WorkerOwner took (the connect's, the read-all's, the send's): an
// iteration without one fails the benchmark.
//
// Run inside a private network namespace (the broadcasts stay on lo):
//   unshare -rn bash -c 'ip link set lo up && ip route add 255.255.255.255/32 dev lo &&
//     QT_QPA_PLATFORM=offscreen build-bench/bench/bench_mainwindow_gap_bench'

#include "EventLoopGap.h"
#include "WorkerResults.h"
#include "WindowBenchMain.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ExchangeGate.h"
#include "Protocol/Common/Sleep.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"
#include "ui/settings/Dig_volume.h"
#include "ui/support/AppFolder.h"
#include "ui/support/BroadcastProcessor.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/support/ShownMainWindow.h"
#include "ui/widgets/QImageButton.h"

#include "emulator/Emulator.h"
#include "support/PrivateNetwork.h"

#include "ui_Dig_volume.h"
#include "ui_MainWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs the event loop (as the program's does, waiting for events) until done
// holds or timeoutMs have passed; done is asked every 10 ms.
bool RunUntil(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= timeoutMs)
            loop.quit();
    });
    poll.start(10);
    if (!done())
        loop.exec();
    return done();
}

// The largest gap of the idle loop over ms, and the ticks it was measured
// from.
std::pair<qint64, int> IdleGap(qint64 ms)
{
    bench::EventLoopGap gap;
    gap.start();
    QEventLoop loop;
    QTimer::singleShot(int(std::max<qint64>(ms, 10)), &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 largest = gap.stop();
    return {largest, gap.ticks()};
}

bool WorkerDone(MainWindow &window)
{
    return !window.workerRunning() && window.isEnabled();
}

// Google Benchmark's timer paused while it lives, when there is one to pause
// (a warm-up's time is nobody's). A benchmark that failed meanwhile has its
// timer stopped for good: started again, Google Benchmark would abort the
// whole run instead of reporting the failure.
class Untimed
{
public:
    explicit Untimed(benchmark::State *timing) : m_pTiming(timing)
    {
        if (m_pTiming)
            m_pTiming->PauseTiming();
    }
    ~Untimed()
    {
        if (m_pTiming && !m_pTiming->error_occurred())
            m_pTiming->ResumeTiming();
    }
    Untimed(const Untimed &) = delete;
    Untimed &operator=(const Untimed &) = delete;

private:
    benchmark::State *m_pTiming;
};

// The figures of one benchmark over its iterations.
struct Gaps
{
    // What each iteration's window took: "start-up connect results taken
    // by the main window's WorkerOwner", say.
    std::string results;
    std::vector<qint64> gaps;
    std::vector<int> ticks;
    qint64 idle = 0;
    long long idleTicks = 0;
    long long taken = 0;
    // Iterations whose window took no result.
    int without = 0;
    bool failed = false;

    explicit Gaps(std::string what) : results(std::move(what)) {}

    // One iteration: its gap, the ticks it was measured from and the
    // results its window took; the idle loop's gap over as long. (Timing
    // may be paused here: a failure waits for report.)
    void add(const bench::EventLoopGap &gap, qint64 ms, int resultsTaken)
    {
        without += resultsTaken < 1 ? 1 : 0;
        taken += resultsTaken;
        gaps.push_back(gap.largest());
        ticks.push_back(gap.ticks());
        const std::pair<qint64, int> idleGap = IdleGap(ms);
        idle = std::max(idle, idleGap.first);
        idleTicks += idleGap.second;
    }
    void report(benchmark::State &state) const
    {
        const char *loopTicks = "ticks of the event loop's timer while the window worked";
        if (without > 0) {
            bench::Fail(state, std::to_string(without) + " of " + std::to_string(gaps.size()) +
                                   " iterations counted no " + results);
            return;
        }
        if (!bench::Counted(state, taken, results))
            return;
        long long loopTicksCounted = 0;
        for (const int n : ticks)
            loopTicksCounted += n;
        bench::Figure(state, "gap_ms", double(*std::max_element(gaps.begin(), gaps.end())), loopTicksCounted,
                      loopTicks);
        bench::Figure(state, "idle_gap_ms", double(idle), idleTicks, "ticks of the idle event loop's timer");
        bench::Outcome(state, "gui_exchanges", double(GuiThreadExchanges()), taken, results);
    }
};

// Runs a benchmark through once, which does one iteration's work into gaps
// (its timing, null in the warm-up, paused for what is not the wait; false,
// the benchmark failed, when there was nothing to run it against): once
// untimed and discarded, then every measured iteration, and reports them.
// results names what each iteration's window took; failure says what went
// wrong when an iteration's work did not end as it should.
template <typename Once>
void MeasureGaps(benchmark::State &state, const char *results, const char *failure, Once once)
{
    if (!bench::WarmUp(state, 1, [&] {
            Gaps discarded(results);
            return once(discarded, nullptr) && !discarded.failed;
        }))
        return;
    Gaps gaps(results);
    ResetGuiThreadExchanges();
    for (auto _ : state)
        if (!once(gaps, &state))
            return;
    if (gaps.failed)
        bench::Fail(state, failure);
    gaps.report(state);
}

void CloseWindow(std::unique_ptr<MainWindow> &window)
{
    if (!window)
        return;
    RunUntil([&] { return WorkerDone(*window); }, 60000);
    window->close();
    window.reset();
    CloseTopLevelWindows();
    delete g_pProject;
    g_pProject = nullptr;
}

void BM_StartupConnect_Silent(benchmark::State &state)
{
    // One window made against the silent processor, to its connect's
    // failure shown, into gaps; timing (null in the warm-up) paused for the
    // rest. False, the benchmark failed, when there was nothing to run it
    // against.
    const auto once = [&state](Gaps &gaps, benchmark::State *timing) {
        TestAppFolder app;
        std::string error;
        std::unique_ptr<emu::Emulator> processor = uitest::BroadcastT32(&error);
        if (!app.ok() || !processor) {
            bench::Fail(state, app.ok() ? error : "no application folder");
            return false;
        }
        processor->device().addFault(emu::Fault::silence().always());
        bench::EventLoopGap gap;
        QElapsedTimer clock;
        clock.start();
        gap.start();
        std::unique_ptr<MainWindow> window = uitest::ShowMainWindow(app.path(), true, false);
        bench::WorkerResults results(window->workerOwner());
        const bool done = RunUntil([&] { return WorkerDone(*window); }, 60000);
        gap.stop();
        const qint64 ms = clock.elapsed();
        const Untimed untimed(timing);
        gaps.failed = gaps.failed || !done || window->currentController()->Connected;
        const int taken = results.operations();
        results.watch(nullptr);
        CloseWindow(window);
        gaps.add(gap, ms, taken);
        return true;
    };
    // A largest gap over a few windows, each waiting out the time-outs.
    bench::LeastRuns(state, 5);
    MeasureGaps(state, "start-up connect results taken by the main window's WorkerOwner",
                "the start-up connect did not run into the silent processor's time-outs", once);
}

// A window connected at start to the answering processor.
struct ConnectedWindow
{
    TestAppFolder app;
    std::unique_ptr<emu::Emulator> processor;
    std::unique_ptr<MainWindow> window;
    std::string error;

    bool open()
    {
        processor = uitest::BroadcastT32(&error);
        if (!app.ok() || !processor)
            return false;
        window = uitest::ShowMainWindow(app.path(), true, false);
        RunUntil([&] { return WorkerDone(*window); }, 60000);
        if (!window->currentController() || !window->currentController()->Connected) {
            error = "the start-up connect did not reach the emulated processor";
            return false;
        }
        return true;
    }
    ~ConnectedWindow() { CloseWindow(window); }
};

void BM_ReadAll(benchmark::State &state)
{
    ConnectedWindow connected;
    if (!connected.open()) {
        bench::Fail(state, connected.error);
        return;
    }
    MainWindow &window = *connected.window;
    bench::WorkerResults results(window.workerOwner());
    // One read through the button, to its result shown, into gaps; timing
    // (null in the warm-up) paused for the rest.
    const auto once = [&](Gaps &gaps, benchmark::State *timing) {
        bench::EventLoopGap gap;
        QElapsedTimer clock;
        clock.start();
        const int before = results.operations();
        gap.start();
        QTest::mouseClick(window.form()->pushButton_query_parameters, Qt::LeftButton);
        const bool done = RunUntil([&] { return WorkerDone(window); }, 60000);
        gap.stop();
        const Untimed untimed(timing);
        gaps.failed = gaps.failed || !done || !window.currentController()->Connected;
        gaps.add(gap, clock.elapsed(), results.operations() - before);
        return true;
    };
    MeasureGaps(state, "read-all results taken by the main window's WorkerOwner", "a read failed", once);
}

void BM_BrightnessSend_Silent(benchmark::State &state)
{
    // One send from the popup against the silent processor, to its failure
    // shown, into gaps; timing (null in the warm-up) paused for the rest.
    // False, the benchmark failed, when there was no window or popup.
    const auto once = [&state](Gaps &gaps, benchmark::State *timing) {
        // The send that finds the processor silent leaves the window not
        // connected: every send gets a window connected afresh.
        std::optional<Untimed> untimed(std::in_place, timing);
        ConnectedWindow connected;
        if (!connected.open()) {
            bench::Fail(state, connected.error);
            return false;
        }
        MainWindow &window = *connected.window;
        bench::WorkerResults results(window.workerOwner());
        connected.processor->device().addFault(emu::Fault::silence().always());
        untimed.reset();
        QTest::mouseClick(window.brightnessButton(), Qt::LeftButton);
        Dig_volume *popup = OpenTopLevel<Dig_volume>();
        if (!popup) {
            bench::Fail(state, "no brightness popup");
            return false;
        }
        QSlider *slider = popup->form()->horizontalSlider;
        bench::EventLoopGap gap;
        QElapsedTimer clock;
        clock.start();
        gap.start();
        slider->setValue(slider->value() == 10 ? 11 : 10);
        popup->close();
        const bool done = RunUntil([&] { return !window.workerOwner()->sending(); }, 60000);
        gap.stop();
        untimed.emplace(timing);
        gaps.failed = gaps.failed || !done;
        gaps.add(gap, clock.elapsed(), results.sends());
        SettleEvents();
        results.watch(nullptr);
        return true;
    };
    // A largest gap over a few sends, each waiting out the time-outs.
    bench::LeastRuns(state, 5);
    MeasureGaps(state, "brightness send results taken by the main window's WorkerOwner", "a send did not end", once);
}

BENCHMARK(BM_StartupConnect_Silent)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAll)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrightnessSend_Silent)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunWindowBenchmarks(argc, argv);
}
