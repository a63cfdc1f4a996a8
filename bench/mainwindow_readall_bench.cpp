// Memory of the main window over many read-all cycles: the program's own
// window, connected at start to the emulated processor by UDP broadcast,
// reads all parameters again and again through its button, as an operator
// would. Reported: the resident set and the heap in use before and after
// the counted cycles (after a warm-up), the growth per cycle, and the
// widgets and objects alive, so a view that keeps what it rebuilds shows
// up. Goal: under 5 MB of growth over 500 cycles in a Release build.
//
// Run inside a private network namespace (the broadcasts stay on lo):
//   unshare -n bash -c 'ip link set lo up && ip route add 255.255.255.255/32 dev lo &&
//     QT_QPA_PLATFORM=offscreen build-bench/bench/bench_mainwindow_readall_bench'
// --benchmark_filter picks the cycle count (50 or 500).

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/Sleep.h"
#include "ui/shell/AppStartup.h"
#include "ui/shell/MainWindow.h"
#include "ui/support/AppFolder.h"
#include "ui/support/BroadcastProcessor.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/MemoryUse.h"
#include "ui/support/ShownMainWindow.h"

#include "emulator/Emulator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMetaObject>

#include <cstdio>
#include <memory>

namespace {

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

void BM_ReadAllCycles(benchmark::State &state)
{
    const int cycles = int(state.range(0));
    TestAppFolder app;
    std::string error;
    const std::unique_ptr<emu::Emulator> processor = uitest::BroadcastT32(&error);
    if (!app.ok() || !processor) {
        state.SkipWithError(app.ok() ? error.c_str() : "no application folder");
        return;
    }
    // The emulator's request log lives in this process too: kept short, so
    // only the program's memory is measured.
    processor->device().setLogLimit(1);

    auto window = uitest::ShowMainWindow(app.path(), true, false);
    WaitForWorker(*window);
    if (!window->currentController() || !window->currentController()->Connected) {
        state.SkipWithError("the start-up connect did not reach the emulated processor");
        return;
    }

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

    if (qEnvironmentVariableIsSet("KYR_BENCH_KEEP_WINDOW")) {
        // Under a heap profiler: what the window holds then shows as not
        // freed, grouped by where it was allocated.
        window.release();
        return;
    }
    window->close();
    window.reset();
    delete g_pProject;
    g_pProject = nullptr;
}

BENCHMARK(BM_ReadAllCycles)->Arg(50)->Arg(300)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    PrepareProcess();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Styled as the program's start styles it.
    SetLocaleCodecUtf8();
    ApplyFontSubstitutions();
    ApplyStyleSheet(app, QStringLiteral(":/Qss/style.qss"));
    // The protocol's pauses are not what this measures.
    SetSleepScalePercent(0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
