// Canvas geometry without a widget: the fit rule, the scale, the conversions
// between LED and canvas pixels, handle points, hit boxes, title-bar buttons,
// the resize table and the move clamp.
#include "ui/canvas/CanvasEditRules.h"
#include "ui/canvas/CanvasGeometry.h"

#include <QtTest>

using namespace CanvasGeometry;
using namespace CanvasEditRules;

class CanvasGeometryTest : public QObject
{
    Q_OBJECT

private slots:
    void fitPercent_data();
    void fitPercent();
    void scaleIsSinglePrecision();
    void conversionsRoundOrTruncate();
    void canvasEdgesRoundTrip_data();
    void canvasEdgesRoundTrip();
    void backToLedKeepsUnchangedEdges();
    void movesKeepTheSizeAndEndFlush();
    void mapToLedSteps();
    void handlePointsOfAddedWindow();
    void hitBoxes_data();
    void hitBoxes();
    void hoverButtons();
    void cursorFollowsAngle_data();
    void cursorFollowsAngle();
    void resizeTable_data();
    void resizeTable();
    void moveClamp_data();
    void moveClamp();
    void gridSpans_data();
    void gridSpans();
    void gridDrawing_data();
    void gridDrawing();
};

void CanvasGeometryTest::fitPercent_data()
{
    QTest::addColumn<int>("ledW");
    QTest::addColumn<int>("ledH");
    QTest::addColumn<int>("areaW");
    QTest::addColumn<int>("areaH");
    QTest::addColumn<int>("percent");
    // 1550 * 100 / 1920 = 80, 850 * 100 / 1080 = 78.
    QTest::newRow("1920x1080 in 1600x900") << 1920 << 1080 << 1600 << 900 << 78;
    QTest::newRow("height fits") << 3840 << 600 << 1600 << 900 << 100;
    QTest::newRow("width fits") << 1000 << 4000 << 1600 << 900 << 100;
    // 1550 is not below 1550 nor 850 below 850: computed, 100 either way.
    QTest::newRow("exactly the margin") << 1550 << 850 << 1600 << 900 << 100;
    QTest::newRow("one past the margin") << 1551 << 851 << 1600 << 900 << 99;
    QTest::newRow("zero width divides nothing") << 0 << 1080 << 10 << 10 << 100;
    QTest::newRow("zero height divides nothing") << 1920 << 0 << 10 << 10 << 100;
    QTest::newRow("view smaller than its margin") << 1920 << 1080 << 40 << 40 << 1;
}

void CanvasGeometryTest::fitPercent()
{
    QFETCH(int, ledW);
    QFETCH(int, ledH);
    QFETCH(int, areaW);
    QFETCH(int, areaH);
    QFETCH(int, percent);
    QCOMPARE(CanvasGeometry::fitPercent(ledW, ledH, areaW, areaH), percent);
}

void CanvasGeometryTest::scaleIsSinglePrecision()
{
    QCOMPARE(scaleFromPercent(57), 0.5699999928474426);
    const double s78 = scaleFromPercent(78);
    QCOMPARE(ledToCanvasRounded(QRect(0, 0, 1920, 1080), s78), QRect(0, 0, 1498, 842));
    QCOMPARE(ledToCanvasRounded(QRect(0, 0, 3840, 600), scaleFromPercent(100)), QRect(0, 0, 3840, 600));
}

void CanvasGeometryTest::conversionsRoundOrTruncate()
{
    const double s78 = scaleFromPercent(78);
    // Truncation (output areas): 77.99.., 38.99.., 499.19.., 280.79..
    QCOMPARE(ledToCanvasTruncated(QRect(100, 50, 640, 360), s78), QRect(77, 38, 499, 280));
    // Rounding of each number (the canvas size, the preview).
    QCOMPARE(ledToCanvasRounded(QRect(100, 50, 640, 360), s78), QRect(78, 39, 499, 281));
    QCOMPARE(ledToCanvasRounded(QRect(100, 50, 640, 360), scaleFromPercent(50)), QRect(50, 25, 320, 180));
    // Windows by their edges: 101 -> 78.78, 741 -> 577.98, so 79 to 578
    // (rounding x and w apart would give 79 and 578 + 1).
    QCOMPARE(ledToCanvas(QRect(101, 51, 640, 360), s78), QRect(79, 40, 499, 281));
    QCOMPARE(ledToCanvas(QRect(100, 50, 640, 360), s78), QRect(78, 39, 499, 281));
    // Tiled windows meet, and the last one ends on the canvas's edge.
    const double s19 = scaleFromPercent(19);
    const QRect left = ledToCanvas(QRect(0, 0, 1440, 270), s19), right = ledToCanvas(QRect(1440, 0, 480, 270), s19);
    QCOMPARE(left.right() + 1, right.left());
    QCOMPARE(right.x() + right.width(), ledToCanvasRounded(QRect(0, 0, 1920, 1080), s19).width());
}

