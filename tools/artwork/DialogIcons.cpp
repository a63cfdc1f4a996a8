// The icons of the dialogs: the shared prompts and slider handles, the
// connection and maintenance dialogs, the test-pattern choice and the
// schedule forms.

#include "PictureSets.h"

#include "ui/common/ResourcePaths.h"

#include <QtMath>

#include <cmath>

using namespace Art;
namespace R = ResourcePaths;

namespace {

// ---- Prompts and slider --------------------------------------------------------

void warning(Canvas &c)
{
    // The fill is stroked again in the same colour so the round joins soften the triangle's
    // corners; the white bar and dot sit on top.
    const QPainterPath triangle = polyline({{20, 5}, {36, 33}, {4, 33}}, true);
    c.fill(triangle, Orange);
    c.stroke(triangle, Orange, 3.5);
    c.fill(roundRect(18.3, 13, 3.4, 12, 1.7), Qt::white);
    c.fill(circle({20, 28.8}, 2), Qt::white);
}

void question(Canvas &c)
{
    c.fill(circle({20, 20}, 17.5), Blue);
    // Text uses the default Latin family and centre alignment over the whole 40 x 40 square.
    c.text(QRectF(0, 0, 40, 40), "?", Qt::white, 26, true);
}

void loadConfig(Canvas &c)
{
    // The tray is left open at the top; the shaft ends at y 16 inside the arrow head, whose base
    // lies 7 units above its tip at 21.5, that is at 14.5, so shaft and head overlap.
    c.stroke(polyline({{5, 18.5}, {5, 26.5}, {27, 26.5}, {27, 18.5}}), Blue, 2.2);
    c.line({16, 4}, {16, 16}, Blue, 2.4);
    c.fill(arrowHead({16, 21.5}, 90, 7, 10), Blue);
}

void sliderHandle(Canvas &c)
{
    // The white disc reaches past the ring's centre line so no transparent seam shows; the 2 px
    // ring's outer edge at 7.3 matches the hover disc's radius, keeping both handle states the
    // same size.
    c.fill(circle({8, 8}, 6.6), Qt::white);
    c.stroke(circle({8, 8}, 6.3), SliderBlue, 2);
}

void sliderHandleHover(Canvas &c)
{
    c.fill(circle({8, 8}, 7.3), SliderBlue);
    c.fill(circle({8, 8}, 2.6), Qt::white);
}

// ---- Connection and maintenance dialogs -------------------------------------

void modeSerial(Canvas &c)
{
    c.stroke(polyline({{1.5, 4}, {14.5, 4}, {12.5, 12}, {3.5, 12}}, true), Blue, 1.4);
    for (double x : {5.0, 8.0, 11.0})
        c.fill(circle({x, 7}, 0.95), Blue);
    for (double x : {6.5, 9.5})
        c.fill(circle({x, 9.6}, 0.95), Blue);
}

void modeNetwork(Canvas &c)
{
    c.stroke(polyline({{2, 2.5}, {14, 2.5}, {14, 11}, {11, 11}, {11, 13.5}, {5, 13.5}, {5, 11}, {2, 11}}, true),
             Blue, 1.4);
    for (double x : {5.5, 7.2, 8.8, 10.5})
        c.line({x, 5}, {x, 7.2}, Blue, 1);
}

void restartModule(Canvas &c)
{
    // Starting at 120 degrees and sweeping 300 leaves a 60-degree gap centred on the top of the
    // circle, through which the vertical line runs from above the ring to near its centre.
    c.stroke(arc({16, 17}, 10, 120, 300), Blue, 2.6);
    c.line({16, 4}, {16, 15}, Blue, 2.6);
}

// The two arcs start half a turn apart and each spans 125 degrees, leaving two 55-degree gaps
// where the heads sit.
void factoryReset(Canvas &c)
{
    const QPointF centre(16, 16);
    const double r = 10;
    // Two arcs chasing each other counter-clockwise, each ending in a head.
    for (double start : {30.0, 210.0}) {
        const double end = start + 125;
        c.stroke(arc(centre, r, start, 125), Blue, 2.6);
        const double a = qDegreesToRadians(end);
        // This is the derivative of onCircle's point with respect to angle; at end 155 degrees it
        // is about (-0.42, 0.91), heading left and down on screen.
        const QPointF tangent(-std::sin(a), -std::cos(a));  // counter-clockwise on screen
        // The tip is pushed 3.2 units past the arc's end; the head is 6 long, so its base overlaps
        // the stroke.
        const QPointF tip = onCircle(centre, r, end) + tangent * 3.2;
        // atan2 of the y-down tangent gives an angle in the same convention arrowHead uses.
        c.fill(arrowHead(tip, qRadiansToDegrees(std::atan2(tangent.y(), tangent.x())), 6, 8), Blue);
    }
}

void openFile(Canvas &c)
{
    // The folder's back is an open outline and the front flap is a filled slanted shape
    // overlapping its lower edge.
    c.stroke(polyline({{1.5, 12.5}, {1.5, 3}, {5.5, 3}, {7, 4.5}, {13, 4.5}, {13, 6.5}}), Blue, 1.3);
    c.fill(polyline({{1.5, 13}, {3.6, 7}, {15.2, 7}, {13.1, 13}}, true), Blue);
}

// ---- Test-pattern choice, 16 x 16 ---------------------------------------------

void radio(Canvas &c, bool selected)
{
    // The white fill keeps the inside of the ring opaque over any background.
    c.fill(circle({8, 8}, 6.3), Qt::white);
    c.stroke(circle({8, 8}, 6.3), selected ? Blue : Grey, 1.5);
    if (selected)
        c.fill(circle({8, 8}, 3.4), Blue);
}
void patternUnselected(Canvas &c) { radio(c, false); }
void patternSelected(Canvas &c) { radio(c, true); }

// ---- Schedule forms, 16 x 16 ---------------------------------------------------------

void clockFace(Canvas &c, QPointF centre, double r, double widthPx)
{
    c.stroke(circle(centre, r), Blue, widthPx);
    // One hand points straight up at 0.58 r; the other points to the lower right.
    c.line(centre, centre + QPointF(0, -r * 0.58), Blue, widthPx);
    c.line(centre, centre + QPointF(r * 0.45, r * 0.25), Blue, widthPx);
}

void timerList(Canvas &c)
{
    c.line({2, 4}, {10, 4}, Blue, 1.4);
    c.line({2, 8}, {7, 8}, Blue, 1.4);
    c.line({2, 12}, {6, 12}, Blue, 1.4);
    // The cleared disc, radius 5 against the clock's 3.9, leaves a transparent margin between the
    // list lines and the clock.
    c.clear(circle({11.5, 11}, 5));
    clockFace(c, {11.5, 11}, 3.9, 1.2);
}

void syncClock(Canvas &c) { clockFace(c, {8, 8}, 6.3, 1.4); }

void addPlus(Canvas &c)
{
    c.stroke(circle({8, 8}, 6.3), Blue, 1.4);
    c.line({4.8, 8}, {11.2, 8}, Blue, 1.5);
    c.line({8, 4.8}, {8, 11.2}, Blue, 1.5);
}

void addList(Canvas &c)
{
    c.line({2, 3.5}, {13, 3.5}, Blue, 1.4);
    c.line({2, 7.5}, {8, 7.5}, Blue, 1.4);
    c.line({2, 11.5}, {7, 11.5}, Blue, 1.4);
    // The two heavier strokes cross to form a plus at the lower right.
    c.line({9, 11.5}, {15, 11.5}, Blue, 1.6);
    c.line({12, 8.5}, {12, 14.5}, Blue, 1.6);
}

void deleteBin(Canvas &c)
{
    c.line({2.5, 4}, {13.5, 4}, Red, 1.4);
    // The lid handle is an open trapezoid resting on the lid line; the body polyline is open at
    // its top, under the lid.
    c.stroke(polyline({{6, 4}, {6.5, 2}, {9.5, 2}, {10, 4}}), Red, 1.3);
    c.stroke(polyline({{3.8, 5.8}, {4.8, 14}, {11.2, 14}, {12.2, 5.8}}), Red, 1.4);
    c.line({6.8, 7.8}, {7, 11.5}, Red, 1.1);
    c.line({9.2, 7.8}, {9, 11.5}, Red, 1.1);
}

void moveArrow(Canvas &c, bool up)
{
    if (up) {
        // In both branches the shaft runs into the head: head length 5 puts the base at 6.8 going
        // up and at 9.2 going down.
        c.line({8, 14}, {8, 6}, Blue, 1.6);
        c.fill(arrowHead({8, 1.8}, -90, 5, 8), Blue);
    } else {
        c.line({8, 2}, {8, 10}, Blue, 1.6);
        c.fill(arrowHead({8, 14.2}, 90, 5, 8), Blue);
    }
}
void moveUp(Canvas &c) { moveArrow(c, true); }
void moveDown(Canvas &c) { moveArrow(c, false); }

}  // namespace

