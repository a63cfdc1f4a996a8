// The screen editors as the main window opens them, against the emulated
// processor: the add-window button on a free slot, the LED button with the
// size dialog's send and its failure, and the layout button for controllers
// the layout editor cannot work for. What the processor receives, what the
// records hold and what the status line then tells the operator.

#include "JxCore/JxDnController.h"
#include "JxCore/JxRwController.h"
#include "ui/canvas/Frm_addpic.h"
#include "ui/canvas/Frm_ledpara.h"
#include "ui/canvas/LedEditOut.h"
#include "ui/canvas/PictureLayout.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/PictureBench.h"
#include "ui/support/WindowTests.h"
#include "ui/widgets/QImageButton.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_Frm_addpic.h"
#include "ui_Frm_ledpara.h"
#include "ui_MainWindow.h"

#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

using uitest::T;

constexpr uint16_t kThreeWindows = 32003;   // UIW-3: windows 0, 1, 2 open, LED 1920 x 1080
constexpr uint16_t kSixWindows = 32006;     // UIW-6: one output, 2048 x 1152 at most, area 2359296

QString Rect(const Ui::Frm_addpic *ui)
{
    return QString("%1,%2 %3x%4").arg(ui->spb_x->value()).arg(ui->spb_y->value()).arg(ui->spb_w->value()).arg(ui->spb_h->value());
}

} // namespace

class MainWindowEditorsTest : public QObject
{
    Q_OBJECT

    uitest::MainWindowBench m_bench;
    Ui::MainWindow *ui = nullptr;

    emu::Device &dev() { return m_bench.processor.dev(); }
    JxKYRModeParas &mode() { return *m_bench.controller->CurrentMode; }

    void open(const std::string &fixture, uint16_t type,
              const std::vector<std::pair<uint32_t, const char *>> &registers = {})
    {
        QVERIFY(m_bench.open(fixture, type, registers));
        ui = m_bench.window->form();
    }

private slots:
    void initTestCase()
    {
        std::string why;
        if (!uitest::prepareWindowTests(&why))
            QSKIP(why.c_str());
    }

    void cleanup()
    {
        m_bench.close();
        QTRY_COMPARE(KYRThread::LiveCount(), 0);
    }

    // Window 2 closed: "添加画面" opens the dialog on that slot with its
    // title and default name. A width of 5000 is cut to the 1920 screen when
    // the operator tabs out of the field. The confirm writes the 26-byte
    // record, then the apply; the new name goes to the processor's name list.
    void addWindowInTheFreeSlot()
    {
        open("mainwindow/uiw3.txt", kThreeWindows, {{uitest::windowRecord(2), "0000"}});
        QCOMPARE(m_bench.window->addWindowButton()->textLabel()->text(), T("添加画面"));
        QTest::mouseClick(m_bench.window->addWindowButton(), Qt::LeftButton);
        QPointer<Frm_addpic> dialog = OpenTopLevel<Frm_addpic>();
        QVERIFY(dialog);
        QCOMPARE(m_bench.window->selectedWindow(), uint16_t(2));
        const Ui::Frm_addpic *form = dialog->form();
        QCOMPARE(dialog->windowTitle(), T("新增画面"));
        QCOMPARE(form->edt_name->text(), T("画面3"));
        QCOMPARE(Rect(form), QString("0,540 960x540"));

        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        form->spb_w->setFocus();
        QTest::keyClick(form->spb_w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form->spb_w, "5000");
        QCOMPARE(Rect(form), QString("0,540 5000x540"));
        QTest::keyClick(form->spb_w, Qt::Key_Tab);
        QCOMPARE(Rect(form), QString("0,540 1920x540"));
        SaveArtifact(dialog, "mainwindow_add_window");

        form->edt_name->setText(T("讲台"));
        QTest::mouseClick(form->pushButton_cpmfire, Qt::LeftButton);
        QVERIFY(FinishWorkers());   // the window goes to the processor on the worker
        QVERIFY(dialog.isNull());

        // Open, no transparency, rotation or backup, source 1, at 0,540
        // 1920x540, no black screen or freeze, sound off at 0, two unused words.
        QCOMPARE(m_bench.processor.changes(),
                 QStringList({"write 914 26", "apply"}));
        QCOMPARE(m_bench.processor.registers(uitest::windowRecord(2), 26),
                 QString("01 00 00 00 00 00 00 00 01 00 00 00 1C 02 80 07 1C 02 00 00 00 00 00 00 00 00"));
        QVERIFY2(m_bench.processor.nameList().contains(T("讲台")), qPrintable(m_bench.processor.nameList()));
        QCOMPARE(ui->label_tishi->text(), T("编辑视频处理器画面参数成功,并且编辑视频处理器画面名称成功! "));
        QCOMPARE(mode().m_vecWindow[2]->Window_Status, uint16_t(1));
        QCOMPARE(QString::fromStdWString(mode().m_vecWindow[2]->Window_CustName), T("讲台"));
    }

