#include "ui/canvas/CanvasEditRules.h"

#include <QLineF>

#include <cmath>
#include <cstdlib>

namespace CanvasEditRules {

namespace {

bool inBox(int x, int y, int w, int h, const QPoint &p)
{
    return QRect(x, y, w, h).contains(p);
}

double distance(const QPoint &a, const QPoint &b)
{
    return QLineF(a, b).length();
}

} // namespace

int hitHandle(const HandlePoints &pt, const QSize &size, const QPolygon &outline, const QPoint &p)
{
    const int w = size.width(), h = size.height();
    // Corners are 10 x 10 boxes centred on the point; the edge boxes run
    // between the corner boxes.
    if (inBox(pt[0].x() - 5, pt[0].y() - 5, 10, 10, p))
        return 0;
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
    if (outline.containsPoint(p, Qt::WindingFill))
        return kBody;
    return kNoHandle;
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
    return QRect(rect.left() + rect.width() - offset, rect.top() + 3, 24, 24);
}

HoverButton hoverButtonAt(const QRect &rect, const QPoint &p)
{
    for (HoverButton b : {HoverButton::Settings, HoverButton::Edit, HoverButton::Lock, HoverButton::FullScreen,
                          HoverButton::Close})
        if (hoverButtonBox(b, rect).contains(p))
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
    const int shift = ((a + 22) / 45) % 8;
    int index = code - shift;
    if (index < 0)
        index += 8;
    return index;
}

std::optional<QRect> resizeByHandle(int code, const QRect &working, const QPolygon &outline, const QPoint &p,
                                    const QRect &draw)
{
    if (outline.size() < 4)
        return std::nullopt;
    const QPoint c0 = outline[0], c1 = outline[1], c2 = outline[2], c3 = outline[3];
    int l = working.left(), t = working.top(), r = working.right(), b = working.bottom();
    const int dl = draw.left(), dt = draw.top(), dr = draw.right(), db = draw.bottom();
    double width = 0, height = 0;

    switch (code) {
    case 0:
        width = distance(p, c1);
        height = distance(p, c3);
        if (width < kMinResizeLength || height < kMinResizeLength)
            return std::nullopt;
        l = static_cast<int>(r - width);
        t = static_cast<int>(b - height);
        if (l < 0 || t < 0) {
            if (l <= 0)
                l = dl;
            if (t <= 0)
                t = dt;
        }
        break;
    case 1:
        width = std::abs(p.x() - (c1.x() + c2.x()) / 2.0);
        if (width < kMinResizeLength)
            return std::nullopt;
        l = static_cast<int>(r - width);
        if (l < 1)
            l = 0;
        break;
    case 2:
        height = distance(p, c0);
        width = distance(p, c2);
        if (width < kMinResizeLength || height < kMinResizeLength)
            return std::nullopt;
        b = static_cast<int>(t + height);
        l = static_cast<int>(r - width);
        if (b >= db || l <= 0) {
            if (l < 1)
                l = dl;
            if (b >= db)
                b = db;
        }
        break;
    case 3:
        height = std::abs(p.y() - (c0.y() + c1.y()) / 2.0);
        if (height < kMinResizeLength)
            return std::nullopt;
        b = static_cast<int>(t + height);
        if (b >= db)
            b = db;
        break;
    case 4:
        height = distance(p, c1);
        width = distance(p, c3);
        if (width < kMinResizeLength || height < kMinResizeLength)
            return std::nullopt;
        r = static_cast<int>(l + width);
        b = static_cast<int>(t + height);
        if (b >= db)
            b = db;
        if (r >= dr)
            r = dr;
        break;
    case 5:
        width = std::abs(p.x() - (c0.x() + c3.x()) / 2.0);
        if (width < kMinResizeLength)
            return std::nullopt;
        r = static_cast<int>(l + width);
        if (r >= dr)
            r = dr;
        break;
    case 6:
        width = distance(p, c0);
        height = distance(p, c2);
        if (width < kMinResizeLength || height < kMinResizeLength)
            return std::nullopt;
        r = static_cast<int>(l + width);
        t = static_cast<int>(b - height);
        if (r >= dr)
            r = dr;
        if (t < 1)
            t = dt;
        break;
    case 7:
        height = std::abs(p.y() - (c2.y() + c3.y()) / 2.0);
        if (height < kMinResizeLength)
            return std::nullopt;
        t = static_cast<int>(b - height);
        if (t < 1)
            t = 0;
        break;
    default:
        return std::nullopt;
    }
    return QRect(QPoint(l, t), QPoint(r, b));
}

QRect moveClamped(const QRect &press, const QPoint &delta, const QRect &draw)
{
    QRect rect = press.translated(delta);
    const int w = press.width(), h = press.height();
    if (rect.top() <= 0)
        rect.moveTop(0);
    if (rect.bottom() >= draw.bottom())
        rect.moveTop(draw.height() - h);
    if (rect.left() <= 0)
        rect.moveLeft(0);
    if (rect.right() >= draw.right())
        rect.moveLeft(draw.right() - w);
    return rect;
}

} // namespace CanvasEditRules
