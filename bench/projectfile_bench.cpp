// Opening and saving an ordinary project: three KYR-T32 processors of the
// shipped models, each with the model's parameter set (16 windows, 32
// crops, its sources, all named), 16 stored user modes of a full parameter
// block each and the rest empty, a few tasks and a timed-switch list - the
// files as the program itself writes them.
//
//   BM_OpenProject          LoadKYRProject: the project file and its three
//                           controller files, fitted to their models
//   BM_OpenControllerFile   LoadKYR on one of the controller files
//   BM_SaveProject          SaveKYRProject: three controller files and the
//                           project file, each through a temporary file
//   BM_ControllerFileBytes  the bytes of one controller file, nothing written
//
// Release build of its own; pin it to one core, e.g.
//   taskset -c 3 build-bench/bench/bench_projectfile_bench --benchmark_repetitions=10

#include "JxCore/JxKYRFamily.h"
#include "JxCore/JxKYRProject.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/TextCodec.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <ftw.h>
#include <unistd.h>

namespace {

constexpr uint16_t kT32Type = 27730;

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

void fill(JxKYRController &c, int n)
{
    // The model's own windows, crops and sources, named as an operator names them.
    JxKYRModeParas &p = *c.CurrentMode;
    for (std::size_t i = 0; i < p.m_vecSource.size(); ++i)
        p.m_vecSource[i]->Source_CustName = L"输入 " + std::to_wstring(i + 1);
    for (std::size_t i = 0; i < p.m_vecCrop.size(); ++i)
        p.m_vecCrop[i]->Crop_CustName = L"截取" + std::to_wstring(i);
    for (std::size_t i = 0; i < p.m_vecWindow.size(); ++i)
        p.m_vecWindow[i]->Window_CustName = L"画面" + std::to_wstring(i + 1);
    // 16 stored modes of a full parameter block each; the rest stay empty.
    for (std::size_t i = 0; i < c.UserModes.size() && i < 16; ++i) {
        uint8_t block[2432];
        for (std::size_t b = 0; b < sizeof block; ++b)
            block[b] = static_cast<uint8_t>(b * 7 + i + n);
        JxKYRUserMode &mode = *c.UserModes[i];
        mode.SetData(block, sizeof block);
        mode.UserMode_Status = true;
        mode.UserMode_CustName = L"模式" + std::to_wstring(i + 1);
    }
    for (uint16_t t = 0; t < 4; ++t) {
        auto task = std::make_unique<JxKYRTask>();
        task->Task_ID = t;
        task->Task_DateTime = L"2024-05-0" + std::to_wstring(t + 1) + L" 08:30:00";
        c.Tasks.push_back(std::move(task));
    }
    auto cycle = std::make_unique<JxKYRCycleList>();
    for (uint16_t k = 0; k < 8; ++k) {
        auto item = std::make_unique<JxKYRCycleItem>();
        item->CycleItem_Index = k;
        cycle->m_vecItem.push_back(std::move(item));
    }
    c.CycleLists.push_back(std::move(cycle));
}

// The project file's path, written once.
const std::wstring &projectPath()
{
    static const std::wstring path = [] {
        if (!InitDeviceCatalog(Utf8ToWide(KYR_SOURCE_DIR "/")))
            fail("the shipped catalogue does not load");
        const std::wstring file = Utf8ToWide(folder().path + "/project/bench.jxvppr");
        JxKYRProject project(boost::property_tree::wptree{});
        for (int n = 0; n < 3; ++n) {
            std::wstring id;
            project.AddKYR(id, L"处理器 " + std::to_wstring(n + 1), L"", L"KYR0123456789AB", KYR_COMM_NETWORK,
                           KYR_NET_TCP, nullptr, nullptr, nullptr, kT32Type, 0);
            JxKYRController *c = project.GetCurController();
            if (!c || !c->CurrentMode || c->CurrentMode->m_vecWindow.empty())
                fail("the KYR-T32 model does not load");
            fill(*c, n);
        }
        if (project.SaveKYRProject(file) != 0)
            fail("the project cannot be saved");
        return file;
    }();
    return path;
}

std::wstring firstControllerFile()
{
    JxKYRProject *project = JxKYRProject::LoadKYRProject(projectPath());
    if (project->GetItemCount() != 3)
        fail("the saved project does not open with its three items");
    return KYRControllerFilePath(project->GetProjectDir(), project->GetItems().front()->id);
}

void BM_OpenProject(benchmark::State &state)
{
    const std::wstring path = projectPath();
    for (auto _ : state) {
        JxKYRProject *project = JxKYRProject::LoadKYRProject(path);
        benchmark::DoNotOptimize(project);
    }
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMicrosecond);

void BM_OpenControllerFile(benchmark::State &state)
{
    const std::wstring path = firstControllerFile();
    for (auto _ : state) {
        std::unique_ptr<JxKYRController> c = JxKYRProject::LoadKYR(path);
        benchmark::DoNotOptimize(c.get());
    }
}
BENCHMARK(BM_OpenControllerFile)->Unit(benchmark::kMicrosecond);

void BM_SaveProject(benchmark::State &state)
{
    const std::wstring path = projectPath();
    JxKYRProject *project = JxKYRProject::LoadKYRProject(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(project->SaveKYRProject(path));
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMicrosecond);

void BM_ControllerFileBytes(benchmark::State &state)
{
    JxKYRProject *project = JxKYRProject::LoadKYRProject(projectPath());
    JxKYRController &c = *project->GetItems().front()->controller;
    for (auto _ : state) {
        const std::string bytes = c.FileBytes();
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ControllerFileBytes)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