// Each entry pairs a resource path with four sizes and its drawing function; here every entry
// repeats one size four times.
std::vector<Picture> dialogIcons()
{
    return {
        {R::Warning, 40, 40, 40, 40, warning},
        {R::Question, 40, 40, 40, 40, question},
        {R::LoadConfig, 32, 32, 32, 32, loadConfig},
        {R::SliderHandle, 16, 16, 16, 16, sliderHandle},
        {R::SliderHandleHover, 16, 16, 16, 16, sliderHandleHover},

        {R::ModeSerial, 16, 16, 16, 16, modeSerial},
        {R::ModeNetwork, 16, 16, 16, 16, modeNetwork},
        {R::RestartModule, 32, 32, 32, 32, restartModule},
        {R::FactoryReset, 32, 32, 32, 32, factoryReset},
        {R::OpenFile, 16, 16, 16, 16, openFile},

        {R::PatternUnselected, 16, 16, 16, 16, patternUnselected},
        {R::PatternSelected, 16, 16, 16, 16, patternSelected},

        {R::TimerList, 16, 16, 16, 16, timerList},
        {R::SyncClock, 16, 16, 16, 16, syncClock},
        {R::Add, 16, 16, 16, 16, addPlus},
        {R::AddList, 16, 16, 16, 16, addList},
        {R::Delete, 16, 16, 16, 16, deleteBin},
        {R::MoveUp, 16, 16, 16, 16, moveUp},
        {R::MoveDown, 16, 16, 16, 16, moveDown},
    };
}
