// Mouse, keyboard and drop editing on the canvas, driven by synthetic events
// as the operator would (a held button is only in events made by hand).
#include "canvas_fixture.h"

#include "ui/canvas/SourceDragMime.h"
#include "ui/support/MouseEvents.h"

#include <QMenu>
#include <QMimeData>

using namespace canvastest;

namespace {

using mouse::dragTo;
using mouse::press;
using mouse::release;

void drag(QWidget *w, const QPoint &from, const QPoint &to)
{
    press(w, from);
    const QPoint mid = (from + to) / 2;
    dragTo(w, mid);
    dragTo(w, to);
    release(w, to);
}

// Signals an edit leaves behind.
struct Spies
{
    QSignalSpy full, select, id, close, edit, drop;
    explicit Spies(CustomWidget *c)
        : full(c, &CustomWidget::winFullScreen), select(c, &CustomWidget::SelectArea),
          id(c, &CustomWidget::winIdValue), close(c, &CustomWidget::winclose),
          edit(c, &CustomWidget::winEditSignal), drop(c, &CustomWidget::dropevent)
    {
    }
};

} // namespace

class CanvasEditTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { useInterfaceFont(); }
    void resizeByHandleConvertsBack();
    void resizeBelowSixteenChangesNothing();
    void movePastTheEdgesStops();
    void dragToTheRightEdgeStaysWithinTheLed();
    void pressOnEmptyCanvasDeselectsAtRelease();
    void pressesNearAnEdgeFindTheirWindow();
    void buttonsAndLock();
    void notEditableOnlySelects();
    void keyNudgeIsAFullEdit();
    void dropsNeedTheSourceTreeType();
    void contextMenuPopsUp();
};

void CanvasEditTest::resizeByHandleConvertsBack()
{
    Processor p(1000, 600);
    p.addWindow(100, 100, 400, 200, 0);
    auto canvas = makeCanvas(p, 50);  // window at canvas (50, 50, 200, 100)
    canvas->selectWindow(0);
    Spies s(canvas.get());
    // Right-edge handle at (249, 99): 200 canvas pixels become 260.
    drag(canvas.get(), QPoint(249, 99), QPoint(309, 99));
    const WinShow_Info r = canvas->getWindows()[0];
    QCOMPARE(r.show_Rect, QRect(50, 50, 260, 100));
    QCOMPARE(r.original_Rect, QRect(100, 100, 400 + 120, 200));
    QCOMPARE(r.texts.labelText, QStringLiteral("[100,100] 520x200"));
    QCOMPARE(r.handlePoints[5], QPoint(309, 99));
    QCOMPARE(s.full.count(), 1);
    QCOMPARE(s.full.at(0).at(0).toBool(), false);
    QCOMPARE(s.select.count(), 1);
    QCOMPARE(s.id.at(0).at(0).toInt(), 0);
    saveArtifact(grabImage(*canvas), QStringLiteral("canvas_after_resize"));

    // The top-left corner dragged up and left in one move ends under the
    // pointer; the right and bottom edges keep their LED numbers.
    press(canvas.get(), QPoint(50, 50));
    dragTo(canvas.get(), QPoint(30, 40));
    release(canvas.get(), QPoint(30, 40));
    const WinShow_Info c = canvas->getWindows()[0];
    QCOMPARE(c.show_Rect, QRect(QPoint(30, 40), QPoint(309, 149)));
    QCOMPARE(c.original_Rect, QRect(60, 80, 620 - 60, 300 - 80));
}

