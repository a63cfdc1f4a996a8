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
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/Sleep.h"
#include "ui/shell/AppStartup.h"
#include "ui/shell/MainWindow.h"

#include "emulator/Emulator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QPixmapCache>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <malloc.h>
#include <unistd.h>

namespace {

std::size_t ResidentBytes()
{
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? std::size_t(resident) * std::size_t(sysconf(_SC_PAGESIZE)) : 0;
}

std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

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
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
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
    QTemporaryDir scratch;
    const QString app = scratch.path() + QStringLiteral("/app");
    QDir().mkpath(app + QStringLiteral("/Configuration"));
    const QString shipped = QStringLiteral(KYR_SOURCE_DIR "/Configuration");
    for (const QString &xml : QDir(shipped).entryList({QStringLiteral("*.xml")}))
        QFile::copy(shipped + QLatin1Char('/') + xml, app + QStringLiteral("/Configuration/") + xml);
    g_strAppDir = app;
    InitDeviceCatalog(QStringToWString(app + QLatin1Char('/')));

    emu::Emulator processor(1);
    std::string error;
    if (!processor.device().loadFixture(KYR_SOURCE_DIR "/tests/fixtures/emulator/zprocessor.txt", &error) ||
        processor.openUdp(kProcessorUdpPort) < 0) {
        state.SkipWithError(("no emulated processor: " + error).c_str());
        return;
    }
    // The emulator's request log lives in this process too: kept short, so
    // only the program's memory is measured.
    processor.device().setLogLimit(1);

    MainWindowOptions options;
    options.appDir = app;
    auto window = std::make_unique<MainWindow>(nullptr, options);
    window->resize(1280, 768);
    window->show();
    WaitForWorker(*window);
    if (!window->currentController() || !window->currentController()->Connected) {
        state.SkipWithError("the start-up connect did not reach the emulated processor");
        return;
    }

    // Measured as the program runs: nothing is cleared or trimmed between
    // the figures (the style's pixmap cache included).
    for (int i = 0; i < 20; ++i)
        ReadAll(*window);
    const std::size_t residentBefore = ResidentBytes();
    const std::size_t heapBefore = HeapInUse();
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
                             double(ResidentBytes()) / 1048576.0, double(HeapInUse()) / 1048576.0);
        }
    }
    const std::size_t residentAfter = ResidentBytes();
    const std::size_t heapAfter = HeapInUse();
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
