/*
 * Draws into a QImage through a QPainter scaled from a design grid to the image's pixels, while
 * pens, dashes and text sizes are given in device pixels and converted back with the stored scale.
 * The free functions build QPainterPaths in grid units (rounded rectangles, circles, polylines,
 * arcs, gears, arrow heads) that the Canvas then strokes, fills or clears. Font families are
 * picked once from what the font database reports as installed.
 */
#include "ArtKit.h"

#include <QFont>
#include <QFontDatabase>
#include <QtMath>

#include <algorithm>

namespace Art {

Canvas::Canvas(QImage &image, double gridW, double gridH)
    : m_painter(&image), m_gridW(gridW), m_gridH(gridH)
{
    // Each axis gets its own factor, so a non-square grid on a square image stretches shapes;
    // m_scale keeps the smaller one for width conversions. For example, a 64 x 64 image on a 32 x
    // 32 grid gives sx = sy = m_scale = 2.
    const double sx = image.width() / gridW;
    const double sy = image.height() / gridH;
    m_scale = std::min(sx, sy);
    m_painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                             QPainter::SmoothPixmapTransform);
    m_painter.scale(sx, sy);
}

QPen Canvas::pen(const QColor &colour, double widthPx) const
{
    // Dividing by m_scale turns device pixels into grid units, which the painter's scale turns
    // back: 3 px at scale 2 becomes 1.5 units and is painted 3 px wide.
    QPen p(colour, widthPx / m_scale);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

void Canvas::strokeWith(const QPainterPath &path, const QPen &pen)
{
    // Save and restore keep the pen and brush from leaking into later fills; NoBrush stops
    // drawPath from also filling the path's interior.
    m_painter.save();
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawPath(path);
    m_painter.restore();
}

void Canvas::stroke(const QPainterPath &path, const QColor &colour, double widthPx)
{
    strokeWith(path, pen(colour, widthPx));
}

void Canvas::dashedStroke(const QPainterPath &path, const QColor &colour, double widthPx, double dashPx,
                          double gapPx)
{
    QPen dashed = pen(colour, widthPx);
    // Round caps would stretch every dash by half the width at each end, so dashes would not keep
    // their given length.
    dashed.setCapStyle(Qt::FlatCap);
    // Qt measures dash patterns in pen widths, hence the division: width 2, dash 6, gap 4 gives
    // the pattern {3, 2}.
    dashed.setDashPattern({dashPx / widthPx, gapPx / widthPx});
    strokeWith(path, dashed);
}

void Canvas::line(QPointF a, QPointF b, const QColor &colour, double widthPx)
{
    QPainterPath path(a);
    path.lineTo(b);
    stroke(path, colour, widthPx);
}

void Canvas::fill(const QPainterPath &path, const QColor &colour)
{
    m_painter.fillPath(path, colour);
}

void Canvas::clear(const QPainterPath &path)
{
    m_painter.save();
    // Clear mode sets the covered pixels fully transparent whatever the colour; black only gives
    // fillPath a brush.
    m_painter.setCompositionMode(QPainter::CompositionMode_Clear);
    m_painter.fillPath(path, Qt::black);
    m_painter.restore();
}

void Canvas::text(const QRectF &rect, const QString &text, const QColor &colour, double pixelSize,
                  bool bold, const QString &family, int flags)
{
    QFont font(family.isEmpty() ? latinFamily() : family);
    // Rounded to whole pixels and never below 1, so 0.4 becomes 1.
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    m_painter.save();
    // Draw unscaled so the glyphs are hinted at their real pixel size.
    const QTransform t = m_painter.transform();
    m_painter.resetTransform();
    m_painter.setFont(font);
    m_painter.setPen(colour);
    // The rectangle is mapped into device coordinates by hand because the transform was reset just
    // above.
    m_painter.drawText(t.mapRect(rect), flags, text);
    m_painter.restore();
}

QPainterPath roundRect(double x, double y, double w, double h, double r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

QPainterPath circle(QPointF centre, double r)
{
    QPainterPath path;
    path.addEllipse(centre, r, r);
    return path;
}

QPainterPath polyline(std::initializer_list<QPointF> points, bool closed)
{
    // The first point starts the path and each later one adds a straight segment; closing joins
    // the last point back to the first.
    QPainterPath path;
    bool first = true;
    for (const QPointF &pt : points) {
        if (first)
            path.moveTo(pt);
        else
            path.lineTo(pt);
        first = false;
    }
    if (closed)
        path.closeSubpath();
    return path;
}

QPainterPath arc(QPointF centre, double r, double startDeg, double sweepDeg)
{
    const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
    QPainterPath path;
    // Moving to the arc's start first stops arcTo from drawing a straight line from the path's
    // origin.
    path.arcMoveTo(box, startDeg);
    path.arcTo(box, startDeg, sweepDeg);
    return path;
}

QPointF onCircle(QPointF centre, double r, double deg)
{
    const double a = qDegreesToRadians(deg);
    // Sine is subtracted because y grows downward, so 90 degrees lies above the centre: centre
    // (16, 16), r = 10, 90 degrees gives (16, 6).
    return {centre.x() + r * std::cos(a), centre.y() - r * std::sin(a)};
}

QPainterPath gear(QPointF centre, double outer, double inner, double hole, int teeth)
{
    QPolygonF outline;
    // teeth must be positive, or step is a division by zero.
    const double step = 2 * M_PI / teeth;
    for (int i = 0; i < teeth; ++i) {
        // Angles here use +sin in y-down coordinates, so minus a quarter turn puts the first tooth
        // straight above the centre and later teeth follow clockwise on screen.
        const double a = i * step - M_PI / 2;
        // Each tooth: flank up, flat top, flank down, flat root.
        const double angles[4] = {a - step * 0.30, a - step * 0.17, a + step * 0.17, a + step * 0.30};
        const double radii[4] = {inner, outer, outer, inner};
        for (int k = 0; k < 4; ++k)
            outline << QPointF(centre.x() + radii[k] * std::cos(angles[k]),
                               centre.y() + radii[k] * std::sin(angles[k]));
    }
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    // Subtracting the circle cuts the hole out of the polygon, leaving a ring of teeth.
    return path.subtracted(circle(centre, hole));
}

QPainterPath arrowHead(QPointF tip, double angleDeg, double length, double width)
{
    const double a = qDegreesToRadians(angleDeg);
    // In y-down coordinates 90 degrees gives dir (0, 1), pointing down; the base is length behind
    // the tip and its corners lie width/2 along the normal on each side.
    const QPointF dir(std::cos(a), std::sin(a));
    const QPointF normal(-dir.y(), dir.x());
    const QPointF base = tip - dir * length;
    return polyline({tip, base + normal * (width / 2), base - normal * (width / 2)}, true);
}

static QString firstInstalled(std::initializer_list<const char *> names)
{
    // Names are compared case-insensitively and returned as written in the list.
    const QStringList families = QFontDatabase().families();
    for (const char *name : names) {
        const QString n = QString::fromUtf8(name);
        if (families.contains(n, Qt::CaseInsensitive))
            return n;
    }
    // When none is installed the first name is still returned, and Qt's font matching substitutes
    // a face; the list must not be empty.
    return QString::fromUtf8(*names.begin());
}

QString chineseFamily()
{
    // The function-local static looks the families up once, on the first call.
    static const QString family = firstInstalled({"WenQuanYi Micro Hei", "Noto Sans CJK SC"});
    return family;
}

QString latinFamily()
{
    static const QString family = firstInstalled({"DejaVu Sans", "Liberation Sans"});
    return family;
}

}  // namespace Art
