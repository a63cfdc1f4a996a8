// The main window's canvas under the operator's pointer, with an emulated
// processor of sixteen windows tiled four by four behind it: every handle of
// a window with neighbours on all sides pressed where its box reaches over a
// neighbour and dragged, pushes against the screen's edges, a drop, a click
// that changes nothing, the arrow keys after a click on the canvas, and the
// processor's registers after every edit.

#include "ui/canvas/CanvasEditRules.h"
#include "ui/canvas/CanvasGeometry.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/MouseEvents.h"
#include "ui/support/WindowTests.h"

#include "ui_MainWindow.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr uint16_t kSixteenWindows = 32016;  // UIW-16: 4 x 4 windows of a quarter screen each
constexpr int kCentre = 5;                    // column 1, row 1: neighbours on every side
constexpr uint32_t kWindowRect = 10;          // X, Y, W, H words of a window record

QString Le16(int v)
{
    return QString("%1 %2").arg(v & 0xFF, 2, 16, QChar('0')).arg((v >> 8) & 0xFF, 2, 16, QChar('0'));
}

// Which edges a handle carries: 0 top-left, then round the window down the
// left edge (1), to the bottom-left (2), bottom (3), bottom-right (4), right
// (5), top-right (6) and top (7).
struct Edges
{
    bool left, top, right, bottom;
};

Edges EdgesOf(int handle)
{
    return {handle <= 2, handle == 0 || handle == 6 || handle == 7, handle >= 4 && handle <= 6,
            handle >= 2 && handle <= 4};
}

// From the window towards the outside at a handle: the press lands 3 pixels
// beyond the window's edge, on the neighbour, inside the handle's box.
QPoint Outward(int handle)
{
    const Edges e = EdgesOf(handle);
    return QPoint(e.left ? -3 : e.right ? 3 : 0, e.top ? -3 : e.bottom ? 3 : 0);
}

// The LED edge lies within one LED step (what a canvas pixel is worth) of the
// middle of the pixel under the pointer.
bool WithinOneStep(int ledEdge, int pointer, double scale)
{
    return std::abs(ledEdge - (pointer + 0.5) / scale) <= 1.0 / scale + 1e-9;
}

} // namespace

class MainWindowCanvasTest : public QObject
{
    Q_OBJECT

    uitest::MainWindowBench m_bench;
    uitest::EmulatedProcessor &m_processor = m_bench.processor;
    std::unique_ptr<MainWindow> &m_window = m_bench.window;

    CustomWidget *canvas() { return m_window->canvas(); }
    JxKYRModeParas &mode() { return *m_bench.controller->CurrentMode; }

    // The sixteen-window processor on an LED screen of width x height, its
    // windows tiled four by four.
    void open(int width, int height)
    {
        std::vector<std::pair<uint32_t, QByteArray>> words;
        words.push_back({0x560, ("0000 " + Le16(width) + " " + Le16(height)).toLatin1()});
        for (int w = 0; w < 16; ++w)
            words.push_back({uitest::windowRecord(w) + kWindowRect, rectWords(tile(w, width, height))});
        std::vector<std::pair<uint32_t, const char *>> registers;
        for (const auto &[address, bytes] : words)
            registers.push_back({address, bytes.constData()});
        QVERIFY(m_bench.open("mainwindow/uiw16.txt", kSixteenWindows, registers));
        QVERIFY(canvas());
    }

    static QRect tile(int w, int width, int height)
    {
        return QRect((w % 4) * width / 4, (w / 4) * height / 4, width / 4, height / 4);
    }

    static QByteArray rectWords(const QRect &r)
    {
        return (Le16(r.x()) + " " + Le16(r.y()) + " " + Le16(r.width()) + " " + Le16(r.height())).toLatin1();
    }

    // Window w's rectangle in the processor's registers.
    QRect registered(int w)
    {
        const std::vector<uint8_t> b = m_processor.dev().readRegisters(uitest::windowRecord(w) + kWindowRect, 8);
        auto word = [&b](int i) { return int(b[2 * i] | (b[2 * i + 1] << 8)); };
        return QRect(word(0), word(1), word(2), word(3));
    }

    QRect recorded(int w)
    {
        const JxKYRWindow &win = *mode().m_vecWindow[std::size_t(w)];
        return QRect(win.Window_X, win.Window_Y, win.Window_W, win.Window_H);
    }

