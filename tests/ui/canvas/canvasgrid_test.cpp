// The output-channel grid on the canvas as the operator sees it: a grid as
// a model has it is drawn as lines, one per row and column edge; a grid of
// cells only a few canvas pixels wide, as a processor may report it, as a
// fill of the area it covers.
#include "canvas_fixture.h"

#include <QColor>

using namespace canvastest;

class CanvasGridTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useInterfaceFont(); }
    void denseGridIsAFill();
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

QTEST_MAIN(CanvasGridTest)
#include "canvasgrid_test.moc"
