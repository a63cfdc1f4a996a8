// The main window against the emulated processor, connected at start by
// UDP broadcast, reading all parameters through its button as an operator
// would.
//
// BM_ReadAllCycles/N: memory over many read-all cycles. Reported: the
// resident set and the heap in use before and after the counted cycles
// (after a warm-up), the growth per cycle, and the widgets and objects
// alive, so a view that keeps what it rebuilds shows up. Goal: under 5 MB
// of growth over 500 cycles in a Release build.
//
// BM_ApplyReadAll: GUI-thread CPU to apply a read-all result once the
// window is warm: apply_ms is the result's slot (the views brought up to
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
//
// Run inside a private network namespace (the broadcasts stay on lo):
//   unshare -n bash -c 'ip link set lo up && ip route add 255.255.255.255/32 dev lo &&
//     QT_QPA_PLATFORM=offscreen build-bench/bench/bench_mainwindow_readall_bench'
// --benchmark_filter picks the cycle count (50 or 500). Pin to one CPU
// (taskset) for steadier times.

#include "RunBenchmarks.h"
#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/Sleep.h"
#include "ui/program/AppStartup.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/support/AppFolder.h"
#include "ui/support/BroadcastProcessor.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/MemoryUse.h"
#include "ui/support/ShownMainWindow.h"

#include "emulator/Emulator.h"

#include "BenchSupport.h"

#include "Median.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMetaObject>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
// Under callgrind --collect-atstart=no, only what the figures time is
// collected.
#include <valgrind/callgrind.h>
#define KYR_COLLECT_TOGGLE() CALLGRIND_TOGGLE_COLLECT
#else
#define KYR_COLLECT_TOGGLE()
#endif

extern char **environ;

namespace {

// The application, timing in the GUI thread what the watched window does
// with a queued call (a worker's result reaches the window so), and then
// every event handled after it (layout, deferred deletions, the repaint)
// until the figures are taken.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    void watch(QObject *window) { m_pWatched = window; }
    // Under callgrind --collect-atstart=no: whether the timed events are
    // what is collected.
    void collectTimed(bool on) { m_bCollect = on; }
    // From now on the events handled count as what follows a result.
    void settleFromHere() { m_bSettling = true; }
    // GUI-thread CPU seconds of the queued calls the watched window
    // handled, and of the events handled after them, since the last take.
    void take(double &applied, double &settled)
    {
        applied = m_applied;
        settled = m_settled;
        m_applied = m_settled = 0;
        m_bSettling = false;
    }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_nDepth > 0)
            return QApplication::notify(receiver, event);
        const bool result = receiver == m_pWatched && event->type() == QEvent::MetaCall;
        const bool counted = result || m_bSettling;
        const double start = counted ? ownCpuSeconds() : 0;
        if (counted && m_bCollect)
            KYR_COLLECT_TOGGLE();
        ++m_nDepth;
        const bool handled = QApplication::notify(receiver, event);
        --m_nDepth;
        if (counted && m_bCollect)
            KYR_COLLECT_TOGGLE();
        if (result) {
            m_applied += ownCpuSeconds() - start;
            m_bSettling = true;
        } else if (counted) {
            m_settled += ownCpuSeconds() - start;
        }
        return handled;
    }

private:
    QObject *m_pWatched = nullptr;
    double m_applied = 0;
    double m_settled = 0;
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

// One read-all: the GUI-thread CPU seconds of its result's slot and of the
// events after it.
struct Applied
{
    double apply = 0;
    double settle = 0;
    bool ok = false;
};

Applied TimedReadAll(MainWindow &window)
{
    Settle();
    Applied a;
    timedApp()->take(a.apply, a.settle);
    QMetaObject::invokeMethod(&window, "on_pushButton_query_parameters_clicked", Qt::DirectConnection);
    // A read that failed leaves the processor not connected.
    a.ok = AwaitResult(window) && window.currentController() && window.currentController()->Connected;
    Settle();
    timedApp()->take(a.apply, a.settle);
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
        if (keep)
            return;
        if (window)
            window->close();
        window.reset();
        delete g_pProject;
        g_pProject = nullptr;
    }
};

void BM_ReadAllCycles(benchmark::State &state)
{
    const int cycles = int(state.range(0));
    ConnectedWindow connected;
    if (!connected.open()) {
        state.SkipWithError(connected.error.c_str());
        return;
    }
    MainWindow *window = connected.window.get();

    // Measured as the program runs: nothing is cleared or trimmed between
    // the figures (the style's pixmap cache included).
    for (int i = 0; i < 20; ++i)
        ReadAll(*window);
    const std::size_t residentBefore = residentBytes();
    const std::size_t heapBefore = heapInUse();
    const int widgetsBefore = QApplication::allWidgets().size();
    const int objectsBefore = ObjectsAlive();
    int failed = 0;
    // KYR_BENCH_TRACE: the figures every 50 cycles on standard error.
    const bool trace = qEnvironmentVariableIsSet("KYR_BENCH_TRACE");
    for (auto _ : state) {
        for (int i = 0; i < cycles; ++i) {
            if (!ReadAll(*window))
                ++failed;
            if (trace && (i + 1) % 50 == 0)
                std::fprintf(stderr, "cycle %d: resident %.2f MB, heap %.2f MB\n", i + 1,
                             double(residentBytes()) / 1048576.0, double(heapInUse()) / 1048576.0);
        }
    }
    const std::size_t residentAfter = residentBytes();
    const std::size_t heapAfter = heapInUse();
    state.counters["rss_before_MB"] = double(residentBefore) / 1048576.0;
    state.counters["rss_after_MB"] = double(residentAfter) / 1048576.0;
    state.counters["rss_growth_MB"] = (double(residentAfter) - double(residentBefore)) / 1048576.0;
    state.counters["heap_growth_kB_per_cycle"] = (double(heapAfter) - double(heapBefore)) / 1024.0 / cycles;
    state.counters["widgets_before"] = widgetsBefore;
    state.counters["widgets_after"] = QApplication::allWidgets().size();
    state.counters["objects_before"] = objectsBefore;
    state.counters["objects_after"] = ObjectsAlive();
    state.counters["failed_reads"] = failed;

    // Under a heap profiler: what the window holds then shows as not freed,
    // grouped by where it was allocated.
    if (qEnvironmentVariableIsSet("KYR_BENCH_KEEP_WINDOW")) {
        connected.window.release();
        connected.keep = true;
    }
}