    // Window w back at `led` on the processor, in the records and on the
    // canvas, selected by a click on its middle, with an empty request log.
    void place(int w, const QRect &led)
    {
        JxKYRWindow &win = *mode().m_vecWindow[std::size_t(w)];
        win.Window_X = uint16_t(led.x());
        win.Window_Y = uint16_t(led.y());
        win.Window_W = uint16_t(led.width());
        win.Window_H = uint16_t(led.height());
        m_processor.dev().writeRegisters(uitest::windowRecord(w) + kWindowRect,
                                         testsupport::hex(rectWords(led).toStdString()));
        canvas()->setWindowRect(w, led.x(), led.y(), led.width(), led.height());
        const QPoint middle = canvas()->getWindows()[w].show_Rect.center();
        mouse::press(canvas(), middle);
        mouse::release(canvas(), middle);
        QCOMPARE(m_window->selectedWindow(), uint16_t(w));
        m_processor.dev().clearLog();
    }

    void drag(const QPoint &from, const QPoint &by)
    {
        mouse::press(canvas(), from);
        mouse::dragTo(canvas(), from + by / 2);
        mouse::dragTo(canvas(), from + by);
        mouse::release(canvas(), from + by);
        // The edit goes to the processor on the worker.
        QVERIFY(FinishWorkers());
    }

    // After an edit of window w: the processor holds what the canvas and the
    // records hold, only window w's record was written, and every other
    // window is where it was.
    void checkOnlyEdited(int w, const QVector<WinShow_Info> &start, const QString &what)
    {
        const QByteArray why = what.toUtf8();
        QTRY_COMPARE_WITH_TIMEOUT(registered(w), canvas()->getWindows()[w].original_Rect, 2000);
        QVERIFY2(recorded(w) == registered(w), why.constData());
        for (const QString &line : m_processor.changes()) {
            if (!line.startsWith("write "))
                continue;
            const QStringList parts = line.split(' ');
            const uint32_t address = parts.at(1).toUInt(nullptr, 16), length = parts.at(2).toUInt();
            QVERIFY2(address >= uitest::windowRecord(w) && address + length <= uitest::windowRecord(w + 1),
                     qPrintable(what + ": " + line));
        }
        const QVector<WinShow_Info> now = canvas()->getWindows();
        for (int other = 0; other < 16; ++other) {
            if (other == w)
                continue;
            QVERIFY2(now[other].original_Rect == start[other].original_Rect, why.constData());
            QVERIFY2(now[other].show_Rect == start[other].show_Rect, why.constData());
            QVERIFY2(recorded(other) == start[other].original_Rect, why.constData());
        }
        // The canvas shows the processor's numbers as they came back.
        QVERIFY2(now[w].show_Rect == CanvasGeometry::ledToCanvas(now[w].original_Rect, canvas()->scale()),
                 why.constData());
    }

private slots:
    void initTestCase()
    {
        std::string why;
        if (!uitest::prepareWindowTests(&why))
            QSKIP(why.c_str());
    }

    void cleanup() { m_bench.close(); }

