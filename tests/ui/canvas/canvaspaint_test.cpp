// The canvas as the operator sees it: records filled from the processor's
// parameters, layer order, colours, output frames, the stopped painter, and
// how little is repainted.
#include "canvas_fixture.h"

#include "ui/canvas/CanvasGeometry.h"
#include "ui/canvas/CanvasStyle.h"
#include "ui/canvas/WindowPainter.h"
#include "ui/support/PixelProbe.h"
#include "ui/workers/RecordOwnership.h"

#include <QLabel>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <climits>

using namespace canvastest;

namespace {

// Counts the paint events a widget gets and keeps their regions.
class PaintCounter : public QObject
{
public:
    int count = 0;
    QVector<QRegion> regions;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++count;
            regions.append(static_cast<QPaintEvent *>(e)->region());
        }
        return false;
    }
};

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class CanvasPaintTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useInterfaceFont(); }
    void textsComeFromTheRecords();
    void setWindowRectMapsEdgesAtScale078();
    void fillsSelectNoRecord();
    void outOfRangeFillsNothing();
    void levelZeroIsDrawnInFrontAndTakesTheClick();
    void textsOfAWindowBehindStayOutOfTheOneInFront();
    void centredNameKeepsClearOfTheTexts_data();
    void centredNameKeepsClearOfTheTexts();
    void longNamesEndBeforeTheBarIcons();
    void paletteIndexSixAndAboveIsBlack();
    void outputFramesOnlyFromTwoOutputs_data();
    void outputFramesOnlyFromTwoOutputs();
    void ledOutModeShowsTheAreasOnly();
    void layoutEditorFillKeepsTheName();
    void stoppedPainterGrabsTransparent();
    void zeroLedSizeDividesNothing();
    void zoomStopsAtItsLimits();
    void hoverThatChangesNothingDoesNotRepaint();
    void dragRepaintsOnlyTheOverlay();
    void layoutPreviewAndMirroredText();
    void cachedPartsFollowTheirInputs();
    void titleBarButtonsFollowTheBarWidth();
    void uprightFillMatchesThePolygon();
    void heldPictureIsTheShownPart();
};

void CanvasPaintTest::textsComeFromTheRecords()
{
    Processor p(1920, 1080);
    p.addSource(0, 2);                                   // HDMI1
    JxKYRSource &hdmi2 = p.addSource(1, 8);              // HDMI2 (same group)
    hdmi2.Signal_W = 1920;
    hdmi2.Signal_H = 1080;
    hdmi2.Signal_Freq = 60;
    p.addSource(2, 3).Source_CustName = L"讲台";        // named DVI
    p.mode().m_vecCrop.push_back(std::make_unique<JxKYRCrop>(1, 0, 0, 0, 960, 540, true, L""));

    JxKYRWindow &w0 = p.addWindow(100, 50, 640, 360, 0, 1);
    w0.Window_HotSpare = 3;                              // Source_ID 2
    w0.Window_BlackScreen = true;
    JxKYRWindow &w1 = p.addWindow(0, 0, 320, 240, 1, 0); // crop 0 of HDMI2
    w1.Window_CropStatus = 1;
    w1.Window_Rotation = 2;
    p.addWindow(0, 0, 320, 240, 2, 9);                   // a source that does not exist
    JxKYRWindow &w3 = p.addWindow(0, 0, 320, 240, 3, 0);
    w3.Window_CustName = L"主画面";

    auto canvas = makeCanvas(p, 78);
    const QVector<WinShow_Info> r = canvas->getWindows();
    QCOMPARE(r[0].texts.sourceText, QStringLiteral("HDMI2"));
    QCOMPARE(r[0].texts.resolutionText, QStringLiteral("1920x1080@60Hz"));
    QCOMPARE(r[0].texts.cropText, QString());
    QCOMPARE(r[0].texts.labelText, QStringLiteral("[100,50] 640x360"));
    QCOMPARE(r[0].texts.hotBackupText, QStringLiteral("热备份: 讲台"));
    QVERIFY(r[0].texts.black);
    QCOMPARE(r[0].name, QStringLiteral("画面1"));

    QCOMPARE(r[1].texts.sourceText, QStringLiteral("HDMI2 crop 1"));
    QCOMPARE(r[1].texts.cropText, QStringLiteral("截取参数：[0,0] 960 x540"));
    QCOMPARE(r[1].texts.resolutionText, QStringLiteral("960x540@60Hz"));
    QCOMPARE(r[1].mirror, 2);

    // Unresolvable source: texts stay as they were (empty), no signal.
    QCOMPARE(r[2].texts.sourceText, QString());
    QCOMPARE(r[2].texts.resolutionText, QStringLiteral("无信号"));
    QCOMPARE(r[3].name, QStringLiteral("主画面"));
    QCOMPARE(r[3].texts.sourceText, QStringLiteral("HDMI1"));
    QCOMPARE(r[3].index, 3);

    // A family without live signals always shows no signal.
    p.controller.ReportsSignals = false;
    canvas->picdata(0, true, false, false);
    QCOMPARE(canvas->getWindows()[0].texts.resolutionText, QStringLiteral("无信号"));

    // A hot-backup source that is not found leaves the text as it was;
    // winEdit relabels without touching texts or flags.
    w0.Window_HotSpare = 40;
    w0.Window_X = 200;
    canvas->picdata(0, true, false, false);
    QCOMPARE(canvas->getWindows()[0].texts.hotBackupText, QStringLiteral("热备份: 讲台"));
    w0.Window_X = 300;
    w0.Window_BlackScreen = false;
    canvas->selectWindow(0);
    canvas->winEdit();
    QCOMPARE(canvas->getWindows()[0].texts.labelText, QStringLiteral("[300,50] 640x360"));
    QVERIFY(canvas->getWindows()[0].texts.black);
}

