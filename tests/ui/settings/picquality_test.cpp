// The picture-quality dialog through the real window offscreen, with an
// emulated processor behind it: what the processor receives (its register
// log), what the records hold and what the operator sees.

#include "ui/program/AppStartup.h"
#include "ui/settings/CommitDelay.h"
#include "ui/settings/Frm_picquality.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/PictureBench.h"
#include "ui/widgets/ProgressBarWgt.h"

#include "ui_Frm_picquality.h"

#include "Protocol/Common/Sleep.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace picturetest;

namespace {

using uitest::T;

} // namespace

class PicQualityTest : public QObject
{
    Q_OBJECT

    uitest::EmulatedProcessor m_processor;
    std::unique_ptr<JxKYRController> m_controller;
    QPointer<Frm_picquality> m_dialog;
    Ui::Frm_picquality *ui = nullptr;

    JxKYRModeParas &mode() { return *m_controller->CurrentMode; }
    QStringList changes() { return Changes(m_processor.dev()); }
    QStringList writes() { return Writes(m_processor.dev()); }

    // The dialog as the main window opens it, on the controller.
    bool open(std::unique_ptr<JxKYRController> controller)
    {
        if (!controller)
            return false;
        m_controller = std::move(controller);
        m_dialog = new Frm_picquality(m_controller.get());
        m_dialog->initPicquality();
        m_dialog->show();
        ui = m_dialog->form();
        return QTest::qWaitForWindowExposed(m_dialog.data());
    }

    bool openConnected(uint16_t type = kFull) { return open(ConnectAs(m_processor, type)); }

    // The sends (and a restore of the defaults) run on workers: until every
    // one has been answered and shown.
    bool answered() { return FinishWorkers() && !m_dialog->sending(); }

private slots:
    void initTestCase()
    {
        QCOMPARE(CommitDelayMs(), 800);   // the real delay is the default
        std::string why;
        if (!setUpSuite(&why))
            QSKIP(why.c_str());
    }

    void init() { QVERIFY(m_processor.start(kProcessor)); }

