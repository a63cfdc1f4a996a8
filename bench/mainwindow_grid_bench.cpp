// The main window's canvas repainted under the output-channel grid a
// processor reports, beside the grid its model has, through the real window:
// the window (1920 x 1080) connected at start to the emulated KYR-T32, which
// reports 65535 output channels and a grid of 65535 x 1 cells of 1 x 1080 on
// its LED screen of 1920 x 1080 (every cell one LED column wide, the
// columns' edges all over the screen). The model's grid is the fixture's 4 x
// 2 cells of 480 x 540. The canvas is repainted under the one and the other
// in turns, one of each per iteration, so a busy machine weighs on both
// alike (the repaint a selection, a drag step or a zoom causes). Two turns
// go first, untimed and uncounted: the canvas's first repaints under each
// grid are not what a selection, a drag step or a zoom costs.
//
// Reports grid_ms and model_ms (the medians of the repaints under each),
// x_model (their ratio), the canvas's size and whether the reported grid was
// drawn as lines or as a fill. Each time rests on the paint events the
// canvas handled in its repaints; a reported grid drawn neither way fails.
// Goal: within a few times the model's.
//
// Run inside a private network namespace (the start-up connect broadcasts):
//   unshare -rn bash -c 'ip link set lo up && ip route add 255.255.255.255/32 dev lo &&
//     QT_QPA_PLATFORM=offscreen build-bench/bench/bench_mainwindow_grid_bench'

#include "WindowBenchMain.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/support/AppFolder.h"
#include "ui/support/BroadcastProcessor.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/ShownMainWindow.h"

#include "emulator/Emulator.h"
#include "emulator/ZFamily.h"

#include "Median.h"
#include "PaintCount.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The grid registers of the screen record: columns, rows, cell width and
// height, little-endian words.
constexpr uint32_t kGridRegisters = 0x56A;
// The capability block's word of the processor's output channel count.
constexpr int kChannelWord = 17;

std::vector<uint8_t> Words(std::initializer_list<uint16_t> words)
{
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        bytes.push_back(uint8_t(w & 0xFF));
        bytes.push_back(uint8_t(w >> 8));
    }
    return bytes;
}

using bench::Median;

// Milliseconds of one repaint of the canvas; paints counts the paint events
// it handled meanwhile.
double RepaintMs(QWidget &canvas, const bench::PaintCounter &counter, long long &paints)
{
    const int before = counter.count;
    const auto start = std::chrono::steady_clock::now();
    canvas.repaint();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    paints += counter.count - before;
    return ms;
}

void BM_ReportedGridRepaint(benchmark::State &state)
{
    TestAppFolder app;
    std::string error;
    std::unique_ptr<emu::Emulator> processor = uitest::BroadcastT32(&error);
    if (!app.ok() || !processor) {
        bench::Fail(state, app.ok() ? error : "no application folder");
        return;
    }
    std::vector<uint8_t> block(42, 0);   // 0: the model's value
    block[2 * kChannelWord] = 0xFF;
    block[2 * kChannelWord + 1] = 0xFF;
    emu::setCapabilityBlock(processor->device(), block);
    processor->device().writeRegisters(kGridRegisters, Words({65535, 1, 1, 1080}));

    std::unique_ptr<MainWindow> window = uitest::ShowMainWindow(app.path(), true);
    window->resize(1920, 1080);
    SettleEvents();
    JxKYRController *controller = window->currentController();
    CustomWidget *canvas = window->canvas();
    JxKYRModeParas *mode = controller ? controller->CurrentMode.get() : nullptr;
    if (!controller || !controller->Connected || !canvas || !mode || !mode->m_pOCH ||
        mode->m_pOCH->OCH_H_Count != 65535) {
        bench::Fail(state, "the window did not connect to the processor with its grid of 65535 x 1 cells");
    } else {
        // The reported grid and the model's take turns in the record the
        // canvas paints from.
        std::unique_ptr<JxKYROCH> other = std::make_unique<JxKYROCH>();
        other->OCH_H_Count = 4;
        other->OCH_V_Count = 2;
        other->OCH_W = 480;
        other->OCH_H = 540;
        std::vector<double> gridMs, modelMs;
        long long gridPaints = 0, modelPaints = 0;
        int lines = 0;
        bool filled = false;
        const bench::PaintCounter counter(canvas);
        // One turn: the canvas repainted under the reported grid, then under
        // the model's; the times and paint events of each into the figures.
        const auto turn = [&](std::vector<double> &gridInto, long long &gridPaintsInto,
                              std::vector<double> &modelInto, long long &modelPaintsInto) {
            gridInto.push_back(RepaintMs(*canvas, counter, gridPaintsInto));
            lines = canvas->gridLinesDrawn();
            filled = !canvas->gridFillDrawn().isEmpty();
            std::swap(mode->m_pOCH, other);
            modelInto.push_back(RepaintMs(*canvas, counter, modelPaintsInto));
            std::swap(mode->m_pOCH, other);
        };
        bench::LeastRuns(state, 20);
        std::vector<double> discardedMs;
        long long discardedPaints = 0;
        if (bench::WarmUp(state, 2, [&] { turn(discardedMs, discardedPaints, discardedMs, discardedPaints); }))
            for (auto _ : state)
                turn(gridMs, gridPaints, modelMs, modelPaints);
        const char *gridWhat = "paint events of the canvas under the reported grid";
        const double grid = Median(gridMs), model = Median(modelMs);
        bench::Figure(state, "grid_ms", grid, gridPaints, gridWhat);
        bench::Figure(state, "model_ms", model, modelPaints, "paint events of the canvas under the model's grid");
        bench::Figure(state, "x_model", model > 0 ? grid / model : 0.0, std::min(gridPaints, modelPaints),
                      "paint events of the canvas under one grid or the other");
        bench::Outcome(state, "grid_lines", lines, gridPaints, gridWhat);
        bench::Outcome(state, "grid_filled", filled ? 1 : 0, gridPaints, gridWhat);
        if (gridPaints > 0 && lines == 0 && !filled)
            bench::Fail(state, "the reported grid was drawn neither as lines nor as a fill");
        bench::Figure(state, "canvas_w", canvas->width(), gridPaints, gridWhat);
        bench::Figure(state, "canvas_h", canvas->height(), gridPaints, gridWhat);
    }
    window->close();
    window.reset();
    CloseTopLevelWindows();
    delete g_pProject;
    g_pProject = nullptr;
}
BENCHMARK(BM_ReportedGridRepaint)->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunWindowBenchmarks(argc, argv);
}
