// The LED canvas: a full grab of a 1920 x 1080 canvas at 100 % with 16
// windows, beside filling the same 16 rectangles on an image of that size
// (what painting cannot do faster than), the paint events that 100 hover
// moves which change nothing visible cause, and the repaint that follows one
// move of a dragged window.
//
// Then the repaint of a screen of 3840 x 682 at 100 % (the size a wide wall
// is shown at) under output-channel grids a processor may report, each
// against the grid a model has (4 x 2 cells) in the same run, the two
// repainted in turns (one of each per iteration) so a busy machine weighs on
// both alike: BM_GridRepaint/1 65535 x 65535 cells of 1 x 1, /2 65535 x 1
// cells of 1 x 682 (dense one way only), /3 960 x 170 cells of 4 x 4 (the
// densest grid still drawn as lines). Each reports grid_ms and model_ms (the
// medians of its 30 repaints and of the model's, after two of each not
// timed) and x_model (their ratio), and the grid's lines drawn or filled
// area. Goal: every grid within 10x the model's.
//
// Then the hold a worker's operation puts on the canvas, in a view as the
// main window's: a 1920 x 1080 window, its scroll area beside the side
// panels, the canvas at 100 % of a screen of 1920 x 1080 (BM_HoldHandOver/1),
// of 16000 x 700 (/2) and of 7680 x 4320 (/3) as a processor may report it,
// with two outputs, the model's grid and four windows. Each iteration
// repaints the idle canvas, hands it over (what the GUI thread does when an
// operation starts), repaints it held and takes it back (with the repaint
// that asks for). Reports the medians hold_ms, takeback_ms, held_paint_ms
// and repaint_ms, their ratios x_hold and x_takeback to the repaint, and
// the canvas's, the view's and the held picture's sizes. Goal: the
// hand-over and the take-back at most 2x the repaint at every size.
//
// Every time rests on the paint events the canvas handled while it was
// timed (a hold on the canvas held, a take-back on the canvas free again),
// the fill on the painter sessions that began; a count of 0 fails the
// benchmark (RunBenchmarks.h). Each benchmark first does what it measures
// once or twice, untimed and uncounted: the first paint of a canvas (its
// backing store, the grid worked out, the fonts) is not a repaint, and a
// grid and the model's beside it are both warm when they are compared.

#include "ui/canvas/CanvasStyle.h"
#include "ui/canvas/CustomWidget.h"

#include "ui/workers/RecordOwnership.h"

#include "JxCore/JxKYRController.h"

#include "Median.h"
#include "PaintCount.h"
#include "RunBenchmarks.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kLedW = 1920, kLedH = 1080, kCols = 4, kRows = 4;

QRect windowRect(int i)
{
    const int w = kLedW / kCols, h = kLedH / kRows;
    return QRect((i % kCols) * w, (i / kCols) * h, w, h);
}

struct Wall
{
    JxKYRController controller;
    std::unique_ptr<CustomWidget> canvas;

    Wall()
    {
        JxKYRModeParas &m = *controller.CurrentMode;
        m.LED_W = kLedW;
        m.LED_H = kLedH;
        m.m_vecWindow.clear();
        m.m_vecSource.clear();
        m.m_vecSource.push_back(std::make_unique<JxKYRSource>(0, 2));
        m.m_vecSource.back()->Signal_W = 1920;
        m.m_vecSource.back()->Signal_H = 1080;
        m.m_vecSource.back()->Signal_Freq = 60;
        controller.DeviceCaps->Range_Win_Count = 16;
        for (int i = 0; i < 16; ++i) {
            const QRect r = windowRect(i);
            auto w = std::make_unique<JxKYRWindow>(i, 0, r.x(), r.y(), r.width(), r.height());
            w->Window_Status = 1;
            w->Window_Level = static_cast<uint16_t>(i);
            m.m_vecWindow.push_back(std::move(w));
        }
        canvas = std::make_unique<CustomWidget>(&controller, 256, 256);
        canvas->setEditable(true);
        canvas->setLedSize(kLedW, kLedH, 100);
        for (int i = 0; i < 16; ++i)
            canvas->addWindow(0, 0, 0, 0, 0, 0, QColor(), QString());
        for (int i = 0; i < 16; ++i)
            canvas->picdata(i, true, false, false);
        canvas->selectWindow(5);
    }
};

