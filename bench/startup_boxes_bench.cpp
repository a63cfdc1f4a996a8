// A start whose box names a thousand files, beside one that has nothing to
// say, both as fresh processes of the whole program (the start-up connect
// off) on the same project of one KYR-T32 processor: BM_StartWithWaitingFiles
// starts it where 1,000 files wait under a save's waiting name, named with a
// live writer (a process of this user that started before them, so the
// start leaves each and names it in its box), and once where none wait.
// Each child runs to its window's first paint and, where a box comes, to
// the box shown and answered, then ends. Goal: the box costs at most 0.3 s
// of processor time and 20 MB of peak RSS more than the start without it
// (extra_cpu_ms, extra_peak_rss_MB, from the medians and the largest peaks
// of the children of the same iterations).
//
// Each iteration spawns this program again in a child mode (the program's
// own start-up: association, codec, fonts, style sheet, main window shown
// maximised); the child reports the files its box named and the boxes it
// answered, the parent its processor time and peak RSS from wait4. A
// waiting child whose box did not name the thousand files, or a child
// without a first paint, fails the benchmark. One child of each kind runs
// first, untimed, and is left out.
//
// Run offscreen (the box's window is an image in the program's memory
// there) or under xvfb-run, inside a private network namespace:
//   unshare -rn bash -c 'ip link set lo up; QT_QPA_PLATFORM=offscreen build-bench/bench/bench_startup_boxes_bench'
// and beside busy processors:
//   for i in $(seq 16); do (while :; do :; done) & done; ...; kill %1 ... %16

#include "RunBenchmarks.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"

#include "BenchProject.h"
#include "StartScratch.h"
#include "ChildProcess.h"
#include "Median.h"
#include "WaitingFiles.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>


namespace {

constexpr int kWaitingFiles = 1000;

// Answers the program's boxes as they first paint, and ends the program
// once its window has painted and the boxes expected were answered:
// prints the files the first box named as a live writer's and the boxes
// answered.
class Answerer : public QObject
{
public:
    Answerer(QWidget *window, int boxesExpected) : m_pWindow(window), m_expected(boxesExpected) {}

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !object->isWidgetType())
            return false;
        QWidget *top = static_cast<QWidget *>(object)->window();
        if (top == m_pWindow && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, qApp, [this] { endWhenDone(); });
        }
        auto *box = qobject_cast<QMessageBox *>(top);
        if (box && box != m_pLast) {
            m_pLast = box;
            if (m_answered == 0)
                m_named = int(box->text().count(QString::fromUtf8("（可能仍在被进程 ")));
            QPointer<QMessageBox> shown(box);
            QTimer::singleShot(0, box, [this, shown] {
                ++m_answered;
                if (shown)
                    shown->accept();
                endWhenDone();
            });
        }
        return false;
    }

private:
    void endWhenDone()
    {
        if (!m_painted || m_answered < m_expected)
            return;
        std::printf("%d %d\n", m_named, m_answered);
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    QWidget *m_pWindow;
    int m_expected;
    QPointer<QMessageBox> m_pLast;
    bool m_painted = false;
    int m_answered = 0;
    int m_named = 0;
};

int RunChild(const std::string &appDir, int boxes, int argc, char **argv)
{
    PrepareProcess();
    QApplication app(argc, argv);
    MainWindowOptions options;
    options.appDir = QString::fromStdString(appDir);
    options.connectAtStart = false;
    // The box is queued as the window is made, and shows once the events run.
    std::unique_ptr<MainWindow> window = StartKYRApplication(app, options);
    Answerer watch(window.get(), boxes);
    app.installEventFilter(&watch);
    const int result = app.exec();
    window.reset();
    return result;
}

