#include "ui/canvas/CanvasGeometry.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace CanvasGeometry {

int fitPercent(int ledWidth, int ledHeight, int areaWidth, int areaHeight)
{
    const int spareW = areaWidth - 50;
    const int spareH = areaHeight - 50;
    // A zero LED side has nothing to fit: no division.
    if (ledWidth <= 0 || ledHeight <= 0)
        return 100;
    if (ledWidth < spareW || ledHeight < spareH)
        return 100;
    const int percent = std::min(spareW * 100 / ledWidth, spareH * 100 / ledHeight);
    // A view smaller than its margin would give 0 or less and so a scale of 0.
    return std::max(percent, 1);
}

double scaleFromPercent(float percent)
{
    const float scale = percent / 100.0f;
    return static_cast<double>(scale);
}

QRect ledToCanvasRounded(const QRect &led, double scale)
{
    return QRect(qRound(led.x() * scale), qRound(led.y() * scale), qRound(led.width() * scale),
                 qRound(led.height() * scale));
}

QRect ledToCanvasTruncated(const QRect &led, double scale)
{
    return QRect(static_cast<int>(led.x() * scale), static_cast<int>(led.y() * scale),
                 static_cast<int>(led.width() * scale), static_cast<int>(led.height() * scale));
}

int ledToCanvasEdge(int led, double scale)
{
    return qRound(led * scale);
}

QRect ledToCanvas(const QRect &led, double scale)
{
    const int l = ledToCanvasEdge(led.x(), scale), t = ledToCanvasEdge(led.y(), scale);
    const int r = ledToCanvasEdge(led.x() + led.width(), scale), b = ledToCanvasEdge(led.y() + led.height(), scale);
    return QRect(l, t, r - l, b - t);
}

int canvasToLedEdge(int canvas, double scale, int canvasExtent, int ledExtent)
{
    if (!(scale > 0) || canvas <= 0)
        return 0;
    if (canvas >= canvasExtent)
        return ledExtent;
    int led = qRound(canvas / scale);
    // Up to 100 % the rounded quotient maps back onto the canvas edge; above
    // it, or where the single-precision scale meets a tie, a neighbour may.
    if (ledToCanvasEdge(led, scale) != canvas) {
        for (int d : {-1, 1, -2, 2})
            if (ledToCanvasEdge(led + d, scale) == canvas) {
                led += d;
                break;
            }
    }
    return std::clamp(led, 0, ledExtent);
}

namespace {

// An edge of a resized window: where its canvas place did not change it
// keeps its LED number.
int edgeToLed(int newEdge, int oldEdge, int oldLedEdge, double scale, int canvasExtent, int ledExtent)
{
    return newEdge == oldEdge ? oldLedEdge : canvasToLedEdge(newEdge, scale, canvasExtent, ledExtent);
}

// Where a moved window starts on one LED axis; it keeps its LED length.
int movedStart(int newStart, int oldStart, int oldLedStart, int canvasLength, int ledLength, double scale,
               int canvasExtent, int ledExtent)
{
    if (newStart == oldStart)
        return oldLedStart;
    const int room = std::max(ledExtent - ledLength, 0);
    if (newStart + canvasLength >= canvasExtent)
        return room;
    return std::min(canvasToLedEdge(newStart, scale, canvasExtent, ledExtent), room);
}

} // namespace

QRect resizedToLed(const QRect &newCanvas, const QRect &oldCanvas, const QRect &oldLed, double scale,
                   const QSize &canvasSize, const QSize &ledSize)
{
    if (!(scale > 0))
        return oldLed;
    const int cw = canvasSize.width(), ch = canvasSize.height(), lw = ledSize.width(), lh = ledSize.height();
    const int l = edgeToLed(newCanvas.left(), oldCanvas.left(), oldLed.left(), scale, cw, lw);
    const int t = edgeToLed(newCanvas.top(), oldCanvas.top(), oldLed.top(), scale, ch, lh);
    const int r = edgeToLed(newCanvas.x() + newCanvas.width(), oldCanvas.x() + oldCanvas.width(),
                            oldLed.x() + oldLed.width(), scale, cw, lw);
    const int b = edgeToLed(newCanvas.y() + newCanvas.height(), oldCanvas.y() + oldCanvas.height(),
                            oldLed.y() + oldLed.height(), scale, ch, lh);
    return QRect(l, t, r - l, b - t);
}

QRect movedToLed(const QRect &newCanvas, const QRect &oldCanvas, const QRect &oldLed, double scale,
                 const QSize &canvasSize, const QSize &ledSize)
{
    if (!(scale > 0))
        return oldLed;
    const int x = movedStart(newCanvas.x(), oldCanvas.x(), oldLed.x(), newCanvas.width(), oldLed.width(), scale,
                             canvasSize.width(), ledSize.width());
    const int y = movedStart(newCanvas.y(), oldCanvas.y(), oldLed.y(), newCanvas.height(), oldLed.height(), scale,
                             canvasSize.height(), ledSize.height());
    return QRect(x, y, oldLed.width(), oldLed.height());
}

QPoint mapToLed(int x, int y, double scale)
{
    if (!(scale > 0))
        return QPoint(0, 0);
    const double inverse = 1.0 / scale;
    return QPoint(qRound(x * inverse), qRound(y * inverse));
}

QPolygon outlineOf(const QRect &rect)
{
    const int l = rect.left(), t = rect.top();
    const int r = l + rect.width() - 1, b = t + rect.height() - 1;
    QPolygon outline;
    outline << QPoint(l, t) << QPoint(r, t) << QPoint(r, b) << QPoint(l, b) << QPoint(l, t);
    return outline;
}

