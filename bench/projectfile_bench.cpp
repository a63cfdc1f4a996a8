// Opening and saving projects of KYR-T32 processors of the shipped models,
// each with the model's parameter set, named sources, windows and crops, 16
// stored user modes and the rest empty, tasks and a timed-switch list - the
// files as the program itself writes them (BenchProject.h).
//
//   BM_OpenProject/N          LoadKYRProject of N processors (1, 3, 8, 64,
//                             256): time, and the heap the project holds
//                             (heap_MB, heap_kB_per_processor)
//   BM_OpenControllerFile     LoadKYR on one of the controller files
//   BM_SaveUnchanged/N        SaveKYRProject at close with nothing changed
//                             since the open: files_written counts the files
//                             replaced per save (inode or mtime changed),
//                             fsyncs the flushes to disk per save
//   BM_SaveOneChanged/N       the same after one processor's window was
//                             renamed (back and forth between saves)
//   BM_SaveEveryFile/N        the baseline, in the same run: what a save
//                             did before it compared - every controller file
//                             and the project file serialised and replaced
//   BM_ControllerFileBytes    the bytes of one controller file, nothing written
//   BM_StartWithWaitingFiles  LoadKYRProject of one processor whose
//                             controller file has 1,000 files under a save's
//                             waiting name beside it: half named with live
//                             processes (of this program and user, started
//                             before the files), half with processes that
//                             are gone (their files torn: looked at, and
//                             left). The start judges every one's writer and
//                             changes nothing; waiting_named counts the files
//                             its box names per start
//
// Each figure rests on what was done: projects opened with all their
// processors, controller files read, saves that succeeded, files made
// bytes of. A save that fails fails the benchmark; a save after a change
// that wrote no file does too. Each opens, saves or makes its bytes once
// before it is timed, discarded: the files are then in the page cache and
// the save's first comparison is behind it, for the baseline too.
//
// Release build of its own; pin it to one core, e.g.
//   taskset -c 3 build-bench/bench/bench_projectfile_bench --benchmark_repetitions=5

#include "BenchProject.h"

#include "Protocol/Common/FileReplace.h"
#include "Protocol/Common/XmlFile.h"
#include "Protocol/Common/XmlSink.h"

#include "RunBenchmarks.h"
#include "WaitingFiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <csignal>

#include <fcntl.h>
#include <ftw.h>
#include <malloc.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace benchproject;

// The large projects take up to a few seconds to open or save (a save
// waits for its flushes): they run the least number of iterations a figure
// needs, the small ones as long as Google Benchmark's default.
constexpr long long kLargeRuns = bench::kLeastRuns;

void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path);
}

// A folder of its own, removed at exit.
struct Folder
{
    std::string path;
    Folder()
    {
        std::string pattern = "/tmp/kyr-projectfile-bench-XXXXXX";
        if (::mkdtemp(&pattern[0]) == nullptr)
            fail("no temporary folder");
        path = pattern;
    }
    ~Folder() { ::nftw(path.c_str(), removeEntry, 8, FTW_DEPTH | FTW_PHYS); }
};

const Folder &folder()
{
    static Folder f;
    return f;
}

// The project file of a project of count processors in folder name of the
// scratch folder.
std::wstring writeProject(const std::string &name, int count)
{
    static const bool catalogue = LoadCatalogue(KYR_SOURCE_DIR "/");
    if (!catalogue)
        fail("the shipped catalogue does not load");
    const std::wstring file = Utf8ToWide(folder().path + "/" + name + "/bench.jxvppr");
    if (!WriteProject(file, count))
        fail("the KYR-T32 project cannot be made");
    return file;
}

// The project file of a project of count processors, written once.
const std::wstring &projectPath(int count)
{
    static std::map<int, std::wstring> paths;
    auto found = paths.find(count);
    if (found != paths.end())
        return found->second;
    return paths.emplace(count, writeProject("project-" + std::to_string(count), count)).first->second;
}

// The controller file of the first processor of the project at path, which
// has count of them.
std::wstring firstControllerFile(const std::wstring &path, int count)
{
    JxKYRProject *project = JxKYRProject::LoadKYRProject(path);
    if (!project || project->GetItemCount() != count)
        fail("the saved project does not open with its processors");
    return KYRControllerFilePath(project->GetProjectDir(), project->GetItems().front()->id);
}

double heapMB()
{
    return double(mallinfo2().uordblks) / 1048576.0;
}

