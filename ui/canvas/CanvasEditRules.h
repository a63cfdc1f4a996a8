#pragma once
// Mouse editing rules of the LED canvas as free functions: the hit boxes of
// the handles, the hover buttons of a window's title bar, the cursor of a
// handle, the resize table and the move clamp. All in canvas pixels.

#include "ui/canvas/CanvasRecords.h"

#include <QPoint>
#include <QPolygon>
#include <QRect>

#include <optional>

namespace CanvasEditRules {

// Handle codes: 0..7 the handles (corners and edge midpoints, see
// CanvasGeometry::computeHandlePoints), 9 the body, -1 none.
constexpr int kNoHandle = -1;
constexpr int kBody = 9;

// Smallest side length (canvas pixels) a resize may produce.
constexpr double kMinResizeLength = 16.0;

// Which handle of a selected window the point hits. `size` is the window's
// show_Rect size; the handle boxes are tested in the order 0..7, then the
// rotation point (none), then the body (inside `outline`, winding fill).
int hitHandle(const HandlePoints &points, const QSize &size, const QPolygon &outline, const QPoint &p);

// The five buttons of a window's title bar, in the order they are tested.
enum class HoverButton { None, Settings, Edit, Lock, FullScreen, Close };

// The button box (24 x 24) of one button for a window at show_Rect `rect`.
QRect hoverButtonBox(HoverButton button, const QRect &rect);

// The first button whose box holds p.
HoverButton hoverButtonAt(const QRect &rect, const QPoint &p);

// The tooltip of a button ("设置", "编辑", "锁定", "全屏", "关闭"; empty for none).
QString hoverButtonTip(HoverButton button);

// Index into the handle-cursor table for a handle code, shifted by the
// window's angle: one step lower for every 45 degrees past 22, wrapping.
int handleCursorIndex(int code, int angle);

// The rectangle a resize by handle `code` (0..7) produces when the pointer is
// at p, from the working rectangle and its outline (corners C0 top-left,
// C1 top-right, C2 bottom-right, C3 bottom-left), kept inside the drawing
// rectangle `draw`. Nothing (no change) when a length is below 16 pixels.
std::optional<QRect> resizeByHandle(int code, const QRect &working, const QPolygon &outline, const QPoint &p,
                                    const QRect &draw);

// The press rectangle moved by `delta` and clamped to the drawing rectangle:
// it ends on the last row at the bottom and one column short of the last
// column at the right.
QRect moveClamped(const QRect &press, const QPoint &delta, const QRect &draw);

} // namespace CanvasEditRules
