// The main window against the emulated processor, connected at start by
// UDP broadcast, reading all parameters through its button as an operator
// would.
//
// BM_ReadAllCycles/N: memory over N read-all cycles, one per iteration,
// after 20 not counted. Reported: the resident set and the heap in use
// before and after the counted cycles, the growth per cycle, and the
// widgets and objects alive, so a view that keeps what it rebuilds shows
// up. Goal: under 5 MB of growth over 500 cycles in a Release build.
//
// BM_ApplyReadAll: GUI-thread CPU to apply a read-all result once the
// window is warm (ten read-alls, each with the baseline after it, done and
// discarded first): apply_ms is the result's slot (the views brought up to
// date), settle_ms what the events after it take (layout, deferred
// deletions, the repaint). Beside it, in the same run, the baseline
// rebuild_ms: the same views made anew from empty (showController(null),
// then the controller), which is what every read cost while each one
// rebuilt every tile, tree row and list row. Goal: apply <= 15 ms.
//
// BM_ApplyFirstInProcess: the same figures for the first results in a
// fresh process (this program spawned again in a child mode, as the
// program starts: style sheet, fonts): connect_apply_ms for the start-up
// connect's result, first_read_apply_ms for the first read-all after it,
// medians over the children. Goal: <= 40 ms. /1 keeps the protocol's
// pauses, as a processor needs them: the start-up connect then takes about
// two seconds, in which the window makes the tiles its result will show
// ahead. /0 leaves the pauses
// out: the emulated connect then ends within a turn or two of the event
// loop, before any tile could be made ahead, so its result makes them all;
// that is the cost of making the views from nothing in a fresh process.
// Each child is a fresh process; one child is started first and left out,
// so what the machine keeps between processes (the program read from
// disk, the font cache) is warm for all that are measured.
//
// A result is counted where it arrives: the queued call during which the
// main window's WorkerOwner takes it (WorkerResults.h). Each apply figure
// rests on the results counted (exactly one per read-all, one per child
// for the connect and for the first read), each settle figure on the events
// handled after them; a count of 0 fails the benchmark.
//
// Run inside a private network namespace (the broadcasts stay on lo):
//   unshare -n bash -c 'ip link set lo up && ip route add 255.255.255.255/32 dev lo &&
//     QT_QPA_PLATFORM=offscreen build-bench/bench/bench_mainwindow_readall_bench'
// --benchmark_filter picks the cycle count (50 or 500). Pin to one CPU
// (taskset) for steadier times.

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/Sleep.h"
#include "RunBenchmarks.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"
#include "ui/support/AppFolder.h"
#include "ui/support/BroadcastProcessor.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/MemoryUse.h"
#include "ui/support/ShownMainWindow.h"

#include "emulator/Emulator.h"

#include "BenchSupport.h"
#include "ChildProcess.h"
#include "WorkerResults.h"

#include "Median.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
// Under callgrind --collect-atstart=no, only what the figures time is
// collected.
#include <valgrind/callgrind.h>
#define KYR_COLLECT_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#else
#define KYR_COLLECT_TOGGLE()
#endif