void BM_OpenProject(benchmark::State &state)
{
    const int count = int(state.range(0));
    const std::wstring path = projectPath(count);
    // Whether the project opened with all its processors.
    const auto open = [&] {
        JxKYRProject *project = JxKYRProject::LoadKYRProject(path);
        return project && project->GetItemCount() == std::size_t(count);
    };
    if (!bench::WarmUp(state, 1, open))
        return;
    // The project of the last iteration is freed by the next load: the
    // heap is measured with only the loaded one alive.
    delete g_pCurProject;
    const double before = heapMB();
    long long opened = 0;
    for (auto _ : state)
        opened += open() ? 1 : 0;
    const double held = heapMB() - before;
    if (opened != state.iterations())
        bench::Fail(state, "the project did not open with all its processors");
    const char *what = "projects opened with all their processors";
    bench::Figure(state, "heap_MB", held, opened, what);
    bench::Figure(state, "heap_kB_per_processor", held * 1024.0 / count, opened, what);
    delete g_pCurProject;
}
BENCHMARK(BM_OpenProject)->Arg(1)->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProject)->Arg(64)->Arg(256)->Iterations(kLargeRuns)->Unit(benchmark::kMillisecond);

void BM_OpenControllerFile(benchmark::State &state)
{
    const std::wstring path = firstControllerFile(projectPath(3), 3);
    // Whether the file was read with its windows.
    const auto read = [&] {
        std::unique_ptr<JxKYRController> c = JxKYRProject::LoadKYR(path);
        return c && c->CurrentMode && !c->CurrentMode->m_vecWindow.empty();
    };
    if (!bench::WarmUp(state, 1, read))
        return;
    long long readWhole = 0;
    for (auto _ : state)
        readWhole += read() ? 1 : 0;
    bench::Counted(state, readWhole, "controller files read with their windows");
}
BENCHMARK(BM_OpenControllerFile)->Unit(benchmark::kMicrosecond);

// Whether a save has to write files: one with nothing changed writes none
// (0 is its goal), one after a change or the baseline writes some.
enum class Writes { None, Some };

// Files replaced and flushes per save, as counters, over the saves that
// succeeded.
void countWrites(benchmark::State &state, int filesWritten, long long saves, const FileReplaceCounts &before,
                 Writes writes)
{
    const FileReplaceCounts after = FileReplaceTotals();
    const char *what = "saves that succeeded";
    const double perSave = saves > 0 ? double(filesWritten) / double(saves) : 0.0;
    if (writes == Writes::Some)
        bench::Figure(state, "files_written", perSave, saves, what);
    else
        bench::Outcome(state, "files_written", perSave, saves, what);
    bench::Outcome(state, "replaced", saves > 0 ? double(after.replaced - before.replaced) / double(saves) : 0.0,
                   saves, what);
    bench::Outcome(state, "fsyncs", saves > 0 ? double(after.synced - before.synced) / double(saves) : 0.0, saves,
                   what);
}

// Times each save alone (save answers whether it succeeded); before it,
// `prepare` runs untimed, and after it the files it touched are counted
// from their stamps. A prepared save is done first, untimed and uncounted.
template <typename Prepare, typename Save>
void timeSaves(benchmark::State &state, JxKYRProject &project, const std::wstring &path, Writes writes,
               Prepare prepare, Save save)
{
    if (!bench::WarmUp(state, 1, [&] {
            prepare();
            return save();
        }))
        return;
    int written = 0;
    long long saved = 0;
    const FileReplaceCounts before = FileReplaceTotals();
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        const std::vector<FileStamp> stamps = Stamps(project, path);
        state.ResumeTiming();
        const bool ok = save();
        state.PauseTiming();
        saved += ok ? 1 : 0;
        written += Changed(stamps, Stamps(project, path));
        state.ResumeTiming();
    }
    if (saved != state.iterations())
        bench::Fail(state, std::to_string(state.iterations() - saved) + " of " +
                               std::to_string(state.iterations()) + " saves failed");
    countWrites(state, written, saved, before, writes);
}

void BM_SaveUnchanged(benchmark::State &state)
{
    const std::wstring path = projectPath(int(state.range(0)));
    JxKYRProject *project = JxKYRProject::LoadKYRProject(path);
    timeSaves(state, *project, path, Writes::None, [] {}, [&] { return project->SaveKYRProject(path) == 0; });
}
BENCHMARK(BM_SaveUnchanged)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveUnchanged)->Arg(64)->Arg(256)->Iterations(kLargeRuns)->Unit(benchmark::kMillisecond);