using bench::PaintCounter;

// The wall shown, settled, and its paint events counted from then on.
struct ShownWall : Wall
{
    PaintCounter counter;

    ShownWall()
    {
        canvas->show();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        canvas->installEventFilter(&counter);
    }
};

// A wide wall with a grid of columns x rows cells of cellW x cellH, its
// paint events counted.
struct GridWall
{
    JxKYRController controller;
    std::unique_ptr<CustomWidget> canvas;
    PaintCounter counter;

    GridWall(uint16_t columns, uint16_t rows, uint16_t cellW, uint16_t cellH)
    {
        JxKYRModeParas &m = *controller.CurrentMode;
        m.LED_W = 3840;
        m.LED_H = 682;
        m.m_vecWindow.clear();
        m.m_pOCH = std::make_unique<JxKYROCH>();
        m.m_pOCH->OCH_H_Count = columns;
        m.m_pOCH->OCH_V_Count = rows;
        m.m_pOCH->OCH_W = cellW;
        m.m_pOCH->OCH_H = cellH;
        controller.DeviceCaps->Range_Win_Count = 4;
        for (int i = 0; i < 4; ++i) {
            auto w = std::make_unique<JxKYRWindow>(i, 0, i * 960, 0, 960, 682);
            w->Window_Status = 1;
            w->Window_Level = static_cast<uint16_t>(i);
            m.m_vecWindow.push_back(std::move(w));
        }
        canvas = std::make_unique<CustomWidget>(&controller, 256, 256);
        canvas->setLedSize(3840, 682, 100);
        for (int i = 0; i < 4; ++i)
            canvas->addWindow(0, 0, 0, 0, 0, 0, QColor(), QString());
        for (int i = 0; i < 4; ++i)
            canvas->picdata(i, true, false, false);
        canvas->installEventFilter(&counter);
    }
};