void CanvasGeometryTest::canvasEdgesRoundTrip_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("ledExtent");
    QTest::newRow("19 % of 3840") << 19 << 3840;
    QTest::newRow("38 % of 1920") << 38 << 1920;
    QTest::newRow("57 % of 1080") << 57 << 1080;
    QTest::newRow("67 % of 2160") << 67 << 2160;
    QTest::newRow("78 % of 1920") << 78 << 1920;
    QTest::newRow("100 % of 1920") << 100 << 1920;
}

// Every canvas edge goes to an LED edge that comes back onto it, within one
// LED step (what a canvas pixel is worth) of where the pixel boundary is.
void CanvasGeometryTest::canvasEdgesRoundTrip()
{
    QFETCH(int, percent);
    QFETCH(int, ledExtent);
    const double s = scaleFromPercent(percent);
    const int canvasExtent = ledToCanvasEdge(ledExtent, s);
    for (int c = -3; c <= canvasExtent + 3; ++c) {
        const int led = canvasToLedEdge(c, s, canvasExtent, ledExtent);
        const int back = std::clamp(c, 0, canvasExtent);
        QVERIFY2(ledToCanvasEdge(led, s) == back, qPrintable(QString("canvas %1 -> led %2").arg(c).arg(led)));
        QVERIFY2(std::abs(led - back / s) <= 1 / s, qPrintable(QString("canvas %1 -> led %2").arg(c).arg(led)));
    }
    QCOMPARE(canvasToLedEdge(0, s, canvasExtent, ledExtent), 0);
    QCOMPARE(canvasToLedEdge(canvasExtent, s, canvasExtent, ledExtent), ledExtent);
    QCOMPARE(canvasToLedEdge(10, 0.0, canvasExtent, ledExtent), 0);
}

void CanvasGeometryTest::backToLedKeepsUnchangedEdges()
{
    const double s = scaleFromPercent(50);
    const QSize canvas(500, 300), led(1000, 600);
    const QRect oldLed(101, 51, 401, 201), oldCanvas = ledToCanvas(oldLed, s);
    QCOMPARE(oldCanvas, QRect(51, 26, 200, 100));  // 50.5, 25.5, 251, 126 rounded
    // Right edge dragged by 60: only the right edge takes a new LED number.
    QCOMPARE(resizedToLed(oldCanvas.adjusted(0, 0, 60, 0), oldCanvas, oldLed, s, canvas, led),
             QRect(101, 51, 622 - 101, 201));
    // Top-left corner dragged: left and top converted, right and bottom kept.
    QCOMPARE(resizedToLed(oldCanvas.adjusted(-11, -6, 0, 0), oldCanvas, oldLed, s, canvas, led),
             QRect(80, 40, 502 - 80, 252 - 40));
    // Nothing moved: the LED numbers the canvas cannot show stay as they are.
    QCOMPARE(resizedToLed(oldCanvas, oldCanvas, oldLed, s, canvas, led), oldLed);
    // Bottom edge on the drawing rectangle's last row: flush with the LED.
    QCOMPARE(resizedToLed(QRect(QPoint(51, 26), QPoint(250, 299)), oldCanvas, oldLed, s, canvas, led),
             QRect(101, 51, 401, 600 - 51));
    QCOMPARE(resizedToLed(oldCanvas.adjusted(0, 0, 9, 0), oldCanvas, oldLed, 0.0, canvas, led), oldLed);
}