QPoint rotationPointOf(const QRect &rect)
{
    const int l = rect.left();
    const int r = l + rect.width() - 1;
    return QPoint((l + r) / 2, rect.top() - 30);
}

QPoint centreOf(const QRect &rect)
{
    return QPoint(rect.left() + rect.width() / 2, rect.top() + rect.height() / 2);
}

HandlePoints computeHandlePoints(const QPolygon &outline, const QPoint &rotationPoint)
{
    HandlePoints p{};
    if (outline.size() < 4) {
        p[8] = rotationPoint;
        return p;
    }
    const QPoint p0 = outline[0], p1 = outline[1], p2 = outline[2], p3 = outline[3];
    const int l = p0.x(), t = p0.y(), r = p1.x(), b = p2.y();
    p[0] = p0;
    p[1] = QPoint(l, (t + b) / 2);
    p[2] = p3;
    p[3] = QPoint((l + r) / 2, b);
    p[4] = p2;
    p[5] = QPoint(r, (t + b) / 2);
    p[6] = p1;
    p[7] = QPoint((l + r) / 2, t);
    p[8] = rotationPoint;
    return p;
}

QPolygon handlePolygon(const HandlePoints &points)
{
    QPolygon polygon(8);
    for (int i = 0; i < 8; ++i)
        polygon[i] = points[static_cast<std::size_t>(i)];
    return polygon;
}

GridSpan gridSpan(int i, uint16_t cell, int ledStart, int ledLength, int drawLength, int &from, int &to)
{
    const uint16_t a = static_cast<uint16_t>(i * cell);
    const uint16_t b = static_cast<uint16_t>(a + cell);
    if (a > ledStart && a >= ledStart + ledLength)
        return GridSpan::Stop;
    // 64 bits: a canvas tens of thousands of pixels long times an LED
    // offset of up to 65535 does not fit 32.
    from = a > ledStart ? int(int64_t(drawLength) * (a - ledStart) / ledLength) : 0;
    to = drawLength;
    if (b < ledStart + ledLength) {
        if (b <= ledStart)
            return GridSpan::Skip;
        to = int(int64_t(drawLength) * (b - ledStart) / ledLength);
    }
    return GridSpan::Draw;
}

namespace {

// The edges of one axis of the grid: for each canvas position 0..drawLength
// whether a cell edge lands there (1 dashed, 2 solid), and the extent of the
// drawn cells. False when no cell lies on the LED area.
struct AxisEdges
{
    std::vector<uint8_t> at;   // indexed by canvas position
    int first = 0;             // where the first drawn cell starts
    int last = 0;              // where the last drawn cell ends
    int drawn = 0;             // cells that lie on the LED area

    // Cells narrower than kDenseGridCellPixels on average.
    bool dense() const { return int64_t(drawn) * kDenseGridCellPixels > int64_t(last) - first; }
};

bool axisEdges(int count, uint16_t cell, int ledStart, int ledLength, int drawLength, AxisEdges &edges)
{
    edges.at.assign(std::size_t(std::max(drawLength, 0)) + 1, 0);
    bool any = false;
    for (int i = 0; i < count; ++i) {
        int from = 0, to = 0;
        const GridSpan span = gridSpan(i, cell, ledStart, ledLength, drawLength, from, to);
        if (span == GridSpan::Stop)
            break;
        if (span == GridSpan::Skip)
            continue;
        edges.first = any ? std::min(edges.first, from) : from;
        edges.last = any ? std::max(edges.last, to) : to;
        any = true;
        ++edges.drawn;
        uint8_t &mark = edges.at[std::size_t(std::clamp(to, 0, drawLength))];
        mark = std::max<uint8_t>(mark, i + 1 == count ? 2 : 1);
    }
    return any;
}

// The axes of a grid; false when no cell lies on the LED area.
bool gridAxes(int columns, int rows, uint16_t cellWidth, uint16_t cellHeight, const QRect &led, const QSize &draw,
              AxisEdges &across, AxisEdges &down)
{
    return led.width() > 0 && led.height() > 0 &&
           axisEdges(columns, cellWidth, led.x(), led.width(), draw.width(), across) &&
           axisEdges(rows, cellHeight, led.y(), led.height(), draw.height(), down);
}

std::vector<GridLine> linesOf(const AxisEdges &across, const AxisEdges &down)
{
    std::vector<GridLine> lines;
    for (std::size_t y = 0; y < down.at.size(); ++y)
        if (down.at[y] != 0)
            lines.push_back(GridLine{QLine(across.first, int(y), across.last, int(y)), down.at[y] == 2});
    for (std::size_t x = 0; x < across.at.size(); ++x)
        if (across.at[x] != 0)
            lines.push_back(GridLine{QLine(int(x), down.first, int(x), down.last), across.at[x] == 2});
    return lines;
}

} // namespace

GridDrawing gridDrawing(int columns, int rows, uint16_t cellWidth, uint16_t cellHeight, const QRect &led,
                        const QSize &draw)
{
    GridDrawing drawing;
    AxisEdges across, down;
    if (!gridAxes(columns, rows, cellWidth, cellHeight, led, draw, across, down))
        return drawing;
    if (across.dense() || down.dense())
        drawing.fill = QRect(QPoint(across.first, down.first), QPoint(across.last, down.last));
    else
        drawing.lines = linesOf(across, down);
    return drawing;
}

} // namespace CanvasGeometry