void CanvasEditTest::resizeBelowSixteenChangesNothing()
{
    Processor p(1000, 600);
    p.addWindow(100, 100, 400, 200, 0);
    auto canvas = makeCanvas(p, 50);
    canvas->selectWindow(0);
    Spies s(canvas.get());
    // Bottom-right corner pulled to 13 pixels from the bottom-left corner.
    press(canvas.get(), QPoint(249, 149));
    dragTo(canvas.get(), QPoint(60, 140));
    release(canvas.get(), QPoint(60, 140));
    const WinShow_Info r = canvas->getWindows()[0];
    QCOMPARE(r.show_Rect, QRect(50, 50, 200, 100));
    QCOMPARE(r.original_Rect, QRect(100, 100, 400, 200));
    QCOMPARE(s.full.count(), 0);
    QCOMPARE(s.select.count(), 1);
    // The bottom edge pulled to 15 high keeps the last accepted rectangle.
    press(canvas.get(), QPoint(150, 149));
    dragTo(canvas.get(), QPoint(150, 120));  // 71 high: accepted
    dragTo(canvas.get(), QPoint(150, 64));   // 15 high: ignored
    release(canvas.get(), QPoint(150, 64));
    QCOMPARE(canvas->getWindows()[0].show_Rect, QRect(50, 50, 200, 71));
    QCOMPARE(s.full.count(), 1);
}

void CanvasEditTest::movePastTheEdgesStops()
{
    Processor p(1000, 600);
    p.addWindow(100, 100, 400, 200, 0);
    auto canvas = makeCanvas(p, 50);  // drawing rectangle 500 x 300
    canvas->selectWindow(0);
    Spies s(canvas.get());
    drag(canvas.get(), QPoint(150, 99), QPoint(1150, 1099));
    const WinShow_Info r = canvas->getWindows()[0];
    // On the last column (499) and the last row (299), flush with the LED.
    QCOMPARE(r.show_Rect, QRect(300, 200, 200, 100));
    QCOMPARE(r.show_Rect.right(), canvas->getDrawRect().right());
    QCOMPARE(r.show_Rect.bottom(), canvas->getDrawRect().bottom());
    QCOMPARE(r.original_Rect, QRect(600, 400, 400, 200));
    QCOMPARE(r.texts.labelText, QStringLiteral("[600,400] 400x200"));
    QCOMPARE(s.full.count(), 1);

    drag(canvas.get(), QPoint(350, 250), QPoint(-500, -500));
    QCOMPARE(canvas->getWindows()[0].show_Rect, QRect(0, 0, 200, 100));
    QCOMPARE(canvas->getWindows()[0].original_Rect, QRect(0, 0, 400, 200));
}

void CanvasEditTest::dragToTheRightEdgeStaysWithinTheLed()
{
    Processor p(1920, 1080);
    p.addWindow(101, 51, 640, 360, 0);
    auto canvas = makeCanvas(p, 78);
    canvas->selectWindow(0);
    QCOMPARE(canvas->getWindows()[0].show_Rect, QRect(79, 40, 499, 281));
    Spies s(canvas.get());
    // Right edge (577, 180) to past the drawing rectangle's end (1497): the
    // window ends flush with the LED screen, at x 101 still.
    drag(canvas.get(), QPoint(577, 180), QPoint(1700, 180));
    WinShow_Info r = canvas->getWindows()[0];
    QCOMPARE(r.original_Rect, QRect(101, 51, 1819, 360));
    QCOMPARE(r.texts.labelText, QStringLiteral("[101,51] 1819x360"));
    QCOMPARE(r.show_Rect.right(), canvas->getDrawRect().right());
    QCOMPARE(s.full.count(), 1);

    // Moves at this scale end flush too, whatever the canvas rounding.
    canvas->setWindowRect(0, 101, 51, 641, 361);
    canvas->selectWindow(0);
    auto body = [&] { return canvas->getWindows()[0].show_Rect.center() + QPoint(0, 40); };
    for (int i = 0; i < 3; ++i) {
        drag(canvas.get(), body(), body() + QPoint(1900, 1900));
        r = canvas->getWindows()[0];
        QCOMPARE(r.original_Rect, QRect(1920 - 641, 1080 - 361, 641, 361));
        QCOMPARE(r.show_Rect.bottomRight(), canvas->getDrawRect().bottomRight());
        drag(canvas.get(), body(), body() - QPoint(1900, 1900));
        QCOMPARE(canvas->getWindows()[0].original_Rect, QRect(0, 0, 641, 361));
    }
    saveArtifact(grabImage(*canvas), QStringLiteral("canvas_right_edge_078"));
}