void CanvasGeometryTest::movesKeepTheSizeAndEndFlush()
{
    const double s = scaleFromPercent(38);
    const QSize canvas = ledToCanvasRounded(QRect(0, 0, 1920, 1080), s).size(), led(1920, 1080);
    const QRect oldLed(481, 271, 479, 269), oldCanvas = ledToCanvas(oldLed, s);
    struct Case
    {
        QPoint to;       // new canvas top-left
        QPoint ledAt;    // expected LED position, (-1, -1): where the canvas shows it
    };
    const Case cases[] = {
        {oldCanvas.topLeft() + QPoint(37, -23), QPoint(-1, -1)},                    // dropped inside
        {QPoint(0, oldCanvas.y()), QPoint(0, 271)},                                 // against the left edge
        {QPoint(canvas.width() - oldCanvas.width(), oldCanvas.y()), QPoint(1920 - 479, 271)},  // the right edge
        {QPoint(oldCanvas.x(), canvas.height() - oldCanvas.height()), QPoint(481, 1080 - 269)}, // the bottom
        {QPoint(oldCanvas.x(), 0), QPoint(481, 0)},                                 // the top
    };
    for (const Case &c : cases) {
        const QRect moved(c.to, oldCanvas.size());
        const QRect r = movedToLed(moved, oldCanvas, oldLed, s, canvas, led);
        QCOMPARE(r.size(), oldLed.size());
        if (c.ledAt.x() >= 0)
            QCOMPARE(r.topLeft(), c.ledAt);
        else
            QCOMPARE(ledToCanvas(r, s).topLeft(), c.to);  // lands where it was dropped
    }
}

void CanvasGeometryTest::mapToLedSteps()
{
    QCOMPARE(mapToLed(1, 0, scaleFromPercent(50)), QPoint(2, 0));
    QCOMPARE(mapToLed(0, -1, scaleFromPercent(160)), QPoint(0, -1));
    QCOMPARE(mapToLed(3, 3, 0.0), QPoint(0, 0));
}

void CanvasGeometryTest::handlePointsOfAddedWindow()
{
    // addWindow(100, 50, 640, 360) at 50 %: show_Rect (50, 25, 320, 180).
    const QRect r = ledToCanvasRounded(QRect(100, 50, 640, 360), scaleFromPercent(50));
    const QPolygon outline = outlineOf(r);
    QCOMPARE(outline, QPolygon({QPoint(50, 25), QPoint(369, 25), QPoint(369, 204), QPoint(50, 204), QPoint(50, 25)}));
    const HandlePoints p = computeHandlePoints(outline, rotationPointOf(r));
    const HandlePoints expected = {QPoint(50, 25),   QPoint(50, 114),  QPoint(50, 204),
                                   QPoint(209, 204), QPoint(369, 204), QPoint(369, 114),
                                   QPoint(369, 25),  QPoint(209, 25),  QPoint(209, -5)};
    for (int i = 0; i < kHandlePointCount; ++i)
        QCOMPARE(p[std::size_t(i)], expected[std::size_t(i)]);
    QCOMPARE(centreOf(r), QPoint(210, 115));
    QCOMPARE(handlePolygon(p).size(), 8);
}

void CanvasGeometryTest::hitBoxes_data()
{
    QTest::addColumn<QPoint>("p");
    QTest::addColumn<int>("code");
    // Window (100, 100, 200, 100): L 100, T 100, R 299, B 199.
    QTest::newRow("top-left corner") << QPoint(96, 96) << 0;
    QTest::newRow("left edge") << QPoint(102, 150) << 1;
    QTest::newRow("bottom-left corner") << QPoint(104, 203) << 2;
    QTest::newRow("bottom edge") << QPoint(200, 197) << 3;
    QTest::newRow("bottom-right corner") << QPoint(299, 199) << 4;
    QTest::newRow("right edge") << QPoint(300, 150) << 5;
    QTest::newRow("top-right corner") << QPoint(303, 95) << 6;
    QTest::newRow("top edge") << QPoint(200, 101) << 7;
    QTest::newRow("rotation point") << QPoint(199, 70) << kNoHandle;
    QTest::newRow("body") << QPoint(200, 150) << kBody;
    QTest::newRow("outside") << QPoint(20, 20) << kNoHandle;
    QTest::newRow("left of the edge box") << QPoint(94, 105) << kNoHandle;
}

void CanvasGeometryTest::hitBoxes()
{
    QFETCH(QPoint, p);
    QFETCH(int, code);
    const QRect r(100, 100, 200, 100);
    const QPolygon outline = outlineOf(r);
    QCOMPARE(hitHandle(computeHandlePoints(outline, rotationPointOf(r)), r.size(), outline, p), code);
}