namespace {

// The application, timing in the GUI thread what the watched window's
// WorkerOwner does with the queued call that hands it a worker's result (a
// worker's result reaches the window so, counted by WorkerResults), and then
// every event handled after it (layout, deferred deletions, the repaint)
// until the figures are taken.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    void watch(MainWindow *window)
    {
        m_pOwner = window ? window->workerOwner() : nullptr;
        m_results.watch(m_pOwner);
    }
    // Under callgrind --collect-atstart=no: whether the timed events are
    // what is collected.
    void collectTimed(bool on) { m_bCollect = on; }
    // From now on the events handled count as what follows a result.
    void settleFromHere() { m_bSettling = true; }
    // What was timed since the last take: the GUI-thread CPU seconds of the
    // results the watched window took and of the events handled after them,
    // and how many of each.
    struct Taken
    {
        double applied = 0;
        double settled = 0;
        int results = 0;
        int settleEvents = 0;
    };
    Taken take()
    {
        const Taken taken = m_taken;
        m_taken = Taken();
        m_bSettling = false;
        return taken;
    }
    // Every result the watched window's owner took since it was watched.
    int results() const { return m_results.operations(); }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_nDepth > 0)
            return QApplication::notify(receiver, event);
        const bool toOwner = m_pOwner && receiver == m_pOwner && event->type() == QEvent::MetaCall;
        const int resultsBefore = m_results.operations();
        const bool counted = toOwner || m_bSettling;
        const double start = counted ? ownCpuSeconds() : 0;
        if (counted && m_bCollect)
            KYR_COLLECT_TOGGLE();
        ++m_nDepth;
        const bool handled = QApplication::notify(receiver, event);
        --m_nDepth;
        if (counted && m_bCollect)
            KYR_COLLECT_TOGGLE();
        if (toOwner && m_results.operations() > resultsBefore) {
            m_taken.applied += ownCpuSeconds() - start;
            ++m_taken.results;
            m_bSettling = true;
        } else if (m_bSettling) {
            m_taken.settled += ownCpuSeconds() - start;
            ++m_taken.settleEvents;
        }
        return handled;
    }

private:
    QPointer<WorkerOwner> m_pOwner;
    bench::WorkerResults m_results;
    Taken m_taken;
    bool m_bSettling = false;
    bool m_bCollect = true;
    int m_nDepth = 0;
};

TimedApplication *timedApp()
{
    return static_cast<TimedApplication *>(QCoreApplication::instance());
}

// Every event that waits, handled.
void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

using bench::Median;

using uitest::heapInUse;
using uitest::residentBytes;

int CountObjects(const QObject *object)
{
    int n = 1;
    for (const QObject *child : object->children())
        n += CountObjects(child);
    return n;
}

int ObjectsAlive()
{
    int n = 0;
    for (QWidget *top : QApplication::topLevelWidgets())
        n += CountObjects(top);
    return n;
}