    // The LED button of a one-output model opens the size dialog with the
    // model's limits (the area in units of 10000, truncated: 235, not 236).
    // A sent size is reported and shown on the button; a refused one is
    // reported as failed and the parameters are read again, so the button
    // shows what the processor kept.
    void ledSizeFromTheMainWindow_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::newRow("sent") << false << T("设置LED屏参成功! ") << T("LED屏: 1600*1080");
        QTest::newRow("refused") << true << T("设置LED屏参失败! ") << T("LED屏: 1920*1080");
    }
    void ledSizeFromTheMainWindow()
    {
        QFETCH(bool, refused);
        QFETCH(QString, text);
        QFETCH(QString, button);
        open("mainwindow/uiw6.txt", kSixWindows);
        if (refused)
            picturetest::RefuseWritesAt(dev(), 0x560, 9);
        QTest::mouseClick(m_bench.window->ledButton(), Qt::LeftButton);
        QPointer<Frm_ledpara> dialog = OpenTopLevel<Frm_ledpara>();
        QVERIFY(dialog);
        QVERIFY(!OpenTopLevel<LedEditOut>());
        const Ui::Frm_ledpara *form = dialog->form();
        QCOMPARE(form->label_5->text(), T("屏宽<= 2048 ;屏高<= 1152; 带载：屏宽x屏高<= 235万"));
        uitest::typeInto(form->spinBox_width, 1601);
        QCOMPARE(form->spinBox_width->value(), 1600);
        QTest::mouseClick(form->pushButton_confirm, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
        // The dialog goes with the send's result; after a refusal the main
        // window's own re-read is only under way then: everything below is
        // what the window shows once every operation has reported.
        QVERIFY(FinishWorkers());

        QCOMPARE(ui->label_tishi->text(), text);
        QCOMPARE(m_bench.window->ledButton()->textLabel()->text(), button);
        // Mode 0, 1600 wide, 1080 high; the one output follows the width.
        QCOMPARE(picturetest::Writes(dev()).first(), QString("write 560 6 = 00 00 40 06 38 04"));
        // The processor's screen words, read back into the records.
        QCOMPARE(m_bench.processor.registers(0x562, 2), refused ? QString("80 07") : QString("40 06"));
        QCOMPARE(mode().LED_W, uint16_t(refused ? 1920 : 1600));
        // The send reads the parameters back once; after a refusal the main
        // window reads them again.
        QStringList lines;
        for (const emu::RequestRecord &r : dev().requests())
            lines << zfixture::Bench::line(r, zfixture::Bench::Lines::Named);
        const int write = lines.indexOf("write 560 6 = 00 00 40 06 38 04");
        QVERIFY(write >= 0);
        QCOMPARE(lines.mid(write + 1).filter("read 500 1024").size(), refused ? 2 : 1);
    }

    // A model with more outputs gets the splicing editor from the same button.
    void ledButtonOpensTheSplicingEditor()
    {
        open("mainwindow/uiw6.txt", kSixWindows);
        m_bench.controller->DeviceCaps->Range_LED_OutCount = 2;
        QTest::mouseClick(m_bench.window->ledButton(), Qt::LeftButton);
        QVERIFY(OpenTopLevel<LedEditOut>());
        QVERIFY(!OpenTopLevel<Frm_ledpara>());
    }

    // In a layout mode the add-window button opens the layout editor; for a
    // second- or third-family controller it is refused with the reason, no
    // editor opens and the window mode stays as it was.
    void layoutButtonRefusedForOlderFamilies_data()
    {
        QTest::addColumn<int>("family");
        QTest::newRow("second family") << 2;
        QTest::newRow("third family") << 3;
    }
    void layoutButtonRefusedForOlderFamilies()
    {
        QFETCH(int, family);
        open("mainwindow/uiw6.txt", kSixWindows);
        std::unique_ptr<JxKYRController> older;
        if (family == 2)
            older = std::make_unique<JxRwController>(kSixWindows, 0, true);
        else
            older = std::make_unique<JxDnController>(kSixWindows, 0, true);
        older->CurrentMode->Window_Mode = 1;
        m_bench.window->showController(older.get());
        QCOMPARE(m_bench.window->addWindowButton()->textLabel()->text(), T("编辑画面布局"));
        m_bench.boxes->shown.clear();
        QTest::mouseClick(m_bench.window->addWindowButton(), Qt::LeftButton);
        QCOMPARE(m_bench.boxes->texts(), QStringList{T("通讯协议不支持该功能! ")});
        QVERIFY(!OpenTopLevel<PictureLayout>());
        QCOMPARE(older->CurrentMode->Window_Mode, uint16_t(1));
        m_bench.window->showController(m_bench.controller.get());
    }
};

QTEST_MAIN(MainWindowEditorsTest)
#include "mainwindow_editors_test.moc"
