// Cold start of the program to the first paint of its main window (the
// start-up connect off), beside an empty QApplication showing an empty
// QWidget, both measured in the same run as fresh processes. Goal: the
// program under 300 ms, at most 3x the empty window, peak RSS under 60 MB.
//
// BM_ColdStart_SilentProcessor starts the program as an operator's first
// start does (the start-up connect on, the default project's processor
// reached by broadcast) where no processor answers: the window must paint
// under 300 ms all the same, while the connect runs on the worker; the time
// until the connect's result is shown is reported too. It runs only where
// the loopback is the sole network interface (a private network namespace),
// so its broadcasts reach nothing:
//   unshare -n bash -c 'ip link set lo up && ip route add 255.255.255.255/32 dev lo &&
//     QT_QPA_PLATFORM=offscreen build-bench/bench/bench_startup_bench'
//
// Each iteration spawns this program again in a child mode: the child runs
// the program's own start-up (association, codec, fonts, style sheet, data
// model, main window shown maximised) or the empty window, and prints the
// monotonic clock at the first paint event of that window. The time is
// spawn to first paint; the peak RSS is the child's, from wait4.
//
// BM_ColdStart_Project/N starts the program (connect off) on a default
// project of N KYR-T32 processors (1, 8, 64, 256; BenchProject.h: named
// sources, windows and crops, 16 stored user modes each), to the first
// paint, beside the empty window of the same iteration; peak_rss_MB is the
// child's. Goal: 256 processors paint at most 1 s after 1 processor does,
// with a peak RSS of 60 MB at most.
//
// Run: QT_QPA_PLATFORM=offscreen bench_startup_bench, or under xvfb-run for
// the X11 platform (where the program, unlike the empty window, leaves the
// OpenGL integration unloaded, as main() does). The program's benchmark starts the empty window before
// each of its own starts and reports the medians of both and their ratio
// ("x_empty"), so a busy machine weighs on both alike. The child writes its file association into a scratch
// XDG_DATA_HOME, never into the user's.
//
// Every figure of a kind of child (its times, peak and processor time)
// rests on the first paint events those children reported, the connect's
// result time on the results the silent child's WorkerOwner took: a count
// of 0 fails the benchmark. Each child is a cold start of its own process;
// what the machine keeps between processes (the program and its libraries
// read from disk, the font cache) is warmed by one child of each kind
// started first and left out.

#include "RunBenchmarks.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"

#include "support/PrivateNetwork.h"

#include "BenchProject.h"
#include "StartScratch.h"
#include "ChildProcess.h"
#include "WorkerResults.h"

#include "Median.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using bench::MonotonicNs;

