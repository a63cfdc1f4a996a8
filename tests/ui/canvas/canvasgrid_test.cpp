// The output-channel grid on the canvas as the operator sees it: a grid as
// a model has it is drawn as lines, one per row and column edge; a grid of
// cells only a few canvas pixels wide, as a processor may report it, as a
// fill of the area it covers.
#include "canvas_fixture.h"

#include "ui/support/PixelProbe.h"

#include <QColor>

using namespace canvastest;

class CanvasGridTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useInterfaceFont(); }
    void denseGridIsAFill();
    void outputsAndWindowsStayAboveAFill();
};

// A processor's grid of 65535 x 65535 cells of 1 x 1 on the largest screen it
// may report: the paint draws no line of it but fills the LED area in the
// grid's colour (the grid seen from afar), with the windows on top; a grid
// of cells as a model has them draws one line per row and column edge,
// dashed;
// cells of a few canvas pixels are lines, one pixel narrower a fill.
void CanvasGridTest::denseGridIsAFill()
{
    Processor p(65534, 65534);
    p.addWindow(0, 0, 32767, 32767, 0);
    p.mode().m_pOCH = std::make_unique<JxKYROCH>();
    p.mode().m_pOCH->OCH_H_Count = 65535;
    p.mode().m_pOCH->OCH_V_Count = 65535;
    p.mode().m_pOCH->OCH_W = 1;
    p.mode().m_pOCH->OCH_H = 1;
    auto canvas = makeCanvas(p, 1);
    const QImage img = grabImage(*canvas);
    saveArtifact(img, QStringLiteral("canvas_grid_65535"));
    const QRect draw = canvas->getDrawRect();
    QVERIFY(!draw.isEmpty());
    QCOMPARE(canvas->gridLinesDrawn(), 0);
    QCOMPARE(canvas->gridFillDrawn(), QRect(QPoint(0, 0), QPoint(draw.width(), draw.height())));
    // Far from the window: the grid's colour all over.
    for (int y = draw.bottom() - 20; y < draw.bottom(); ++y)
        for (int x = draw.right() - 20; x < draw.right(); ++x)
            QCOMPARE(img.pixelColor(x, y), QColor(250, 147, 0));
    // The window is drawn over it.
    const QRect window = canvas->getWindows()[0].show_Rect;
    QVERIFY(img.pixelColor(window.center()) != QColor(250, 147, 0));

    // Eight cells as a model has them: one line per row and column edge.
    p.mode().m_pOCH->OCH_H_Count = 4;
    p.mode().m_pOCH->OCH_V_Count = 2;
    p.mode().m_pOCH->OCH_W = 16383;
    p.mode().m_pOCH->OCH_H = 32767;
    const QImage model = grabImage(*canvas);
    QCOMPARE(canvas->gridLinesDrawn(), 2 + 4);
    QVERIFY(canvas->gridFillDrawn().isEmpty());
    // The inner edges dashed, 4 pixels of every 6, below and beside the window.
    const int column = int(int64_t(draw.width()) * 16383 / 65534);
    const int row = int(int64_t(draw.height()) * 32767 / 65534);
    int down = 0, across = 0;
    for (int y = row + 1; y < row + 301 && y < draw.height(); ++y)
        down += model.pixelColor(column, y) == QColor(250, 147, 0);
    const int right = canvas->getWindows()[0].show_Rect.right() + 3;
    for (int x = right; x < right + 300 && x < draw.width(); ++x)
        across += model.pixelColor(x, row) == QColor(250, 147, 0);
    QVERIFY2(down >= 190 && down <= 210, qPrintable(QString::number(down)));
    QVERIFY2(across >= 190 && across <= 210, qPrintable(QString::number(across)));
    // Columns of 4 canvas pixels on average stay lines (one per column and
    // the row's edge); of 3, a fill.
    const int columns4 = draw.width() / 4, columns3 = draw.width() / 3;
    p.mode().m_pOCH->OCH_H_Count = uint16_t(columns4);
    p.mode().m_pOCH->OCH_V_Count = 1;
    p.mode().m_pOCH->OCH_W = uint16_t(65534 / columns4);
    p.mode().m_pOCH->OCH_H = 65534;
    grabImage(*canvas);
    QVERIFY2(canvas->gridLinesDrawn() > columns4 / 2 && canvas->gridFillDrawn().isEmpty(),
             qPrintable(QString::number(canvas->gridLinesDrawn())));
    p.mode().m_pOCH->OCH_H_Count = uint16_t(columns3);
    p.mode().m_pOCH->OCH_W = uint16_t(65534 / columns3);
    grabImage(*canvas);
    QCOMPARE(canvas->gridLinesDrawn(), 0);
    QVERIFY(!canvas->gridFillDrawn().isEmpty());
    p.mode().m_pOCH.reset();
    grabImage(*canvas);
    QCOMPARE(canvas->gridLinesDrawn(), 0);
    QVERIFY(canvas->gridFillDrawn().isEmpty());
}