    void handlesMovesAndPushes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("percent");
        for (const QSize led : {QSize(1920, 1080), QSize(3840, 2160)})
            for (int percent : {19, 38, 67})
                QTest::addRow("%dx%d at %d %%", led.width(), led.height(), percent)
                    << led.width() << led.height() << percent;
    }

    void handlesMovesAndPushes()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, percent);
        open(width, height);
        canvas()->setScale(float(percent));
        const double s = canvas()->scale();
        const QRect draw = canvas()->getDrawRect();
        const QVector<WinShow_Info> start = canvas()->getWindows();
        const QRect home = tile(kCentre, width, height);
        QCOMPARE(start[kCentre].original_Rect, home);

        // Every handle, pressed beyond the window's edge where its box lies
        // over a neighbour, and dragged out and in, straight and aslant.
        for (int handle = 0; handle < 8; ++handle) {
            for (const QPoint d : {QPoint(30, 30), QPoint(-30, -30), QPoint(60, -60), QPoint(-60, 60)}) {
                place(kCentre, home);
                const QString what = QString("handle %1 by (%2, %3)").arg(handle).arg(d.x()).arg(d.y());
                const WinShow_Info before = canvas()->getWindows()[kCentre];
                const QPoint from = before.handlePoints[std::size_t(handle)] + Outward(handle);
                drag(from, d);
                checkOnlyEdited(kCentre, start, what);

                const WinShow_Info after = canvas()->getWindows()[kCentre];
                const QRect &led = after.original_Rect, &was = before.original_Rect;
                // A pointer beyond the drawing rectangle holds the edge on its
                // border.
                const QPoint p(std::clamp(from.x() + d.x(), draw.left(), draw.right()),
                               std::clamp(from.y() + d.y(), draw.top(), draw.bottom()));
                const Edges e = EdgesOf(handle);
                // Where the pointer leaves the dragged sides their 16 pixels,
                // the edges end under it; else the window keeps that much.
                const QRect &c = before.show_Rect;
                const int l = e.left ? p.x() : c.left(), r = e.right ? p.x() : c.right();
                const int t = e.top ? p.y() : c.top(), b = e.bottom ? p.y() : c.bottom();
                const bool followed = (!(e.left || e.right) || r - l >= CanvasEditRules::kMinResizeLength) &&
                                      (!(e.top || e.bottom) || b - t >= CanvasEditRules::kMinResizeLength);
                auto check = [&](bool dragged, int ledEdge, int oldEdge, int canvasEdge, int pointer, bool far) {
                    if (!dragged) {
                        QVERIFY2(ledEdge == oldEdge, qPrintable(what + ": an edge it does not carry moved"));
                    } else if (followed) {
                        QVERIFY2(WithinOneStep(ledEdge, pointer, s),
                                 qPrintable(what + QString(": LED edge %1, pointer %2").arg(ledEdge).arg(pointer)));
                        QVERIFY2(canvasEdge == pointer + (far ? 1 : 0), qPrintable(what + ": not under the pointer"));
                    }
                };
                check(e.left, led.left(), was.left(), after.show_Rect.left(), p.x(), false);
                check(e.top, led.top(), was.top(), after.show_Rect.top(), p.y(), false);
                check(e.right, led.x() + led.width(), was.x() + was.width(),
                      after.show_Rect.x() + after.show_Rect.width(), p.x(), true);
                check(e.bottom, led.y() + led.height(), was.y() + was.height(),
                      after.show_Rect.y() + after.show_Rect.height(), p.y(), true);
                if (!followed) {
                    QVERIFY2(after.show_Rect.width() > CanvasEditRules::kMinResizeLength &&
                                 after.show_Rect.height() > CanvasEditRules::kMinResizeLength,
                             qPrintable(what + ": below the minimum"));
                }
            }
        }

        // Pushed against each edge, by its body or by the handle on that
        // side: flush with the LED screen's edge.
        struct Push
        {
            QPoint by;
            int handle;  // the side handle towards the push
        };
        const Push pushes[] = {{QPoint(5000, 0), 5}, {QPoint(-5000, 0), 1}, {QPoint(0, 5000), 3}, {QPoint(0, -5000), 7}};
        for (const Push &push : pushes) {
            for (bool byHandle : {false, true}) {
                place(kCentre, home);
                const QString what = QString("pushed by (%1, %2)%3")
                                         .arg(push.by.x())
                                         .arg(push.by.y())
                                         .arg(byHandle ? " by its handle" : "");
                const WinShow_Info before = canvas()->getWindows()[kCentre];
                drag(byHandle ? before.handlePoints[std::size_t(push.handle)] : before.show_Rect.center(), push.by);
                checkOnlyEdited(kCentre, start, what);
                const QRect led = canvas()->getWindows()[kCentre].original_Rect;
                const QRect shown = canvas()->getWindows()[kCentre].show_Rect;
                if (!byHandle)
                    QVERIFY2(led.size() == home.size(), qPrintable(what));
                if (push.by.x() > 0) {
                    QVERIFY2(led.x() + led.width() == width, qPrintable(what));
                    QVERIFY2(shown.right() == draw.right(), qPrintable(what));
                } else if (push.by.x() < 0) {
                    QVERIFY2(led.x() == 0 && shown.left() == draw.left(), qPrintable(what));
                } else if (push.by.y() > 0) {
                    QVERIFY2(led.y() + led.height() == height, qPrintable(what));
                    QVERIFY2(shown.bottom() == draw.bottom(), qPrintable(what));
                } else {
                    QVERIFY2(led.y() == 0 && shown.top() == draw.top(), qPrintable(what));
                }
            }
        }

        // A drop lands where it was dropped and keeps the window's size;
        // the main window's refresh from the records leaves it there.
        place(kCentre, home);
        const QRect dropFrom = canvas()->getWindows()[kCentre].show_Rect;
        drag(dropFrom.center(), QPoint(37, -23));
        checkOnlyEdited(kCentre, start, "dropped");
        QCOMPARE(canvas()->getWindows()[kCentre].show_Rect.topLeft(), dropFrom.topLeft() + QPoint(37, -23));
        QCOMPARE(canvas()->getWindows()[kCentre].original_Rect.size(), home.size());

        // A window at numbers the canvas cannot show keeps them through a
        // click on its body and on a handle: nothing is sent.
        const QRect odd(home.x() + 1, home.y() + 1, home.width() - 1, home.height() - 1);
        place(kCentre, odd);
        const WinShow_Info oddRecord = canvas()->getWindows()[kCentre];
        for (const QPoint at : {oddRecord.show_Rect.center(), oddRecord.handlePoints[4]}) {
            mouse::press(canvas(), at);
            mouse::release(canvas(), at);
        }
        QCOMPARE(canvas()->getWindows()[kCentre].original_Rect, odd);
        QCOMPARE(recorded(kCentre), odd);
        QVERIFY(m_processor.changes().isEmpty());
        SaveArtifact(canvas(), QString("mainwindow_canvas_%1x%2_%3").arg(width).arg(height).arg(percent));
    }

    // A click on the canvas gives it the keyboard; each arrow key moves the
    // selected window by what a canvas pixel is worth and sends it.
    void arrowKeysNudgeAfterAClick()
    {
        open(1920, 1080);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        const QVector<WinShow_Info> start = canvas()->getWindows();
        const QRect home = start[kCentre].original_Rect;
        QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, start[kCentre].show_Rect.center());
        QCOMPARE(QApplication::focusWidget(), canvas());
        QCOMPARE(m_window->selectedWindow(), uint16_t(kCentre));
        QVERIFY(m_processor.changes().isEmpty());

        const QPoint step = canvas()->mapToLed(1, 1);
        QVERIFY(step.x() > 1);  // the fitted canvas is smaller than the screen
        struct Key
        {
            Qt::Key key;
            QPoint by;
        };
        const Key keys[] = {{Qt::Key_Right, QPoint(step.x(), 0)},
                            {Qt::Key_Down, QPoint(step.x(), step.y())},
                            {Qt::Key_Left, QPoint(0, step.y())},
                            {Qt::Key_Up, QPoint(0, 0)}};
        for (const Key &k : keys) {
            m_processor.dev().clearLog();
            QTest::keyClick(QApplication::focusWidget(), k.key);
            QVERIFY(FinishWorkers());   // the nudge goes to the processor on the worker
            QCOMPARE(canvas()->getWindows()[kCentre].original_Rect, home.translated(k.by));
            checkOnlyEdited(kCentre, start, QString("key %1").arg(k.key));
            QVERIFY(!m_processor.changes().isEmpty());
            QCOMPARE(m_window->form()->label_tishi->text(), uitest::T("编辑视频处理器当前选中画面参数成功! "));
        }
        QCOMPARE(QApplication::focusWidget(), canvas());
    }

    // The sixteen windows as a new operator sees them in the smallest main
    // window: every window's texts inside its own tile, a name too long for
    // its title bar ended before the bar's icons.
    void sixteenWindowsAtTheSmallestWindow()
    {
        open(1920, 1080);
        QCOMPARE(m_window->size(), QSize(1280, 768));
        const QVector<WinShow_Info> windows = canvas()->getWindows();
        QCOMPARE(windows.size(), 16);
        QCOMPARE(windows[6].name, uitest::T("会议室左侧拼接大屏主画面"));
        // Selected, window 6's bar shows its buttons; the name stops before
        // the first of them.
        emit canvas()->SelectArea(6);
        canvas()->selectWindow(6);
        const QImage image = canvas()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QRect r = windows[6].show_Rect;
        const int bar = CanvasEditRules::selectedBarWidth(r);
        const int nameEnd = r.left() + 4 + CanvasEditRules::barNameWidth(bar, true);
        int darkBeforeIcon = 0;
        for (int y = r.top() + 6; y < r.top() + 30; ++y)
            for (int x = nameEnd - 2; x < nameEnd; ++x)
                darkBeforeIcon += qGray(image.pixel(x, y)) < 128;
        QCOMPARE(darkBeforeIcon, 0);
        // No window's white centred name lies over its own text lines.
        for (int w = 0; w < 16; ++w) {
            const QRect body = windows[w].show_Rect.adjusted(6, 34, -6, -6);
            int whiteOnLines = 0;
            for (int y = body.top(); y <= body.bottom(); ++y) {
                bool line = false;
                int white = 0;
                for (int x = body.left(); x <= body.right(); ++x) {
                    const QRgb px = image.pixel(x, y);
                    line = line || qGray(px) < 90;
                    white += qRed(px) >= 250 && qGreen(px) >= 250 && qBlue(px) >= 250;
                }
                whiteOnLines += line ? white : 0;
            }
            QVERIFY2(whiteOnLines == 0, qPrintable(QString("window %1: %2 white pixels").arg(w).arg(whiteOnLines)));
        }
        SaveArtifact(m_window.get(), "mainwindow_sixteen_windows_1280x768");
        SaveArtifact(canvas(), "mainwindow_sixteen_windows_canvas");
    }
};

QTEST_MAIN(MainWindowCanvasTest)
#include "mainwindow_canvas_test.moc"