// Runs the event loop until the window's worker has reported (or 60 s).
bool WaitForWorker(MainWindow &window)
{
    QElapsedTimer clock;
    clock.start();
    while ((window.workerRunning() || !window.isEnabled()) && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    SettleEvents();
    return !window.workerRunning();
}

bool ReadAll(MainWindow &window)
{
    QMetaObject::invokeMethod(&window, "on_pushButton_query_parameters_clicked", Qt::DirectConnection);
    return WaitForWorker(window);
}

// Runs the event loop until the window's worker has reported (or 60 s),
// handling no more than that.
bool AwaitResult(MainWindow &window)
{
    QElapsedTimer clock;
    clock.start();
    while ((window.workerRunning() || !window.isEnabled()) && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return !window.workerRunning();
}

// One read-all: what its result took in the GUI thread, and whether the
// processor is still connected after it.
struct Applied
{
    TimedApplication::Taken taken;
    bool ok = false;
};

Applied TimedReadAll(MainWindow &window)
{
    Settle();
    Applied a;
    timedApp()->take();
    QMetaObject::invokeMethod(&window, "on_pushButton_query_parameters_clicked", Qt::DirectConnection);
    // A read that failed leaves the processor not connected.
    a.ok = AwaitResult(window) && window.currentController() && window.currentController()->Connected;
    Settle();
    a.taken = timedApp()->take();
    return a;
}

// The main window in an application folder of its own, connected at start
// to the emulated KYR-T32; closed, and its project freed, at the end.
struct ConnectedWindow
{
    TestAppFolder app;
    std::unique_ptr<emu::Emulator> processor;
    std::unique_ptr<MainWindow> window;
    std::string error;
    // Left as it is at the end (for a heap profiler).
    bool keep = false;

    bool open()
    {
        processor = uitest::BroadcastT32(&error);
        if (!app.ok() || !processor) {
            error = app.ok() ? error : "no application folder";
            return false;
        }
        // The emulator's request log lives in this process too: kept short,
        // so only the program's memory is measured.
        processor->device().setLogLimit(1);
        window = uitest::ShowMainWindow(app.path(), true, false);
        WaitForWorker(*window);
        if (!window->currentController() || !window->currentController()->Connected) {
            error = "the start-up connect did not reach the emulated processor";
            return false;
        }
        return true;
    }

    ~ConnectedWindow()
    {
        timedApp()->watch(nullptr);
        if (keep)
            return;
        if (window)
            window->close();
        window.reset();
        delete g_pProject;
        g_pProject = nullptr;
    }
};

const char kReadAllResults[] = "read-all results taken by the main window's WorkerOwner";

void BM_ReadAllCycles(benchmark::State &state)
{
    // The cycles the figures need; the registration runs as many.
    const int cycles = int(state.range(0));
    ConnectedWindow connected;
    if (!connected.open()) {
        bench::Fail(state, connected.error);
        return;
    }
    MainWindow *window = connected.window.get();
    timedApp()->watch(window);

    // Measured as the program runs: nothing is cleared or trimmed between
    // the figures (the style's pixmap cache included).
    bench::LeastRuns(state, cycles);
    if (!bench::WarmUp(state, 20, [&] { return ReadAll(*window); }))
        return;
    const std::size_t residentBefore = residentBytes();
    const std::size_t heapBefore = heapInUse();
    const int widgetsBefore = QApplication::allWidgets().size();
    const int objectsBefore = ObjectsAlive();
    const int resultsBefore = timedApp()->results();
    int failed = 0;
    int done = 0;
    // KYR_BENCH_TRACE: the figures every 50 cycles on standard error.
    const bool trace = qEnvironmentVariableIsSet("KYR_BENCH_TRACE");
    for (auto _ : state) {
        if (!ReadAll(*window))
            ++failed;
        if (trace && ++done % 50 == 0)
            std::fprintf(stderr, "cycle %d: resident %.2f MB, heap %.2f MB\n", done,
                         double(residentBytes()) / 1048576.0, double(heapInUse()) / 1048576.0);
    }
    const std::size_t residentAfter = residentBytes();
    const std::size_t heapAfter = heapInUse();
    // Every figure is per read-all that reached the window.
    const int results = timedApp()->results() - resultsBefore;
    const long long ran = state.iterations();
    if (results > 0 && results != ran)
        bench::Fail(state, std::to_string(results) + " " + kReadAllResults + " in " + std::to_string(ran) +
                               " cycles");
    bench::Figure(state, "rss_before_MB", double(residentBefore) / 1048576.0, results, kReadAllResults);
    bench::Figure(state, "rss_after_MB", double(residentAfter) / 1048576.0, results, kReadAllResults);
    bench::Outcome(state, "rss_growth_MB", (double(residentAfter) - double(residentBefore)) / 1048576.0, results,
                   kReadAllResults);
    bench::Outcome(state, "heap_growth_kB_per_cycle",
                   (double(heapAfter) - double(heapBefore)) / 1024.0 / double(ran), results, kReadAllResults);
    bench::Figure(state, "widgets_before", widgetsBefore, results, kReadAllResults);
    bench::Figure(state, "widgets_after", QApplication::allWidgets().size(), results, kReadAllResults);
    bench::Figure(state, "objects_before", objectsBefore, results, kReadAllResults);
    bench::Figure(state, "objects_after", ObjectsAlive(), results, kReadAllResults);
    bench::Outcome(state, "failed_reads", failed, results, kReadAllResults);
    bench::Outcome(state, "results", results, results, kReadAllResults);

    // Under a heap profiler: what the window holds then shows as not freed,
    // grouped by where it was allocated.
    if (qEnvironmentVariableIsSet("KYR_BENCH_KEEP_WINDOW")) {
        connected.window.release();
        connected.keep = true;
    }
}

// One read-all per iteration, as many as each figure is over.
BENCHMARK(BM_ReadAllCycles)->Arg(50)->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllCycles)->Arg(300)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAllCycles)->Arg(500)->Iterations(500)->Unit(benchmark::kMillisecond);