void CanvasPaintTest::setWindowRectMapsEdgesAtScale078()
{
    Processor p(1920, 1080);
    p.addWindow(0, 0, 100, 100, 0);
    auto canvas = makeCanvas(p, 78);
    QCOMPARE(canvas->size(), QSize(1498, 842));
    QCOMPARE(canvas->getDrawRect(), QRect(0, 0, 1498, 842));
    // Each edge lands on the nearest canvas pixel boundary: 78, 39, 577.2, 319.8.
    canvas->setWindowRect(0, 100, 50, 640, 360);
    const WinShow_Info r = canvas->getWindows()[0];
    QCOMPARE(r.show_Rect, QRect(78, 39, 499, 281));
    QCOMPARE(r.original_Rect, QRect(100, 50, 640, 360));
    QCOMPARE(r.handlePoints[8], QPoint((78 + 576) / 2, 39 - 30));
    // A window that reaches the LED screen's corner reaches the canvas's.
    canvas->setWindowRect(0, 1280, 720, 640, 360);
    QCOMPARE(canvas->getWindows()[0].show_Rect.bottomRight(), canvas->getDrawRect().bottomRight());

    // addWindow converts the same way.
    canvas->addWindow(100, 50, 640, 360, 0, 0, QColor(Qt::red), QStringLiteral("x"));
    QCOMPARE(canvas->getWindows()[1].show_Rect, QRect(78, 39, 499, 281));
    QCOMPARE(canvas->getWindows()[1].number, 2);
}

void CanvasPaintTest::fillsSelectNoRecord()
{
    Processor p(1920, 1080);
    for (int i = 0; i < 4; ++i)
        p.addWindow(i * 100, 0, 100, 100, i);
    auto canvas = makeCanvas(p, 50);
    QCOMPARE(canvas->selectedIndex(), 3);
    for (const WinShow_Info &r : canvas->getWindows())
        QVERIFY(!r.selected);
    canvas->selectWindow(1);
    QVERIFY(canvas->getWindows()[1].selected);
    QVERIFY(!canvas->getWindows()[3].selected);
    canvas->selectWindow(9);  // ignored
    QCOMPARE(canvas->selectedIndex(), 1);
}

void CanvasPaintTest::outOfRangeFillsNothing()
{
    Processor p(1920, 1080);
    p.addWindow(0, 0, 100, 100, 0);
    auto canvas = makeCanvas(p, 50);
    canvas->addWindow(0, 0, 0, 0, 0, 0, QColor(), QString());  // a record beyond the processor's windows
    const QVector<WinShow_Info> before = canvas->getWindows();
    canvas->picdata(1, true, true, false);
    canvas->picdata(-1, true, true, false);
    canvas->tmppicdata(5, true, true, true, 1, 2, 3, 4);
    QCOMPARE(canvas->getWindows()[1].texts.labelText, before[1].texts.labelText);
    QVERIFY(!canvas->getWindows()[1].texts.active);
    canvas->setWindowMirror(7, 1);
    canvas->setWindowBlack(-2, true);
    QCOMPARE(canvas->getWindows().size(), 2);
}

void CanvasPaintTest::levelZeroIsDrawnInFrontAndTakesTheClick()
{
    Processor p(1000, 600);
    p.addWindow(100, 100, 400, 300, 1);  // window 0, behind
    p.addWindow(300, 200, 400, 300, 0);  // window 1, level 0: the top layer
    auto canvas = makeCanvas(p, 100);
    const QImage img = grabImage(*canvas);
    saveArtifact(img, QStringLiteral("canvas_overlap"));

    const QColor c0 = CanvasStyle::windowFill(0), c1 = CanvasStyle::windowFill(1);
    const QColor front = blend(blend(Qt::white, c0, 100), c1, 100);
    const QColor behind = blend(blend(Qt::white, c1, 100), c0, 100);
    const QColor probe = img.pixelColor(480, 380);  // in the overlap, clear of texts and frames
    QVERIFY2(near(probe, front), qPrintable(describe(probe) + " expected " + describe(front)));
    QVERIFY(!near(probe, behind));
    QVERIFY(near(img.pixelColor(150, 380), blend(Qt::white, c0, 100)));  // window 0 alone

    // The press in the overlap picks the window drawn in front.
    canvas->setWindowClosed(5);  // ignored index still repaints, changes nothing
    QSignalSpy selected(canvas.get(), &CustomWidget::SelectArea);
    QSignalSpy edited(canvas.get(), &CustomWidget::winFullScreen);
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(480, 380), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(480, 380), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &release);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).toInt(), 1);
    QCOMPARE(edited.count(), 0);  // neither moved nor resized

    // A closed window is neither drawn nor picked.
    canvas->setWindowClosed(1);
    const QImage closed = grabImage(*canvas);
    QVERIFY(near(closed.pixelColor(480, 380), blend(Qt::white, c0, 100)));
    QVERIFY(near(closed.pixelColor(600, 450), Qt::white));
    selected.clear();
    QApplication::sendEvent(canvas.get(), &press);
    QApplication::sendEvent(canvas.get(), &release);
    QCOMPARE(selected.at(0).at(0).toInt(), 0);
}

