#pragma once
// Colour probes on grabs: how many pixels of a picture (or of a widget as it
// paints itself) lie within a small tolerance of a colour. Text is drawn with
// smoothed edges, so a text colour is found by its inner pixels, and a test
// asks for a few of them rather than for one exact point.

#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdlib>

namespace uitest {

inline bool NearColour(const QColor &a, const QColor &b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline int CountNear(const QImage &image, const QColor &colour, int tolerance = 24)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += NearColour(image.pixelColor(x, y), colour, tolerance);
    return count;
}

inline int CountNear(QWidget *widget, const QColor &colour, int tolerance = 24)
{
    return CountNear(widget->grab().toImage(), colour, tolerance);
}

// The colours a status line shows: success blue, failure red.
inline QColor StatusBlue()
{
    return QColor(0x11, 0x75, 0xD9);
}
inline QColor StatusRed()
{
    return QColor(0xff, 0x50, 0x38);
}

} // namespace uitest