// Milliseconds of one full repaint (a grab) of the canvas.
double RepaintMs(CustomWidget &canvas)
{
    const auto start = std::chrono::steady_clock::now();
    QPixmap p = canvas.grab();
    benchmark::DoNotOptimize(p);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

const char kCanvasPaints[] = "paint events of the canvas";

// Repaints of each canvas before the timed ones.
constexpr int kWarmUpRepaints = 2;

using bench::Median;

// state.range(0): the processor's grid (see the head of this file), repainted
// in turns with the model's.
void BM_GridRepaint(benchmark::State &state)
{
    struct Grid
    {
        uint16_t columns, rows, cellW, cellH;
        const char *label;
    };
    static const Grid grids[] = {
        {65535, 65535, 1, 1, "65535 x 65535 cells of 1 x 1"},
        {65535, 1, 1, 682, "65535 x 1 cells of 1 x 682"},
        {960, 170, 4, 4, "960 x 170 cells of 4 x 4"},
    };
    const Grid &g = grids[state.range(0) - 1];
    GridWall model(4, 2, 960, 341);
    GridWall wall(g.columns, g.rows, g.cellW, g.cellH);
    // Medians of a few ms each, the model's and the grid's.
    bench::LeastRuns(state, 20);
    if (!bench::WarmUp(state, kWarmUpRepaints, [&] {
            RepaintMs(*model.canvas);
            RepaintMs(*wall.canvas);
        }))
        return;
    const long long gridBefore = wall.counter.count, modelBefore = model.counter.count;
    std::vector<double> modelMs, gridMs;
    for (auto _ : state) {
        modelMs.push_back(RepaintMs(*model.canvas));
        gridMs.push_back(RepaintMs(*wall.canvas));
    }
    const double grid = Median(gridMs), baseline = Median(modelMs);
    const long long gridPaints = wall.counter.count - gridBefore, modelPaints = model.counter.count - modelBefore;
    const int lines = wall.canvas->gridLinesDrawn();
    const bool filled = !wall.canvas->gridFillDrawn().isEmpty();
    bench::Figure(state, "grid_ms", grid, gridPaints, "paint events of the canvas under the reported grid");
    bench::Figure(state, "model_ms", baseline, modelPaints, "paint events of the canvas under the model's grid");
    bench::Figure(state, "x_model", baseline > 0 ? grid / baseline : 0.0, std::min(gridPaints, modelPaints),
                  "paint events of the canvas under one grid or the other");
    bench::Outcome(state, "grid_lines", lines, gridPaints, "paint events of the canvas under the reported grid");
    bench::Outcome(state, "grid_filled", filled ? 1 : 0, gridPaints,
                   "paint events of the canvas under the reported grid");
    if (gridPaints > 0 && lines == 0 && !filled)
        bench::Fail(state, "the reported grid was drawn neither as lines nor as a fill");
    state.SetLabel(g.label);
}
BENCHMARK(BM_GridRepaint)->DenseRange(1, 3)->Iterations(30)->Unit(benchmark::kMillisecond);

// A screen of ledW x ledH at 100 % in a view as the main window has it.
struct ViewedWall
{
    JxKYRController controller;
    QWidget window;
    QScrollArea *area = nullptr;
    CustomWidget *canvas = nullptr;

    ViewedWall(int ledW, int ledH)
    {
        JxKYRModeParas &m = *controller.CurrentMode;
        m.LED_W = static_cast<uint16_t>(ledW);
        m.LED_H = static_cast<uint16_t>(ledH);
        m.LED_Mode = 3;
        m.m_vecWindow.clear();
        m.m_vecOutput.clear();
        m.m_vecOutput.push_back(std::make_unique<JxKYROutput>(0, 0, 0, ledW / 2, ledH));
        m.m_vecOutput.push_back(std::make_unique<JxKYROutput>(1, ledW / 2, 0, ledW - ledW / 2, ledH));
        m.m_pOCH = std::make_unique<JxKYROCH>();
        m.m_pOCH->OCH_H_Count = 4;
        m.m_pOCH->OCH_V_Count = 2;
        m.m_pOCH->OCH_W = static_cast<uint16_t>(ledW / 4);
        m.m_pOCH->OCH_H = static_cast<uint16_t>(ledH / 2);
        controller.DeviceCaps->Range_Win_Count = 4;
        for (int i = 0; i < 4; ++i) {
            auto w = std::make_unique<JxKYRWindow>(i, 0, 100 + i * 400, 100 + i * 100, 640, 360);
            w->Window_Status = 1;
            w->Window_Level = static_cast<uint16_t>(i);
            m.m_vecWindow.push_back(std::move(w));
        }
        // The main window's frame around its scroll area: the source list
        // on the left, the attribute panel on the right, the title and menu
        // bar above, the window list below.
        window.resize(1920, 1080);
        auto *layout = new QGridLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto panel = [this](int w, int h) {
            auto *p = new QWidget(&window);
            if (w > 0)
                p->setFixedWidth(w);
            if (h > 0)
                p->setFixedHeight(h);
            return p;
        };
        area = new QScrollArea(&window);
        layout->addWidget(panel(0, 100), 0, 0, 1, 3);
        layout->addWidget(panel(280, 0), 1, 0);
        layout->addWidget(area, 1, 1);
        layout->addWidget(panel(300, 0), 1, 2);
        layout->addWidget(panel(0, 180), 2, 0, 1, 3);
        window.show();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        canvas = new CustomWidget(&controller, 256, 256, area->viewport());
        canvas->setEditable(true);
        area->setWidget(canvas);
        canvas->show();
        area->setWidgetResizable(false);
        area->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        canvas->setLedSize(ledW, ledH, 100);
        for (int i = 0; i < 4; ++i)
            canvas->addWindow(0, 0, 0, 0, 0, 0, QColor(), QString());
        for (int i = 0; i < 4; ++i)
            canvas->picdata(i, true, false, false);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
};

template <typename F>
double TimedMs(F &&f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// state.range(0): the screen (see the head of this file).
void BM_HoldHandOver(benchmark::State &state)
{
    static const QSize screens[] = {{1920, 1080}, {16000, 700}, {7680, 4320}};
    const QSize screen = screens[state.range(0) - 1];
    ViewedWall wall(screen.width(), screen.height());
    CustomWidget &canvas = *wall.canvas;
    PaintCounter counter(&canvas);
    // One round: the times, the paint events of the idle repaint, of the
    // held one and of the take-back (the canvas free again), the held size.
    struct Round
    {
        double repaintMs = 0, holdMs = 0, heldPaintMs = 0, takeBackMs = 0;
        int repaints = 0, heldPaints = 0, takeBacks = 0;
        QSize held;
    };
    // False, the benchmark failed, when the canvas did not hold.
    const auto round = [&](Round &r) {
        int before = counter.count;
        r.repaintMs = TimedMs([&] { canvas.repaint(); });
        r.repaints = counter.count - before;
        r.holdMs = TimedMs([&] { RecordOwnership::handToWorker(&wall.controller); });
        if (!canvas.isHeld()) {
            bench::Fail(state, "the canvas did not hold");
            return false;
        }
        r.held = canvas.heldArea().size();
        before = counter.count;
        r.heldPaintMs = TimedMs([&] { canvas.repaint(); });
        r.heldPaints = counter.count - before;
        before = counter.count;
        r.takeBackMs = TimedMs([&] {
            RecordOwnership::takeBack(&wall.controller);
            canvas.repaint();
        });
        r.takeBacks = canvas.isHeld() ? 0 : counter.count - before;
        return true;
    };
    if (!bench::WarmUp(state, kWarmUpRepaints, [&] {
            Round discarded;
            return round(discarded);
        }))
        return;
    std::vector<double> repaintMs, holdMs, heldPaintMs, takeBackMs;
    QSize held;
    // Paint events of the idle repaints, of the held ones, of the take-backs;
    // holds that took.
    long long repaints = 0, heldPaints = 0, takeBacks = 0, holds = 0;
    for (auto _ : state) {
        Round r;
        if (!round(r))
            return;
        ++holds;
        held = r.held;
        repaintMs.push_back(r.repaintMs);
        holdMs.push_back(r.holdMs);
        heldPaintMs.push_back(r.heldPaintMs);
        takeBackMs.push_back(r.takeBackMs);
        repaints += r.repaints;
        heldPaints += r.heldPaints;
        takeBacks += r.takeBacks;
    }
    const double repaint = Median(repaintMs), hold = Median(holdMs), takeBack = Median(takeBackMs);
    const char *repaintWhat = "paint events of the idle canvas";
    bench::Figure(state, "repaint_ms", repaint, repaints, repaintWhat);
    bench::Figure(state, "hold_ms", hold, holds, "hand-overs that held the canvas");
    bench::Figure(state, "held_paint_ms", Median(heldPaintMs), heldPaints, "paint events of the held canvas");
    bench::Figure(state, "takeback_ms", takeBack, takeBacks, "paint events of the canvas taken back");
    bench::Figure(state, "x_hold", repaint > 0 ? hold / repaint : 0.0, std::min(holds, repaints),
                  "hand-overs and idle repaints");
    bench::Figure(state, "x_takeback", repaint > 0 ? takeBack / repaint : 0.0, std::min(takeBacks, repaints),
                  "take-backs and idle repaints");
    bench::Figure(state, "canvas_w", canvas.width(), repaints, repaintWhat);
    bench::Figure(state, "canvas_h", canvas.height(), repaints, repaintWhat);
    bench::Figure(state, "view_w", wall.area->viewport()->width(), repaints, repaintWhat);
    bench::Figure(state, "view_h", wall.area->viewport()->height(), repaints, repaintWhat);
    bench::Figure(state, "held_w", held.width(), holds, "hand-overs that held the canvas");
    bench::Figure(state, "held_h", held.height(), holds, "hand-overs that held the canvas");
    state.SetLabel(QStringLiteral("%1 x %2").arg(screen.width()).arg(screen.height()).toStdString());
}
BENCHMARK(BM_HoldHandOver)->DenseRange(1, 3)->Unit(benchmark::kMillisecond);

void BM_CanvasGrab(benchmark::State &state)
{
    Wall wall;
    const PaintCounter counter(wall.canvas.get());
    const auto grab = [&] {
        QPixmap p = wall.canvas->grab();
        benchmark::DoNotOptimize(p);
    };
    if (!bench::WarmUp(state, kWarmUpRepaints, grab))
        return;
    const int before = counter.count;
    for (auto _ : state)
        grab();
    bench::Counted(state, counter.count - before, kCanvasPaints);
}
BENCHMARK(BM_CanvasGrab)->Unit(benchmark::kMillisecond);

void BM_FillSameRectangles(benchmark::State &state)
{
    QImage image(kLedW, kLedH, QImage::Format_ARGB32_Premultiplied);
    // Whether the painter session began.
    const auto fill = [&] {
        QPainter p(&image);
        const bool active = p.isActive();
        for (int i = 0; i < 16; ++i)
            p.fillRect(windowRect(i), CanvasStyle::windowFill(i));
        p.end();
        benchmark::DoNotOptimize(image.constBits());
        return active;
    };
    if (!bench::WarmUp(state, kWarmUpRepaints, fill))
        return;
    long long painted = 0;
    for (auto _ : state)
        painted += fill() ? 1 : 0;
    bench::Counted(state, painted, "painter sessions on the image");
}
BENCHMARK(BM_FillSameRectangles)->Unit(benchmark::kMillisecond);

void BM_HoverPaints(benchmark::State &state)
{
    ShownWall wall;
    const QRect body = wall.canvas->getWindows()[5].show_Rect;
    const auto hover = [&] {
        for (int i = 0; i < 100; ++i) {
            QMouseEvent move(QEvent::MouseMove, body.center() + QPoint(i % 50, i % 30), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(wall.canvas.get(), &move);
        }
        QCoreApplication::processEvents();
    };
    // The first moves over the window are not what is counted (the pointer
    // arriving over it may well change what is shown).
    if (!bench::WarmUp(state, 1, hover))
        return;
    const int paintsBefore = wall.counter.count, movesBefore = wall.counter.moves;
    int rounds = 0;
    for (auto _ : state) {
        hover();
        ++rounds;
    }
    // No paint is the goal: it counts only if the canvas's paint events are
    // seen at all, which a repaint asked for shows.
    const int total = wall.counter.count;
    const int paints = total - paintsBefore;
    const int moves = wall.counter.moves - movesBefore;
    wall.canvas->update();
    QCoreApplication::processEvents();
    if (wall.counter.count == total)
        bench::Fail(state, "counted no paint event of the canvas for an update asked for after the moves");
    bench::Outcome(state, "paints_per_100_moves", rounds ? double(paints) / rounds : 0.0,
                   std::min(moves, rounds * 100), "mouse moves handled by the canvas");
}
BENCHMARK(BM_HoverPaints)->Unit(benchmark::kMicrosecond);

void BM_DragRepaint(benchmark::State &state)
{
    ShownWall wall;
    const QPoint grip = wall.canvas->getWindows()[5].show_Rect.center() + QPoint(0, 40);
    QMouseEvent press(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(wall.canvas.get(), &press);
    // Each move takes the window 40 pixels across and back again, so every
    // move repaints where the overlay was and where it is now.
    int step = 0;
    const auto drag = [&] {
        const QPoint to = grip + (step++ % 2 ? QPoint(-40, -20) : QPoint(40, 20));
        QMouseEvent move(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(wall.canvas.get(), &move);
        QCoreApplication::processEvents();
    };
    // There and back, uncounted: the drag's first steps are not its repaint.
    if (!bench::WarmUp(state, kWarmUpRepaints, drag))
        return;
    const int paintsBefore = wall.counter.count, movesBefore = wall.counter.moves;
    int moves = 0;
    for (auto _ : state) {
        drag();
        ++moves;
    }
    QMouseEvent release(QEvent::MouseButtonRelease, grip, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(wall.canvas.get(), &release);
    bench::Figure(state, "paints_per_move", moves ? double(wall.counter.count - paintsBefore) / moves : 0.0,
                  std::min(wall.counter.moves - movesBefore, moves), "mouse moves handled by the canvas");
}
BENCHMARK(BM_DragRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QFont::insertSubstitution(QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei"));
    QApplication app(argc, argv);
    return bench::RunBenchmarks(argc, argv);
}