void CanvasPaintTest::textsOfAWindowBehindStayOutOfTheOneInFront()
{
    Processor p(1000, 600);
    JxKYRSource &hdmi = p.addSource(0, 2);
    hdmi.Source_CustName = L"讲台电脑";
    hdmi.Signal_W = 1920;
    hdmi.Signal_H = 1080;
    hdmi.Signal_Freq = 60;
    p.addSource(1, 4).Source_CustName = L"摄像机";
    JxKYRWindow &behind = p.addWindow(100, 100, 500, 300, 1, 0);
    behind.Window_CustName = L"左侧画面";
    behind.Window_BlackScreen = true;
    p.addWindow(300, 200, 500, 300, 0, 1).Window_CustName = L"右侧画面";
    auto canvas = makeCanvas(p, 100);
    canvas->selectWindow(1);
    const QImage before = grabImage(*canvas);
    saveArtifact(before, QStringLiteral("canvas_overlap_texts"));

    // Everything the window behind says changes; where the window in front
    // covers it, not one pixel does.
    hdmi.Source_CustName = L"另一台电脑的信号源";
    hdmi.Signal_W = 3840;
    behind.Window_CustName = L"换了名字的画面";
    behind.Window_BlackScreen = false;
    behind.Window_StaticFrame = true;
    canvas->picdata(0, true, false, false);
    canvas->selectWindow(1);
    const QImage after = grabImage(*canvas);
    const QRect overlap(300, 200, 300, 200);
    QCOMPARE(after.copy(overlap), before.copy(overlap));
    QVERIFY(after.copy(QRect(100, 100, 200, 100)) != before.copy(QRect(100, 100, 200, 100)));

    // Brought to the front, the same window's texts show over the other.
    p.mode().m_vecWindow[0]->Window_Level = 0;
    p.mode().m_vecWindow[1]->Window_Level = 1;
    const QImage swapped = grabImage(*canvas);
    saveArtifact(swapped, QStringLiteral("canvas_overlap_texts_swapped"));
    QVERIFY(swapped.copy(overlap) != after.copy(overlap));
}

// Where the centred name stands beside the window's own texts: at the centre
// of a window big enough, below the text lines when it would cross them
// there and there is room, nowhere when there is none. It never covers a
// text line.
enum class NamePlace { Centre, Below, Nowhere };

void CanvasPaintTest::centredNameKeepsClearOfTheTexts_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<int>("mirror");
    QTest::addColumn<int>("place");
    QTest::newRow("big: at the centre") << QRect(50, 50, 450, 300) << 0 << int(NamePlace::Centre);
    QTest::newRow("crossing the lines, room below") << QRect(50, 50, 300, 160) << 0 << int(NamePlace::Below);
    QTest::newRow("mirrored left to right, room below") << QRect(50, 50, 300, 160) << 1 << int(NamePlace::Below);
    QTest::newRow("three lines high") << QRect(50, 50, 300, 100) << 0 << int(NamePlace::Nowhere);
}

void CanvasPaintTest::centredNameKeepsClearOfTheTexts()
{
    QFETCH(QRect, window);
    QFETCH(int, mirror);
    QFETCH(int, place);
    Processor p(1000, 600);
    JxKYRSource &hdmi = p.addSource(0, 2);
    hdmi.Signal_W = 1920;
    hdmi.Signal_H = 1080;
    hdmi.Signal_Freq = 60;
    JxKYRWindow &w = p.addWindow(window.x(), window.y(), window.width(), window.height(), 0);
    w.Window_CustName = L"会议室";
    w.Window_Rotation = static_cast<uint16_t>(mirror);
    auto canvas = makeCanvas(p, 100);
    const QImage named = grabImage(*canvas);
    saveArtifact(named, QStringLiteral("canvas_centred_name_") + QTest::currentDataTag());
    canvas->setWindowName(0, QString());
    const QImage unnamed = grabImage(*canvas);

    // Below the title bar: the rows holding text lines, and the pixels the
    // name changes.
    const QRect body(window.left(), window.top() + 34, window.width(), window.height() - 34);
    int lineTop = INT_MAX, lineBottom = -1;
    QRect name;
    for (int y = body.top(); y <= body.bottom(); ++y)
        for (int x = body.left(); x <= body.right(); ++x) {
            if (qGray(unnamed.pixel(x, y)) < 90) {
                lineTop = std::min(lineTop, y);
                lineBottom = std::max(lineBottom, y);
            }
            if (named.pixel(x, y) != unnamed.pixel(x, y))
                name |= QRect(x, y, 1, 1);
        }
    QVERIFY(lineBottom >= 0);
    QVERIFY2(name.isEmpty() || name.top() > lineBottom || name.bottom() < lineTop,
             qPrintable(QStringLiteral("name %1..%2 over lines %3..%4")
                            .arg(name.top()).arg(name.bottom()).arg(lineTop).arg(lineBottom)));
    switch (static_cast<NamePlace>(place)) {
    case NamePlace::Centre:
        QVERIFY(!name.isEmpty());
        QVERIFY(std::abs(name.center().x() - window.center().x()) <= 3);
        QVERIFY(std::abs(name.center().y() - window.center().y()) <= 3);
        break;
    case NamePlace::Below:
        QVERIFY(!name.isEmpty());
        QVERIFY(name.top() > lineBottom);
        QVERIFY(name.bottom() < window.bottom() - 3);
        QVERIFY(std::abs(name.center().x() - window.center().x()) <= 3);
        break;
    case NamePlace::Nowhere:
        QVERIFY2(name.isEmpty(), qPrintable(QStringLiteral("name at %1,%2").arg(name.x()).arg(name.y())));
        break;
    }
}

