#pragma once
// Drawing of the output-channel grid on the LED canvas: the cells' edges as
// dashed lines (the last row and column solid), or, for a grid whose cells
// are only a few canvas pixels wide, a fill of the area they cover
// (CanvasGeometry::gridDrawing).

#include <QRect>
#include <QRegion>
#include <QSize>

class QPainter;
class JxKYROCH;

namespace GridPainter {

// What one paint drew of a grid: its lines, or the area filled in their place.
struct Drawn
{
    int lines = 0;
    QRect fill;
};

// Draws grid over the LED area led on a drawing rectangle of draw (at the
// painter's origin). A fill leaves keepClear as it is: the windows drawn
// there keep the colours they have without a grid, as lines would leave most
// of their pixels. The painter's state is as it was afterwards.
Drawn paint(QPainter &painter, const JxKYROCH &grid, const QRect &led, const QSize &draw,
            const QRegion &keepClear = QRegion());

} // namespace GridPainter
