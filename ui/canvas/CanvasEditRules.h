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

// How near (canvas pixels) a dragged edge may come to the edge opposite it:
// the last column or row of a resized window lies at least this far from its
// first.
constexpr int kMinResizeLength = 16;

// Which handle of a selected window the point hits. `size` is the window's
// show_Rect size; the handle boxes are tested in the order 0..7, then the
// rotation point (none), then the body (`outline`'s rectangle, its last
// column and row included).
int hitHandle(const HandlePoints &points, const QSize &size, const QPolygon &outline, const QPoint &p);

// The five buttons of a window's title bar, in the order they are tested.
enum class HoverButton { None, Settings, Edit, Lock, FullScreen, Close };

// What a title bar `barWidth` pixels wide shows: bars of 166 pixels or more
// all five buttons, bars of 31 to 165 only the close button, narrower bars
// none (their icons would stand outside the window, over its neighbours);
// the window icon only on bars of 295 pixels or more.
bool barShowsButton(HoverButton button, int barWidth);
bool barShowsWindowIcon(int barWidth);

// The width of the selected window's title bar, for a window at `rect`.
inline int selectedBarWidth(const QRect &rect) { return rect.width() - 8; }

// The x offset from the bar's left edge up to which its name may run before
// an icon of the bar would cover it; the whole bar without icons.
int barNameWidth(int barWidth, bool withIcons);

// The button box (24 x 24) of one button for a window at show_Rect `rect`.
QRect hoverButtonBox(HoverButton button, const QRect &rect);

// The first button the selected window at `rect` shows whose box holds p: a
// press acts only on a button the operator can see.
HoverButton hoverButtonAt(const QRect &rect, const QPoint &p);

// The tooltip of a button ("设置", "编辑", "锁定", "全屏", "关闭"; empty for none).
QString hoverButtonTip(HoverButton button);

// Index into the handle-cursor table for a handle code, shifted by the
// window's angle: one step lower for every 45 degrees past 22, wrapping.
int handleCursorIndex(int code, int angle);

// The rectangle a resize by handle `code` (0..7) produces when the pointer is
// at p: the edges the handle carries go to the pointer (a left or top edge
// to its column or row, a right or bottom edge ends on it), the others stay
// where they are in `press`, and all of them stay inside the drawing
// rectangle `draw`. A side handle moves one edge only, a corner two. Nothing
// (no change) when a dragged edge would come nearer than 16 pixels to the
// edge opposite it.
std::optional<QRect> resizeByHandle(int code, const QRect &press, const QPoint &p, const QRect &draw);

// The press rectangle moved by `delta` and clamped to the drawing rectangle:
// pushed against an edge it ends on that edge's first or last pixel.
QRect moveClamped(const QRect &press, const QPoint &delta, const QRect &draw);

} // namespace CanvasEditRules