void CanvasEditTest::pressOnEmptyCanvasDeselectsAtRelease()
{
    Processor p(1000, 600);
    p.addWindow(100, 100, 400, 200, 0);
    p.addWindow(100, 400, 200, 100, 1);
    p.addWindow(600, 100, 200, 100, 2);
    auto canvas = makeCanvas(p, 100);
    canvas->selectWindow(2);
    Spies s(canvas.get());
    press(canvas.get(), QPoint(950, 550));
    QCOMPARE(canvas->selectedIndex(), 2);
    QCOMPARE(s.id.count(), 1);
    QCOMPARE(s.id.at(0).at(0).toInt(), 2);
    dragTo(canvas.get(), QPoint(940, 540));
    release(canvas.get(), QPoint(940, 540));
    QCOMPARE(canvas->selectedIndex(), -1);
    QCOMPARE(s.select.count(), 0);
    QCOMPARE(s.full.count(), 0);
    // A press with nothing selected picks.
    press(canvas.get(), QPoint(200, 450));
    release(canvas.get(), QPoint(200, 450));
    QCOMPARE(canvas->selectedIndex(), 1);
    QCOMPARE(s.select.count(), 1);
}

void CanvasEditTest::pressesNearAnEdgeFindTheirWindow()
{
    Processor p(1000, 600);
    p.addWindow(100, 100, 200, 100, 0);  // 0: 100..299
    p.addWindow(300, 100, 200, 100, 1);  // 1: 300..499, its neighbour on the right
    auto canvas = makeCanvas(p, 100);
    QSignalSpy selected(canvas.get(), &CustomWidget::SelectArea);
    // Nothing selected: a press on window 0's last column or row picks it.
    canvas->selectWindow(0);
    press(canvas.get(), QPoint(600, 500));
    release(canvas.get(), QPoint(600, 500));
    QCOMPARE(canvas->selectedIndex(), -1);
    for (const QPoint at : {QPoint(299, 150), QPoint(150, 199)}) {
        press(canvas.get(), at);
        release(canvas.get(), at);
        QCOMPARE(canvas->selectedIndex(), 0);
        press(canvas.get(), QPoint(600, 500));
        release(canvas.get(), QPoint(600, 500));
    }
    // Window 0 selected: its right-edge box reaches 4 pixels over window 1;
    // a press there drags window 0's edge, window 1 stays as it is.
    canvas->selectWindow(0);
    selected.clear();
    drag(canvas.get(), QPoint(303, 150), QPoint(350, 150));
    QCOMPARE(selected.last().at(0).toInt(), 0);
    QCOMPARE(canvas->getWindows()[0].show_Rect, QRect(QPoint(100, 100), QPoint(350, 199)));
    QCOMPARE(canvas->getWindows()[1].show_Rect, QRect(300, 100, 200, 100));
    // Beyond the box the neighbour is picked.
    press(canvas.get(), QPoint(360, 150));
    release(canvas.get(), QPoint(360, 150));
    QCOMPARE(canvas->selectedIndex(), 1);
}

