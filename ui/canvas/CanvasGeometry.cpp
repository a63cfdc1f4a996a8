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

QRect canvasToLed(const QRect &newCanvas, const QRect &oldCanvas, const QRect &oldLed, double scale)
{
    if (!(scale > 0))
        return oldLed;
    QRect led = oldLed;
    if (newCanvas.x() != oldCanvas.x())
        led.moveLeft(static_cast<int>(newCanvas.x() / scale));
    if (newCanvas.y() != oldCanvas.y())
        led.moveTop(static_cast<int>(newCanvas.y() / scale));
    if (newCanvas.width() != oldCanvas.width())
        led.setWidth(oldLed.width() + static_cast<int>((newCanvas.width() - oldCanvas.width()) / scale));
    if (newCanvas.height() != oldCanvas.height())
        led.setHeight(oldLed.height() + static_cast<int>((newCanvas.height() - oldCanvas.height()) / scale));
    return led;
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
    from = a > ledStart ? drawLength * (a - ledStart) / ledLength : 0;
    to = drawLength;
    if (b < ledStart + ledLength) {
        if (b <= ledStart)
            return GridSpan::Skip;
        to = drawLength * (b - ledStart) / ledLength;
    }
    return GridSpan::Draw;
}

} // namespace CanvasGeometry