void CanvasPaintTest::longNamesEndBeforeTheBarIcons()
{
    const QFont font = CanvasStyle::titleFont();
    const QString name = QStringLiteral("会议室左侧拼接大屏主画面");
    auto rightmostInk = [](const QImage &img) {
        int right = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    right = std::max(right, x);
        return right;
    };
    const QImage whole = WindowPainter::titleBarImage(200, 30, name, font).toImage();
    QVERIFY(rightmostInk(whole) > 60);
    const QImage elided = WindowPainter::titleBarImage(200, 30, name, font, 60).toImage();
    QVERIFY(rightmostInk(elided) >= 0);
    QVERIFY(rightmostInk(elided) < 58);

    // On the canvas: the close icon of a window with a long name is drawn
    // exactly as that of a window with a short one, nothing of the name
    // beneath it.
    Processor p(1000, 600);
    p.addWindow(20, 20, 150, 150, 0).Window_CustName = name.toStdWString();
    p.addWindow(400, 20, 150, 150, 1).Window_CustName = L"短";
    auto canvas = makeCanvas(p, 100);
    const QImage img = grabImage(*canvas);
    saveArtifact(img, QStringLiteral("canvas_long_name"));
    const int bar = 148;  // unselected: the window's width - 2
    const QRect closeLong(21 + bar - 30, 24, 24, 24), closeShort(401 + bar - 30, 24, 24, 24);
    QCOMPARE(img.copy(closeLong), img.copy(closeShort));
    // The name ends 2 pixels before the icon.
    const int nameInk = rightmostInk(img.copy(QRect(21, 21, bar - 30, 30)));
    QVERIFY(nameInk > 20);
    QVERIFY(nameInk < bar - 32);
}

void CanvasPaintTest::paletteIndexSixAndAboveIsBlack()
{
    Processor p(1000, 600);
    for (int i = 0; i < 6; ++i)
        p.addWindow(i * 90, 0, 80, 80, i);
    p.addWindow(600, 300, 380, 280, 6);
    p.addWindow(100, 300, 380, 280, 7);
    auto canvas = makeCanvas(p, 100);
    const QImage img = grabImage(*canvas);
    saveArtifact(img, QStringLiteral("canvas_palette"));
    const QColor black = blend(Qt::white, Qt::black, 100);  // 155 each
    QVERIFY2(near(img.pixelColor(960, 560), black), qPrintable(describe(img.pixelColor(960, 560))));
    QVERIFY(near(img.pixelColor(460, 560), black));
    QVERIFY(near(img.pixelColor(5 * 90 + 60, 70), blend(Qt::white, QColor("#A4EFCB"), 100)));
}

void CanvasPaintTest::outputFramesOnlyFromTwoOutputs_data()
{
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("ledMode");
    QTest::addColumn<QString>("secondLabel");
    QTest::newRow("two outputs, copy mode") << 2 << 4 << QStringLiteral("OUT1-2");
    QTest::newRow("two outputs, mode 1") << 2 << 1 << QStringLiteral("OUT2");
    QTest::newRow("one output") << 1 << 4 << QString();
}