// Two outputs side by side and a window across the line between them, under a processor's
// grid of 65535 x 1 cells (every LED column a cell: a fill): the outputs'
// outlines, the line between them and their names are drawn above the fill
// in their own colour, and the window's fill has the colour it has without
// a grid.
void CanvasGridTest::outputsAndWindowsStayAboveAFill()
{
    Processor p(1920, 1080);
    p.mode().LED_Mode = 3;
    p.mode().m_vecOutput.push_back(std::make_unique<JxKYROutput>(0, 0, 0, 960, 1080));
    p.mode().m_vecOutput.push_back(std::make_unique<JxKYROutput>(1, 960, 0, 960, 1080));
    p.addWindow(700, 100, 600, 300, 0);
    auto canvas = makeCanvas(p, 50);
    const QImage plain = grabImage(*canvas);
    p.mode().m_pOCH = std::make_unique<JxKYROCH>();
    p.mode().m_pOCH->OCH_H_Count = 65535;
    p.mode().m_pOCH->OCH_V_Count = 1;
    p.mode().m_pOCH->OCH_W = 1;
    p.mode().m_pOCH->OCH_H = 1080;
    const QImage grid = grabImage(*canvas);
    saveArtifact(grid, QStringLiteral("canvas_grid_65535x1_outputs"));
    QVERIFY(!canvas->gridFillDrawn().isEmpty());
    const QColor fill(250, 147, 0), outline(126, 42, 0);
    // Away from everything: the grid's colour.
    QCOMPARE(grid.pixelColor(700, 500), fill);

    // The line between the outputs, down the whole screen below the window.
    const int separator = 960 / 2;
    for (int y = 240; y < 530; y += 10)
        QVERIFY2(grid.pixelColor(separator, y) == outline,
                 qPrintable(QStringLiteral("y %1: %2").arg(y).arg(describe(grid.pixelColor(separator, y)))));
    // The outer outlines, top and bottom.
    QCOMPARE(grid.pixelColor(700, 0), outline);
    QCOMPARE(grid.pixelColor(100, 0), outline);
    // The names "OUT1" and "OUT2", centred in their outputs, in the outline's
    // colour.
    const QRect second(480 + 180, 270 - 20, 120, 40), first(180, 270 - 20, 120, 40);
    QVERIFY2(uitest::CountNear(grid.copy(second), outline) > 40,
             qPrintable(QString::number(uitest::CountNear(grid.copy(second), outline))));
    QVERIFY(uitest::CountNear(grid.copy(first), outline) > 40);

    // The window: every pixel of its fill, texts and the line below it as
    // without the grid.
    const QRect window = canvas->getWindows()[0].show_Rect;
    QVERIFY(window.left() < separator && window.right() > separator);
    for (int y = window.top() + 2; y < window.bottom() - 2; ++y)
        for (int x = window.left() + 2; x < window.right() - 2; ++x)
            QVERIFY2(grid.pixelColor(x, y) == plain.pixelColor(x, y),
                     qPrintable(QStringLiteral("(%1,%2): %3, without the grid %4")
                                    .arg(x)
                                    .arg(y)
                                    .arg(describe(grid.pixelColor(x, y)))
                                    .arg(describe(plain.pixelColor(x, y)))));
}

QTEST_MAIN(CanvasGridTest)
#include "canvasgrid_test.moc"
