// The automatic window arrangement for 16 windows over an 8 x 8 output-channel
// grid (a 3840 x 2160 LED area of 480 x 270 cells), in split and in float
// mode, beside a trivial grid fill of the same 16 windows (a 4 x 4 tiling set
// item by item, with the same cover and channel bookkeeping) measured in the
// same run as this machine's baseline. The arrangement must stay well under
// 1 ms per run.
//
// Run: bench_relayout_bench (time per arrangement; "x_fill" is the
// arrangement's time divided by the grid fill's, the fill timed over as
// many runs right after the arrangements, both warmed up together). Each
// time rests on the arrangements (and fills) that left the windows on
// channels: a run of them that placed nothing fails.

#include "JxCore/Records/JxKYRDeviceCaps.h"
#include "JxCore/Records/JxKYRParameter.h"
#include "JxCore/Records/JxKYRWinLayout.h"

#include "RunBenchmarks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

constexpr uint16_t kWindows = 16;

JxKYRDeviceCaps benchCaps()
{
    JxKYRDeviceCaps caps;
    caps.Range_Win_Count = kWindows;
    caps.Range_OCH_Count = 128;       // float mode needs twice the 64 cells
    caps.Range_Channel_Count = 256;
    caps.Range_WinMode_Type = 7;
    caps.Range_Win_W_Min = 64;
    caps.Range_Win_H_Min = 64;
    caps.Range_Win_W_Max = 3840;
    caps.Range_Win_H_Max = 2160;
    return caps;
}

std::unique_ptr<JxKYRModeParas> benchParas(uint16_t mode)
{
    auto paras = std::make_unique<JxKYRModeParas>(nullptr);
    paras->LED_W = 3840;
    paras->LED_H = 2160;
    paras->m_pOCH = std::make_unique<JxKYROCH>();
    paras->m_pOCH->OCH_H_Count = 8;
    paras->m_pOCH->OCH_V_Count = 8;
    paras->m_pOCH->OCH_W = 480;
    paras->m_pOCH->OCH_H = 270;
    paras->Window_Mode = mode;
    return paras;
}

std::unique_ptr<JxKYRWinLayout> benchLayout(uint16_t mode)
{
    static const JxKYRDeviceCaps caps = benchCaps();
    auto paras = benchParas(mode);
    auto layout = std::make_unique<JxKYRWinLayout>(&caps, paras.get());
    uint16_t count = kWindows;
    layout->SetWindowCount(count);
    return layout;
}

// The 4 x 4 tiling of the same windows, set one by one.
void gridFill(JxKYRWinLayout &layout)
{
    const auto &items = layout.GetItems();
    for (uint16_t k = 0; k < kWindows; ++k) {
        const auto col = uint16_t(k % 4), row = uint16_t(k / 4);
        items[k]->SetHorizontal(uint16_t(col * 960), 960);
        items[k]->SetVertical(uint16_t(row * 540), 540);
    }
    layout.UpdateChannelTotal();
}

// An arrangement or a fill takes microseconds: a figure rests on many.
constexpr long long kLeastArrangements = 1000;
// Runs of the arrangement and of the baseline's fill done, and discarded,
// before either is timed.
constexpr int kWarmUpRuns = 1000;

// Seconds per grid fill, and the fills that left the windows on channels.
struct FillBaseline
{
    double seconds = 0;
    long long placed = 0;
};

// The baseline: runs grid fills of layout (warmed up beside the benchmark's
// own work), timed together.
FillBaseline gridFillBaseline(JxKYRWinLayout &layout, long long runs)
{
    FillBaseline b;
    const auto start = std::chrono::steady_clock::now();
    for (long long i = 0; i < runs; ++i) {
        gridFill(layout);
        b.placed += layout.GetChannelTotal() > 0 ? 1 : 0;
    }
    b.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(runs);
    return b;
}

using Clock = std::chrono::steady_clock;

// Time per iteration of the loop that started at start, against as many
// grid fills of fillLayout right after it; placed counts the iterations
// that left the windows on channels.
void report(benchmark::State &state, Clock::time_point start, long long placed, const char *what,
            JxKYRWinLayout &fillLayout)
{
    const double perRun = std::chrono::duration<double>(Clock::now() - start).count() / double(state.iterations());
    const FillBaseline fill = gridFillBaseline(fillLayout, std::max<long long>(state.iterations(), 1));
    if (!bench::Counted(state, placed, what) ||
        !bench::Counted(state, fill.placed, "grid fills of the baseline that placed the windows on channels"))
        return;
    bench::Figure(state, "x_fill", perRun / fill.seconds, placed, what);
}

void BM_GridFill16(benchmark::State &state)
{
    auto layout = benchLayout(0);
    auto fillLayout = benchLayout(0);
    bench::LeastRuns(state, kLeastArrangements);
    if (!bench::WarmUp(state, kWarmUpRuns, [&] {
            gridFill(*layout);
            gridFill(*fillLayout);
        }))
        return;
    long long placed = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        gridFill(*layout);
        placed += layout->GetChannelTotal() > 0 ? 1 : 0;
    }
    report(state, start, placed, "grid fills that placed the windows on channels", *fillLayout);
}

void BM_Relayout16(benchmark::State &state)
{
    const auto mode = uint16_t(state.range(0));
    auto layout = benchLayout(mode);
    if (layout->GetMode() != mode || layout->GetWindowCount() != kWindows) {
        bench::Fail(state, "the model did not take the mode and the 16 windows");
        return;
    }
    auto fillLayout = benchLayout(0);
    bench::LeastRuns(state, kLeastArrangements);
    if (!bench::WarmUp(state, kWarmUpRuns, [&] {
            layout->Relayout();
            gridFill(*fillLayout);
        }))
        return;
    long long placed = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        layout->Relayout();
        placed += layout->GetChannelTotal() > 0 ? 1 : 0;
    }
    report(state, start, placed, "arrangements that placed the windows on channels", *fillLayout);
}

} // namespace

BENCHMARK(BM_GridFill16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Relayout16)->ArgName("mode")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return bench::RunBenchmarks(argc, argv);
}