void CanvasGeometryTest::hoverButtons()
{
    const QRect r(100, 100, 400, 200);
    QCOMPARE(hoverButtonAt(r, QPoint(335, 103)), HoverButton::Settings);  // L + W - 165
    QCOMPARE(hoverButtonAt(r, QPoint(393, 126)), HoverButton::Edit);      // box ends at 370 + 23
    QCOMPARE(hoverButtonAt(r, QPoint(405, 110)), HoverButton::Lock);
    QCOMPARE(hoverButtonAt(r, QPoint(435, 110)), HoverButton::FullScreen);
    QCOMPARE(hoverButtonAt(r, QPoint(470, 110)), HoverButton::Close);
    QCOMPARE(hoverButtonAt(r, QPoint(470, 127)), HoverButton::None);     // below the boxes
    QCOMPARE(hoverButtonAt(r, QPoint(200, 110)), HoverButton::None);
    // A 100-pixel window's bar (92) shows the close button only: the other
    // boxes, over the window's left part and its neighbour, do nothing.
    const QRect narrow(100, 100, 100, 60);
    QCOMPARE(hoverButtonAt(narrow, QPoint(175, 110)), HoverButton::Close);
    QCOMPARE(hoverButtonAt(narrow, QPoint(110, 110)), HoverButton::None);  // lock box at L + W - 95
    QCOMPARE(hoverButtonAt(narrow, QPoint(40, 110)), HoverButton::None);   // settings box at L + W - 165
    QCOMPARE(hoverButtonAt(QRect(100, 100, 38, 60), QPoint(110, 110)), HoverButton::None);
    QCOMPARE(barNameWidth(92, true), 62);
    QCOMPARE(barNameWidth(288, true), 123);
    QCOMPARE(barNameWidth(302, true), 100);
    QCOMPARE(barNameWidth(302, false), 302);
    QCOMPARE(hoverButtonTip(HoverButton::Lock), QStringLiteral("锁定"));
    QCOMPARE(hoverButtonTip(HoverButton::None), QString());
}

void CanvasGeometryTest::cursorFollowsAngle_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("index");
    QTest::newRow("unturned") << 5 << 0 << 5;
    QTest::newRow("22 degrees") << 5 << 22 << 5;
    QTest::newRow("23 degrees") << 5 << 23 << 4;
    QTest::newRow("negative 90") << 5 << -90 << 3;
    QTest::newRow("wraps below 0") << 0 << 45 << 7;
    QTest::newRow("337 degrees") << 7 << 337 << 0;
    QTest::newRow("338 degrees is unturned") << 7 << 338 << 7;
}

void CanvasGeometryTest::cursorFollowsAngle()
{
    QFETCH(int, code);
    QFETCH(int, angle);
    QFETCH(int, index);
    QCOMPARE(handleCursorIndex(code, angle), index);
}

void CanvasGeometryTest::resizeTable_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QPoint>("p");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QRect>("result");
    // Press rectangle (100, 100, 400, 200): l 100, t 100, r 499, b 299;
    // drawing rectangle (0, 0, 1000, 500): last column 999, last row 499.
    auto edges = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); };
    QTest::newRow("right edge ends on the pointer") << 5 << QPoint(559, 150) << true << edges(100, 100, 559, 299);
    QTest::newRow("right edge dragged aslant: width only") << 5 << QPoint(559, 260) << true << edges(100, 100, 559, 299);
    QTest::newRow("right edge past the end") << 5 << QPoint(1200, 150) << true << edges(100, 100, 999, 299);
    QTest::newRow("right edge 15 from the left") << 5 << QPoint(115, 150) << false << QRect();
    QTest::newRow("right edge 16 from the left") << 5 << QPoint(116, 150) << true << edges(100, 100, 116, 299);
    QTest::newRow("right edge past the left edge") << 5 << QPoint(20, 150) << false << QRect();
    QTest::newRow("left edge to 40") << 1 << QPoint(40, 150) << true << edges(40, 100, 499, 299);
    QTest::newRow("left edge past 0") << 1 << QPoint(-50, 150) << true << edges(0, 100, 499, 299);
    QTest::newRow("bottom edge past the end") << 3 << QPoint(150, 900) << true << edges(100, 100, 499, 499);
    QTest::newRow("bottom edge aslant: height only") << 3 << QPoint(20, 350) << true << edges(100, 100, 499, 350);
    QTest::newRow("top edge past 0") << 7 << QPoint(150, -20) << true << edges(100, 0, 499, 299);
    QTest::newRow("top edge 15 above the bottom") << 7 << QPoint(150, 284) << false << QRect();
    // The corner ends under the pointer: (499, 299) dragged to (299, 199).
    QTest::newRow("bottom-right corner to the pointer") << 4 << QPoint(299, 199) << true << edges(100, 100, 299, 199);
    QTest::newRow("bottom-right sideways keeps the height") << 4 << QPoint(600, 299) << true << edges(100, 100, 600, 299);
    QTest::newRow("corner with one side of 15") << 4 << QPoint(115, 250) << false << QRect();
    QTest::newRow("top-left past both edges") << 0 << QPoint(-10, -10) << true << edges(0, 0, 499, 299);
    QTest::newRow("bottom-left") << 2 << QPoint(50, 350) << true << edges(50, 100, 499, 350);
    QTest::newRow("top-right") << 6 << QPoint(700, 50) << true << edges(100, 50, 700, 299);
    QTest::newRow("the body resizes nothing") << kBody << QPoint(150, 150) << false << QRect();
}