// A read-all's result applied by a warm window, beside the same views made
// anew from empty.
void BM_ApplyReadAll(benchmark::State &state)
{
    ConnectedWindow connected;
    if (!connected.open()) {
        bench::Fail(state, connected.error);
        return;
    }
    MainWindow *window = connected.window.get();
    JxKYRController *controller = window->currentController();
    timedApp()->watch(window);

    // The figures of the iterations, and the events they rest on.
    struct Figures
    {
        std::vector<double> apply, settle, rebuild, rebuildSettle;
        long long results = 0, settleEvents = 0, rebuilds = 0, rebuildSettleEvents = 0;
    };
    // One iteration: a read-all applied, then the baseline; false, the
    // benchmark failed, when the read did not give its one result.
    const auto once = [&](Figures &f) {
        const Applied a = TimedReadAll(*window);
        if (!a.ok) {
            bench::Fail(state, "a read-all did not finish");
            return false;
        }
        if (a.taken.results != 1) {
            bench::Fail(state, std::to_string(a.taken.results) + " " + kReadAllResults + " for one read-all");
            return false;
        }
        f.results += a.taken.results;
        f.settleEvents += a.taken.settleEvents;
        f.apply.push_back(a.taken.applied);
        f.settle.push_back(a.taken.settled);
        // The baseline: every view emptied, then made anew for the same
        // controller and its records.
        window->showController(nullptr);
        Settle();
        timedApp()->take();
        const double start = ownCpuSeconds();
        window->showController(controller);
        f.rebuild.push_back(ownCpuSeconds() - start);
        ++f.rebuilds;
        timedApp()->settleFromHere();
        Settle();
        const TimedApplication::Taken after = timedApp()->take();
        f.rebuildSettle.push_back(after.settled);
        f.rebuildSettleEvents += after.settleEvents;
        return true;
    };
    bench::LeastRuns(state, 20);
    if (!bench::WarmUp(state, 10, [&] {
            Figures discarded;
            return once(discarded);
        }))
        return;
    Figures f;
    for (auto _ : state)
        if (!once(f))
            break;
    bench::Figure(state, "apply_ms", Median(f.apply) * 1000.0, f.results, kReadAllResults);
    bench::Figure(state, "settle_ms", Median(f.settle) * 1000.0, f.settleEvents,
                  "events handled after the read-all results");
    bench::Figure(state, "rebuild_ms", Median(f.rebuild) * 1000.0, f.rebuilds, "views made anew");
    bench::Figure(state, "rebuild_settle_ms", Median(f.rebuildSettle) * 1000.0, f.rebuildSettleEvents,
                  "events handled after the views were made anew");
}
BENCHMARK(BM_ApplyReadAll)->Iterations(30)->Unit(benchmark::kMillisecond);

// The child: a fresh process that starts the window as the program does,
// connected at start, then reads all once; prints what the connect's result
// and the first read-all's result took in the GUI thread (CPU seconds of the
// result, of the events after it) and how many results and events that was.
int RunFirstInProcessChild(int argc, char **argv, bool pauses)
{
    TimedApplication app(argc, argv);
    app.collectTimed(qgetenv("KYR_BENCH_COLLECT") != "rebuild");
    SetLocaleCodecUtf8();
    ApplyFontSubstitutions();
    ApplyStyleSheet(app, QStringLiteral(":/Qss/style.qss"));
    SetSleepScalePercent(pauses ? 100 : 0);
    TestAppFolder folder;
    std::string error;
    const std::unique_ptr<emu::Emulator> processor = uitest::BroadcastT32(&error);
    if (!folder.ok() || !processor)
        return 2;
    auto window = uitest::ShowMainWindow(folder.path(), true, false);
    app.watch(window.get());
    if (!AwaitResult(*window) || !window->currentController() || !window->currentController()->Connected)
        return 3;
    Settle();
    const TimedApplication::Taken connect = app.take();
    const Applied read = TimedReadAll(*window);
    if (!read.ok)
        return 4;
    // KYR_BENCH_COLLECT=rebuild (under callgrind): what is collected is the
    // views made anew from empty in this process, now warm, instead.
    if (qgetenv("KYR_BENCH_COLLECT") == "rebuild") {
        app.collectTimed(false);
        JxKYRController *controller = window->currentController();
        window->showController(nullptr);
        Settle();
        app.take();
        KYR_COLLECT_TOGGLE();
        window->showController(controller);
        app.settleFromHere();
        Settle();
        KYR_COLLECT_TOGGLE();
    }
    std::printf("%.9f %.9f %d %d %.9f %.9f %d %d\n", connect.applied, connect.settled, connect.results,
                connect.settleEvents, read.taken.applied, read.taken.settled, read.taken.results,
                read.taken.settleEvents);
    std::fflush(stdout);
    app.watch(nullptr);
    window->close();
    window.reset();
    delete g_pProject;
    g_pProject = nullptr;
    return 0;
}

