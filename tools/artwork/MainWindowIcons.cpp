// The icons of the main window and its canvas: the program mark, the tool
// row, the connection box, the left column, the info bar, the window list
// and attribute panel, the canvas title bar, the user-mode list and the
// source tree.

#include "PictureSets.h"

#include "ui/common/ResourcePaths.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

using namespace Art;
namespace R = ResourcePaths;

namespace {

// The outline of a path widened by `widthPx` device pixels: the halo that is
// cleared around a badge or a glyph lying over another one.
QPainterPath widened(const Canvas &c, const QPainterPath &path, double widthPx)
{
    // The stroke width is the full width, so the halo reaches widthPx / 2 beyond the path on each
    // side. Dividing by scale() turns device pixels into grid units, so the halo keeps its pixel
    // width at any render size. Uniting with the path covers the inside too, which the stroke
    // alone, a ring, would leave.
    QPainterPathStroker stroker;
    stroker.setWidth(widthPx / c.scale());
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    return stroker.createStroke(path).united(path);
}

// A pencil lying from bottom left to top right, centred at `centre`, `length`
// long, filled with a small gap before its tip.
QPainterPath pencil(QPointF centre, double length, double thickness)
{
    // The pencil is laid along the x axis around the origin and then rotated. With length 15 and
    // thickness 4.2, the body runs from -7.5 to 4.2, the tip from 5.67 to 7.5, and the gap between
    // them is 0.35 * 4.2 = 1.47.
    const double h = thickness / 2;
    const double bodyEnd = length * 0.28;
    const double tipStart = bodyEnd + thickness * 0.35;
    const double tipEnd = length / 2;
    QPainterPath body = polyline({{-length / 2, -h}, {bodyEnd, -h}, {bodyEnd, h}, {-length / 2, h}}, true);
    QPainterPath tip = polyline({{tipStart, -h}, {tipEnd, 0}, {tipStart, h}}, true);
    // The map rotates first and translates after, so the pencil turns about its own middle. With y
    // pointing down, -45 degrees sends +x up and to the right.
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(-45);
    return t.map(body.united(tip));
}

// gridW times scale; for the WiFi arcs on their 32 grid this is 32 at a scale of 1 and 16 at 0.5.
double pixelSize(const Canvas &c) { return c.gridW() * c.scale(); }

}  // namespace

// ---- Program mark: an LED wall of coloured tiles on a blue plate ------------

void appMark(Canvas &c)
{
    // The plate, tiles and gaps are computed from s, so the mark's proportions follow its size.
    // Below 17 pixels the margin, inset and gap are fixed at whole or half pixels to keep edges
    // crisp.
    const double s = c.gridW();  // grid = pixels
    const double margin = s <= 16 ? 0.5 : s * 0.04;
    const QRectF plate(margin, margin, s - 2 * margin, s - 2 * margin);
    QLinearGradient g(plate.topLeft(), plate.bottomLeft());
    g.setColorAt(0, QColor("#2B8FF0"));
    g.setColorAt(1, QColor("#0C4C96"));
    c.p().setPen(Qt::NoPen);
    c.p().setBrush(g);
    c.p().drawRoundedRect(plate, s * 0.2, s * 0.2);

    // Small icons get four big tiles, larger ones nine.
    const int n = s <= 24 ? 2 : 3;
    static const int colours2[4] = {1, 2, 3, 4};
    static const int colours3[9] = {1, 1, 2, 1, 1, 5, 3, 4, 0};
    const double inset = s <= 16 ? 2.5 : s * 0.17;
    const double gap = s <= 16 ? 1 : s * 0.045;
    // The tile side fills what is left after the insets and gaps. At s = 256: inset 43.52 and gap
    // 11.52 give (256 - 87.04 - 23.04) / 3 = 48.64. At s = 16: (16 - 5 - 1) / 2 = 5.
    const double tile = (s - 2 * inset - (n - 1) * gap) / n;
    for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
            const int i = row * n + col;
            // i runs from 0 to n*n - 1, which matches the four entries of colours2 and the nine of
            // colours3. The values are indexes into Palette.
            const QColor colour = Palette[n == 2 ? colours2[i] : colours3[i]];
            c.fill(roundRect(inset + col * (tile + gap), inset + row * (tile + gap), tile, tile,
                             tile * 0.18),
                   colour);
        }
    }
    // A soft highlight over the upper half gives the plate some depth.
    if (s >= 32) {
        // The gradient ends at the plate's vertical centre and is fully transparent there. Drawn
        // as the same rounded rectangle, it brightens only the upper half, over the tiles.
        QLinearGradient shine(plate.topLeft(), QPointF(plate.left(), plate.center().y()));
        shine.setColorAt(0, QColor(255, 255, 255, 60));
        shine.setColorAt(1, QColor(255, 255, 255, 0));
        c.p().setBrush(shine);
        c.p().drawRoundedRect(plate, s * 0.2, s * 0.2);
    }
}