void CanvasPaintTest::outputFramesOnlyFromTwoOutputs()
{
    QFETCH(int, outputs);
    QFETCH(int, ledMode);
    QFETCH(QString, secondLabel);
    Processor p(1000, 600);
    p.mode().LED_Mode = static_cast<uint16_t>(ledMode);
    for (int k = 0; k < outputs; ++k)
        p.mode().m_vecOutput.push_back(std::make_unique<JxKYROutput>(k, k * 500, 0, 500, 600));
    auto canvas = makeCanvas(p, 100);
    const QImage img = grabImage(*canvas);
    saveArtifact(img, QStringLiteral("canvas_outputs_%1_mode%2").arg(outputs).arg(ledMode));

    // The frame colour (126, 42, 0) is red-brown: red well above blue.
    auto frameish = [](const QColor &c) { return c.red() - c.blue() > 40; };
    bool frameAtBoundary = false;
    for (int x = 496; x <= 504; ++x)
        frameAtBoundary = frameAtBoundary || frameish(img.pixelColor(x, 300));
    QCOMPARE(frameAtBoundary, outputs >= 2);

    // Width of the label of the second frame, from its text pixels.
    int left = 10000, right = -1;
    for (int y = 250; y < 350; ++y)
        for (int x = 510; x < 990; ++x)
            if (frameish(img.pixelColor(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    if (secondLabel.isEmpty()) {
        QCOMPARE(right, -1);
        return;
    }
    QFont font;
    font.setPointSize(20);
    font.setWeight(75);
    const int expected = QFontMetrics(font).boundingRect(secondLabel).width();
    QVERIFY2(std::abs((right - left + 1) - expected) <= 6,
             qPrintable(QStringLiteral("label width %1, expected %2").arg(right - left + 1).arg(expected)));
    QVERIFY(std::abs((left + right) / 2 - 750) <= 4);  // centred

    // The processor goes back to one output: the next paint shows no frame.
    p.mode().m_vecOutput.pop_back();
    const QImage after = grabImage(*canvas);
    for (int x = 496; x <= 504; ++x)
        QVERIFY(!frameish(after.pixelColor(x, 300)));
}

void CanvasPaintTest::ledOutModeShowsTheAreasOnly()
{
    Processor p(1000, 600);
    p.mode().LED_Mode = 1;
    p.addWindow(0, 0, 1000, 600, 0);
    auto canvas = std::make_unique<CustomWidget>(&p.controller, 256, 256);
    canvas->setLedOutMode(true);
    canvas->setLedSize(1000, 600, 50);
    canvas->OUTpicdata(0, 0, 500, 600, QStringLiteral("OUT1"));
    canvas->OUTpicdata(500, 0, 500, 600, QStringLiteral("OUT2"));
    canvas->addWindow(0, 0, 1000, 600, 0, 0, QColor(), QString());
    canvas->picdata(0, true, false, false);
    const QImage img = grabImage(*canvas);
    saveArtifact(img, QStringLiteral("canvas_led_out"));
    QCOMPARE(canvas->outputAreas().size(), 2);
    // No window fill: the areas are white inside, with a dark border between them.
    QVERIFY(near(img.pixelColor(120, 250), Qt::white));
    int dark = 0;
    for (int x = 245; x <= 255; ++x)
        dark += qGray(img.pixel(x, 200)) < 160;
    QVERIFY(dark >= 1);
}

void CanvasPaintTest::layoutEditorFillKeepsTheName()
{
    Processor p(1920, 1080);
    JxKYRWindow &w = p.addWindow(0, 0, 640, 360, 0);
    w.Window_CustName = L"主画面";
    w.Window_Rotation = 7;  // not a mirror mode: left as it is
    auto canvas = std::make_unique<CustomWidget>(&p.controller, 256, 256);
    canvas->setLayoutPreview(true);
    canvas->setLedSize(1920, 1080, 78);
    canvas->addWindow(100, 50, 640, 360, 0, 3, QColor(), QStringLiteral("3"));
    canvas->tmppicdata(0, true, true, true, 100, 50, 640, 360);
    const WinShow_Info r = canvas->getWindows()[0];
    QCOMPARE(r.name, QStringLiteral("3"));
    QCOMPARE(r.texts.labelText, QStringLiteral("[100,50] 640x360"));
    QCOMPARE(r.show_Rect, QRect(78, 39, 499, 281));
    QVERIFY(r.texts.lock);
    QCOMPARE(r.mirror, 3);
}

void CanvasPaintTest::stoppedPainterGrabsTransparent()
{
    Processor p(800, 400);
    p.addWindow(0, 0, 400, 200, 0);
    auto canvas = makeCanvas(p, 100);
    canvas->setStopPainter(true);
    const QImage img = grabImage(*canvas);
    saveArtifact(img, QStringLiteral("canvas_stopped"));
    for (int y = 0; y < img.height(); y += 7)
        for (int x = 0; x < img.width(); x += 7)
            QCOMPARE(qAlpha(img.pixel(x, y)), 0);

    // Starting again does not repaint by itself; the next update does.
    canvas->show();
    QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
    PaintCounter counter;
    canvas->installEventFilter(&counter);
    settle();
    canvas->setStopPainter(false);
    settle();
    QCOMPARE(counter.count, 0);
    canvas->update();
    settle();
    QCOMPARE(counter.count, 1);
    QVERIFY(qAlpha(grabImage(*canvas).pixel(600, 300)) == 255);
}

void CanvasPaintTest::zeroLedSizeDividesNothing()
{
    Processor p(1920, 1080);
    p.addWindow(0, 0, 100, 100, 0);
    p.mode().m_pOCH = std::make_unique<JxKYROCH>();
    p.mode().m_pOCH->OCH_H_Count = 2;
    p.mode().m_pOCH->OCH_V_Count = 2;
    p.mode().m_pOCH->OCH_W = 960;
    p.mode().m_pOCH->OCH_H = 540;
    auto canvas = makeCanvas(p, 50);
    const QImage grid = grabImage(*canvas);
    saveArtifact(grid, QStringLiteral("canvas_grid"));
    // The grid's inner lines at 960 / 540 LED pixels: orange, dashed.
    bool orange = false;
    for (int y = 0; y < 540; ++y)
        orange = orange || (grid.pixelColor(480, y).red() > 200 && grid.pixelColor(480, y).blue() < 120);
    QVERIFY(orange);

    // The record's LED area goes to zero width: no division, no crash.
    p.mode().LED_W = 0;
    grabImage(*canvas);
    // A zero LED size gives no canvas at all.
    canvas->setLedSize(0, 1080, 100);
    QVERIFY(canvas->getDrawRect().isEmpty());
    QVERIFY(canvas->size().isEmpty());
    canvas->grab();
    QCOMPARE(CustomWidget::fitPercent(0, 0, 1600, 900), 100.0f);
}

void CanvasPaintTest::zoomStopsAtItsLimits()
{
    Processor p(1000, 500);
    p.addWindow(100, 100, 200, 100, 0);
    auto canvas = makeCanvas(p, 150);
    QLabel *label = canvas->findChild<QLabel *>();
    QVERIFY(label);
    canvas->slot_screenMax();
    QVERIFY(std::abs(canvas->scale() - 1.6) < 1e-6);
    QCOMPARE(canvas->size(), QSize(1600, 800));
    QCOMPARE(canvas->getWindows()[0].show_Rect, QRect(160, 160, 320, 160));
    canvas->slot_screenMax();
    QVERIFY(std::abs(canvas->scale() - 1.6) < 1e-6);
    QCOMPARE(label->text(), QStringLiteral("160%"));

    auto small = makeCanvas(p, 50);
    small->slot_screenMin();
    QVERIFY(std::abs(small->scale() - 0.4) < 1e-6);
    small->slot_screenMin();
    QVERIFY(std::abs(small->scale() - 0.4) < 1e-6);
    auto mid = makeCanvas(p, 100);
    mid->slot_screenMax();
    QCOMPARE(mid->findChild<QLabel *>()->text(), QStringLiteral("110%"));
}

void CanvasPaintTest::hoverThatChangesNothingDoesNotRepaint()
{
    Processor p(1000, 600);
    p.addWindow(100, 100, 400, 300, 0);
    auto canvas = makeCanvas(p, 100);
    canvas->selectWindow(0);
    canvas->show();
    QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
    settle();
    PaintCounter counter;
    canvas->installEventFilter(&counter);
    for (int i = 0; i < 100; ++i) {
        QMouseEvent move(QEvent::MouseMove, QPoint(200 + i, 250), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas.get(), &move);
    }
    settle();
    QCOMPARE(counter.count, 0);
    QCOMPARE(canvas->cursor().shape(), Qt::SizeAllCursor);

    // Over the close button the tooltip changes; still nothing to paint.
    QMouseEvent overClose(QEvent::MouseMove, QPoint(100 + 400 - 25, 110), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &overClose);
    QCOMPARE(canvas->toolTip(), QStringLiteral("关闭"));
    settle();
    QCOMPARE(counter.count, 0);
}

void CanvasPaintTest::dragRepaintsOnlyTheOverlay()
{
    Processor p(1000, 600);
    p.addWindow(100, 100, 200, 100, 0);
    p.addWindow(600, 400, 300, 150, 1);
    auto canvas = makeCanvas(p, 100);
    canvas->selectWindow(0);
    canvas->show();
    QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(200, 150), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &press);
    settle();
    PaintCounter counter;
    canvas->installEventFilter(&counter);
    QMouseEvent move(QEvent::MouseMove, QPoint(230, 170), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &move);
    settle();
    QCOMPARE(counter.count, 1);
    const QRect painted = counter.regions.at(0).boundingRect();
    QVERIFY2(painted.contains(QRect(130, 120, 200, 100)), qPrintable(QString("%1,%2 %3x%4").arg(painted.x()).arg(painted.y()).arg(painted.width()).arg(painted.height())));
    QVERIFY(!painted.intersects(QRect(600, 400, 300, 150)));  // the other window is not drawn again
    const QImage img = grabImage(*canvas);
    saveArtifact(img, QStringLiteral("canvas_drag_overlay"));
    // The overlay (blue, alpha 128) covers the new place.
    QVERIFY(near(img.pixelColor(320, 210), blend(Qt::white, Qt::blue, 128)));
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(230, 170), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &release);
}

void CanvasPaintTest::layoutPreviewAndMirroredText()
{
    Processor p(1000, 600);
    p.addSource(0, 2);
    JxKYRWindow &w = p.addWindow(50, 50, 450, 300, 0);
    w.Window_Rotation = 1;
    w.Window_StaticFrame = true;
    p.addWindow(520, 50, 450, 300, 1);
    auto canvas = makeCanvas(p, 100);
    canvas->selectWindow(1);
    const QImage normal = grabImage(*canvas);
    saveArtifact(normal, QStringLiteral("canvas_windows"));
    // Mirrored left to right: the text of window 0 stands at the right of its
    // block, window 1's at the left.
    auto darkIn = [](const QImage &img, const QRect &r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(img.pixel(x, y)) < 90;
        return n;
    };
    QVERIFY(darkIn(normal, QRect(400, 85, 90, 80)) > 20);
    QVERIFY(darkIn(normal, QRect(60, 85, 60, 80)) < 5);
    QVERIFY(darkIn(normal, QRect(530, 85, 60, 80)) > 20);
    // Title bars are white and not mirrored: the name starts at the left.
    QVERIFY(darkIn(normal, QRect(52, 52, 40, 28)) > 10);

    auto preview = makeCanvas(p, 100);
    preview->setLayoutPreview(true);
    const QImage numbers = grabImage(*preview);
    saveArtifact(numbers, QStringLiteral("canvas_layout_preview"));
    // No title bar: the top of the window is its fill colour.
    QVERIFY(near(numbers.pixelColor(70, 60), blend(Qt::white, CanvasStyle::windowFill(0), 100)));
    // The number is white, at the centre.
    int white = 0;
    for (int y = 180; y < 220; ++y)
        for (int x = 255; x < 295; ++x)
            white += numbers.pixelColor(x, y) == QColor(Qt::white);
    QVERIFY(white > 10);
}

void CanvasPaintTest::cachedPartsFollowTheirInputs()
{
    Processor p(1000, 600);
    p.addSource(0, 2);
    JxKYRWindow &w = p.addWindow(50, 50, 450, 300, 0);
    auto canvas = makeCanvas(p, 100);
    const QImage before = grabImage(*canvas);
    const QRect bar(52, 52, 200, 28), block(56, 80, 300, 80);  // clear of the centred name
    QCOMPARE(grabImage(*canvas).copy(bar), before.copy(bar));  // same inputs, same pixels

    canvas->setWindowName(0, QStringLiteral("讲台主画面"));
    const QImage renamed = grabImage(*canvas);
    QVERIFY(renamed.copy(bar) != before.copy(bar));
    QCOMPARE(renamed.copy(block), before.copy(block));

    // The processor moved the window's source: the text block follows, the
    // window stays where it is on the canvas.
    w.Window_Source = 9;
    p.addSource(9, 4).Source_CustName = L"VGA 讲台";
    canvas->picdata(0, true, false, false);
    const QImage refilled = grabImage(*canvas);
    saveArtifact(refilled, QStringLiteral("canvas_refilled"));
    QVERIFY(refilled.copy(block) != renamed.copy(block));
    canvas->setWindowFreeze(0, true);
    canvas->setWindowMirror(0, 3);
    QVERIFY(grabImage(*canvas).copy(block) != refilled.copy(block));
}

void CanvasPaintTest::titleBarButtonsFollowTheBarWidth()
{
    Processor p(1000, 600);
    p.addWindow(20, 20, 296, 150, 0);   // selected: bar 288
    p.addWindow(350, 20, 310, 150, 1);  // selected: bar 302
    p.addWindow(700, 20, 100, 150, 2);  // not selected: bar 98
    auto canvas = makeCanvas(p, 100);
    // Pixels of an icon: clearly away from white.
    auto ink = [](const QImage &img, const QRect &r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c.red() + c.green() + c.blue() < 3 * 255 - 150;
            }
        return n;
    };
    auto icon = [](int x, int y) { return QRect(x, y, 24, 24); };

    canvas->selectWindow(0);
    QImage img = grabImage(*canvas);
    saveArtifact(img, QStringLiteral("canvas_title_bars"));
    const int ax = 24, ay = 24 + 3, aw = 288;
    QCOMPARE(ink(img, icon(ax + 100, ay)), 0);           // window icon hidden
    QVERIFY(ink(img, icon(ax + aw - 165, ay)) > 20);     // settings
    QVERIFY(ink(img, icon(ax + aw - 95, ay)) > 20);      // lock (unlocked)
    QVERIFY(ink(img, icon(ax + aw - 30, ay)) > 20);      // close
    const int cx = 701, cy = 21 + 3, cw = 98;
    QVERIFY(ink(img, icon(cx + cw - 30, cy)) > 20);      // only the close button
    QCOMPARE(ink(img, icon(cx + cw - 65, cy)), 0);       // no full-screen button inside the bar
    QCOMPARE(ink(img, icon(cx + cw - 130, cy)), 0);      // nothing drawn left of the window

    canvas->selectWindow(1);
    img = grabImage(*canvas);
    QVERIFY(ink(img, icon(354 + 100, ay)) > 20);         // window icon of a 302-pixel bar
    QVERIFY(ink(img, icon(354 + 302 - 165, ay)) > 20);

    // Not editable: the bars show only the names.
    auto plain = makeCanvas(p, 100, false);
    plain->selectWindow(1);
    const QImage names = grabImage(*plain);
    QCOMPARE(ink(names, icon(354 + 302 - 30, ay)), 0);
    QCOMPARE(ink(names, icon(354 + 100, ay)), 0);
}