// Prints the clock at the first paint of the watched window, then quits
// (or, told so, once the window's WorkerOwner has taken the start-up
// connect's result: the clock then again, and the results it took).
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget *window, MainWindow *awaitConnect = nullptr)
        : m_pWindow(window), m_pAwait(awaitConnect), m_results(awaitConnect ? awaitConnect->workerOwner() : nullptr)
    {
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (!m_bSeen && event->type() == QEvent::Paint && object->isWidgetType() &&
            static_cast<QWidget *>(object)->window() == m_pWindow) {
            m_bSeen = true;
            std::printf("%lld\n", MonotonicNs());
            std::fflush(stdout);
            if (m_pAwait)
                awaitConnect();
            else
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    void awaitConnect()
    {
        auto *poll = new QTimer(this);
        QObject::connect(poll, &QTimer::timeout, this, [this] {
            if (m_pAwait->workerRunning() || !m_pAwait->isEnabled())
                return;
            std::printf("%lld %d\n", MonotonicNs(), m_results.operations());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        poll->start(5);
    }

    QWidget *m_pWindow;
    MainWindow *m_pAwait;
    bench::WorkerResults m_results;
    bool m_bSeen = false;
};

int RunChild(const std::string &mode, const std::string &appDir, int argc, char **argv)
{
    if (mode == "--child-empty") {
        QApplication app(argc, argv);
        QWidget window;
        FirstPaint watch(&window);
        app.installEventFilter(&watch);
        window.show();
        return app.exec();
    }
    PrepareProcess();
    QApplication app(argc, argv);
    MainWindowOptions options;
    options.appDir = QString::fromStdString(appDir);
    options.connectAtStart = mode == "--child-silent";
    std::unique_ptr<MainWindow> window = StartKYRApplication(app, options);
    FirstPaint watch(window.get(), options.connectAtStart ? window.get() : nullptr);
    app.installEventFilter(&watch);
    const int result = app.exec();
    window.reset();
    return result;
}

struct ChildRun
{
    double seconds = 0;
    double resultSeconds = 0;   // to the start-up connect's result (silent mode)
    int results = 0;            // the results the child's window took by then
    double cpuSeconds = 0;   // user + system time of the whole child run
    long peakRssKb = 0;
    bool ok = false;         // exited 0 after its first paint
};

// A scratch application folder (with the device catalogue) and data folder.
struct Scratch : bench::StartScratch
{
    Scratch() { made = makeProgramFolder("app"); }
    std::string appDir() const { return StartScratch::appDir("app"); }
    // The default project of count processors, written by the program's
    // own project code. False when it cannot be.
    bool writeProject(int count) const { return made && StartScratch::writeProject("app", count); }
    bool made = false;
};

ChildRun Spawn(const char *mode, const Scratch &scratch)
{
    ChildRun run;
    const bench::ChildOutput child = bench::SpawnSelf({mode, scratch.appDir()}, {{"XDG_DATA_HOME", scratch.xdg()}});
    const std::string &text = child.out;
    const long long start = child.spawnedNs;
    const long long painted = text.empty() ? 0 : std::atoll(text.c_str());
    const std::size_t second = text.find('\n');
    long long result = 0;
    if (second == std::string::npos || std::sscanf(text.c_str() + second + 1, "%lld %d", &result, &run.results) != 2)
        result = 0;
    run.ok = bench::EndedWell(child) && painted > start;
    run.seconds = run.ok ? double(painted - start) / 1e9 : 0;
    run.resultSeconds = run.ok && result > start ? double(result - start) / 1e9 : 0;
    run.peakRssKb = child.usage.ru_maxrss;
    run.cpuSeconds = bench::CpuSeconds(child.usage);
    return run;
}

using bench::Median;

const char kPainted[] = "first paint events of the children's windows";
const char kEmptyPainted[] = "first paint events of the empty windows";

void BM_ColdStart_EmptyWidget(benchmark::State &state)
{
    Scratch scratch;
    if (!bench::WarmUp(state, 1, [&] { return Spawn("--child-empty", scratch).ok; }))
        return;
    long peak = 0;
    long long painted = 0;
    for (auto _ : state) {
        const ChildRun run = Spawn("--child-empty", scratch);
        if (!run.ok) {
            bench::Fail(state, "the child did not paint its window");
            return;
        }
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakRssKb);
        ++painted;
    }
    bench::Figure(state, "peak_rss_MB", double(peak) / 1024.0, painted, kEmptyPainted);
}

// Each iteration starts the empty window and then the program on the
// scratch folder, so both see the same load on the machine; the time is the
// program's.
void StartBesideEmpty(benchmark::State &state, Scratch &scratch)
{
    if (!bench::WarmUp(state, 1,
                       [&] { return Spawn("--child-empty", scratch).ok && Spawn("--child-app", scratch).ok; }))
        return;
    long peak = 0;
    long emptyPeak = 0;
    std::vector<double> app;
    std::vector<double> empty;
    std::vector<double> appCpu;
    std::vector<double> emptyCpu;
    for (auto _ : state) {
        const ChildRun baseline = Spawn("--child-empty", scratch);
        const ChildRun run = Spawn("--child-app", scratch);
        if (!run.ok || !baseline.ok) {
            bench::Fail(state, "the child did not paint its window");
            return;
        }
        state.SetIterationTime(run.seconds);
        app.push_back(run.seconds);
        empty.push_back(baseline.seconds);
        appCpu.push_back(run.cpuSeconds);
        emptyCpu.push_back(baseline.cpuSeconds);
        peak = std::max(peak, run.peakRssKb);
        emptyPeak = std::max(emptyPeak, baseline.peakRssKb);
    }
    // One first paint per child that is counted.
    const long long painted = static_cast<long long>(app.size());
    const long long emptyPainted = static_cast<long long>(empty.size());
    bench::Figure(state, "peak_rss_MB", double(peak) / 1024.0, painted, kPainted);
    bench::Figure(state, "median_ms", Median(app) * 1000.0, painted, kPainted);
    bench::Figure(state, "empty_median_ms", Median(empty) * 1000.0, emptyPainted, kEmptyPainted);
    bench::Figure(state, "x_empty", Median(empty) > 0 ? Median(app) / Median(empty) : 0,
                  std::min(painted, emptyPainted), "first paint events of the children and the empty windows");
    bench::Figure(state, "empty_peak_rss_MB", double(emptyPeak) / 1024.0, emptyPainted, kEmptyPainted);
    // Processor time of each child (to its exit): less sensitive to a busy machine.
    bench::Figure(state, "cpu_ms", Median(appCpu) * 1000.0, painted, kPainted);
    bench::Figure(state, "empty_cpu_ms", Median(emptyCpu) * 1000.0, emptyPainted, kEmptyPainted);
}

void BM_ColdStart_MainWindow(benchmark::State &state)
{
    Scratch scratch;
    StartBesideEmpty(state, scratch);
}

// The operator's first start where no processor answers: first paint with
// the connect under way, beside the empty window; and when its result shows.
void BM_ColdStart_SilentProcessor(benchmark::State &state)
{
    // Only the loopback: a broadcast goes nowhere beyond this machine.
    if (!testsupport::onlyLoopback()) {
        bench::Fail(state, "run inside a private network namespace: the start-up connect broadcasts");
        return;
    }
    Scratch scratch;
    // A child takes the connect's time-outs: a figure rests on fewer.
    bench::LeastRuns(state, 5);
    if (!bench::WarmUp(state, 1, [&] {
            return Spawn("--child-empty", scratch).ok && Spawn("--child-silent", scratch).resultSeconds > 0;
        }))
        return;
    std::vector<double> app, empty, result;
    long long results = 0;
    for (auto _ : state) {
        const ChildRun baseline = Spawn("--child-empty", scratch);
        const ChildRun run = Spawn("--child-silent", scratch);
        if (!run.ok || !baseline.ok || run.resultSeconds <= 0) {
            bench::Fail(state, "the child did not paint its window or show the connect's result");
            return;
        }
        if (run.results != 1) {
            bench::Fail(state, "the child counted " + std::to_string(run.results) +
                                   " start-up connect results taken by its WorkerOwner, not one");
            return;
        }
        state.SetIterationTime(run.seconds);
        app.push_back(run.seconds);
        empty.push_back(baseline.seconds);
        result.push_back(run.resultSeconds);
        results += run.results;
    }
    const long long painted = static_cast<long long>(app.size());
    bench::Figure(state, "median_ms", Median(app) * 1000.0, painted, kPainted);
    bench::Figure(state, "max_ms", painted > 0 ? *std::max_element(app.begin(), app.end()) * 1000.0 : 0.0, painted,
                  kPainted);
    bench::Figure(state, "empty_median_ms", Median(empty) * 1000.0, static_cast<long long>(empty.size()),
                  kEmptyPainted);
    bench::Figure(state, "connect_result_ms", Median(result) * 1000.0, results,
                  "start-up connect results taken by the children's WorkerOwner");
}

// The program on a project of N processors, to its first paint, beside the
// empty window of the same iteration.
void BM_ColdStart_Project(benchmark::State &state)
{
    Scratch scratch;
    if (!scratch.writeProject(int(state.range(0)))) {
        bench::Fail(state, "the project could not be written");
        return;
    }
    // Medians of seven children of each kind, at four sizes of project.
    bench::LeastRuns(state, 7);
    StartBesideEmpty(state, scratch);
}

BENCHMARK(BM_ColdStart_EmptyWidget)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_ColdStart_MainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_ColdStart_SilentProcessor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ColdStart_Project)
    ->Arg(1)
    ->Arg(8)
    ->Arg(64)
    ->Arg(256)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && (std::strcmp(argv[1], "--child-app") == 0 || std::strcmp(argv[1], "--child-empty") == 0 ||
                      std::strcmp(argv[1], "--child-silent") == 0)) {
        int childArgc = 1;
        return RunChild(argv[1], argv[2], childArgc, argv);
    }
    return bench::RunBenchmarks(argc, argv);
}
