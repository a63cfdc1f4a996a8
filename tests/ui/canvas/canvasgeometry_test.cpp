// Canvas geometry without a widget: the fit rule, the scale, the three
// conversions, handle points, hit boxes, the resize table and the move clamp.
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
    void backToLedKeepsUnchangedNumbers();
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
    // Truncation (setWindowRect): 77.99.., 38.99.., 499.19.., 280.79..
    QCOMPARE(ledToCanvasTruncated(QRect(100, 50, 640, 360), s78), QRect(77, 38, 499, 280));
    // Rounding (addWindow) of the same rectangle.
    QCOMPARE(ledToCanvasRounded(QRect(100, 50, 640, 360), s78), QRect(78, 39, 499, 281));
    QCOMPARE(ledToCanvasRounded(QRect(100, 50, 640, 360), scaleFromPercent(50)), QRect(50, 25, 320, 180));
}

void CanvasGeometryTest::backToLedKeepsUnchangedNumbers()
{
    const double s = scaleFromPercent(50);
    const QRect oldLed(100, 50, 400, 200), oldCanvas(50, 25, 200, 100);
    // Right edge dragged: 200 -> 260 canvas pixels adds 120 LED pixels.
    QCOMPARE(canvasToLed(QRect(50, 25, 260, 100), oldCanvas, oldLed, s), QRect(100, 50, 520, 200));
    // Moved: x and y from the canvas, size kept.
    QCOMPARE(canvasToLed(QRect(61, 30, 200, 100), oldCanvas, oldLed, s), QRect(122, 60, 400, 200));
    // A LED number not reachable from the canvas stays when its canvas number
    // did not change (101 * 0.78 truncates to 78, 78 / 0.78 would give 100).
    const double s78 = scaleFromPercent(78);
    QCOMPARE(canvasToLed(QRect(78, 39, 600, 281), QRect(78, 39, 499, 281), QRect(101, 51, 640, 360), s78),
             QRect(101, 51, 640 + int(101 / s78), 360));
    QCOMPARE(canvasToLed(QRect(1, 1, 1, 1), oldCanvas, oldLed, 0.0), oldLed);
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
    // Working rectangle (100, 100, 200, 100): l 100, t 100, r 299, b 199;
    // drawing rectangle (0, 0, 1000, 500): Dr 999, Db 499.
    QTest::newRow("right edge to 359") << 5 << QPoint(359, 150) << true << QRect(100, 100, 260, 100);
    QTest::newRow("right edge past the end") << 5 << QPoint(1200, 150) << true << QRect(QPoint(100, 100), QPoint(999, 199));
    QTest::newRow("right edge 15 wide") << 5 << QPoint(115, 150) << false << QRect();
    QTest::newRow("right edge 16 wide") << 5 << QPoint(116, 150) << true << QRect(QPoint(100, 100), QPoint(116, 199));
    QTest::newRow("left edge to 40") << 1 << QPoint(40, 150) << true << QRect(QPoint(40, 100), QPoint(299, 199));
    QTest::newRow("left edge past 0") << 1 << QPoint(-50, 150) << true << QRect(QPoint(0, 100), QPoint(299, 199));
    QTest::newRow("bottom edge past the end") << 3 << QPoint(150, 900) << true << QRect(QPoint(100, 100), QPoint(299, 499));
    QTest::newRow("top edge past 0") << 7 << QPoint(150, -20) << true << QRect(QPoint(100, 0), QPoint(299, 199));
    // Corner: both lengths are straight-line distances to other corners.
    QTest::newRow("bottom-right straight out") << 4 << QPoint(349, 249) << true
                                               << QRect(QPoint(100, 100), QPoint(353, 257));  // 253.97 and 157.16
    QTest::newRow("corner side of 15") << 4 << QPoint(115, 199) << false << QRect();
    QTest::newRow("top-left sideways changes both") << 0 << QPoint(50, 100) << true
                                                    << QRect(QPoint(299 - 249, 199 - 111), QPoint(299, 199));
    QTest::newRow("bottom edge 15 high") << 3 << QPoint(150, 115) << false << QRect();
}

void CanvasGeometryTest::resizeTable()
{
    QFETCH(int, code);
    QFETCH(QPoint, p);
    QFETCH(bool, accepted);
    QFETCH(QRect, result);
    const QRect working(100, 100, 200, 100);
    const std::optional<QRect> r = resizeByHandle(code, working, outlineOf(working), p, QRect(0, 0, 1000, 500));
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
    QTest::newRow("past the right edge: one column short") << QPoint(900, 0) << QRect(799, 100, 200, 100);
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

QTEST_APPLESS_MAIN(CanvasGeometryTest)
#include "canvasgeometry_test.moc"