// Two program folders with the same project (the device catalogue, one
// processor), the second with the waiting files beside its controller
// file; a data folder for the association.
struct Scratch : bench::StartScratch
{
    bool ok = false;
    explicit Scratch(const bench::Waiters &writer)
    {
        ok = writer.pids.size() == 1 && make("none") && make("waiting") && nameWaiting(writer.pids.front());
    }

private:
    bool make(const char *name) const { return makeProgramFolder(name) && writeProject(name, 1); }
    // kWaitingFiles torn files under the waiting name of the controller
    // file, each at its own inode, all named with the writer.
    bool nameWaiting(pid_t pid)
    {
        const QString folder = QString::fromStdString(appDir("waiting")) + QStringLiteral("/project/kyrcontroller");
        const QStringList controllers = QDir(folder).entryList({QStringLiteral("*.jxvpct")}, QDir::Files);
        if (controllers.size() != 1)
            return false;
        return bench::MakeWaitingFiles((folder + QLatin1Char('/') + controllers.front()).toStdString(), kWaitingFiles,
                                       [pid](int) { return pid; });
    }
};

struct ChildRun
{
    bool ok = false;   // ended by itself after its first paint and its boxes
    int named = 0;     // the files its box named as a live writer's
    int boxes = 0;     // the boxes it answered
    double cpuSeconds = 0;
    long peakRssKb = 0;
};

ChildRun Spawn(const Scratch &scratch, bool waiting)
{
    ChildRun run;
    const bench::ChildOutput child =
        bench::SpawnSelf({"--child-start", scratch.appDir(waiting ? "waiting" : "none"), waiting ? "1" : "0"},
                         {{"XDG_DATA_HOME", scratch.xdg()}});
    run.ok = bench::EndedWell(child) && std::sscanf(child.out.c_str(), "%d %d", &run.named, &run.boxes) == 2;
    run.peakRssKb = child.usage.ru_maxrss;
    run.cpuSeconds = bench::CpuSeconds(child.usage);
    return run;
}

using bench::Median;

void BM_StartWithWaitingFiles(benchmark::State &state)
{
    // The live writer: a process of this user started before the files.
    bench::Waiters writer(1);
    Scratch scratch(writer);
    if (!scratch.ok) {
        bench::Fail(state, "the program folders and waiting files could not be made");
        return;
    }
    // Each child is a whole start: a figure rests on ten of each kind.
    bench::LeastRuns(state, 10);
    const auto both = [&](ChildRun &none, ChildRun &waiting) {
        none = Spawn(scratch, false);
        waiting = Spawn(scratch, true);
        return none.ok && waiting.ok && waiting.boxes == 1 && waiting.named == kWaitingFiles && none.boxes == 0;
    };
    ChildRun none, waiting;
    if (!bench::WarmUp(state, 1, [&] { return both(none, waiting); }))
        return;
    std::vector<double> cpu, noneCpu;
    long peak = 0, nonePeak = 0;
    long long answered = 0;
    for (auto _ : state) {
        if (!both(none, waiting)) {
            bench::Fail(state, "a child did not paint, or its box did not name the " + std::to_string(kWaitingFiles) +
                                   " waiting files (named " + std::to_string(waiting.named) + ")");
            return;
        }
        state.SetIterationTime(waiting.cpuSeconds);
        cpu.push_back(waiting.cpuSeconds);
        noneCpu.push_back(none.cpuSeconds);
        peak = std::max(peak, waiting.peakRssKb);
        nonePeak = std::max(nonePeak, none.peakRssKb);
        answered += waiting.boxes;
    }
    const long long starts = static_cast<long long>(noneCpu.size());
    const char kBoxes[] = "boxes naming the waiting files answered";
    const char kStarts[] = "starts without waiting files";
    bench::Figure(state, "cpu_ms", Median(cpu) * 1000.0, answered, kBoxes);
    bench::Figure(state, "none_cpu_ms", Median(noneCpu) * 1000.0, starts, kStarts);
    bench::Outcome(state, "extra_cpu_ms", (Median(cpu) - Median(noneCpu)) * 1000.0, answered, kBoxes);
    bench::Figure(state, "peak_rss_MB", double(peak) / 1024.0, answered, kBoxes);
    bench::Figure(state, "none_peak_rss_MB", double(nonePeak) / 1024.0, starts, kStarts);
    bench::Outcome(state, "extra_peak_rss_MB", double(peak - nonePeak) / 1024.0, answered, kBoxes);
}
BENCHMARK(BM_StartWithWaitingFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--child-start") == 0) {
        int childArgc = 1;
        return RunChild(argv[2], std::atoi(argv[3]), childArgc, argv);
    }
    return bench::RunBenchmarks(argc, argv);
}
