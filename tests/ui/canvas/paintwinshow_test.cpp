// The user-mode preview painter on the decoded setup of a stored user mode
// of the emulated processor: the texts of each window, where its live
// signal comes from, what is drawn and in which order.
#include "ui/canvas/CanvasStyle.h"
#include "ui/canvas/PaintWinShow.h"
#include "ui/support/Artifacts.h"
#include "ui/support/UserModeBench.h"

#include <QtTest>

using namespace uitest;

namespace {

// The painter filled as the preview fills it: every window of the record up
// to the model's window count, added and filled in turn.
std::unique_ptr<PaintWinShow> paint(JxKYRModeParas &mode, JxKYRController *controller, float percent)
{
    auto painter = std::make_unique<PaintWinShow>(&mode, 256, 256);
    painter->setLedSize(mode.LED_W, mode.LED_H, percent);
    for (std::size_t k = 0; k < mode.m_vecWindow.size(); ++k) {
        const JxKYRWindow &w = *mode.m_vecWindow[k];
        painter->addWindow(w.Window_X, w.Window_Y, w.Window_W, w.Window_H, 0, 0, Qt::gray,
                           QString::fromStdWString(w.Window_CustName));
        painter->picdata(int(k), w.Window_Status == 1, controller);
    }
    return painter;
}

QColor over(const QColor &below, const QColor &fill)
{
    const double a = fill.alphaF();
    return QColor::fromRgbF(below.redF() * (1 - a) + fill.redF() * a, below.greenF() * (1 - a) + fill.greenF() * a,
                            below.blueF() * (1 - a) + fill.blueF() * a);
}

bool near(QRgb got, const QColor &expected)
{
    return qAbs(qRed(got) - expected.red()) <= 3 && qAbs(qGreen(got) - expected.green()) <= 3 &&
           qAbs(qBlue(got) - expected.blue()) <= 3;
}

} // namespace

class PaintWinShowTest : public QObject
{
    Q_OBJECT

    UserModeBench m_bench;

private slots:
    void initTestCase()
    {
        std::string why;
        QVERIFY2(prepareWindowTests(&why), why.c_str());
    }
    void init() { QVERIFY(m_bench.start()); }
    void cleanup() { m_bench.stop(); }

    // User mode 4: window 1 shows crop 0 of the unnamed second HDMI source,
    // which has no signal; window 3 shows Source_ID 0 (1920 x 1080 at 60),
    // while the processor's own window 3 shows Source_ID 3, which has none.
    void textsOfAStoredMode()
    {
        auto mode = m_bench.decoded(3);
        QVERIFY(mode);
        auto painter = paint(*mode, m_bench.controller.get(), 17);
        const QVector<WinShow_Info> records = painter->getWindows();
        QCOMPARE(records.size(), 8);

        const WinText_Info &w1 = records[1].texts;
        QCOMPARE(w1.sourceText, QStringLiteral("HDMI2 crop 1"));
        QCOMPARE(w1.cropText, QStringLiteral("截取参数：[0,0] 960 x540"));
        QCOMPARE(w1.resolutionText, QStringLiteral("无信号"));
        QCOMPARE(w1.labelText, QStringLiteral("[100,50] 640x360"));
        QCOMPARE(records[1].name, QStringLiteral("画面2"));
        QVERIFY(w1.active);
        QCOMPARE(records[1].original_Rect, QRect(100, 50, 640, 360));

        // The processor's window 3 has no signal; the user mode's window 3
        // shows its own source's.
        bool present = true;
        uint16_t width = 0, height = 0, rate = 0;
        QCOMPARE(m_bench.controller->GetWinSignal(3, present, width, height, rate), RC_OK);
        QVERIFY(!present);
        const WinText_Info &w3 = records[3].texts;
        QCOMPARE(w3.resolutionText, QStringLiteral("1920x1080@60Hz"));
        QCOMPARE(w3.sourceText, QStringLiteral("HDMI1"));
        QCOMPARE(w3.cropText, QString());
        QVERIFY(w3.black);

        // The closed window keeps its texts but is inactive.
        QVERIFY(!records[2].texts.active);
        QCOMPARE(records[2].texts.sourceText, QStringLiteral("DP"));
        QCOMPARE(painter->selectedIndex(), 7);
    }

