#pragma once
// Geometry of the LED canvas: how an LED screen is fitted into a view, the
// scale, the conversions between LED pixels and canvas pixels, and the
// outline and handle points of a window. Free functions, so the canvas, the
// preview painter and the tests share one copy of every rule.

#include "ui/canvas/CanvasRecords.h"

#include <QLine>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

namespace CanvasGeometry {

// Percentage at which an LED screen of ledWidth x ledHeight is shown in a
// scroll area of areaWidth x areaHeight: 100 when one side fits with a 50-pixel
// margin, else the smaller of the two truncated percentages. Never above 100.
// A zero LED side gives 100 (nothing is divided), and the result is at least 1,
// so the scale never becomes 0.
int fitPercent(int ledWidth, int ledHeight, int areaWidth, int areaHeight);

// Canvas pixels per LED pixel: percent / 100 computed in single precision and
// widened (57 gives 0.5699999928474426). Every conversion uses this value.
double scaleFromPercent(float percent);

// LED to canvas, each of x, y, w, h multiplied and rounded to the nearest
// integer (the canvas size, the preview painter).
QRect ledToCanvasRounded(const QRect &led, double scale);

// LED to canvas, each of x, y, w, h multiplied and truncated (the output
// areas).
QRect ledToCanvasTruncated(const QRect &led, double scale);

// A window's edges between LED and canvas pixels. An LED edge lands on the
// canvas edge nearest to it (multiplied and rounded, as the canvas size is
// made), so windows that meet on the LED screen meet on the canvas and a
// window that reaches the screen's edge reaches the drawing rectangle's edge.
int ledToCanvasEdge(int led, double scale);

// A window rectangle on the canvas: its four edges mapped one by one.
QRect ledToCanvas(const QRect &led, double scale);

// The LED edge for a canvas edge: the one nearest canvas / scale among those
// that map back onto the same canvas edge, so LED -> canvas -> LED keeps the
// canvas edge where it was. 0 at or before the drawing rectangle's start,
// ledExtent at or beyond its end (canvasExtent), so a window pushed against an
// edge ends flush with the LED screen. A scale of 0 or less gives 0.
int canvasToLedEdge(int canvas, double scale, int canvasExtent, int ledExtent);

// The LED rectangle after a resize on the canvas: an edge whose canvas place
// did not change keeps its LED number, a moved edge is converted on its own.
// canvasSize is the drawing rectangle's size, ledSize the LED screen's.
QRect resizedToLed(const QRect &newCanvas, const QRect &oldCanvas, const QRect &oldLed, double scale,
                   const QSize &canvasSize, const QSize &ledSize);

// The LED rectangle after a move on the canvas: the LED size is kept; the
// position follows the canvas left and top edges, a window touching the far
// edge of the drawing rectangle ends flush with the LED screen's, and a
// position whose canvas number did not change keeps its LED number.
QRect movedToLed(const QRect &newCanvas, const QRect &oldCanvas, const QRect &oldLed, double scale,
                 const QSize &canvasSize, const QSize &ledSize);

// A canvas vector in LED pixels: (x / scale, y / scale) rounded. Scale 0 or
// less gives (0, 0).
QPoint mapToLed(int x, int y, double scale);

// Outline of a canvas rectangle: (L,T), (R,T), (R,B), (L,B), (L,T), with R and
// B the last pixel column and row.
QPolygon outlineOf(const QRect &rect);

// The rotation point: ((L + R) / 2, T - 30).
QPoint rotationPointOf(const QRect &rect);

// The centre of a rectangle: (L + W / 2, T + H / 2).
QPoint centreOf(const QRect &rect);

// The nine handle points of an outline (points 0..7 round the rectangle
// starting at the top-left corner and going down the left edge, point 8 the
// given rotation point).
HandlePoints computeHandlePoints(const QPolygon &outline, const QPoint &rotationPoint);

// The polygon of handle points 0..7: what is filled and what is hit.
QPolygon handlePolygon(const HandlePoints &points);

// One row (or column) of the output-channel grid on the canvas: cell i of
// `cell` LED pixels on an LED axis that starts at ledStart and is ledLength
// long, drawn over drawLength canvas pixels. Cell edges are 16-bit LED
// numbers, as the processor holds them. Stop: this cell and all after it lie
// beyond the LED area; Skip: it ends before the LED area; Draw: from and to
// are its canvas edges. ledLength must not be 0.
enum class GridSpan { Draw, Skip, Stop };
GridSpan gridSpan(int i, uint16_t cell, int ledStart, int ledLength, int drawLength, int &from, int &to);

// One line of the output-channel grid on the canvas; solid for the grid's
// last row or column, dashed otherwise.
struct GridLine
{
    QLine line;
    bool solid = false;
};

// How the output-channel grid of columns x rows cells of cellWidth x
// cellHeight LED pixels over the LED area led is drawn on a drawing
// rectangle of draw.
//
// Its lines: the bottom edge of every row and the right edge of every column
// whose cells lie on the LED area (gridSpan), each row's edge as one line
// across the drawn columns and each column's as one line down the drawn
// rows. Edges that land on the same canvas pixel row (or column) are one
// line, solid when any of them is: however many cells a processor reports,
// a paint draws at most draw.height() + draw.width() + 2 lines, and works
// through the rows and the columns once each, never through every cell.
//
// A grid whose drawn cells are on average narrower (or lower) on the canvas
// than kDenseGridCellPixels has no lines but a fill: the area its drawn cells
// cover, from the first cell's edge to the last one's (both edge pixels
// included), filled in the grid's colour. Its lines would cover that area
// all but whole, and thousands of dashed lines cost a repaint many times
// what the rest of the canvas does.
//
// Neither for a zero LED size or a grid with no cell on the LED area.
constexpr int kDenseGridCellPixels = 4;
struct GridDrawing
{
    std::vector<GridLine> lines;
    QRect fill;
};
GridDrawing gridDrawing(int columns, int rows, uint16_t cellWidth, uint16_t cellHeight, const QRect &led,
                        const QSize &draw);

} // namespace CanvasGeometry