const char kFirstChild[] = "--child-first-in-process";

// What a child printed: for the connect's result and the first read-all's.
struct FirstInProcess
{
    TimedApplication::Taken connect, read;
};

// The child's figures; false when it failed.
bool SpawnFirstInProcess(FirstInProcess &figures, bool pauses)
{
    const bench::ChildOutput child = bench::SpawnSelf({kFirstChild, pauses ? "pauses" : "no-pauses"}, {});
    TimedApplication::Taken &c = figures.connect, &r = figures.read;
    return bench::EndedWell(child) &&
           std::sscanf(child.out.c_str(), "%lf %lf %d %d %lf %lf %d %d", &c.applied, &c.settled, &c.results,
                       &c.settleEvents, &r.applied, &r.settled, &r.results, &r.settleEvents) == 8;
}

void BM_ApplyFirstInProcess(benchmark::State &state)
{
    if (!bench::WarmUp(state, 1, [&] {
            FirstInProcess discarded;
            return SpawnFirstInProcess(discarded, state.range(0) != 0);
        }))
        return;
    std::vector<double> connectApply, connectSettle, readApply, readSettle;
    long long connects = 0, connectSettles = 0, reads = 0, readSettles = 0;
    for (auto _ : state) {
        FirstInProcess figures;
        if (!SpawnFirstInProcess(figures, state.range(0) != 0)) {
            bench::Fail(state, "the child did not connect and read");
            return;
        }
        // Each child's figures are of one result each, or none of them count.
        if (figures.connect.results != 1 || figures.read.results != 1) {
            bench::Fail(state, "a child counted " + std::to_string(figures.connect.results) +
                                   " start-up connect results and " + std::to_string(figures.read.results) +
                                   " " + kReadAllResults + ", not one each");
            return;
        }
        connects += figures.connect.results;
        connectSettles += figures.connect.settleEvents;
        reads += figures.read.results;
        readSettles += figures.read.settleEvents;
        connectApply.push_back(figures.connect.applied);
        connectSettle.push_back(figures.connect.settled);
        readApply.push_back(figures.read.applied);
        readSettle.push_back(figures.read.settled);
    }
    bench::Figure(state, "connect_apply_ms", Median(connectApply) * 1000.0, connects,
                  "start-up connect results taken by the main window's WorkerOwner");
    bench::Figure(state, "connect_settle_ms", Median(connectSettle) * 1000.0, connectSettles,
                  "events handled after the start-up connect's results");
    bench::Figure(state, "first_read_apply_ms", Median(readApply) * 1000.0, reads, kReadAllResults);
    bench::Figure(state, "first_read_settle_ms", Median(readSettle) * 1000.0, readSettles,
                  "events handled after the first read-all results");
}
BENCHMARK(BM_ApplyFirstInProcess)->Arg(0)->Arg(1)->Iterations(11)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    PrepareProcess();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc >= 2 && std::strcmp(argv[1], kFirstChild) == 0) {
        int childArgc = 1;
        return RunFirstInProcessChild(childArgc, argv, argc >= 3 && std::strcmp(argv[2], "pauses") == 0);
    }
    TimedApplication app(argc, argv);
    // Styled as the program's start styles it.
    SetLocaleCodecUtf8();
    ApplyFontSubstitutions();
    ApplyStyleSheet(app, QStringLiteral(":/Qss/style.qss"));
    // The protocol's pauses are not what this measures.
    SetSleepScalePercent(0);
    return bench::RunBenchmarks(argc, argv);
}