void CanvasPaintTest::uprightFillMatchesThePolygon()
{
    // The window fill takes a rectangle fill for upright windows; it must
    // colour exactly the pixels the antialiased polygon does.
    for (const QRect &r : {QRect(10, 20, 200, 100), QRect(0, 0, 1, 1), QRect(5, 7, 17, 2)}) {
        WinShow_Info rec;
        rec.index = 2;
        rec.show_Rect = r;
        rec.outline = CanvasGeometry::outlineOf(r);
        rec.handlePoints = CanvasGeometry::computeHandlePoints(rec.outline, CanvasGeometry::rotationPointOf(r));
        QImage viaPolygon(300, 200, QImage::Format_ARGB32_Premultiplied), viaFill = viaPolygon;
        viaPolygon.fill(Qt::white);
        viaFill.fill(Qt::white);
        {
            QPainter p(&viaPolygon);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(CanvasStyle::windowFill(2));
            p.drawPolygon(CanvasGeometry::handlePolygon(rec.handlePoints), Qt::OddEvenFill);
        }
        {
            QPainter p(&viaFill);
            p.setRenderHint(QPainter::Antialiasing);
            WindowPainter::fillWindow(p, rec);
        }
        QCOMPARE(viaFill, viaPolygon);
    }
}

// While a worker holds the records, the canvas paints from a picture of
// what its view showed at the hand-over: a screen a processor reports as
// 16000 x 700, shown at 100 % in a view of 900 x 500 as the main window
// shows it, is held as no more than the view, the view looks as before,
// and the next hand-over paints into the same memory. A part scrolled into
// view while held shows the background colour (the records are the
// worker's: no LED area or output frame of them), with the canvas's own
// windows on it; handed back, the canvas is whole again.
void CanvasPaintTest::heldPictureIsTheShownPart()
{
    Processor p(16000, 700);
    p.mode().m_vecOutput.push_back(std::make_unique<JxKYROutput>(0, 0, 0, 8000, 700));
    p.mode().m_vecOutput.push_back(std::make_unique<JxKYROutput>(1, 8000, 0, 8000, 700));
    p.addWindow(100, 100, 500, 300, 0);
    p.addWindow(8100, 100, 500, 300, 1);
    QWidget window;
    window.resize(900, 500);
    auto *area = new QScrollArea(&window);
    area->setGeometry(window.rect());
    const QColor background(40, 60, 80);
    QPalette palette = area->viewport()->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
    area->viewport()->setPalette(palette);
    area->viewport()->setAutoFillBackground(true);
    CustomWidget *canvas = makeCanvas(p, 100).release();
    area->setWidget(canvas);
    area->setWidgetResizable(false);
    area->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget *view = area->viewport();
    QCOMPARE(canvas->palette().color(canvas->backgroundRole()), background);
    const QRect shown = QRect(canvas->mapFrom(view, QPoint(0, 0)), view->size()) & canvas->rect();
    QCOMPARE(canvas->size(), QSize(16000, 700));
    QVERIFY(shown.width() < 900 && shown.height() < 500);
    const QImage before = view->grab().toImage();

    RecordOwnership::handToWorker(&p.controller);
    QVERIFY(canvas->isHeld());
    QCOMPARE(canvas->heldArea(), shown);
    QVERIFY2(canvas->heldPicture().width() <= view->width() && canvas->heldPicture().height() <= view->height(),
             qPrintable(QStringLiteral("%1 x %2").arg(canvas->heldPicture().width()).arg(canvas->heldPicture().height())));
    const auto memory = reinterpret_cast<quintptr>(canvas->heldPicture().constBits());
    const QImage held = view->grab().toImage();
    saveArtifact(held, QStringLiteral("canvas_held_shown"));
    QCOMPARE(held, before);

    // Scrolled to the line between the outputs: nothing of the held picture
    // is in view.
    area->horizontalScrollBar()->setValue(8000 - view->width() / 2);
    QVERIFY(!canvas->heldArea().intersects(QRect(canvas->mapFrom(view, QPoint(0, 0)), view->size())));
    const QImage scrolled = view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    saveArtifact(scrolled, QStringLiteral("canvas_held_scrolled"));
    const QRect second = canvas->getWindows()[1].show_Rect;
    const QPoint secondInView = canvas->mapTo(view, QPoint(second.left() + 250, second.bottom() - 20));
    QVERIFY(view->rect().contains(secondInView));
    QVERIFY2(near(scrolled.pixelColor(secondInView), blend(background, CanvasStyle::windowFill(1), 100)),
             qPrintable(describe(scrolled.pixelColor(secondInView))));
    const int separator = canvas->mapTo(view, QPoint(8000, 0)).x();
    for (int y = 0; y < scrolled.height(); y += 5)
        for (int x = separator - 3; x <= separator + 3; ++x)
            QVERIFY2(scrolled.pixelColor(x, y) == background,
                     qPrintable(QStringLiteral("(%1,%2) %3").arg(x).arg(y).arg(describe(scrolled.pixelColor(x, y)))));
    QCOMPARE(uitest::CountNear(scrolled, QColor(126, 42, 0)), 0);

    // Handed back: the whole canvas from the records again, the separator
    // in view.
    RecordOwnership::takeBack(&p.controller);
    QVERIFY(!canvas->isHeld());
    const QImage back = view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(uitest::CountNear(back, QColor(126, 42, 0)) > 50);

    // The next hold of a view of that size paints into the same memory.
    area->horizontalScrollBar()->setValue(0);
    RecordOwnership::handToWorker(&p.controller);
    QCOMPARE(canvas->heldArea(), shown);
    QCOMPARE(reinterpret_cast<quintptr>(canvas->heldPicture().constBits()), memory);
    QCOMPARE(view->grab().toImage(), before);
    RecordOwnership::takeBack(&p.controller);
}

QTEST_MAIN(CanvasPaintTest)
#include "canvaspaint_test.moc"
