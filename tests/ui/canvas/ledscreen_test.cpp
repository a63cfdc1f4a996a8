// The two LED screen dialogs against the emulated KYR-T32 (LED 1920 x 1080
// in splice mode 2 with two outputs; limits 3840 x 1920, area 2621440, width
// step 2; two transmitter areas of 1310720): the size dialog's limits, hint
// and stepping, the send on the worker with its writes, a failed send, the
// restore on cancel and the hand-over to the layout editor; the splicing
// editor's modes, pictures, OUT fields and preview.

#include "editors_fixture.h"

#include "ui/canvas/Frm_ledpara.h"
#include "ui/canvas/LedEditOut.h"
#include "ui/canvas/LedScreenEdit.h"
#include "ui/canvas/PictureLayout.h"
#include "ui/support/HeldAnswer.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/widgets/ProgressBarWgt.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_Frm_ledpara.h"
#include "ui_LedEditOut.h"
#include "ui_PictureLayout.h"

#include <QPointer>
#include <QSignalSpy>

using editorstest::Calls;
using editorstest::ComboItems;
using editorstest::typeInto;
using editorstest::Utf8;

namespace {

QString Outputs(const JxKYRModeParas &p)
{
    QStringList out;
    for (const auto &o : p.m_vecOutput)
        out << QString("%1,%2 %3x%4").arg(o->Output_X).arg(o->Output_Y).arg(o->Output_W).arg(o->Output_H);
    return QString("mode %1: %2").arg(p.LED_Mode).arg(out.join(" / "));
}

// The OUT fields that are open, "OUT1 W OUT2 H".
QString OpenOutFields(const Ui::LedEditOut *ui)
{
    const struct
    {
        const char *name;
        QSpinBox *spin;
    } fields[] = {{"OUT1 X", ui->spinBox_Out1_X}, {"OUT1 Y", ui->spinBox_Out1_Y}, {"OUT1 W", ui->spinBox_Out1_W},
                  {"OUT1 H", ui->spinBox_Out1_H}, {"OUT2 X", ui->spinBox_Out2_X}, {"OUT2 Y", ui->spinBox_Out2_Y},
                  {"OUT2 W", ui->spinBox_Out2_W}, {"OUT2 H", ui->spinBox_Out2_H}};
    QStringList open;
    for (const auto &f : fields)
        if (f.spin->isEnabled())
            open << f.name;
    return open.join(" ");
}

} // namespace

class LedScreenTest : public QObject
{
    Q_OBJECT

    zfixture::Bench m_bench;
    QPointer<Frm_ledpara> m_sizes;
    QPointer<LedEditOut> m_splicing;

    JxKYRModeParas &mode() { return *m_bench.ctrl().CurrentMode; }

