#include "ui/canvas/GridPainter.h"

#include "ui/canvas/CanvasGeometry.h"

#include "JxCore/Records/JxKYRParameter.h"

#include <QPainter>
#include <QPen>
#include <QVector>

namespace GridPainter {

Drawn paint(QPainter &painter, const JxKYROCH &grid, const QRect &led, const QSize &draw)
{
    // A row's (column's) edges as one line each, and one line per canvas
    // pixel at most; a grid of cells a few canvas pixels wide as a fill of
    // its area: a grid of millions of tiny cells costs what one rectangle
    // costs.
    const CanvasGeometry::GridDrawing drawing =
        CanvasGeometry::gridDrawing(grid.OCH_H_Count, grid.OCH_V_Count, grid.OCH_W, grid.OCH_H, led, draw);
    const QColor colour(250, 147, 0);
    Drawn drawn;
    if (!drawing.fill.isEmpty()) {
        painter.fillRect(drawing.fill, colour);
        drawn.fill = drawing.fill;
        return drawn;
    }
    drawn.lines = int(drawing.lines.size());
    if (drawing.lines.empty())
        return drawn;
    // Aliased: the lines lie on whole canvas pixels, where smoothing only
    // smears each over two pixels at half strength, and a dense grid's
    // smoothed dashes cost twice what plain ones do. The windows drawn
    // after the grid stay smoothed.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen dashed(colour, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    QPen solid(colour, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    dashed.setCosmetic(true);
    solid.setCosmetic(true);
    // The last row and column close the grid with solid lines. Each pen's
    // lines go to the painter at once: thousands of calls cost more than
    // the lines.
    QVector<QLine> dashedLines, solidLines;
    dashedLines.reserve(drawn.lines);
    for (const CanvasGeometry::GridLine &l : drawing.lines)
        (l.solid ? solidLines : dashedLines).append(l.line);
    painter.setPen(dashed);
    painter.drawLines(dashedLines);
    painter.setPen(solid);
    painter.drawLines(solidLines);
    painter.restore();
    return drawn;
}

} // namespace GridPainter
