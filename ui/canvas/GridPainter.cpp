#include "ui/canvas/GridPainter.h"

#include "ui/canvas/CanvasGeometry.h"

#include "JxCore/Records/JxKYRParameter.h"

#include <QBrush>
#include <QImage>
#include <QPainter>

namespace GridPainter {

namespace {

QBrush DashBrush(const QColor &colour, Qt::Orientation orientation)
{
    const bool level = orientation == Qt::Horizontal;
    QImage dash(level ? 6 : 1, level ? 1 : 6, QImage::Format_ARGB32_Premultiplied);
    dash.fill(Qt::transparent);
    for (int i = 0; i < 4; ++i)
        dash.setPixelColor(level ? i : 0, level ? 0 : i, colour);
    return QBrush(dash);
}

} // namespace

Drawn paint(QPainter &painter, const JxKYROCH &grid, const QRect &led, const QSize &draw, const QRegion &keepClear)
{
    // A row's (column's) edges as one line each, and one line per canvas
    // pixel at most; a grid of cells a few canvas pixels wide as a fill of
    // its area: a grid of millions of tiny cells costs what one rectangle
    // costs, and no grid more than a screen of line fills.
    const CanvasGeometry::GridDrawing drawing =
        CanvasGeometry::gridDrawing(grid.OCH_H_Count, grid.OCH_V_Count, grid.OCH_W, grid.OCH_H, led, draw);
    const QColor colour(250, 147, 0);
    Drawn drawn;
    drawn.fill = drawing.fill;
    drawn.lines = int(drawing.lines.size());
    // Whole pixels only: no smoothing to work out. The windows drawn after
    // the grid stay smoothed.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (!drawing.fill.isEmpty()) {
        for (const QRect &part : QRegion(drawing.fill).subtracted(keepClear))
            painter.fillRect(part, colour);
    }
    // Every line is one pixel wide and upright or level: a rectangle filled
    // with the colour (the last row and column, which close the grid), or
    // with a texture of the dash pattern (4 pixels on, 2 off, as a dashed pen
    // of one pixel draws it). Filled so, a line costs a span fill; drawn
    // with a dashed pen, it costs a stroke per dash.
    const QBrush across = DashBrush(colour, Qt::Horizontal);
    const QBrush down = DashBrush(colour, Qt::Vertical);
    for (const CanvasGeometry::GridLine &l : drawing.lines) {
        const QRect line = QRect(l.line.p1(), l.line.p2()).normalized();
        if (l.solid)
            painter.fillRect(line, colour);
        else
            painter.fillRect(line, line.height() == 1 ? across : down);
    }
    painter.restore();
    return drawn;
}

} // namespace GridPainter