namespace {

// ---- Top tool row, 24 x 24 ---------------------------------------------------

void toolConfigFile(Canvas &c)
{
    // The page outline is an open path. It stops at y = 10 on the right and at x = 11 at the
    // bottom, which leaves the lower right corner free for the gear.
    c.stroke(polyline({{11, 21.5}, {4.5, 21.5}, {4.5, 2.5}, {13.5, 2.5}, {18.5, 7.5}, {18.5, 10}}),
             Blue, 1.6);
    c.stroke(polyline({{13.5, 2.5}, {13.5, 7.5}, {18.5, 7.5}}), Blue, 1.6);
    c.line({7.5, 10}, {13, 10}, Blue, 1.6);
    c.line({7.5, 13.5}, {10.5, 13.5}, Blue, 1.6);
    // The cleared disc (radius 7.3) is wider than the gear's 6.3, so a gap separates the gear from
    // the page strokes underneath.
    c.clear(circle({17, 17}, 7.3));
    c.fill(gear({17, 17}, 6.3, 4.7, 1.9, 8), Blue);
}

void toolConnection(Canvas &c)
{
    // A filled plug with two prongs faces an outlined socket, and a short lead runs from each
    // side.
    c.line({1.5, 12}, {5, 12}, Blue, 1.8);
    c.fill(roundRect(5, 7.5, 6.5, 9, 1.5), Blue);
    c.line({11.5, 10}, {14.5, 10}, Blue, 1.8);
    c.line({11.5, 14}, {14.5, 14}, Blue, 1.8);
    c.stroke(roundRect(16, 7, 5, 10, 1.5), Blue, 1.6);
    c.line({21, 12}, {22.8, 12}, Blue, 1.8);
}

void toolPresetMode(Canvas &c)
{
    QColor back = Blue;
    back.setAlphaF(0.45);
    QColor middle = Blue;
    middle.setAlphaF(0.7);
    // The cards are drawn back to front. The middle card is filled white before its outline so
    // that it hides the back card's edge. The two thin lines split the front card into four cells.
    c.stroke(roundRect(8.5, 2.5, 13, 10, 2), back, 1.5);
    c.fill(roundRect(5.5, 5.5, 13, 10, 2), Qt::white);
    c.stroke(roundRect(5.5, 5.5, 13, 10, 2), middle, 1.5);
    c.fill(roundRect(2.5, 9.5, 13, 11, 2), BlueLight);
    c.stroke(roundRect(2.5, 9.5, 13, 11, 2), Blue, 1.6);
    c.line({9, 9.5}, {9, 20.5}, Blue, 1.2);
    c.line({2.5, 15}, {15.5, 15}, Blue, 1.2);
}

void toolAdvanced(Canvas &c)
{
    // The track rows and knob positions are paired by index, so the three sliders sit at different
    // settings.
    const double ys[3] = {5.5, 12, 18.5};
    const double knobs[3] = {15.5, 8, 13};
    for (int i = 0; i < 3; ++i) {
        c.line({3, ys[i]}, {21, ys[i]}, Blue, 1.6);
        // The clear radius 3.6 is wider than the ring's outer edge (2.5 + 1.6 / 2 = 3.3). This
        // cuts the track inside the ring and leaves a gap of 0.3 around it.
        c.clear(circle({knobs[i], ys[i]}, 3.6));
        c.stroke(circle({knobs[i], ys[i]}, 2.5), Blue, 1.6);
    }
}

// ---- Connection state box ------------------------------------------------

void device(Canvas &c, bool connected)
{
    const QPainterPath body = roundRect(2.5, 9.5, 27, 13, 2.5);
    const QColor line = connected ? Blue : Grey;
    // Only the state changes the look. Connected gives a blue solid outline and two green lights.
    // Missing gives grey with a dashed outline. The third light always takes the line colour.
    c.fill(body, connected ? BlueLight : GreyLight);
    if (connected)
        c.stroke(body, line, 1.6);
    else
        c.dashedStroke(body, line, 1.6, 3, 2);
    c.fill(roundRect(6, 13, 10, 6, 1), line);
    const QColor lights[3] = {connected ? Green : Grey, connected ? Green : Grey, line};
    for (int i = 0; i < 3; ++i)
        c.fill(circle({19.5 + i * 3.2, 16}, 1.2), lights[i]);
    c.line({7, 23}, {7, 25.5}, line, 1.6);
    c.line({25, 23}, {25, 25.5}, line, 1.6);
}
void deviceConnected(Canvas &c) { device(c, true); }
void deviceMissing(Canvas &c) { device(c, false); }

void goConnect(Canvas &c)
{
    // Two chain links on a diagonal.
    QTransform t;
    t.translate(12, 12);
    t.rotate(-45);
    // Each link is 12 long with end radius 3.6, half its 7.2 height, so both ends are semicircles.
    // The links overlap from -2 to 2 about the centre before the -45 degree turn tilts them up to
    // the right.
    const QPainterPath a = t.map(roundRect(-10, -3.6, 12, 7.2, 3.6));
    const QPainterPath b = t.map(roundRect(-2, -3.6, 12, 7.2, 3.6));
    c.stroke(a, Blue, 2);
    c.stroke(b, Blue, 2);
}

void linkIp(Canvas &c)
{
    c.fill(roundRect(0.5, 2.5, 15, 11, 2.5), Blue);
    c.text(QRectF(0.5, 2.5, 15, 11), "IP", Qt::white, 9, true);
}

// WiFi arcs, designed on a 32 grid.
void wifi(Canvas &c)
{
    const double px = pixelSize(c);
    // Pens are in device pixels, so the arc width is picked by rendered size: 2.8 at 32 pixels and
    // 1.7 below. The dot radius is in grid units, so a larger 3.2 at small sizes keeps the dot
    // from shrinking as much as the grid does.
    const double w = px >= 32 ? 2.8 : 1.7;
    const QPointF centre(16, 25.5);
    c.fill(circle(centre, px >= 32 ? 2.6 : 3.2), Blue);
    // The three radii are spaced 6 apart, and all three arcs share the dot's centre.
    for (double r : {8.0, 14.0, 20.0})
        c.stroke(arc(centre, r, 45, 90), Blue, w);
}

// A chevron pointing right marks a closed branch, and the same shape turned downward marks an open
// one.
void branchClosed(Canvas &c) { c.stroke(polyline({{6.5, 4.5}, {10, 8}, {6.5, 11.5}}), Slate, 1.6); }
void branchOpen(Canvas &c) { c.stroke(polyline({{4.5, 6.5}, {8, 10}, {11.5, 6.5}}), Slate, 1.6); }

// ---- Main window: left column ---------------------------------------------

void sourceHeading(Canvas &c)
{
    // An input arrow entering a device.
    c.stroke(polyline({{9.5, 7.5}, {9.5, 4.5}, {20.5, 4.5}, {20.5, 19.5}, {9.5, 19.5}, {9.5, 16.5}}),
             Blue, 1.6);
    c.line({2.5, 12}, {12, 12}, Blue, 1.8);
    c.fill(arrowHead({15.5, 12}, 0, 5, 7), Blue);
}

// The read-back button's face: a rounded plate, and a download arrow into a
// tray (parameters come back from the processor) centred with the label.
void readBackFace(Canvas &c, const QBrush &plate, const QColor &edge, const QColor &ink)
{
    // A valid edge gets a 1-pixel pen on a rectangle inset by half a pixel, so the line falls on
    // pixel centres inside the 130 x 30 picture. The invalid QColor() that readBackButton passes
    // means no outline and the full rectangle.
    c.p().setPen(edge.isValid() ? QPen(edge, 1) : QPen(Qt::NoPen));
    c.p().setBrush(plate);
    c.p().drawRoundedRect(edge.isValid() ? QRectF(0.5, 0.5, 129, 29) : QRectF(0, 0, 130, 30), 4, 4);
    const QString label = QString::fromUtf8("回读参数");
    QFont font(chineseFamily());
    font.setPixelSize(14);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(label);
    const double glyphWidth = 13, spacing = 8;
    // This centres the glyph, the spacing and the measured label as one group, rounded to a whole
    // pixel. If the label were 56 wide: (130 - 13 - 8 - 56) / 2 = 26.5, which rounds to 27, and
    // mid = 33.5.
    const double left = std::round((130 - glyphWidth - spacing - textWidth) / 2);
    const double mid = left + glyphWidth / 2;
    // The shaft stops at 15 and the head at 18 points down, with the 90 used for downward arrows
    // in layers(). The tray is an open U from y = 17 to 21.5, as wide as the glyph.
    c.line({mid, 7}, {mid, 15}, ink, 1.8);
    c.fill(arrowHead({mid, 18}, 90, 4.5, 7), ink);
    c.stroke(polyline({{left, 17}, {left, 21.5}, {left + glyphWidth, 21.5}, {left + glyphWidth, 17}}), ink, 1.8);
    // The text box starts after the glyph and spacing, and it is 2 wider than the measured label
    // as slack.
    c.text(QRectF(left + glyphWidth + spacing, 0, textWidth + 2, 30), label, ink, 14, false, chineseFamily(),
           Qt::AlignLeft | Qt::AlignVCenter);
}

void readBackButton(Canvas &c)
{
    // The gradient runs over the button's full 30-pixel height. Passing QColor() as the edge draws
    // no outline.
    QLinearGradient g(0, 0, 0, 30);
    g.setColorAt(0, QColor("#2A8AEC"));
    g.setColorAt(1, QColor("#0F68C4"));
    readBackFace(c, g, QColor(), Qt::white);
}

// Greyed as the style sheet greys a push button that cannot be pressed.
void readBackButtonDisabled(Canvas &c)
{
    readBackFace(c, QColor("#EEEEEE"), QColor("#BBBBBB"), QColor("#A0A0A0"));
}

// ---- Info bar, 16 x 16 -------------------------------------------------------

void editPencil(Canvas &c) { c.fill(pencil({8, 8}, 15, 4.2), Blue); }

void pictureQuality(Canvas &c)
{
    const QPainterPath frame = roundRect(1.5, 2.5, 13, 11, 1.5);
    QPainterPath hills = polyline({{1.5, 12}, {5.5, 7.5}, {8.5, 10.5}, {10.5, 8.5}, {14.5, 12.5},
                                   {14.5, 13.5}, {1.5, 13.5}},
                                  true);
    // The hills polygon reaches the frame's edges and is clipped to the rounded frame, so its
    // corners follow the frame. The frame is stroked last so that it lies over the fill.
    c.fill(hills.intersected(frame), Blue);
    c.fill(circle({11, 6}, 1.5), Blue);
    c.stroke(frame, Blue, 1.4);
}

void brightness(Canvas &c)
{
    c.fill(circle({8, 8}, 3), Blue);
    // Eight rays, one every 45 degrees, run from radius 5 to 6.8. This leaves a gap of 2 outside
    // the disc of radius 3.
    for (int i = 0; i < 8; ++i)
        c.line(onCircle({8, 8}, 5, i * 45), onCircle({8, 8}, 6.8, i * 45), Blue, 1.4);
}

// soundOn and soundOff both draw this outline, so the speaker stays in place when the state
// toggles.
QPainterPath speakerBody()
{
    return polyline({{1.5, 6}, {4.5, 6}, {8.5, 2.5}, {8.5, 13.5}, {4.5, 10}, {1.5, 10}}, true);
}

void soundOn(Canvas &c)
{
    c.fill(speakerBody(), Blue);
    // Both arcs are centred on the speaker's right edge (x = 8.5), with radii 3 and 5.7.
    c.stroke(arc({8.5, 8}, 3, -50, 100), Blue, 1.4);
    c.stroke(arc({8.5, 8}, 5.7, -50, 100), Blue, 1.4);
}

void soundOff(Canvas &c)
{
    c.fill(speakerBody(), Grey);
    c.line({10.5, 5.5}, {14.5, 10.5}, Red, 1.6);
    c.line({14.5, 5.5}, {10.5, 10.5}, Red, 1.6);
}

void switchPicture(Canvas &c, bool on)
{
    // The track's corner radius, 7.5, is half its height, so its ends are round. The knob (radius
    // 5.8) sits at x = 24 when on and x = 8 when off, which leaves 1.7 between the knob and the
    // track edge in either place.
    c.fill(roundRect(0.5, 0.5, 31, 15, 7.5), on ? Blue : QColor("#C4CAD3"));
    c.fill(circle({on ? 24.0 : 8.0, 8}, 5.8), Qt::white);
}
void switchOn(Canvas &c) { switchPicture(c, true); }
void switchOff(Canvas &c) { switchPicture(c, false); }

void addWindow(Canvas &c)
{
    c.stroke(roundRect(2.5, 3.5, 17, 14, 2), Blue, 1.6);
    c.line({2.5, 7.5}, {19.5, 7.5}, Blue, 1.6);
    // The cleared disc (radius 6.4) is 1.2 wider than the badge (radius 5.2), so a ring separates
    // the badge from the window outline. The plus arms reach 2.7 from the badge centre.
    c.clear(circle({18, 17.5}, 6.4));
    c.fill(circle({18, 17.5}, 5.2), Blue);
    c.line({15.3, 17.5}, {20.7, 17.5}, Qt::white, 1.6);
    c.line({18, 14.8}, {18, 20.2}, Qt::white, 1.6);
}

// ---- Zoom buttons, 32 x 32 ---------------------------------------------------

void magnifier(Canvas &c, bool plus)
{
    c.stroke(circle({13.5, 13.5}, 8.5), Slate, 2.4);
    // The handle is the thickest stroke (4). Only the plus variant adds the vertical bar, 8 long
    // like the horizontal one.
    c.line({20, 20}, {27, 27}, Slate, 4);
    c.line({9.5, 13.5}, {17.5, 13.5}, Slate, 2.2);
    if (plus)
        c.line({13.5, 9.5}, {13.5, 17.5}, Slate, 2.2);
}
void zoomIn(Canvas &c) { magnifier(c, true); }
void zoomOut(Canvas &c) { magnifier(c, false); }

// ---- Window list and attribute panel ----------------------------------------

void windowListHandle(Canvas &c)
{
    const QPainterPath tab = roundRect(0.5, 0.5, 15, 39, 3);
    c.fill(tab, QColor("#F2F4F7"));
    c.stroke(tab, QColor("#D3D8DF"), 1);
    // The chevron points left and is centred on the tab's middle height, y = 20 of 40.
    c.stroke(polyline({{9.5, 16}, {5.5, 20}, {9.5, 24}}), Slate, 1.6);
}

// A flag on a pole: asymmetric both ways, so each mirror mode shows as the
// flag flips with the picture.
void mirrorFlag(Canvas &c, bool flipH, bool flipV, bool chosen)
{
    const QColor colour = chosen ? Blue : Grey;
    QTransform t;
    // The transform moves to the centre, scales, and moves back, so it mirrors about (12, 12): x
    // becomes 24 - x. With flipH, the pole at 8 moves to 16 and the flag tip at 19 moves to 5.
    t.translate(12, 12);
    t.scale(flipH ? -1 : 1, flipV ? -1 : 1);
    t.translate(-12, -12);
    c.stroke(t.map(polyline({{8, 3.5}, {8, 20.5}})), colour, 1.8);
    c.stroke(t.map(polyline({{5, 20.5}, {11, 20.5}})), colour, 1.8);
    c.fill(t.map(polyline({{8, 3.5}, {19, 8}, {8, 12.5}}, true)), colour);
}
void mirrorNormal(Canvas &c) { mirrorFlag(c, false, false, true); }
void mirrorNormalOff(Canvas &c) { mirrorFlag(c, false, false, false); }
void mirrorHor(Canvas &c) { mirrorFlag(c, true, false, true); }
void mirrorHorOff(Canvas &c) { mirrorFlag(c, true, false, false); }
void mirrorVer(Canvas &c) { mirrorFlag(c, false, true, true); }
void mirrorVerOff(Canvas &c) { mirrorFlag(c, false, true, false); }
void mirrorHorVer(Canvas &c) { mirrorFlag(c, true, true, true); }
void mirrorHorVerOff(Canvas &c) { mirrorFlag(c, true, true, false); }

// Three stacked sheets with an arrow beside them; `bar` adds the stop line of
// "to the top" and "to the bottom"; `mark` is the sheet drawn filled.
void layers(Canvas &c, bool up, bool bar, int mark, bool enabled)
{
    const QColor colour = enabled ? Blue : Grey;
    const double ys[3] = {17, 12.5, 8};  // bottom to top
    for (int i = 0; i < 3; ++i) {
        const double y = ys[i];
        // Each sheet is a diamond of half-height 3.4. The sheets are 4.5 apart, so each one
        // overlaps the next.
        const QPainterPath sheet = polyline({{8.5, y - 3.4}, {15, y}, {8.5, y + 3.4}, {2, y}}, true);
        // The sheets are drawn bottom to top, and each one first clears a 2-pixel halo. A higher
        // sheet thus cuts the outline of the one beneath where they overlap. Reversing the order
        // would show the lower outlines through.
        c.clear(widened(c, sheet, 2));
        if (i == mark)
            c.fill(sheet, colour);
        c.stroke(sheet, colour, 1.4);
    }
    const double x = 19.5;
    // With a bar, the shaft and head stop 2 short of the plain arrow to make room for the stop
    // line: up ends at 5.5 with the line at y = 3, and down ends at 18.5 with the line at y = 21.
    // The mark index fills the middle sheet for up and down, the top for top, and the bottom for
    // bottom.
    if (up) {
        c.line({x, 20.5}, {x, bar ? 9.0 : 7.0}, colour, 1.6);
        c.fill(arrowHead({x, bar ? 5.5 : 3.5}, -90, 4.5, 6), colour);
        if (bar)
            c.line({16.5, 3}, {22.5, 3}, colour, 1.6);
    } else {
        c.line({x, 3.5}, {x, bar ? 15.0 : 17.0}, colour, 1.6);
        c.fill(arrowHead({x, bar ? 18.5 : 20.5}, 90, 4.5, 6), colour);
        if (bar)
            c.line({16.5, 21}, {22.5, 21}, colour, 1.6);
    }
}
void layerUp(Canvas &c) { layers(c, true, false, 1, true); }
void layerUpOff(Canvas &c) { layers(c, true, false, 1, false); }
void layerDown(Canvas &c) { layers(c, false, false, 1, true); }
void layerDownOff(Canvas &c) { layers(c, false, false, 1, false); }
void layerTop(Canvas &c) { layers(c, true, true, 2, true); }
void layerTopOff(Canvas &c) { layers(c, true, true, 2, false); }
void layerBottom(Canvas &c) { layers(c, false, true, 0, true); }
void layerBottomOff(Canvas &c) { layers(c, false, true, 0, false); }

void blackScreen(Canvas &c, bool on)
{
    const QColor frame = on ? Blue : Grey;
    c.fill(roundRect(2.5, 3.5, 19, 13.5, 1.8), frame);
    // The frame and stand take the state colour. The screen is dark when on and pale grey when
    // off.
    c.fill(roundRect(4.3, 5.3, 15.4, 9.9, 0.8), on ? QColor("#1B1F24") : QColor("#E4E7EB"));
    c.line({12, 17}, {12, 20}, frame, 1.6);
    c.line({8, 20.5}, {16, 20.5}, frame, 1.8);
}
void blackOn(Canvas &c) { blackScreen(c, true); }
void blackOff(Canvas &c) { blackScreen(c, false); }

void snowflake(Canvas &c, bool on)
{
    const QColor colour = on ? Blue : Grey;
    const QPointF centre(12, 12);
    for (int i = 0; i < 6; ++i) {
        // Six arms, 60 degrees apart, start straight along 90 degrees. Each arm forks at radius 6
        // into two 3-long branches at ±40 degrees from the arm.
        const double deg = 90 + i * 60;
        c.line(centre, onCircle(centre, 9.5, deg), colour, 1.7);
        const QPointF fork = onCircle(centre, 6, deg);
        c.line(fork, onCircle(fork, 3, deg + 40), colour, 1.5);
        c.line(fork, onCircle(fork, 3, deg - 40), colour, 1.5);
    }
}
void freezeOn(Canvas &c) { snowflake(c, true); }
void freezeOff(Canvas &c) { snowflake(c, false); }

// ---- Canvas title-bar buttons, 24 x 24 -------------------------------------

void windowSettings(Canvas &c) { c.fill(gear({12, 12}, 9.5, 7.1, 3, 8), Slate); }

void windowEdit(Canvas &c)
{
    // The box outline is left open at its top right, from (12.5, 4.5) to (19.5, 11.5). The pencil
    // lies there, and its 3-pixel halo cuts the outline where they cross.
    c.stroke(polyline({{12.5, 4.5}, {4.5, 4.5}, {4.5, 19.5}, {19.5, 19.5}, {19.5, 11.5}}), Slate, 1.6);
    const QPainterPath pen = pencil({14.5, 9.5}, 15, 4.4);
    c.clear(widened(c, pen, 3));
    c.fill(pen, Slate);
}

void fullScreen(Canvas &c)
{
    // Each corner bracket has 5.5-long arms, and a 7 x 7 square marks the centre.
    c.stroke(polyline({{3.5, 9}, {3.5, 3.5}, {9, 3.5}}), Slate, 2);
    c.stroke(polyline({{15, 3.5}, {20.5, 3.5}, {20.5, 9}}), Slate, 2);
    c.stroke(polyline({{20.5, 15}, {20.5, 20.5}, {15, 20.5}}), Slate, 2);
    c.stroke(polyline({{9, 20.5}, {3.5, 20.5}, {3.5, 15}}), Slate, 2);
    c.fill(roundRect(8.5, 8.5, 7, 7, 1), Slate);
}

void closeWindow(Canvas &c)
{
    c.line({6.5, 6.5}, {17.5, 17.5}, Slate, 2.2);
    c.line({17.5, 6.5}, {6.5, 17.5}, Slate, 2.2);
}

void padlock(Canvas &c, bool locked)
{
    const QColor colour = locked ? Blue : Slate;
    QPainterPath shackle;
    // In the locked shape, both shackle legs reach y = 11, inside the body that starts at 10.5.
    // arcTo starts at the left point of its rectangle, which equals the preceding lineTo, and
    // sweeps over the top.
    if (locked) {
        shackle.moveTo(7.5, 11);
        shackle.lineTo(7.5, 8);
        shackle.arcTo(QRectF(7.5, 3.5, 9, 9), 180, -180);
        shackle.lineTo(16.5, 11);
    } else {
        // The open shackle is raised by 2, and its right leg stops at 7.5, above the body's top at
        // 10.5. The visible gap shows it unlocked.
        shackle.moveTo(7.5, 11);
        shackle.lineTo(7.5, 6);
        shackle.arcTo(QRectF(7.5, 1.5, 9, 9), 180, -180);
        shackle.lineTo(16.5, 7.5);
    }
    c.stroke(shackle, colour, 2);
    c.fill(roundRect(4.5, 10.5, 15, 11, 2), colour);
    // The keyhole is a white dot with a slot running down from it.
    c.fill(circle({12, 15}, 1.7), Qt::white);
    c.line({12, 15}, {12, 18.2}, Qt::white, 1.6);
}
void locked(Canvas &c) { padlock(c, true); }
void unlocked(Canvas &c) { padlock(c, false); }

void windowIcon(Canvas &c, int index)
{
    // The window's hue, deepened to one lightness so the white number reads
    // on every tile.
    const QColor base = Palette[index].toHsl();
    const QColor colour = QColor::fromHslF(base.hslHueF(), std::clamp(base.hslSaturationF(), 0.5, 0.62), 0.5);
    c.fill(roundRect(2, 2, 20, 20, 4.5), colour);
    c.text(QRectF(2, 2, 20, 20), QString::number(index + 1), Qt::white, 14, true);
}
void windowIcon1(Canvas &c) { windowIcon(c, 0); }
void windowIcon2(Canvas &c) { windowIcon(c, 1); }
void windowIcon3(Canvas &c) { windowIcon(c, 2); }
void windowIcon4(Canvas &c) { windowIcon(c, 3); }
void windowIcon5(Canvas &c) { windowIcon(c, 4); }
void windowIcon6(Canvas &c) { windowIcon(c, 5); }

// ---- User-mode list ----------------------------------------------------------

void userModeHeading(Canvas &c)
{
    c.fill(circle({8, 5}, 3.1), Blue);
    QPainterPath body;
    // The shoulders are two cubic curves that meet at (8, 9) under the head. The path is closed
    // along the bottom at y = 14.5.
    body.moveTo(2, 14.5);
    body.cubicTo(2, 10.2, 4.8, 9, 8, 9);
    body.cubicTo(11.2, 9, 14, 10.2, 14, 14.5);
    body.closeSubpath();
    c.fill(body, Blue);
}

// Collapse is a chevron pointing down and expand one pointing up. The scroll arrows are filled
// triangles on a 14 grid.
void listCollapse(Canvas &c) { c.stroke(polyline({{4, 6}, {8, 10}, {12, 6}}), Slate, 1.6); }
void listExpand(Canvas &c) { c.stroke(polyline({{4, 10}, {8, 6}, {12, 10}}), Slate, 1.6); }
void scrollLeft(Canvas &c) { c.fill(polyline({{9.5, 2.5}, {4, 7}, {9.5, 11.5}}, true), Slate); }
void scrollRight(Canvas &c) { c.fill(polyline({{4.5, 2.5}, {10, 7}, {4.5, 11.5}}, true), Slate); }

// ---- Source tree: connectors, 56 x 36 -------------------------------------------

enum class Plug { Dp, Hdmi, Dvi, Vga, Cv, Ext, Usb };

void source(Canvas &c, Plug plug, const char *name, bool live)
{
    // Live sources are drawn in blue on light blue, and those with no signal in red on a pale red
    // tint. shell fills before it strokes, so the outline lies on top. dots is used only by the
    // DVI case.
    const QColor colour = live ? Blue : Red;
    const QColor tint = live ? BlueLight : QColor("#FFEDE9");
    auto shell = [&](const QPainterPath &path) {
        c.fill(path, tint);
        c.stroke(path, colour, 1.4);
    };
    auto dots = [&](std::initializer_list<QPointF> points, double r) {
        for (const QPointF &pt : points)
            c.fill(circle(pt, r), colour);
    };
    switch (plug) {
    case Plug::Dp:
        shell(polyline({{15, 5.5}, {41, 5.5}, {41, 15.5}, {37, 19.5}, {15, 19.5}}, true));
        c.fill(roundRect(18.5, 10.5, 19, 4, 1), colour);
        break;
    case Plug::Hdmi:
        shell(polyline({{13, 5.5}, {43, 5.5}, {43, 12.5}, {38, 19}, {18, 19}, {13, 12.5}}, true));
        c.fill(roundRect(17.5, 9.5, 21, 3.5, 1), colour);
        break;
    case Plug::Dvi:
        shell(polyline({{9, 5.5}, {47, 5.5}, {44, 19.5}, {12, 19.5}}, true));
        // DVI: three rows of six pins 3.3 apart, then a flat blade with four pins around it on the
        // right.
        for (double y : {9.5, 12.5, 15.5})
            for (int i = 0; i < 6; ++i)
                c.fill(circle({14.5 + i * 3.3, y}, 0.9), colour);
        c.line({35.5, 12.5}, {41.5, 12.5}, colour, 1.4);
        dots({{36.5, 9.5}, {40.5, 9.5}, {36.5, 15.5}, {40.5, 15.5}}, 0.9);
        break;
    case Plug::Vga:
        shell(polyline({{11, 5.5}, {45, 5.5}, {40.5, 19.5}, {15.5, 19.5}}, true));
        // VGA: the rows hold five, four and five pins. Each row has its own start and spacing
        // (5.5, 5.3 and 4.25), so the rows stagger and narrow toward the bottom, following the
        // trapezoid shell.
        for (int i = 0; i < 5; ++i) {
            c.fill(circle({17 + i * 5.5, 9.5}, 1), colour);
            c.fill(circle({19.5 + i * 4.25, 15.5}, 1), colour);
        }
        for (int i = 0; i < 4; ++i)
            c.fill(circle({20 + i * 5.3, 12.5}, 1), colour);
        break;
    case Plug::Cv:
        shell(circle({28, 12.5}, 8));
        c.stroke(circle({28, 12.5}, 3.6), colour, 1.4);
        c.fill(circle({28, 12.5}, 1.3), colour);
        break;
    case Plug::Ext:
        // The side tabs are filled before the shell, so the shell's fill and outline lie over the
        // tabs where they meet the circle's edge.
        c.fill(roundRect(16.5, 11, 4, 3, 0.8), colour);
        c.fill(roundRect(35.5, 11, 4, 3, 0.8), colour);
        shell(circle({28, 12.5}, 7.5));
        c.stroke(circle({28, 12.5}, 4.2), colour, 1.2);
        c.fill(circle({28, 12.5}, 1.6), colour);
        break;
    case Plug::Usb:
        shell(roundRect(14.5, 6.5, 27, 12.5, 1.5));
        c.fill(roundRect(17.5, 9.5, 21, 3.5, 0.8), colour);
        c.fill(roundRect(21, 14.5, 3, 2, 0.4), colour);
        c.fill(roundRect(32, 14.5, 3, 2, 0.4), colour);
        break;
    }
    // Long names ("HDMI1.3") are set a little smaller so they keep clear of the edges.
    const double size = QString(name).size() > 5 ? 9 : 10;
    c.text(QRectF(0, 22, 56, 13), QString::fromLatin1(name), colour, size, true);
}
void sourceDp(Canvas &c) { source(c, Plug::Dp, "DP1.2", true); }
void sourceDpNoSignal(Canvas &c) { source(c, Plug::Dp, "DP1.2", false); }
void sourceHdmi13(Canvas &c) { source(c, Plug::Hdmi, "HDMI1.3", true); }
void sourceHdmi13NoSignal(Canvas &c) { source(c, Plug::Hdmi, "HDMI1.3", false); }
void sourceDvi(Canvas &c) { source(c, Plug::Dvi, "DVI", true); }
void sourceDviNoSignal(Canvas &c) { source(c, Plug::Dvi, "DVI", false); }
void sourceVga(Canvas &c) { source(c, Plug::Vga, "VGA", true); }
void sourceVgaNoSignal(Canvas &c) { source(c, Plug::Vga, "VGA", false); }
void sourceCv(Canvas &c) { source(c, Plug::Cv, "CV", true); }
void sourceCvNoSignal(Canvas &c) { source(c, Plug::Cv, "CV", false); }
void sourceExt(Canvas &c) { source(c, Plug::Ext, "EXT", true); }
void sourceExtNoSignal(Canvas &c) { source(c, Plug::Ext, "EXT", false); }
void sourceUsb(Canvas &c) { source(c, Plug::Usb, "USB", true); }
void sourceUsbNoSignal(Canvas &c) { source(c, Plug::Usb, "USB", false); }
void sourceHdmi20(Canvas &c) { source(c, Plug::Hdmi, "HDMI2.0", true); }
void sourceHdmi20NoSignal(Canvas &c) { source(c, Plug::Hdmi, "HDMI2.0", false); }

// The dot's radius of 3.5, centred at 4, leaves half a pixel inside the 8 x 8 picture.
void cropLive(Canvas &c) { c.fill(circle({4, 4}, 3.5), Green); }
void cropNoSignal(Canvas &c) { c.fill(circle({4, 4}, 3.5), QColor("#C0C6CE")); }

}  // namespace