void CanvasEditTest::buttonsAndLock()
{
    Processor p(1000, 600);
    p.addWindow(100, 100, 400, 200, 0);
    p.addWindow(700, 400, 60, 100, 1);  // 30 canvas pixels wide at 50 %
    auto canvas = makeCanvas(p, 50);   // window 0 at (50, 50, 200, 100)
    canvas->selectWindow(0);
    Spies s(canvas.get());
    auto click = [&](const QPoint &pt) {
        press(canvas.get(), pt);
        release(canvas.get(), pt);
    };
    click(QPoint(50 + 200 - 30 + 5, 58));   // close
    QCOMPARE(s.close.count(), 1);
    QCOMPARE(s.close.at(0).at(0).toInt(), 0);
    click(QPoint(50 + 200 - 65 + 5, 58));   // full screen
    QCOMPARE(s.full.count(), 1);
    QCOMPARE(s.full.at(0).at(0).toBool(), true);
    click(QPoint(50 + 200 - 130 + 5, 58));  // edit
    QCOMPARE(s.edit.count(), 1);
    // A button press keeps the selection (the release reports it).
    QCOMPARE(canvas->selectedIndex(), 0);
    QCOMPARE(s.select.count(), 3);

    click(QPoint(50 + 200 - 95 + 5, 58));   // lock
    QVERIFY(canvas->getWindows()[0].texts.lock);
    // Locked: the body does not drag and the other buttons do nothing.
    drag(canvas.get(), QPoint(150, 120), QPoint(200, 140));
    QCOMPARE(canvas->getWindows()[0].show_Rect, QRect(50, 50, 200, 100));
    click(QPoint(50 + 200 - 30 + 5, 58));
    click(QPoint(50 + 200 - 130 + 5, 58));
    QCOMPARE(s.close.count(), 1);
    QCOMPARE(s.edit.count(), 1);
    click(QPoint(50 + 200 - 95 + 5, 58));   // unlock
    QVERIFY(!canvas->getWindows()[0].texts.lock);

    // The close button of a window 30 canvas pixels wide does nothing.
    canvas->selectWindow(1);
    QCOMPARE(canvas->getWindows()[1].show_Rect.width(), 30);
    click(QPoint(350 + 30 - 30 + 5, 200 + 8));
    QCOMPARE(s.close.count(), 1);
}

void CanvasEditTest::notEditableOnlySelects()
{
    Processor p(1000, 600);
    p.addWindow(100, 100, 400, 200, 0);
    p.addWindow(600, 300, 200, 200, 1);
    auto canvas = makeCanvas(p, 100, false);
    canvas->selectWindow(0);
    Spies s(canvas.get());
    drag(canvas.get(), QPoint(300, 200), QPoint(350, 250));
    QCOMPARE(canvas->getWindows()[0].show_Rect, QRect(100, 100, 400, 200));
    QCOMPARE(s.id.count(), 0);
    QCOMPARE(s.full.count(), 0);
    QCOMPARE(s.select.count(), 1);
    press(canvas.get(), QPoint(700, 400));
    release(canvas.get(), QPoint(700, 400));
    QCOMPARE(s.select.last().at(0).toInt(), 1);
}

void CanvasEditTest::keyNudgeIsAFullEdit()
{
    Processor p(1000, 600);
    p.addWindow(100, 100, 400, 200, 0);
    auto canvas = makeCanvas(p, 50);
    canvas->selectWindow(0);
    Spies s(canvas.get());
    QTest::keyClick(canvas.get(), Qt::Key_Right);
    // One step is what a canvas pixel is worth: 1 / 0.5 = 2 LED pixels.
    QCOMPARE(canvas->getWindows()[0].show_Rect, QRect(51, 50, 200, 100));
    QCOMPARE(canvas->getWindows()[0].original_Rect, QRect(102, 100, 400, 200));
    QCOMPARE(canvas->getWindows()[0].texts.labelText, QStringLiteral("[102,100] 400x200"));
    QCOMPARE(s.full.count(), 1);
    QCOMPARE(s.full.at(0).at(0).toBool(), false);
    // Against the edge nothing changes and nothing is reported.
    for (int i = 0; i < 60; ++i)
        QTest::keyClick(canvas.get(), Qt::Key_Up);
    QCOMPARE(canvas->getWindows()[0].show_Rect.top(), 0);
    QCOMPARE(canvas->getWindows()[0].original_Rect.top(), 0);
    const int reports = s.full.count();
    QTest::keyClick(canvas.get(), Qt::Key_Up);
    QTest::keyClick(canvas.get(), Qt::Key_Delete);
    QCOMPARE(s.full.count(), reports);
    // A locked window is not nudged.
    canvas->picdata(0, true, true, false);
    canvas->selectWindow(0);
    const QRect before = canvas->getWindows()[0].show_Rect;
    QTest::keyClick(canvas.get(), Qt::Key_Left);
    QCOMPARE(canvas->getWindows()[0].show_Rect, before);
}