void CanvasGeometryTest::resizeTable()
{
    QFETCH(int, code);
    QFETCH(QPoint, p);
    QFETCH(bool, accepted);
    QFETCH(QRect, result);
    const std::optional<QRect> r = resizeByHandle(code, QRect(100, 100, 400, 200), p, QRect(0, 0, 1000, 500));
    QCOMPARE(r.has_value(), accepted);
    if (accepted)
        QCOMPARE(*r, result);
}

void CanvasGeometryTest::moveClamp_data()
{
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QRect>("result");
    // Press rectangle (100, 100, 200, 100) in a drawing rectangle of 1000 x 500.
    QTest::newRow("inside") << QPoint(10, -20) << QRect(110, 80, 200, 100);
    QTest::newRow("past the right edge: on the last column") << QPoint(900, 0) << QRect(800, 100, 200, 100);
    QTest::newRow("past the bottom: on the last row") << QPoint(0, 600) << QRect(100, 400, 200, 100);
    QTest::newRow("past the top-left") << QPoint(-300, -300) << QRect(0, 0, 200, 100);
}

void CanvasGeometryTest::moveClamp()
{
    QFETCH(QPoint, delta);
    QFETCH(QRect, result);
    const QRect r = moveClamped(QRect(100, 100, 200, 100), delta, QRect(0, 0, 1000, 500));
    QCOMPARE(r, result);
}

void CanvasGeometryTest::gridSpans_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<int>("cell");
    QTest::addColumn<int>("ledStart");
    QTest::addColumn<int>("ledLength");
    QTest::addColumn<int>("span");  // 0 draw, 1 skip, 2 stop
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Drawn over 960 canvas pixels.
    QTest::newRow("first of two") << 0 << 960 << 0 << 1920 << 0 << 0 << 480;
    QTest::newRow("last reaches the end") << 1 << 960 << 0 << 1920 << 0 << 480 << 960;
    QTest::newRow("beyond the area") << 2 << 960 << 0 << 1920 << 2 << 0 << 0;
    QTest::newRow("before an offset area") << 0 << 960 << 1000 << 1920 << 1 << 0 << 0;
    QTest::newRow("straddles the offset") << 1 << 960 << 1000 << 1920 << 0 << 0 << 460;
    QTest::newRow("16-bit edges wrap") << 2 << 40000 << 0 << 20000 << 0 << 694 << 960;  // 80000 wraps to 14464
}

void CanvasGeometryTest::gridSpans()
{
    QFETCH(int, i);
    QFETCH(int, cell);
    QFETCH(int, ledStart);
    QFETCH(int, ledLength);
    QFETCH(int, span);
    QFETCH(int, from);
    QFETCH(int, to);
    int f = 0, t = 0;
    const GridSpan got = gridSpan(i, uint16_t(cell), ledStart, ledLength, 960, f, t);
    QCOMPARE(int(got), span);
    if (got == GridSpan::Draw) {
        QCOMPARE(f, from);
        QCOMPARE(t, to);
    }
}