    // A crop shown with a live source takes the crop's size at the source's
    // rate; names come first when set.
    void cropSignalAndCustomNames()
    {
        auto mode = m_bench.decoded(3);
        QVERIFY(mode);
        JxKYRSource &hdmi2 = *m_bench.controller->CurrentMode->m_vecSource[1];
        hdmi2.Signal_W = 3840, hdmi2.Signal_H = 2160, hdmi2.Signal_Freq = 30;
        mode->m_vecSource[1]->Source_CustName = L"讲台";
        auto painter = paint(*mode, m_bench.controller.get(), 17);
        QCOMPARE(painter->getWindows()[1].texts.resolutionText, QStringLiteral("960x540@30Hz"));
        QCOMPARE(painter->getWindows()[1].texts.sourceText, QStringLiteral("讲台 crop 1"));

        mode->m_vecCrop[0]->Crop_CustName = L"左半";
        mode->m_vecWindow[0]->Window_HotSpare = 3;   // Source_ID 2
        painter = paint(*mode, m_bench.controller.get(), 17);
        QCOMPARE(painter->getWindows()[1].texts.sourceText, QStringLiteral("左半"));
        QCOMPARE(painter->getWindows()[0].texts.hotBackupText, QStringLiteral("热备份: DP"));

        // Without a controller nothing has a signal.
        painter = paint(*mode, nullptr, 17);
        QCOMPARE(painter->getWindows()[3].texts.resolutionText, QStringLiteral("无信号"));
    }

    // Level 0 is drawn last (in front); a closed window is not drawn.
    void drawingOrderAndClosedWindows()
    {
        auto mode = m_bench.decoded(3);
        QVERIFY(mode);
        auto painter = paint(*mode, m_bench.controller.get(), 17);
        QCOMPARE(painter->getDrawRect(), QRect(0, 0, 653, 367));
        const QImage image = painter->grab().toImage();
        SaveArtifact(painter.get(), QStringLiteral("paintwinshow_usermode4"));

        const QColor white(Qt::white);
        const QColor fill0 = CanvasStyle::windowFill(0), fill1 = CanvasStyle::windowFill(1);
        // Window 1 (level 0) lies on window 0 (level 2): drawn after it.
        // (100 + 600, 50 + 340) LED pixels at 17 %: inside window 1, below its texts.
        const QPoint both(119, 66);
        QVERIFY2(near(image.pixel(both), over(over(white, fill0), fill1)),
                 qPrintable(QColor(image.pixel(both)).name()));
        // Window 2 (closed) would cover (2880, 540).
        QVERIFY(near(image.pixel(490, 92), white));
        // Window 3 is open there: (2880, 1620).
        QVERIFY(near(image.pixel(490, 330), over(white, CanvasStyle::windowFill(3))));
    }

    // Where a window lies in front of another, nothing of the texts of the
    // one behind shows through its translucent fill.
    void textsOfAWindowBehindStayOutOfTheOneInFront()
    {
        auto mode = m_bench.decoded(3);
        QVERIFY(mode);
        for (auto &w : mode->m_vecWindow)
            w->Window_Status = 0;
        auto place = [&](std::size_t k, uint16_t x, uint16_t y, uint16_t level) -> JxKYRWindow & {
            JxKYRWindow &w = *mode->m_vecWindow[k];
            w.Window_X = x, w.Window_Y = y, w.Window_W = 960, w.Window_H = 540;
            w.Window_Level = level, w.Window_Status = 1, w.Window_Rotation = 0;
            return w;
        };
        JxKYRWindow &behind = place(0, 0, 0, 2);
        behind.Window_CustName = L"左侧画面";
        place(1, 100, 60, 0).Window_CustName = L"右侧画面";   // over nearly all of it
        auto painter = paint(*mode, m_bench.controller.get(), 50);
        const QImage before = painter->grab().toImage();
        SaveArtifact(painter.get(), QStringLiteral("paintwinshow_overlap_texts"));
        const QRect overlap = painter->getWindows()[0].show_Rect & painter->getWindows()[1].show_Rect;
        QVERIFY(!overlap.isEmpty());

        behind.Window_CustName = L"换了名字的画面";
        behind.Window_HotSpare = 3;
        behind.Window_BlackScreen = !behind.Window_BlackScreen;
        painter = paint(*mode, m_bench.controller.get(), 50);
        const QImage after = painter->grab().toImage();
        QCOMPARE(after.copy(overlap), before.copy(overlap));
        const QRect ownTop(0, 0, overlap.right(), overlap.top());
        QVERIFY(after.copy(ownTop) != before.copy(ownTop));
    }

    // Records out of range and windows the record lacks change nothing.
    void fillingOutOfRange()
    {
        auto mode = m_bench.decoded(3);
        QVERIFY(mode);
        PaintWinShow painter(mode.get(), 256, 256);
        painter.setLedSize(mode->LED_W, mode->LED_H, 17);
        painter.picdata(0, true, m_bench.controller.get());   // no record yet
        painter.addWindow(0, 0, 64, 64, 0, 0, Qt::gray, QString());
        painter.picdata(5, true, m_bench.controller.get());
        QCOMPARE(painter.getWindows().size(), 1);
        QCOMPARE(painter.getWindows()[0].texts.labelText, QString());
        QCOMPARE(painter.selectedIndex(), -1);
    }
};

QTEST_MAIN(PaintWinShowTest)
#include "paintwinshow_test.moc"