BENCHMARK(BM_ReadAllCycles)->Arg(50)->Arg(300)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond);

// A read-all's result applied by a warm window, beside the same views made
// anew from empty.
void BM_ApplyReadAll(benchmark::State &state)
{
    ConnectedWindow connected;
    if (!connected.open()) {
        state.SkipWithError(connected.error.c_str());
        return;
    }
    MainWindow *window = connected.window.get();
    JxKYRController *controller = window->currentController();
    timedApp()->watch(window);
    for (int i = 0; i < 10; ++i)
        ReadAll(*window);

    std::vector<double> apply, settle, rebuild, rebuildSettle;
    for (auto _ : state) {
        const Applied a = TimedReadAll(*window);
        if (!a.ok) {
            state.SkipWithError("a read-all did not finish");
            break;
        }
        apply.push_back(a.apply);
        settle.push_back(a.settle);
        // The baseline: every view emptied, then made anew for the same
        // controller and its records.
        window->showController(nullptr);
        Settle();
        double unused = 0, settled = 0;
        timedApp()->take(unused, settled);
        const double start = ownCpuSeconds();
        window->showController(controller);
        rebuild.push_back(ownCpuSeconds() - start);
        timedApp()->settleFromHere();
        Settle();
        timedApp()->take(unused, settled);
        rebuildSettle.push_back(settled);
    }
    state.counters["apply_ms"] = Median(apply) * 1000.0;
    state.counters["settle_ms"] = Median(settle) * 1000.0;
    state.counters["rebuild_ms"] = Median(rebuild) * 1000.0;
    state.counters["rebuild_settle_ms"] = Median(rebuildSettle) * 1000.0;
    timedApp()->watch(nullptr);
}
BENCHMARK(BM_ApplyReadAll)->Iterations(30)->Unit(benchmark::kMillisecond);

// The child: a fresh process that starts the window as the program does,
// connected at start, then reads all once; prints the GUI-thread CPU
// seconds of the connect's result and of the first read-all's result.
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
    double connectApply = 0, connectSettle = 0;
    app.take(connectApply, connectSettle);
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
        double unused = 0;
        app.take(unused, unused);
        KYR_COLLECT_TOGGLE();
        window->showController(controller);
        app.settleFromHere();
        Settle();
        KYR_COLLECT_TOGGLE();
    }
    std::printf("%.9f %.9f %.9f %.9f\n", connectApply, connectSettle, read.apply, read.settle);
    std::fflush(stdout);
    app.watch(nullptr);
    window->close();
    window.reset();
    delete g_pProject;
    g_pProject = nullptr;
    return 0;
}

const char kFirstChild[] = "--child-first-in-process";

// The child's four figures; false when it failed.
bool SpawnFirstInProcess(double figures[4], bool pauses)
{
    int out[2];
    if (::pipe(out) != 0)
        return false;
    std::string self = "/proc/self/exe";
    std::string mode = kFirstChild;
    std::string pauseArg = pauses ? "pauses" : "no-pauses";
    char *argv[] = {self.data(), mode.data(), pauseArg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return false;
    }
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, std::size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(text.c_str(), "%lf %lf %lf %lf", &figures[0], &figures[1], &figures[2], &figures[3]) == 4;
}

void BM_ApplyFirstInProcess(benchmark::State &state)
{
    std::vector<double> connectApply, connectSettle, readApply, readSettle;
    for (auto _ : state) {
        double figures[4] = {};
        if (!SpawnFirstInProcess(figures, state.range(0) != 0)) {
            state.SkipWithError("the child did not connect and read");
            return;
        }
        connectApply.push_back(figures[0]);
        connectSettle.push_back(figures[1]);
        readApply.push_back(figures[2]);
        readSettle.push_back(figures[3]);
    }
    state.counters["connect_apply_ms"] = Median(connectApply) * 1000.0;
    state.counters["connect_settle_ms"] = Median(connectSettle) * 1000.0;
    state.counters["first_read_apply_ms"] = Median(readApply) * 1000.0;
    state.counters["first_read_settle_ms"] = Median(readSettle) * 1000.0;
}
BENCHMARK(BM_ApplyFirstInProcess)->Arg(0)->Arg(1)->Iterations(9)->Unit(benchmark::kMillisecond);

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