    // Opened as the main window opens them, shown.
    void openSizes()
    {
        m_sizes = new Frm_ledpara(&m_bench.ctrl());
        m_sizes->initLedPara();
        m_sizes->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_sizes));
    }
    void openSplicing()
    {
        m_splicing = new LedEditOut(&m_bench.ctrl());
        m_splicing->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_splicing));
    }

    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    void initTestCase() { QVERIFY(editorstest::prepare("")); }

    void init() { QVERIFY(editorstest::startBench(m_bench)); }

    void cleanup()
    {
        CloseTopLevelWindows();
        QTRY_COMPARE(KYRThread::LiveCount(), 0);
        m_bench.stop();
    }

    // ---- LED screen size dialog ------------------------------------------------------------

    // The spin boxes take the model's limits and steps; the hint shows the
    // largest width and height and the area in units of 10000, truncated.
    void sizeDialog()
    {
        openSizes();
        const Ui::Frm_ledpara *ui = m_sizes->form();
        QCOMPARE(m_sizes->windowTitle(), Utf8("屏参设置"));
        QCOMPARE(m_sizes->size(), QSize(421, 296));
        QCOMPARE(ui->label_5->text(), Utf8("屏宽<= 3840 ;屏高<= 1920; 带载：屏宽x屏高<= 262万"));
        QCOMPARE(ui->spinBox_width->minimum(), 64);
        QCOMPARE(ui->spinBox_width->maximum(), 3840);
        QCOMPARE(ui->spinBox_width->singleStep(), 2);
        QCOMPARE(ui->spinBox_height->maximum(), 1920);
        QCOMPARE(ui->spinBox_height->singleStep(), 1);
        QCOMPARE(ui->spinBox_width->value(), 1920);
        QCOMPARE(ui->spinBox_height->value(), 1080);
        QVERIFY(!ui->pb_update->isVisible());
        SaveArtifact(m_sizes, "led_size_dialog");
    }

    // What the operator types is normalised by the controller when the field
    // is left: a width off the step is rounded down; a width at the maximum
    // lowers the height to what the area allows; the width already held
    // changes nothing.
    void sizeNormalised_data()
    {
        QTest::addColumn<int>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("changed");
        QTest::newRow("off the step") << 1601 << "1600x1080" << true;
        QTest::newRow("area lowers the height") << 3840 << "3840x682" << true;
        QTest::newRow("the width held") << 1920 << "1920x1080" << false;
    }
    void sizeNormalised()
    {
        QFETCH(int, typed);
        QFETCH(QString, shown);
        QFETCH(bool, changed);
        openSizes();
        const Ui::Frm_ledpara *ui = m_sizes->form();
        typeInto(ui->spinBox_width, typed);
        QCOMPARE(QString("%1x%2").arg(ui->spinBox_width->value()).arg(ui->spinBox_height->value()), shown);
        QCOMPARE(QString("%1x%2").arg(mode().LED_W).arg(mode().LED_H), shown);
        QCOMPARE(m_sizes->edit()->changed(), changed);
        QCOMPARE(m_bench.dev().requestCount(), size_t(0));
    }

    // Confirm runs the send on the worker: the screen words (mode, width,
    // height at 0x560), the outputs from 0x580, the apply; painting stops
    // meanwhile. The model has window layouts, so the layout editor takes
    // over; closing it without applying ends the dialog silently, applying
    // there is passed on.
    void sendAndHandOver_data()
    {
        QTest::addColumn<bool>("applyLayout");
        QTest::addColumn<QList<QVariantList>>("layoutResults");
        QTest::newRow("layout editor closed") << false << QList<QVariantList>{};
        QTest::newRow("layout applied") << true << QList<QVariantList>{{0, false}};
    }
    void sendAndHandOver()
    {
        QFETCH(bool, applyLayout);
        QFETCH(QList<QVariantList>, layoutResults);
        openSizes();
        QSignalSpy changes(m_sizes.data(), &Frm_ledpara::KYRledChange);
        QSignalSpy layouts(m_sizes.data(), &Frm_ledpara::KYRledwinChange);
        QSignalSpy painting(m_sizes.data(), &Frm_ledpara::stopPainter);
        typeInto(m_sizes->form()->spinBox_width, 1601);
        QTest::mouseClick(m_sizes->form()->pushButton_confirm, Qt::LeftButton);
        QVERIFY(!m_sizes->isEnabled());
        QVERIFY(changes.wait(5000));

        QCOMPARE(Calls(changes), (QList<QVariantList>{{0, false}}));
        QCOMPARE(Calls(painting), (QList<QVariantList>{{true}, {false}}));
        const QStringList wire = m_bench.wire();
        QCOMPARE(wire.filter("write"), QStringList({"write 560 6 = 02 00 40 06 38 04", "write 580 16"}));
        QVERIFY(wire.indexOf("apply") > wire.indexOf("write 580 16"));
        // One above the other, 1600 wide.
        QCOMPARE(QString::fromStdString(testsupport::toHex(m_bench.writesAt(0x580).at(0))),
                 QString("00 00 00 00 40 06 1C 02 00 00 1C 02 40 06 1C 02"));
        QCOMPARE(m_sizes->form()->label_tishi->text(), Utf8("成功!"));
        QCOMPARE(mode().LED_W, uint16_t(1600));

        QVERIFY(!m_sizes->isVisible());
        const QList<PictureLayout *> editors = editorstest::openWindows<PictureLayout>();
        QCOMPARE(editors.size(), 1);
        QCOMPARE(editors[0]->form()->label_21->text(), QString("LED: 1600x1080"));
        if (applyLayout)
            editors[0]->form()->comboBox->setCurrentIndex(1);   // two windows, within the channel budget
        QTest::mouseClick(applyLayout ? editors[0]->form()->pushButton_apply : editors[0]->form()->pushButton_cancel,
                          Qt::LeftButton);
        QVERIFY(FinishWorkers());   // the layout goes to the processor on the worker
        settle();
        QVERIFY(m_sizes.isNull());
        QCOMPARE(Calls(layouts), layoutResults);
        // Nothing left to restore: the send made the edit the kept state.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(mode().LED_W, uint16_t(1600));
    }

    // A model with window layouts whose layout model allows free placement
    // only here (no channel budget): after the send the operator is told
    // why no layout editor opens, and the dialog ends as after an editor
    // closed without applying; the window mode stays as it was.
    void handOverRefused()
    {
        m_bench.ctrl().DeviceCaps->Range_OCH_Count = 0;
        RecordingInformation boxes;
        openSizes();
        QSignalSpy changes(m_sizes.data(), &Frm_ledpara::KYRledChange);
        QSignalSpy layouts(m_sizes.data(), &Frm_ledpara::KYRledwinChange);
        typeInto(m_sizes->form()->spinBox_width, 1600);
        QTest::mouseClick(m_sizes->form()->pushButton_confirm, Qt::LeftButton);
        QVERIFY(changes.wait(5000));
        settle();
        QVERIFY(m_sizes.isNull());
        QCOMPARE(boxes.texts(), QStringList{Utf8("当前条件下，仅支持任意画面布局模式!")});
        QVERIFY(editorstest::openWindows<PictureLayout>().isEmpty());
        QVERIFY(layouts.isEmpty());
        QCOMPARE(Calls(changes), (QList<QVariantList>{{0, false}}));
        QCOMPARE(mode().Window_Mode, uint16_t(1));
    }

    // A refused write: the failure goes to the main window as (code, false)
    // for its message and re-read, the records hold the values from before
    // the edit, and the close restores nothing over what is read again.
    void failedSend()
    {
        m_bench.refuseWritesAt(0x560, 9);
        openSizes();
        QSignalSpy changes(m_sizes.data(), &Frm_ledpara::KYRledChange);
        typeInto(m_sizes->form()->spinBox_width, 1600);
        QCOMPARE(mode().LED_W, uint16_t(1600));
        QTest::mouseClick(m_sizes->form()->pushButton_confirm, Qt::LeftButton);
        QVERIFY(changes.wait(5000));
        settle();
        QVERIFY(m_sizes.isNull());
        QCOMPARE(Calls(changes), (QList<QVariantList>{{9, false}}));
        QCOMPARE(QString("%1x%2").arg(mode().LED_W).arg(mode().LED_H), QString("1920x1080"));
        QVERIFY(editorstest::openWindows<PictureLayout>().isEmpty());
    }

    // Leaving after a change restores the kept copy and tells the main
    // window to redraw; leaving without one tells it nothing.
    void cancelRestores_data()
    {
        QTest::addColumn<int>("typed");
        QTest::addColumn<QList<QVariantList>>("reported");
        QTest::newRow("after a change") << 1600 << QList<QVariantList>{{0, true}};
        QTest::newRow("without a change") << 1920 << QList<QVariantList>{};
    }
    void cancelRestores()
    {
        QFETCH(int, typed);
        QFETCH(QList<QVariantList>, reported);
        const QString before = Outputs(mode());
        openSizes();
        QSignalSpy changes(m_sizes.data(), &Frm_ledpara::KYRledChange);
        typeInto(m_sizes->form()->spinBox_width, typed);
        QTest::mouseClick(m_sizes->form()->pushButton_cancel, Qt::LeftButton);
        settle();
        QVERIFY(m_sizes.isNull());
        QCOMPARE(Calls(changes), reported);
        QCOMPARE(mode().LED_W, uint16_t(1920));
        QCOMPARE(Outputs(mode()), before);
        QCOMPARE(m_bench.dev().requestCount(), size_t(0));
    }

    // While the send runs, a second start is refused with its box and the
    // close asks; answered 取消, the send goes on; the progress line shows
    // the stage.
    void busyWhileSending()
    {
        m_bench.dev().addFault(emu::Fault::delay(600).forCommand(0x60));
        RecordingInformation boxes;
        RecordingConfirmation keepSending(false);
        openSizes();
        QSignalSpy changes(m_sizes.data(), &Frm_ledpara::KYRledChange);
        typeInto(m_sizes->form()->spinBox_width, 1600);
        QTest::mouseClick(m_sizes->form()->pushButton_confirm, Qt::LeftButton);
        QVERIFY(m_sizes->form()->pb_update->isVisible());
        m_sizes->on_pushButton_confirm_clicked();
        QVERIFY(!m_sizes->close());
        QCOMPARE(boxes.texts(), QStringList({Utf8("正在通讯中，请稍后再试！")}));
        QCOMPARE(keepSending.asked.size(), 1);
        QCOMPARE(keepSending.asked.at(0).text, Utf8("正在与视频处理器通讯，是否停止并关闭当前页面？"));
        QTRY_COMPARE(m_sizes->form()->pb_update->textLabel()->text(), Utf8("  设置LED屏参中，请等待..."));
        QVERIFY(changes.wait(5000));
        QCOMPARE(Calls(changes), (QList<QVariantList>{{0, false}}));
    }

    // The close answered 确定 while the screen parameters are sent: the send
    // stops before its next request, the dialog goes without a box, and the
    // main window hears of a send that did not end (it reads the
    // processor's own values again). The answer to the first request is
    // held while the close asks, so the send is surely under way then.
    void closeStopsTheSend()
    {
        RecordingInformation boxes;
        RecordingConfirmation stop(true);
        openSizes();
        QSignalSpy changes(m_sizes.data(), &Frm_ledpara::KYRledChange);
        typeInto(m_sizes->form()->spinBox_width, 1600);
        m_bench.dev().clearLog();
        size_t seen = 0;
        {
            uitest::HeldAnswer hold(m_bench.dev(), [&](const emu::RequestRecord &) { return ++seen == 1; });
            QTest::mouseClick(m_sizes->form()->pushButton_confirm, Qt::LeftButton);
            QVERIFY(m_sizes->edit()->worker()->running());
            QTRY_VERIFY_WITH_TIMEOUT(hold.holding(), 20000);
            QVERIFY(!m_sizes->close());
        }
        QCOMPARE(stop.asked.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!m_sizes || !m_sizes->isVisible(), 20000);
        QCOMPARE(m_bench.dev().requestCount(), size_t(1));   // only the one under way at the stop
        QVERIFY(boxes.texts().isEmpty());
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toInt(), RC_OPERATION_STOPPED);
    }

    // ---- LED output and splicing editor ----------------------------------------------------

    // The splice modes the size allows, in order: at 1920 x 1080 copying
    // would exceed a transmitter's area, so only 垂直拼接 and 水平拼接; a
    // narrower screen allows copying too. The record's mode is selected and
    // pictured.
    void spliceModes_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("1920 wide") << 1920 << QStringList{Utf8("垂直拼接"), Utf8("水平拼接")};
        QTest::newRow("1200 wide") << 1200 << QStringList{Utf8("垂直拼接"), Utf8("水平拼接"), Utf8("复制输出")};
    }
    void spliceModes()
    {
        QFETCH(int, width);
        QFETCH(QStringList, items);
        openSplicing();
        const Ui::LedEditOut *ui = m_splicing->form();
        QCOMPARE(m_splicing->windowTitle(), Utf8("屏参设置"));
        QCOMPARE(m_splicing->size(), QSize(899, 687));
        if (width != 1920)
            typeInto(ui->spinBox_LED_W, width);
        QCOMPARE(ComboItems(ui->comboBox_Splic), items);
        QCOMPARE(ui->comboBox_Splic->currentText(), Utf8("垂直拼接"));
        QCOMPARE(ui->label_out->styleSheet(), QString("border:0px;image: url(:/Qss/KYR ICO/chuizhi.png);"));
        QCOMPARE(OpenOutFields(ui), QString("OUT1 H"));
        QCOMPARE(editorstest::outputAreas(m_splicing->canvas()),
                 QStringList({QString("OUT1 0,0 %1x540").arg(width), QString("OUT2 0,540 %1x540").arg(width)}));
        QVERIFY(ui->label_tishi->text().isEmpty());
        if (width == 1920)
            SaveArtifact(m_splicing, "led_splicing_vertical");
    }

    // Wider than 1920 the model's splice list allows only types 2 and 3
    // (mask 6): exactly those are offered. The records hold 田字拼接 (as a
    // loaded project may), which the size does not offer, so the first item
    // replaces it; leaving without a send puts the held mode back and has
    // the main window redraw.
    void spliceModeNotOffered()
    {
        m_bench.stop();
        QVERIFY(editorstest::startBench(m_bench, "", [](emu::Device &d) {
            d.writeRegisters(0x560, testsupport::hex("02 00 60 09 38 04"));   // one above the other, 2400 x 1080
        }));
        QCOMPARE(mode().LED_W, uint16_t(2400));
        mode().LED_Mode = 1;
        const QString before = Outputs(mode());
        QCOMPARE(m_bench.ctrl().GetSplicTypeList(2400, 1080), (std::vector<uint16_t>{2, 3}));

        openSplicing();
        QSignalSpy changes(m_splicing.data(), &LedEditOut::KYRledChange);
        const Ui::LedEditOut *ui = m_splicing->form();
        QCOMPARE(ComboItems(ui->comboBox_Splic), (QStringList{Utf8("垂直拼接"), Utf8("水平拼接")}));
        QCOMPARE(ui->comboBox_Splic->currentIndex(), 0);
        QCOMPARE(mode().LED_Mode, uint16_t(2));
        QCOMPARE(ui->label_out->styleSheet(), QString("border:0px;image: url(:/Qss/KYR ICO/chuizhi.png);"));
        QCOMPARE(OpenOutFields(ui), QString("OUT1 H"));
        QCOMPARE(editorstest::outputAreas(m_splicing->canvas()),
                 QStringList({"OUT1 0,0 2400x544", "OUT2 0,544 2400x536"}));   // heights on the output step of 8

        QTest::mouseClick(ui->pushButton_cancel, Qt::LeftButton);
        settle();
        QVERIFY(m_splicing.isNull());
        QCOMPARE(mode().LED_Mode, uint16_t(1));
        QCOMPARE(Outputs(mode()), before);
        QCOMPARE(Calls(changes), (QList<QVariantList>{{0, true}}));
        QCOMPARE(m_bench.dev().requestCount(), size_t(0));
    }

    // The OUT fields' limits come from the splice range of the size (the
    // output steps 16 and 8 of the model); without a splice list the LED
    // limits stand in, and no mode is offered.
    void outLimits_data()
    {
        QTest::addColumn<bool>("spliceList");
        QTest::addColumn<QString>("limits");
        QTest::addColumn<int>("items");
        QTest::newRow("splice range") << true << "X<=1856 Y<=1856 W<=1920/16 H<=1920/8" << 2;
        QTest::newRow("LED limits") << false << "X<=3776 Y<=1856 W<=3840/2 H<=1920/1" << 0;
    }
    void outLimits()
    {
        QFETCH(bool, spliceList);
        QFETCH(QString, limits);
        QFETCH(int, items);
        if (!spliceList)
            m_bench.ctrl().DeviceCaps->Range_Splic_Type = 0;
        openSplicing();
        const Ui::LedEditOut *ui = m_splicing->form();
        QCOMPARE(ui->comboBox_Splic->count(), items);
        QCOMPARE(QString("X<=%1 Y<=%2 W<=%3/%4 H<=%5/%6")
                     .arg(ui->spinBox_Out1_X->maximum())
                     .arg(ui->spinBox_Out1_Y->maximum())
                     .arg(ui->spinBox_Out1_W->maximum())
                     .arg(ui->spinBox_Out1_W->singleStep())
                     .arg(ui->spinBox_Out1_H->maximum())
                     .arg(ui->spinBox_Out1_H->singleStep()),
                 limits);
        QCOMPARE(ui->spinBox_Out2_H->maximum(), ui->spinBox_Out1_H->maximum());
        QCOMPARE(mode().LED_Mode, uint16_t(2));
    }

    // Choosing a mode applies it: side by side with two outputs only OUT1's
    // width is open and the preview shows both areas with their sizes;
    // copying opens nothing. Editing OUT1's width gives OUT2 the rest.
    void chooseMode_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QStringList>("areas");
        QTest::newRow("水平拼接") << 1920 << Utf8("水平拼接") << "shuiping" << "OUT1 W"
                              << QStringList{"OUT1 0,0 960x1080", "OUT2 960,0 960x1080"};
        QTest::newRow("复制输出") << 1200 << Utf8("复制输出") << "copy" << ""
                              << QStringList{"OUT1 0,0 1200x1080", "OUT2 0,0 1200x1080"};
    }
    void chooseMode()
    {
        QFETCH(int, width);
        QFETCH(QString, item);
        QFETCH(QString, picture);
        QFETCH(QString, open);
        QFETCH(QStringList, areas);
        openSplicing();
        const Ui::LedEditOut *ui = m_splicing->form();
        if (width != 1920)
            typeInto(ui->spinBox_LED_W, width);
        ui->comboBox_Splic->setCurrentIndex(ui->comboBox_Splic->findText(item));
        QCOMPARE(ui->label_out->styleSheet(), QString("border:0px;image: url(:/Qss/KYR ICO/%1.png);").arg(picture));
        QCOMPARE(OpenOutFields(ui), open);
        QCOMPARE(editorstest::outputAreas(m_splicing->canvas()), areas);
        QVERIFY(m_splicing->edit()->changed());
        if (picture == "shuiping") {
            SaveArtifact(m_splicing, "led_splicing_horizontal");
            typeInto(ui->spinBox_Out1_W, 1200);
            QCOMPARE(Outputs(mode()), QString("mode 3: 0,0 1200x1080 / 1200,0 720x1080"));
            QCOMPARE(ui->spinBox_Out2_X->value(), 1200);
            QCOMPARE(ui->spinBox_Out2_W->value(), 720);
            QCOMPARE(editorstest::outputAreas(m_splicing->canvas()),
                     QStringList({"OUT1 0,0 1200x1080", "OUT2 1200,0 720x1080"}));
        }
        QCOMPARE(m_bench.dev().requestCount(), size_t(0));
    }

    // Cancel after an edit of the outputs restores them and tells the main
    // window; cancel right after opening tells it nothing.
    void cancelRestoresOutputs_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("after an edit") << true;
        QTest::newRow("right after opening") << false;
    }
    void cancelRestoresOutputs()
    {
        QFETCH(bool, edit);
        const QString before = Outputs(mode());
        openSplicing();
        QSignalSpy changes(m_splicing.data(), &LedEditOut::KYRledChange);
        if (edit) {
            const Ui::LedEditOut *ui = m_splicing->form();
            ui->comboBox_Splic->setCurrentIndex(ui->comboBox_Splic->findText(Utf8("水平拼接")));
            typeInto(ui->spinBox_Out1_W, 1200);
            QCOMPARE(Outputs(mode()), QString("mode 3: 0,0 1200x1080 / 1200,0 720x1080"));
        }
        QTest::mouseClick(m_splicing->form()->pushButton_cancel, Qt::LeftButton);
        settle();
        QVERIFY(m_splicing.isNull());
        QCOMPARE(Outputs(mode()), before);
        const QList<QVariantList> reported = edit ? QList<QVariantList>{{0, true}} : QList<QVariantList>{};
        QCOMPARE(Calls(changes), reported);
    }

    // The send reports with the operation's name; the preview stops with the
    // main window's canvas while the worker rewrites the records.
    void splicingSend()
    {
        openSplicing();
        const Ui::LedEditOut *ui = m_splicing->form();
        QSignalSpy changes(m_splicing.data(), &LedEditOut::KYRledChange);
        QSignalSpy painting(m_splicing.data(), &LedEditOut::stopPainter);
        ui->comboBox_Splic->setCurrentIndex(ui->comboBox_Splic->findText(Utf8("水平拼接")));
        QTest::mouseClick(ui->pushButton_comfire, Qt::LeftButton);
        QVERIFY(changes.wait(5000));
        QCOMPARE(Calls(painting), (QList<QVariantList>{{true}, {false}}));
        QCOMPARE(ui->label_tishi->text(), Utf8("设置LED屏参成功!"));
        QCOMPARE(m_bench.wire().filter("write").first(), QString("write 560 6 = 03 00 80 07 38 04"));
        QCOMPARE(Outputs(mode()), QString("mode 3: 0,0 960x1080 / 960,0 960x1080"));
        QCOMPARE(editorstest::outputAreas(m_splicing->canvas()),
                 QStringList({"OUT1 0,0 960x1080", "OUT2 960,0 960x1080"}));
    }
};

QTEST_MAIN(LedScreenTest)
#include "ledscreen_test.moc"