// The grid's lines: each row's and column's edge as one line, the last row
// and column solid, and never more lines than canvas pixel rows and columns
// however many cells a processor reports; a grid of cells narrower (or
// lower) than a few canvas pixels is a fill of the area its cells cover,
// without lines.
void CanvasGeometryTest::gridDrawing_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cellW");
    QTest::addColumn<int>("cellH");
    QTest::addColumn<QRect>("led");
    QTest::addColumn<QStringList>("lines");   // empty: only the count is checked
    QTest::addColumn<int>("count");
    QTest::addColumn<QRect>("fill");
    // 4 x 2 cells of 480 x 540 on 1920 x 1080 drawn at 960 x 540.
    QTest::newRow("eight cells") << 4 << 2 << 480 << 540 << QRect(0, 0, 1920, 1080)
                                 << QStringList{"- 0,270 960,270", "= 0,540 960,540", "- 240,0 240,540",
                                                "- 480,0 480,540", "- 720,0 720,540", "= 960,0 960,540"}
                                 << 6 << QRect();
    // The LED area starts inside the second column and ends inside the last.
    QTest::newRow("offset area") << 3 << 1 << 1000 << 1000 << QRect(500, 0, 2000, 1000)
                                 << QStringList{"= 0,540 960,540", "- 240,0 240,540", "- 720,0 720,540",
                                                "= 960,0 960,540"}
                                 << 4 << QRect();
    QTest::newRow("cells beyond the area") << 2 << 2 << 4000 << 4000 << QRect(0, 0, 1920, 1080)
                                           << QStringList{"- 0,540 960,540", "- 960,0 960,540"} << 2 << QRect();
    // Cells of 4 canvas pixels (8 LED pixels at half size) are still lines;
    // one pixel less and the grid is a fill.
    QTest::newRow("cells of 4 pixels") << 240 << 1 << 8 << 1080 << QRect(0, 0, 1920, 1080) << QStringList{}
                                       << 240 + 1 << QRect();
    QTest::newRow("cells of 3 pixels") << 320 << 1 << 6 << 1080 << QRect(0, 0, 1920, 1080) << QStringList{} << 0
                                       << QRect(0, 0, 961, 541);
    // Dense one way only: the columns' lines would cover the whole area.
    QTest::newRow("65535 x 1 cells of 1 x 1080") << 65535 << 1 << 1 << 1080 << QRect(0, 0, 1920, 1080)
                                                 << QStringList{} << 0 << QRect(0, 0, 961, 541);
    // Rows of 1 LED pixel cover the top of the screen only.
    QTest::newRow("65535 x 1 cells of 1 x 1") << 65535 << 1 << 1 << 1 << QRect(0, 0, 1920, 1080) << QStringList{}
                                              << 0 << QRect(0, 0, 961, 1);
    QTest::newRow("65535 x 65535 cells of 1 x 1") << 65535 << 65535 << 1 << 1 << QRect(0, 0, 65534, 65534)
                                                  << QStringList{} << 0 << QRect(0, 0, 961, 541);
    QTest::newRow("65535 x 65535 cells on 3840 x 682") << 65535 << 65535 << 1 << 1 << QRect(0, 0, 3840, 682)
                                                       << QStringList{} << 0 << QRect(0, 0, 961, 541);
    QTest::newRow("zero LED width") << 4 << 2 << 480 << 540 << QRect(0, 0, 0, 1080) << QStringList{} << 0 << QRect();
}

void CanvasGeometryTest::gridDrawing()
{
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(int, cellW);
    QFETCH(int, cellH);
    QFETCH(QRect, led);
    QFETCH(QStringList, lines);
    QFETCH(int, count);
    QFETCH(QRect, fill);
    const QSize draw(960, 540);
    const CanvasGeometry::GridDrawing got =
        CanvasGeometry::gridDrawing(columns, rows, uint16_t(cellW), uint16_t(cellH), led, draw);
    QCOMPARE(int(got.lines.size()), count);
    QCOMPARE(got.fill, fill);
    QVERIFY(int(got.lines.size()) <= draw.width() + draw.height() + 2);
    if (lines.isEmpty())
        return;
    QStringList text;
    for (const GridLine &l : got.lines)
        text << QString("%1 %2,%3 %4,%5")
                    .arg(l.solid ? "=" : "-")
                    .arg(l.line.x1())
                    .arg(l.line.y1())
                    .arg(l.line.x2())
                    .arg(l.line.y2());
    QCOMPARE(text, lines);
}

QTEST_APPLESS_MAIN(CanvasGeometryTest)
#include "canvasgeometry_test.moc"
