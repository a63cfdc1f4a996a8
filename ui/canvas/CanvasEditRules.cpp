/*
 * Mouse hit tests and edit arithmetic for the canvas, all computed from their arguments alone. The
 * title-bar rules all go through barShowsButton, so the widths at which buttons are drawn
 * (barNameWidth) and at which they answer a press (hoverButtonAt) agree. resizeByHandle and
 * moveClamped turn a press rectangle and a pointer into a new rectangle kept inside the drawing
 * rectangle.
 */
#include "ui/canvas/CanvasEditRules.h"

#include <QString>

#include <algorithm>
#include <cstdlib>

namespace CanvasEditRules {

namespace {

bool inBox(int x, int y, int w, int h, const QPoint &p)
{
    // The box covers x to x+w-1 and y to y+h-1, so a corner box around (100,50) takes x 95..104
    // and y 45..54.
    return QRect(x, y, w, h).contains(p);
}

} // namespace

int hitHandle(const HandlePoints &pt, const QSize &size, const QPolygon &outline, const QPoint &p)
{
    const int w = size.width(), h = size.height();
    // Corners are 10 x 10 boxes centred on the point; the edge boxes run
    // between the corner boxes.
    if (inBox(pt[0].x() - 5, pt[0].y() - 5, 10, 10, p))
        return 0;
    // Boxes are tested in code order and the first hit wins; an edge box starts 5 past its corner
    // point, just where that corner's box ends.
    if (inBox(pt[1].x() - 5, pt[0].y() + 5, 10, h - 10, p))
        return 1;
    if (inBox(pt[2].x() - 5, pt[2].y() - 5, 10, 10, p))
        return 2;
    if (inBox(pt[2].x() + 5, pt[3].y() - 5, w - 10, 10, p))
        return 3;
    if (inBox(pt[4].x() - 5, pt[4].y() - 5, 10, 10, p))
        return 4;
    if (inBox(pt[5].x() - 5, pt[6].y() + 5, 10, h - 10, p))
        return 5;
    if (inBox(pt[6].x() - 5, pt[6].y() - 5, 10, 10, p))
        return 6;
    if (inBox(pt[0].x() + 5, pt[7].y() - 5, w - 10, 10, p))
        return 7;
    if (inBox(pt[8].x() - 5, pt[8].y() - 5, 10, 10, p))
        return kNoHandle;  // the rotation point: rotating is not offered
    if (outline.boundingRect().contains(p))
        return kBody;
    return kNoHandle;
}

bool barShowsButton(HoverButton button, int barWidth)
{
    // A bar 100 wide shows only Close, one 200 wide all five, and one 30 or less none.
    if (button == HoverButton::None || barWidth <= 30)
        return false;
    return barWidth >= 166 || button == HoverButton::Close;
}

bool barShowsWindowIcon(int barWidth)
{
    return barWidth >= 295;
}

int barNameWidth(int barWidth, bool withIcons)
{
    if (!withIcons)
        return barWidth;
    // The first icon from the left: the window icon at 100, the settings
    // button 165 from the right end, or the close button 30 from it.
    if (barShowsWindowIcon(barWidth))
        return 100;
    if (barShowsButton(HoverButton::Settings, barWidth))
        return barWidth - 165;
    if (barShowsButton(HoverButton::Close, barWidth))
        return barWidth - 30;
    return barWidth;
}

QRect hoverButtonBox(HoverButton button, const QRect &rect)
{
    int offset = 0;
    switch (button) {
    case HoverButton::Settings: offset = 165; break;
    case HoverButton::Edit: offset = 130; break;
    case HoverButton::Lock: offset = 95; break;
    case HoverButton::FullScreen: offset = 65; break;
    case HoverButton::Close: offset = 30; break;
    case HoverButton::None: return QRect();
    }
    // Offsets count back from the right end: at left 0 and width 200 the settings box spans x
    // 35..58 and the close box 170..193, 3 below the top.
    return QRect(rect.left() + rect.width() - offset, rect.top() + 3, 24, 24);
}

HoverButton hoverButtonAt(const QRect &rect, const QPoint &p)
{
    // The bar is 8 narrower than the window, so a window 174 wide gives 166 and all five buttons
    // answer; the boxes do not overlap, so at most one matches.
    const int bar = selectedBarWidth(rect);
    for (HoverButton b : {HoverButton::Settings, HoverButton::Edit, HoverButton::Lock, HoverButton::FullScreen,
                          HoverButton::Close})
        if (barShowsButton(b, bar) && hoverButtonBox(b, rect).contains(p))
            return b;
    return HoverButton::None;
}

QString hoverButtonTip(HoverButton button)
{
    switch (button) {
    case HoverButton::Settings: return QStringLiteral("设置");
    case HoverButton::Edit: return QStringLiteral("编辑");
    case HoverButton::Lock: return QStringLiteral("锁定");
    case HoverButton::FullScreen: return QStringLiteral("全屏");
    case HoverButton::Close: return QStringLiteral("关闭");
    case HoverButton::None: break;
    }
    return QString();
}

int handleCursorIndex(int code, int angle)
{
    const int a = std::abs(angle) % 360;
    // Adding 22 before dividing makes angles 0..22 no shift and 23..67 one step; an angle of 100
    // shifts by 2, so code 1 gives 7. The sign is dropped, so -90 acts as 90.
    const int shift = ((a + 22) / 45) % 8;
    int index = code - shift;
    if (index < 0)
        index += 8;
    return index;
}

std::optional<QRect> resizeByHandle(int code, const QRect &press, const QPoint &p, const QRect &draw)
{
    int l = press.left(), t = press.top(), r = press.right(), b = press.bottom();
    // Codes follow the handle layout: 0 top-left, 1 left, 2 bottom-left, 3 bottom, 4 bottom-right,
    // 5 right, 6 top-right, 7 top; any other code moves no edge and gives nothing.
    const bool left = code == 0 || code == 1 || code == 2;
    const bool right = code == 4 || code == 5 || code == 6;
    const bool top = code == 0 || code == 6 || code == 7;
    const bool bottom = code == 2 || code == 3 || code == 4;
    if (!left && !right && !top && !bottom)
        return std::nullopt;
    if (left)
        l = std::max(p.x(), draw.left());
    if (right)
        r = std::min(p.x(), draw.right());
    if (top)
        t = std::max(p.y(), draw.top());
    if (bottom)
        b = std::min(p.y(), draw.bottom());
    // Only the lengths the handle changes are held to the minimum.
    if (((left || right) && r - l < kMinResizeLength) || ((top || bottom) && b - t < kMinResizeLength))
        return std::nullopt;
    // Both corners lie inside the result: from (10,10)-(109,59), code 5 at x 20 leaves r-l at 10,
    // under 16, so nothing; at x 40 it gives (10,10)-(40,59).
    return QRect(QPoint(l, t), QPoint(r, b));
}

QRect moveClamped(const QRect &press, const QPoint &delta, const QRect &draw)
{
    QRect rect = press.translated(delta);
    // Top is tested before bottom and left before right, so a rectangle larger than draw ends on
    // draw's bottom or right edge, the later move winning.
    if (rect.top() <= draw.top())
        rect.moveTop(draw.top());
    if (rect.bottom() >= draw.bottom())
        rect.moveBottom(draw.bottom());
    if (rect.left() <= draw.left())
        rect.moveLeft(draw.left());
    if (rect.right() >= draw.right())
        rect.moveRight(draw.right());
    return rect;
}

} // namespace CanvasEditRules