void BM_SaveOneChanged(benchmark::State &state)
{
    const std::wstring path = projectPath(int(state.range(0)));
    JxKYRProject *project = JxKYRProject::LoadKYRProject(path);
    JxKYRWindow &window = *project->GetItems().front()->controller->CurrentMode->m_vecWindow.front();
    const std::wstring name = window.Window_CustName;
    bool flip = false;
    timeSaves(
        state, *project, path, Writes::Some,
        [&] {
            flip = !flip;
            window.Window_CustName = flip ? name + L"'" : name;
        },
        [&] { return project->SaveKYRProject(path) == 0; });
}
BENCHMARK(BM_SaveOneChanged)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOneChanged)->Arg(64)->Arg(256)->Iterations(kLargeRuns)->Unit(benchmark::kMillisecond);

// The baseline: every file serialised and replaced, as each save did
// before it compared (the project file written as SaveKYRProject writes it).
void BM_SaveEveryFile(benchmark::State &state)
{
    const std::wstring path = projectPath(int(state.range(0)));
    JxKYRProject *project = JxKYRProject::LoadKYRProject(path);
    timeSaves(state, *project, path, Writes::Some, [] {}, [&] {
        bool ok = true;
        std::string bytes;
        XmlSink file(bytes);
        file.BeginElement(L"project");
        file.BeginElement(L"kyritems");
        for (const auto &item : project->GetItems()) {
            ok = item->controller->Save(KYRControllerFilePath(project->GetProjectDir(), item->id)) == 0 && ok;
            file.BeginElement(L"kyrdevice");
            file.Attribute(L"custname", item->custname);
            file.Attribute(L"id", item->id);
            file.EndElement();
        }
        file.EndElement();
        file.EndElement();
        return SaveXmlBytes(bytes, path) && ok;
    });
}
BENCHMARK(BM_SaveEveryFile)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveEveryFile)->Arg(64)->Arg(256)->Iterations(kLargeRuns)->Unit(benchmark::kMillisecond);

void BM_ControllerFileBytes(benchmark::State &state)
{
    JxKYRProject *project = JxKYRProject::LoadKYRProject(projectPath(3));
    JxKYRController &c = *project->GetItems().front()->controller;
    const auto make = [&] { return !c.FileBytes().empty(); };
    if (!bench::WarmUp(state, 1, make))
        return;
    long long made = 0;
    for (auto _ : state)
        made += make() ? 1 : 0;
    bench::Counted(state, made, "controller files made into bytes");
}
BENCHMARK(BM_ControllerFileBytes)->Unit(benchmark::kMicrosecond);

// Pids no process holds: children that ended and were reaped.
std::vector<pid_t> endedPids(int count)
{
    std::vector<pid_t> pids;
    for (int i = 0; i < count; ++i) {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        if (child < 0 || ::waitpid(child, nullptr, 0) != child)
            fail("no ended process");
        pids.push_back(child);
    }
    return pids;
}

constexpr int kWaitingFiles = 1000;

// A project of one processor, its controller file with kWaitingFiles torn
// files beside it under a save's own waiting name (the inode the name
// carries its own), half of them named with a live process.
const std::wstring &projectWithWaitingFiles()
{
    static std::wstring path;
    if (!path.empty())
        return path;
    path = writeProject("project-waiting", 1);
    const std::string controller = WideToUtf8(firstControllerFile(path, 1));
    static bench::Waiters live(16);
    if (live.pids.size() != 16)
        fail("no process to stand for a live writer");
    const std::vector<pid_t> gone = endedPids(16);
    if (!bench::MakeWaitingFiles(controller, kWaitingFiles, [&](int i) {
            return i % 2 == 0 ? live.pids[std::size_t(i / 2) % live.pids.size()] : gone[std::size_t(i / 2) % gone.size()];
        }))
        fail("a waiting file cannot be made");
    return path;
}

void BM_StartWithWaitingFiles(benchmark::State &state)
{
    const std::wstring path = projectWithWaitingFiles();
    long long named = 0;
    // Whether the start opened the project with its processor.
    const auto start = [&] {
        JxKYRProject *project = JxKYRProject::LoadKYRProject(path);
        if (!project || project->GetItemCount() != 1)
            return false;
        named += static_cast<long long>(project->GetUnusedWaitingFiles().size());
        return true;
    };
    if (!bench::WarmUp(state, 1, start))
        return;
    named = 0;
    long long started = 0;
    for (auto _ : state)
        started += start() ? 1 : 0;
    if (started != state.iterations())
        bench::Fail(state, "the project did not open with its processor");
    bench::Outcome(state, "waiting_named", started > 0 ? double(named) / double(started) : 0.0, started,
                   "starts that opened the project");
    delete g_pCurProject;
}
// A start takes tens of milliseconds, hundreds beside busy processors: a
// fixed count, so every run has the iterations a figure needs.
BENCHMARK(BM_StartWithWaitingFiles)->Iterations(2 * bench::kLeastRuns)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunBenchmarks(argc, argv);
}