void CanvasEditTest::dropsNeedTheSourceTreeType()
{
    Processor p(1000, 600);
    p.addWindow(100, 100, 400, 200, 0);
    p.addWindow(600, 300, 200, 200, 1);
    auto canvas = makeCanvas(p, 100);
    Spies s(canvas.get());

    QMimeData ours;
    ours.setData(sourceTreeMimeType(), QByteArray("3"));
    QMimeData other;
    other.setText(QStringLiteral("HDMI1"));

    // Drops reach the widget whose drag enter was accepted last, as in a
    // real drag.
    QDragEnterEvent enterOther(QPoint(700, 400), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &enterOther);
    QVERIFY(!enterOther.isAccepted());
    QDragEnterEvent enterOurs(QPoint(700, 400), Qt::CopyAction, &ours, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &enterOurs);
    QVERIFY(enterOurs.isAccepted());

    QDropEvent dropOther(QPointF(700, 400), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &dropOther);
    QVERIFY(!dropOther.isAccepted());
    QCOMPARE(s.drop.count(), 0);
    QCOMPARE(s.select.count(), 0);

    // A selected window and a drop onto another: that one is selected and reported.
    canvas->selectWindow(0);
    QApplication::sendEvent(canvas.get(), &enterOurs);  // a new drag
    QDropEvent dropOurs(QPointF(700, 400), Qt::CopyAction, &ours, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &dropOurs);
    QVERIFY(dropOurs.isAccepted());
    QCOMPARE(s.select.count(), 1);
    QCOMPARE(s.select.at(0).at(0).toInt(), 1);
    QCOMPARE(s.drop.count(), 1);
    QCOMPARE(canvas->selectedIndex(), 1);

    // Without a selection a drop only says so.
    auto fresh = std::make_unique<CustomWidget>(&p.controller, 256, 256);
    Spies f(fresh.get());
    QDragEnterEvent enterFresh(QPoint(10, 10), Qt::CopyAction, &ours, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(fresh.get(), &enterFresh);
    QDropEvent dropFresh(QPointF(10, 10), Qt::CopyAction, &ours, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(fresh.get(), &dropFresh);
    QCOMPARE(f.drop.count(), 1);
    QCOMPARE(f.select.count(), 0);

    // A canvas without a controller takes no drops.
    CustomWidget orphan(nullptr, 256, 256);
    QDragEnterEvent enterOrphan(QPoint(10, 10), Qt::CopyAction, &ours, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&orphan, &enterOrphan);
    QVERIFY(!enterOrphan.isAccepted());
}

void CanvasEditTest::contextMenuPopsUp()
{
    Processor p(1000, 600);
    p.addWindow(100, 100, 400, 200, 0);
    auto canvas = makeCanvas(p, 50);
    canvas->selectWindow(0);
    QContextMenuEvent none(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(10, 10));
    QApplication::sendEvent(canvas.get(), &none);  // no menu: nothing happens
    QMenu menu;
    menu.addAction(QStringLiteral("镜像"));
    canvas->setContextMenu(&menu);
    QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(100, 80), QPoint(300, 200));
    QApplication::sendEvent(canvas.get(), &right);
    // Shown without a nested event loop: we are back here with it open.
    QVERIFY(menu.isVisible());
    menu.hide();
    // The settings button opens the same menu.
    press(canvas.get(), QPoint(50 + 200 - 165 + 5, 58));
    release(canvas.get(), QPoint(50 + 200 - 165 + 5, 58));
    QVERIFY(menu.isVisible());
    menu.hide();
}

QTEST_MAIN(CanvasEditTest)
#include "canvasedit_test.moc"
