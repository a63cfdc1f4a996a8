#pragma once

// Small drawing kit shared by the pictures: a painter mapped onto a design
// grid, pens whose widths are given in device pixels (so a 1.5 px line stays
// 1.5 px whatever grid the picture is designed on), the house colours and a
// few shapes that several icons use.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

namespace Art {

// House colours: the accent blue of the program's status texts, a dark slate
// for neutral glyphs, grey for switched-off states, the failure red of the
// dialogs and the selection green of the canvas.
inline const QColor Blue{0x11, 0x75, 0xD9};
inline const QColor BlueLight{0xE6, 0xF0, 0xFB};
inline const QColor Slate{0x4E, 0x58, 0x66};
inline const QColor Grey{0xA8, 0xB0, 0xBA};
inline const QColor GreyLight{0xE9, 0xEC, 0xF0};
inline const QColor Red{0xFF, 0x50, 0x38};
inline const QColor Green{0x52, 0xC4, 0x17};
inline const QColor Orange{0xF5, 0x9A, 0x23};
inline const QColor SliderBlue{0x43, 0x9C, 0xF3};

// Window palette of the canvas, by window index 0 to 5.
inline const QColor Palette[6] = {QColor("#9489F2"), QColor("#39A9CB"), QColor("#83E1EB"),
                                  QColor("#EBA83A"), QColor("#FF96AD"), QColor("#A4EFCB")};

// A painter on a transparent image whose coordinates run over a design grid
// of gridW x gridH units.
class Canvas {
public:
    Canvas(QImage &image, double gridW, double gridH);

    QPainter &p() { return m_painter; }
    // Device pixels per grid unit (the smaller of the two axes).
    double scale() const { return m_scale; }
    double gridW() const { return m_gridW; }
    double gridH() const { return m_gridH; }

    // Round-capped pen of the colour, widthPx device pixels wide.
    QPen pen(const QColor &colour, double widthPx) const;
    void stroke(const QPainterPath &path, const QColor &colour, double widthPx);
    // The same with flat-ended dashes; dash and gap lengths in device pixels.
    void dashedStroke(const QPainterPath &path, const QColor &colour, double widthPx, double dashPx, double gapPx);
    void line(QPointF a, QPointF b, const QColor &colour, double widthPx);
    void fill(const QPainterPath &path, const QColor &colour);
    // Punches a transparent hole (a halo that separates a badge from what lies behind).
    void clear(const QPainterPath &path);
    // Text centred in a rectangle; pixel size in device pixels.
    void text(const QRectF &rect, const QString &text, const QColor &colour, double pixelSize,
              bool bold, const QString &family = QString(), int flags = Qt::AlignCenter);

private:
    void strokeWith(const QPainterPath &path, const QPen &pen);

    QPainter m_painter;
    double m_scale;
    double m_gridW;
    double m_gridH;
};

// Shapes in grid units.
QPainterPath roundRect(double x, double y, double w, double h, double r);
QPainterPath circle(QPointF centre, double r);
QPainterPath polyline(std::initializer_list<QPointF> points, bool closed = false);
// An open arc of a circle, from startDeg over sweepDeg (painter-style angles:
// 0 = right, counter-clockwise).
QPainterPath arc(QPointF centre, double r, double startDeg, double sweepDeg);
// Point on a circle at a painter-style angle.
QPointF onCircle(QPointF centre, double r, double deg);
// A gear: teeth around a ring with a hole in the middle.
QPainterPath gear(QPointF centre, double outer, double inner, double hole, int teeth);
// A solid arrow head with its tip at `tip`, pointing along `angleDeg`
// (0 = right, 90 = down), `length` long and `width` wide.
QPainterPath arrowHead(QPointF tip, double angleDeg, double length, double width);

// Font families: the Chinese UI face and a plain Latin face for numbers and
// interface names.
QString chineseFamily();
QString latinFamily();

}  // namespace Art
