// A full parameter check of the fourth family - ClampToCapabilities on the
// current parameter set and CheckKYRSettings on the processor-wide settings
// - on the shipped KYR-T32 with a working record set (8 sources with live
// signals, 16 windows, 32 crops, 2 outputs), beside a plain copy of the same
// parameter set in the same run. A check reads the model's limits for every
// source, crop and window; it should cost a small multiple of copying the
// records it checks.
//
//   BM_ParameterCheck      the check of a set already within the limits
//                          (what every re-read and import costs)
//   BM_PlainCopy           a deep copy of the same set
//   BM_CopyAndCheckDamaged a copy of a set outside the limits, then the
//                          check that brings it back (subtract the copy)
//
// The check rests on the records it checked (a set without sources, windows
// or crops checks nothing), the damaged set's on the copies it brought back
// within the limits, the copy on the copies that hold every window. Each
// does its work a hundred times, discarded, before it is timed.
//
// Release build of its own; pin it to one core, e.g.
//   taskset -c 3 build-bench/bench/bench_paramcheck_bench --benchmark_repetitions=10

#include "JxCore/JxKYRFamily.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/TextCodec.h"

#include "RunBenchmarks.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr uint16_t kT32Type = 27730;

std::unique_ptr<JxKYRController> makeT32()
{
    if (!InitDeviceCatalog(Utf8ToWide(KYR_SOURCE_DIR "/"))) {
        std::fprintf(stderr, "the shipped catalogue does not load\n");
        std::exit(1);
    }
    std::unique_ptr<JxKYRController> c = NewFamilyController(KYR_PROTOCOL_Z, kT32Type, 0, true);
    if (!c || !c->Connected || !c->CurrentMode) {
        std::fprintf(stderr, "the KYR-T32 model does not load\n");
        std::exit(1);
    }
    JxKYRModeParas &p = *c->CurrentMode;
    p.LED_W = 1920;
    p.LED_H = 1080;
    for (const auto &s : p.m_vecSource) {
        s->Signal_W = 1920;
        s->Signal_H = 1080;
        s->Signal_Freq = 60;
    }
    // Every crop on a source, every window open on a source or a crop.
    for (std::size_t i = 0; i < p.m_vecCrop.size(); ++i) {
        JxKYRCrop &crop = *p.m_vecCrop[i];
        crop.Source_ID = p.m_vecSource[i % p.m_vecSource.size()]->Source_ID;
        crop.Crop_Status = true;
        crop.Crop_X = crop.Crop_Y = 0;
        crop.Crop_W = 960;
        crop.Crop_H = 540;
    }
    for (std::size_t i = 0; i < p.m_vecWindow.size(); ++i) {
        JxKYRWindow &w = *p.m_vecWindow[i];
        w.Window_Status = 1;
        w.Window_X = static_cast<uint16_t>(i % 4 * 480);
        w.Window_Y = static_cast<uint16_t>(i / 4 * 270);
        w.Window_W = 480;
        w.Window_H = 270;
        w.Window_CropStatus = i % 2;
        w.Window_Source = static_cast<uint16_t>(i % 2 ? i : p.m_vecSource[i % p.m_vecSource.size()]->Source_ID);
    }
    c->ClampCurrentParas();
    return c;
}

JxKYRController &t32()
{
    static std::unique_ptr<JxKYRController> c = makeT32();
    return *c;
}

// Each takes microseconds: a figure rests on many.
constexpr long long kLeastChecks = 1000;
constexpr int kWarmUpRuns = 100;

void BM_ParameterCheck(benchmark::State &state)
{
    JxKYRController &c = t32();
    const auto check = [&c] {
        c.ClampToCapabilities(c.CurrentMode.get());
        c.CheckKYRSettings();
        benchmark::DoNotOptimize(c.CurrentMode->LED_W);
    };
    bench::LeastRuns(state, kLeastChecks);
    if (!bench::WarmUp(state, kWarmUpRuns, check))
        return;
    long long checks = 0;
    for (auto _ : state) {
        check();
        ++checks;
    }
    const JxKYRModeParas &p = *c.CurrentMode;
    const char *what = "parameter checks";
    bench::Figure(state, "sources", double(p.m_vecSource.size()), checks, what);
    bench::Figure(state, "windows", double(p.m_vecWindow.size()), checks, what);
    bench::Figure(state, "crops", double(p.m_vecCrop.size()), checks, what);
}
BENCHMARK(BM_ParameterCheck);

void BM_PlainCopy(benchmark::State &state)
{
    JxKYRController &c = t32();
    const std::size_t windows = c.CurrentMode->m_vecWindow.size();
    // Whether the copy holds every window of the set.
    const auto copyWhole = [&] {
        JxKYRModeParas copy(*c.CurrentMode);
        return windows > 0 && copy.m_vecWindow.size() == windows;
    };
    bench::LeastRuns(state, kLeastChecks);
    if (!bench::WarmUp(state, kWarmUpRuns, copyWhole))
        return;
    long long whole = 0;
    for (auto _ : state)
        whole += copyWhole() ? 1 : 0;
    bench::Counted(state, whole, "copies holding every window of the set");
}
BENCHMARK(BM_PlainCopy);

void BM_CopyAndCheckDamaged(benchmark::State &state)
{
    JxKYRController &c = t32();
    JxKYRModeParas damaged(*c.CurrentMode);
    damaged.LED_W = 5001;
    damaged.LED_H = 3000;
    damaged.Birghtness = 500;
    for (const auto &s : damaged.m_vecSource) {
        s->Source_EDIDW = 8000;
        s->Source_EDIDH = 5000;
        s->Source_EDIDFreq = 240;
    }
    for (const auto &w : damaged.m_vecWindow) {
        w->Window_X = 4000;
        w->Window_W = 9000;
        w->Window_Rotation = 20;
    }
    // Whether the check brought the copy back within the limits.
    const auto copyAndCheck = [&] {
        JxKYRModeParas copy(damaged);
        c.ClampToCapabilities(&copy);
        return copy.LED_W != damaged.LED_W;
    };
    bench::LeastRuns(state, kLeastChecks);
    if (!bench::WarmUp(state, kWarmUpRuns, copyAndCheck))
        return;
    long long brought = 0;
    for (auto _ : state)
        brought += copyAndCheck() ? 1 : 0;
    bench::Counted(state, brought, "damaged copies the check brought back within the limits");
}
BENCHMARK(BM_CopyAndCheckDamaged);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunBenchmarks(argc, argv);
}