    void cleanup()
    {
        if (m_dialog)
            m_dialog->close();
        QVERIFY(FinishWorkers());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!m_dialog);
        m_controller.reset();
        m_processor.stop();
    }

    void form()
    {
        QVERIFY(openConnected());
        Frm_picquality &d = *m_dialog;
        QCOMPARE(d.windowTitle(), T("画质"));
        QCOMPARE(d.size(), QSize(620, 296));
        QCOMPARE(d.minimumSize(), d.maximumSize());
        QVERIFY(d.testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(d.windowModality(), Qt::ApplicationModal);
        QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                     Qt::WindowContextHelpButtonHint)));
        QVERIFY(d.styleSheet().contains(T("微软雅黑")));
        QCOMPARE(ui->label->text(), T("图像效果"));
        QCOMPARE(ui->label_2->text(), T("色温"));
        const QStringList labels = {ui->label_liangdu->text(), ui->label_ruidu->text(), ui->label_duibi->text(),
                                    ui->label_baohe->text(),   ui->label_dongtai->text(), ui->label_10->text(),
                                    ui->label_r->text(),       ui->label_g->text(),     ui->label_b->text()};
        QCOMPARE(labels, QStringList({T("亮度"), T("锐度"), T("对比度"), T("饱和度"), T("动态对比度"), T("色温类型"),
                                      T("红色"), T("绿色"), T("蓝色")}));
        QStringList types;
        for (int i = 0; i < ui->comboBox_color->count(); ++i)
            types << ui->comboBox_color->itemText(i);
        QCOMPARE(types, QStringList({T("自定义"), T("偏暖"), T("自然"), T("偏冷")}));
        QCOMPARE(ui->label_tishi->size(), QSize(430, 24));
        QCOMPARE(ui->label_tishi->styleSheet(), T("font-size: 15px;\ncolor: #1175D9;"));
        QVERIFY(ui->label_tishi->text().isEmpty());
        QCOMPARE(ui->pushButton_cancel_2->text(), T("恢复默认"));
        QVERIFY(ui->pushButton_save->isHidden());
        QVERIFY(ui->pushButton_cancel->isHidden());
        QCOMPARE(ui->horizontalSlider_sharp->pageStep(), 1);
        QCOMPARE(ui->horizontalSlider_bir->pageStep(), 10);
        SaveArtifact(&d, QStringLiteral("picquality_full"));
        // Opening sends nothing.
        QVERIFY(changes().isEmpty());
    }

    // Limits from the model, values from the records; a zero maximum hides
    // the value's row.
    void load()
    {
        QVERIFY(openConnected());
        QCOMPARE(ui->horizontalSlider_bir->maximum(), 80);
        QCOMPARE(ui->spinBox_Birght->maximum(), 80);
        QCOMPARE(ui->spinBox_dycontrast->maximum(), 3);
        QCOMPARE(ui->spinBox_sharp->maximum(), 10);
        QCOMPARE(ui->spinBox_Birght->value(), 50);
        QCOMPARE(ui->horizontalSlider_bir->value(), 50);
        QCOMPARE(ui->spinBox_contrast->value(), 40);
        QCOMPARE(ui->horizontalSlider_sharp->value(), 5);
        QCOMPARE(ui->spinBox_saturation->value(), 60);
        QCOMPARE(ui->comboBox_color->currentIndex(), 0);
        QCOMPARE(ui->spinBox_r->value(), 70);
        QCOMPARE(ui->horizontalSlider_g->value(), 75);
        QCOMPARE(ui->spinBox_b->value(), 65);
        QVERIFY(ui->label_dongtai->isVisible() && ui->spinBox_dycontrast->isVisible());
        QVERIFY(ui->spinBox_r->isEnabled() && ui->horizontalSlider_b->isEnabled());
    }

    void zeroMaximumHidesTheRow()
    {
        QVERIFY(openConnected(kLean));
        for (QWidget *hidden : {static_cast<QWidget *>(ui->label_dongtai), static_cast<QWidget *>(ui->spinBox_dycontrast),
                                static_cast<QWidget *>(ui->label_ruidu), static_cast<QWidget *>(ui->horizontalSlider_sharp),
                                static_cast<QWidget *>(ui->spinBox_sharp)})
            QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
        QVERIFY(ui->spinBox_contrast->isVisible());
        SaveArtifact(m_dialog, QStringLiteral("picquality_lean"));
        // A commit never sends what the model does not offer, even where the
        // record differs from the hidden control.
        mode().Sharpness = 5;
        mode().Dycontrast = 1;
        ui->horizontalSlider_duibi->setValue(41);
        m_dialog->StopTimer();
        QVERIFY(answered());
        QCOMPARE(writes(), QStringList({"write 882 2 = 29 00"}));
    }

    // One move: nothing at once, one write after the delay, the record and
    // the status line follow, the main window is told.
    void oneChangeSendsOnceAfterTheDelay()
    {
        QVERIFY(openConnected());
        QSignalSpy brightnessSent(m_dialog.data(), &Frm_picquality::picqualityBirght);
        QElapsedTimer since;
        since.start();
        ui->horizontalSlider_bir->setValue(61);
        QCOMPARE(ui->spinBox_Birght->value(), 61);
        QVERIFY(m_dialog->commitPending());
        QCOMPARE(mode().Birghtness, uint16_t(50));
        QVERIFY(changes().isEmpty());
        QTRY_VERIFY(!m_dialog->commitPending());
        // Not before the delay (a coarse timer may fire 5 % early).
        QVERIFY(since.elapsed() >= kTestDelayMs * 95 / 100);
        QVERIFY(answered());
        QCOMPARE(changes(), QStringList({"write 880 2 = 3D 00", "apply"}));
        QCOMPARE(mode().Birghtness, uint16_t(61));
        QCOMPARE(ui->label_tishi->text(), T("设置设备亮度成功! "));
        QCOMPARE(brightnessSent.count(), 1);
        QTest::qWait(kTestDelayMs + 100);
        QCOMPARE(writes().size(), 1);
    }

    // A second change while the first waits sends at once, with the second
    // value only; the wait that follows finds nothing more to send.
    void twoQuickChangesSendOnce()
    {
        QVERIFY(openConnected());
        ui->spinBox_contrast->setValue(41);
        QVERIFY(changes().isEmpty());
        ui->spinBox_contrast->setValue(42);
        QCOMPARE(ui->horizontalSlider_duibi->value(), 42);
        QVERIFY(m_dialog->sending());
        QVERIFY(m_dialog->commitPending());
        QTRY_COMPARE(writes(), QStringList({"write 882 2 = 2A 00"}));
        QTRY_COMPARE(ui->label_tishi->text(), T("设置设备对比度成功! "));
        QTRY_VERIFY(!m_dialog->commitPending());
        QVERIFY(answered());
        QTest::qWait(50);
        QCOMPARE(writes(), QStringList({"write 882 2 = 2A 00"}));
        QCOMPARE(m_processor.dev().readRegisters(kContrast, 2), testsupport::hex("2A 00"));
    }

    // Pending values go out in the fixed order brightness, sharpness,
    // contrast, saturation, red, green, blue, whatever order they were
    // edited in; the last text stays.
    void combinedCommitKeepsItsOrder()
    {
        QVERIFY(openConnected());
        ui->horizontalSlider_r->setValue(71);
        ui->horizontalSlider_baohe->setValue(62);   // both pending: saturation, then red
        ui->spinBox_g->setValue(76);                // green
        ui->horizontalSlider_bir->setValue(52);     // brightness
        m_dialog->StopTimer();
        QVERIFY(answered());
        QCOMPARE(writes(), QStringList({"write 886 2 = 3E 00", "write 88a 2 = 47 00", "write 88c 2 = 4C 00",
                                                "write 880 2 = 34 00"}));
        QVERIFY(!m_dialog->commitPending());

        // Two values pending together: brightness goes before red.
        m_processor.dev().clearLog();
        ui->spinBox_r->setValue(72);
        ui->spinBox_Birght->setValue(53);   // red waits; both now differ
        QVERIFY(answered());
        QCOMPARE(writes(), QStringList({"write 880 2 = 35 00", "write 88a 2 = 48 00"}));
        QCOMPARE(ui->label_tishi->text(), T("设置设备色温红色成功! "));
    }

    // A value moved away and back within the delay is the record's again:
    // nothing goes out.
    void changeAndBackSendsNothing()
    {
        QVERIFY(openConnected());
        ui->horizontalSlider_sharp->setValue(6);
        ui->horizontalSlider_sharp->setValue(5);
        QTRY_VERIFY(!m_dialog->commitPending());
        QTest::qWait(50);
        QVERIFY(changes().isEmpty());
        QVERIFY(ui->label_tishi->text().isEmpty());
    }

    // A change still waiting when the dialog closes is still sent: the
    // dialog leaves the screen at once (nothing waits on it) and goes once
    // the processor has answered, the pointer busy until then.
    void closeSendsWhatIsPending()
    {
        QVERIFY(openConnected());
        QVERIFY(!QApplication::overrideCursor());
        ui->horizontalSlider_sharp->setValue(7);
        QVERIFY(m_dialog->commitPending());
        QVERIFY(m_dialog->close());
        QVERIFY(m_dialog);
        QVERIFY(m_dialog->isHidden());
        QVERIFY(m_dialog->sending());
        QCOMPARE(mode().Sharpness, uint16_t(7));
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QVERIFY(FinishWorkers());
        QTRY_VERIFY(!m_dialog);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(changes(), QStringList({"write 884 2 = 07 00", "apply"}));
    }

    // A processor slow to answer: the dialog stays usable while a value is
    // on its way and shows what it sends; the record takes a value only when
    // its turn comes, and what was changed meanwhile goes out once, with the
    // last values, in the fixed order. A restore of the defaults waits for
    // them; a close does not: the dialog leaves, and its sends go on.
    void editsWhileASendRuns()
    {
        QVERIFY(openConnected());
        RecordingInformation boxes;
        QSignalSpy brightnessSent(m_dialog.data(), &Frm_picquality::picqualityBirght);
        auto *line = m_dialog->findChild<ProgressBarWgt *>();
        QVERIFY(line && line->isHidden());
        m_processor.dev().addFault(emu::Fault::delay(400));
        ui->horizontalSlider_bir->setValue(61);
        m_dialog->StopTimer();
        QVERIFY(m_dialog->sending());
        QVERIFY(m_dialog->isEnabled());
        QVERIFY(line->isVisible());
        QVERIFY(ui->label_tishi->isHidden());
        QCOMPARE(line->textLabel()->text(), T("  设置设备亮度中，请等待..."));
        SaveArtifact(m_dialog, QStringLiteral("picquality_sending"));
        for (int v : {62, 63, 64})
            ui->horizontalSlider_bir->setValue(v);
        ui->horizontalSlider_duibi->setValue(41);
        QCOMPARE(ui->spinBox_Birght->value(), 64);
        // Only the value on its way is in the record.
        QCOMPARE(mode().Birghtness, uint16_t(61));
        QCOMPARE(mode().Contrast, uint16_t(40));
        QTest::mouseClick(ui->pushButton_cancel_2, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList{T("正在通讯中，请稍后再试！")});
        m_dialog->StopTimer();
        QVERIFY(answered());
        QCOMPARE(writes(), QStringList({"write 880 2 = 3D 00", "write 880 2 = 40 00", "write 882 2 = 29 00"}));
        QCOMPARE(mode().Birghtness, uint16_t(64));
        QCOMPARE(mode().Contrast, uint16_t(41));
        QCOMPARE(brightnessSent.count(), 2);
        QVERIFY(line->isHidden());
        QCOMPARE(ui->label_tishi->text(), T("设置设备对比度成功! "));
        SaveArtifact(m_dialog, QStringLiteral("picquality_sent"));

        // Closed while a change is still on its way: gone from the screen at
        // once, the change still sent.
        m_processor.dev().clearLog();
        m_processor.dev().addFault(emu::Fault::delay(400));
        ui->horizontalSlider_sharp->setValue(8);
        QVERIFY(m_dialog->close());
        QVERIFY(m_dialog && m_dialog->isHidden());
        QVERIFY(m_dialog->sending());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QVERIFY(FinishWorkers());
        QTRY_VERIFY(!m_dialog);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(writes(), QStringList({"write 884 2 = 08 00"}));
        QCOMPARE(boxes.texts().size(), 1);
    }

    // The type goes out at once and decides whether R, G and B apply.
    void colourTemperatureType()
    {
        QVERIFY(openConnected());
        QTest::keyClick(ui->comboBox_color, Qt::Key_Down);   // 偏暖
        QCOMPARE(ui->comboBox_color->currentText(), T("偏暖"));
        QVERIFY(answered());
        QCOMPARE(changes(), QStringList({"write 888 2 = 01 00", "apply"}));
        QCOMPARE(mode().ColorTemp_Type, uint16_t(1));
        QCOMPARE(ui->label_tishi->text(), T("设置设备显示色温类型成功! "));
        for (QWidget *w : {static_cast<QWidget *>(ui->spinBox_r), static_cast<QWidget *>(ui->spinBox_g),
                           static_cast<QWidget *>(ui->spinBox_b), static_cast<QWidget *>(ui->horizontalSlider_r),
                           static_cast<QWidget *>(ui->horizontalSlider_g), static_cast<QWidget *>(ui->horizontalSlider_b)})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        SaveArtifact(m_dialog, QStringLiteral("picquality_warm"));

        // Back to custom: enabled again, showing the record's gains.
        mode().ColorTemp_G = 33;
        m_processor.dev().clearLog();
        ui->comboBox_color->setCurrentIndex(0);
        QVERIFY(answered());
        QCOMPARE(writes(), QStringList({"write 888 2 = 00 00"}));
        QVERIFY(ui->spinBox_g->isEnabled() && ui->horizontalSlider_r->isEnabled());
        QCOMPARE(ui->spinBox_g->value(), 33);
        QCOMPARE(ui->horizontalSlider_g->value(), 33);
        QVERIFY(!m_dialog->commitPending());   // reloading is not an edit
    }

    // Each type, as the dialog finds it and as the operator chooses it: the
    // six gain controls are enabled for the custom type and for no other.
    void gainsOnlyForTheCustomType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("自定义") << 0 << true;
        QTest::newRow("偏暖") << 1 << false;
        QTest::newRow("自然") << 2 << false;
        QTest::newRow("偏冷") << 3 << false;
    }

    void gainsOnlyForTheCustomType()
    {
        QFETCH(int, type);
        QFETCH(bool, enabled);
        const auto gainsEnabled = [this](bool expected) {
            for (QWidget *w : {static_cast<QWidget *>(ui->spinBox_r), static_cast<QWidget *>(ui->spinBox_g),
                               static_cast<QWidget *>(ui->spinBox_b), static_cast<QWidget *>(ui->horizontalSlider_r),
                               static_cast<QWidget *>(ui->horizontalSlider_g),
                               static_cast<QWidget *>(ui->horizontalSlider_b)})
                if (w->isEnabled() != expected)
                    return false;
            return true;
        };
        // Found on opening.
        const auto at = static_cast<uint16_t>(type);
        const QString word = QStringLiteral("%1 00").arg(type, 2, 10, QLatin1Char('0'));
        m_processor.dev().writeRegisters(kColourType, testsupport::hex(word.toStdString()));
        QVERIFY(openConnected());
        QCOMPARE(mode().ColorTemp_Type, at);
        QCOMPARE(ui->comboBox_color->currentIndex(), type);
        QVERIFY(gainsEnabled(enabled));
        QVERIFY(changes().isEmpty());

        // Chosen from another type: sent at once, the gains follow.
        const int other = type == 0 ? 3 : 0;
        ui->comboBox_color->setCurrentIndex(other);
        QVERIFY(gainsEnabled(other == 0));
        ui->comboBox_color->setCurrentIndex(type);
        QVERIFY(gainsEnabled(enabled));
        QVERIFY(answered());
        QCOMPARE(mode().ColorTemp_Type, at);
        QCOMPARE(writes().size(), 2);
        QCOMPARE(writes().last(), QStringLiteral("write 888 2 = ") + word);
        QVERIFY(!m_dialog->commitPending());
    }

    // The processor restores its defaults and the controls show what the
    // read-back gives, without sending any of it; the main window is told
    // once, so that its brightness shows the read-back too.
    void resetReloadsFromTheProcessor()
    {
        QVERIFY(openConnected());
        QSignalSpy brightnessSent(m_dialog.data(), &Frm_picquality::picqualityBirght);
        // The defaults the processor will report: brightness 44, type 2,
        // red 16.
        m_processor.dev().writeRegisters(kBrightness, testsupport::hex("2C 00"));
        m_processor.dev().writeRegisters(kColourType, testsupport::hex("02 00"));
        m_processor.dev().writeRegisters(kRed, testsupport::hex("10 00"));
        QTest::mouseClick(ui->pushButton_cancel_2, Qt::LeftButton);
        QVERIFY(!m_dialog->isEnabled());
        QVERIFY(answered());
        QVERIFY(m_dialog->isEnabled());
        QCOMPARE(changes(), QStringList({"picture-quality defaults"}));
        QCOMPARE(ui->label_tishi->text(), T("恢复画质默认参数成功! "));
        QCOMPARE(ui->spinBox_Birght->value(), 44);
        QCOMPARE(ui->horizontalSlider_bir->value(), 44);
        QCOMPARE(ui->comboBox_color->currentIndex(), 2);
        QVERIFY(!ui->spinBox_r->isEnabled());
        QVERIFY(!m_dialog->commitPending());
        QCOMPARE(brightnessSent.count(), 1);
        QTest::qWait(kTestDelayMs + 50);
        QCOMPARE(changes(), QStringList({"picture-quality defaults"}));

        // The controls still work afterwards, and the disabled gains show
        // the record, so a commit leaves them alone.
        QCOMPARE(ui->spinBox_r->value(), 16);
        ui->horizontalSlider_bir->setValue(45);
        m_dialog->StopTimer();
        QVERIFY(answered());
        QCOMPARE(writes(), QStringList({"write 880 2 = 2D 00"}));
        QCOMPARE(brightnessSent.count(), 2);
    }

    void resetFailures_data()
    {
        QTest::addColumn<uint16_t>("type");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("text");
        QTest::newRow("second family") << kRw << true << T("通讯协议不支持该功能! ");
        QTest::newRow("third family") << kDn << true << T("通讯协议不支持该功能! ");
        // Every other failure is told with its code.
        QTest::newRow("fourth family, not connected") << kFull << false << T("恢复画质默认参数失败! (7002)");
    }

    void resetFailures()
    {
        QFETCH(uint16_t, type);
        QFETCH(bool, connected);
        QFETCH(QString, text);
        QVERIFY(type == kFull ? openConnected() : open(OtherFamily(type)));
        m_controller->Connected = connected;
        ui->spinBox_contrast->blockSignals(true);
        ui->spinBox_contrast->setValue(17);   // a control the reset must leave alone
        ui->spinBox_contrast->blockSignals(false);
        QTest::mouseClick(ui->pushButton_cancel_2, Qt::LeftButton);
        QVERIFY(answered());
        QCOMPARE(ui->label_tishi->text(), text);
        QCOMPARE(ui->spinBox_contrast->value(), 17);
        QVERIFY(changes().isEmpty());
    }

    // The fourth family has no dynamic-contrast register: the failure text,
    // nothing sent. Families 2 and 3 send no picture value at all.
    void valuesTheProcessorRefuses_data()
    {
        QTest::addColumn<uint16_t>("type");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::newRow("dynamic contrast, fourth family") << kFull << "spinBox_dycontrast" << T("设置设备动态对比度失败! ");
        QTest::newRow("contrast, second family") << kRw << "spinBox_contrast" << T("设置设备对比度失败! ");
        QTest::newRow("brightness, third family") << kDn << "spinBox_Birght" << T("设置设备亮度失败! ");
    }

    void valuesTheProcessorRefuses()
    {
        QFETCH(uint16_t, type);
        QFETCH(QString, control);
        QFETCH(QString, text);
        QVERIFY(type == kFull ? openConnected() : open(OtherFamily(type)));
        auto *spin = m_dialog->findChild<QSpinBox *>(control);
        QVERIFY(spin && spin->isVisible());
        spin->setValue(spin->value() == 1 ? 2 : 1);
        m_dialog->StopTimer();
        QVERIFY(answered());
        QCOMPARE(ui->label_tishi->text(), text);
        QVERIFY(changes().isEmpty());
        // The record keeps the value: the next commit does not retry it.
        ui->label_tishi->clear();
        m_dialog->SliderValueChange();
        QVERIFY(!m_dialog->sending());
        QVERIFY(ui->label_tishi->text().isEmpty());
    }
};

QTEST_MAIN(PicQualityTest)
#include "picquality_test.moc"