std::vector<Picture> mainWindowIcons()
{
    // Each entry pairs a resource path with four sizes and a drawing function. Most entries repeat
    // their size for the grid. ModeWifi pairs 16 with the 32 grid that wifi() is designed on, and
    // appMark is listed at 256 and at 150.
    return {
        {R::AppIcon, 256, 256, 256, 256, appMark},
        {R::VersionPicture, 150, 150, 150, 150, appMark},

        {R::ToolConfigFile, 24, 24, 24, 24, toolConfigFile},
        {R::ToolConnection, 24, 24, 24, 24, toolConnection},
        {R::ToolPresetMode, 24, 24, 24, 24, toolPresetMode},
        {R::ToolAdvanced, 24, 24, 24, 24, toolAdvanced},

        {R::DeviceConnected, 32, 32, 32, 32, deviceConnected},
        {R::DeviceMissing, 32, 32, 32, 32, deviceMissing},
        {R::GoConnect, 24, 24, 24, 24, goConnect},
        {R::LinkIp, 16, 16, 16, 16, linkIp},
        {R::LinkWifi, 32, 32, 32, 32, wifi},
        // The same arcs, drawn small in the connection dialog.
        {R::ModeWifi, 16, 16, 32, 32, wifi},
        {R::BranchClosed, 16, 16, 16, 16, branchClosed},
        {R::BranchOpen, 16, 16, 16, 16, branchOpen},

        {R::SourceHeading, 24, 24, 24, 24, sourceHeading},
        {R::ReadBackButton, 130, 30, 130, 30, readBackButton},
        {R::ReadBackButtonDisabled, 130, 30, 130, 30, readBackButtonDisabled},

        {R::Edit, 16, 16, 16, 16, editPencil},
        {R::PictureQuality, 16, 16, 16, 16, pictureQuality},
        {R::Brightness, 16, 16, 16, 16, brightness},
        {R::SoundOn, 16, 16, 16, 16, soundOn},
        {R::SoundOff, 16, 16, 16, 16, soundOff},
        {R::SwitchOn, 32, 16, 32, 16, switchOn},
        {R::SwitchOff, 32, 16, 32, 16, switchOff},
        {R::AddWindow, 24, 24, 24, 24, addWindow},

        {R::ZoomIn, 32, 32, 32, 32, zoomIn},
        {R::ZoomOut, 32, 32, 32, 32, zoomOut},

        {R::WindowListHandle, 16, 40, 16, 40, windowListHandle},
        {R::MirrorNormal, 24, 24, 24, 24, mirrorNormal},
        {R::MirrorNormalOff, 24, 24, 24, 24, mirrorNormalOff},
        {R::MirrorHor, 24, 24, 24, 24, mirrorHor},
        {R::MirrorHorOff, 24, 24, 24, 24, mirrorHorOff},
        {R::MirrorVer, 24, 24, 24, 24, mirrorVer},
        {R::MirrorVerOff, 24, 24, 24, 24, mirrorVerOff},
        {R::MirrorHorVer, 24, 24, 24, 24, mirrorHorVer},
        {R::MirrorHorVerOff, 24, 24, 24, 24, mirrorHorVerOff},
        {R::LayerUp, 24, 24, 24, 24, layerUp},
        {R::LayerUpOff, 24, 24, 24, 24, layerUpOff},
        {R::LayerDown, 24, 24, 24, 24, layerDown},
        {R::LayerDownOff, 24, 24, 24, 24, layerDownOff},
        {R::LayerTop, 24, 24, 24, 24, layerTop},
        {R::LayerTopOff, 24, 24, 24, 24, layerTopOff},
        {R::LayerBottom, 24, 24, 24, 24, layerBottom},
        {R::LayerBottomOff, 24, 24, 24, 24, layerBottomOff},
        {R::BlackOn, 24, 24, 24, 24, blackOn},
        {R::BlackOff, 24, 24, 24, 24, blackOff},
        {R::FreezeOn, 24, 24, 24, 24, freezeOn},
        {R::FreezeOff, 24, 24, 24, 24, freezeOff},

        {R::WindowSettings, 24, 24, 24, 24, windowSettings},
        {R::WindowEdit, 24, 24, 24, 24, windowEdit},
        {R::FullScreen, 24, 24, 24, 24, fullScreen},
        {R::CloseWindow, 24, 24, 24, 24, closeWindow},
        {R::Locked, 24, 24, 24, 24, locked},
        {R::Unlocked, 24, 24, 24, 24, unlocked},
        {R::WindowIcon1, 24, 24, 24, 24, windowIcon1},
        {R::WindowIcon2, 24, 24, 24, 24, windowIcon2},
        {R::WindowIcon3, 24, 24, 24, 24, windowIcon3},
        {R::WindowIcon4, 24, 24, 24, 24, windowIcon4},
        {R::WindowIcon5, 24, 24, 24, 24, windowIcon5},
        {R::WindowIcon6, 24, 24, 24, 24, windowIcon6},

        {R::UserModeHeading, 16, 16, 16, 16, userModeHeading},
        {R::ListCollapse, 16, 16, 16, 16, listCollapse},
        {R::ListExpand, 16, 16, 16, 16, listExpand},
        {R::ScrollLeft, 14, 14, 14, 14, scrollLeft},
        {R::ScrollRight, 14, 14, 14, 14, scrollRight},

        {R::SourceDp, 56, 36, 56, 36, sourceDp},
        {R::SourceDpNoSignal, 56, 36, 56, 36, sourceDpNoSignal},
        {R::SourceHdmi13, 56, 36, 56, 36, sourceHdmi13},
        {R::SourceHdmi13NoSignal, 56, 36, 56, 36, sourceHdmi13NoSignal},
        {R::SourceDvi, 56, 36, 56, 36, sourceDvi},
        {R::SourceDviNoSignal, 56, 36, 56, 36, sourceDviNoSignal},
        {R::SourceVga, 56, 36, 56, 36, sourceVga},
        {R::SourceVgaNoSignal, 56, 36, 56, 36, sourceVgaNoSignal},
        {R::SourceCv, 56, 36, 56, 36, sourceCv},
        {R::SourceCvNoSignal, 56, 36, 56, 36, sourceCvNoSignal},
        {R::SourceExt, 56, 36, 56, 36, sourceExt},
        {R::SourceExtNoSignal, 56, 36, 56, 36, sourceExtNoSignal},
        {R::SourceUsb, 56, 36, 56, 36, sourceUsb},
        {R::SourceUsbNoSignal, 56, 36, 56, 36, sourceUsbNoSignal},
        {R::SourceHdmi20, 56, 36, 56, 36, sourceHdmi20},
        {R::SourceHdmi20NoSignal, 56, 36, 56, 36, sourceHdmi20NoSignal},
        {R::CropLive, 8, 8, 8, 8, cropLive},
        {R::CropNoSignal, 8, 8, 8, 8, cropNoSignal},
    };
}
