// The EDID dialog: the source list and its names, the ranges of each input
// type, the clamp of width, height and frequency when a field is left, and
// saving to an emulated processor (a refusal is shown and the source record
// keeps its values), and a save that ends while the question whether to stop
// it is open.

#include "ui/program/AppStartup.h"
#include "ui/settings/Frm_edidpara.h"
#include "ui/support/Artifacts.h"
#include "ui/support/BoundedWait.h"
#include "ui/support/HeldAnswer.h"
#include "ui/support/QuestionWatch.h"
#include "ui/support/StartedWindowTest.h"
#include "ui/support/WindowTests.h"
#include "ui/texts/OperationTexts.h"

#include "ui_Frm_edidpara.h"

#include <QApplication>
#include <QPointer>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

constexpr uint16_t kEdidModel = 32009;   // sources DP, HDMI1.4, DVI, VGA, EXT, HDMI2.0, HDMI1.3

using uitest::T;

QString Values(Ui::Frm_edidpara *form)
{
    return QString("%1x%2@%3").arg(form->spinBox_width->value()).arg(form->spinBox_height->value()).arg(
        form->spinBox_freq->value());
}

} // namespace

class EdidParaTest : public QObject
{
    Q_OBJECT

    uitest::EmulatedProcessor m_processor;
    std::unique_ptr<JxZController> m_controller;

    emu::Device &dev() { return m_processor.dev(); }
    JxKYRSource &source(int id) { return *m_controller->CurrentMode->m_vecSource.at(size_t(id)); }

    // The dialog as the source tree opens it.
    QPointer<Frm_edidpara> open(int sourceId)
    {
        auto *dialog = new Frm_edidpara(m_controller.get(), sourceId, source(sourceId).Source_Type, nullptr);
        dialog->initEdidpara();
        dialog->show();
        return dialog;
    }

private slots:
    void initTestCase()
    {
        std::string why;
        if (!uitest::prepareWindowTests(&why))
            QSKIP(why.c_str());
    }

    void init()
    {
        QVERIFY(m_processor.start("mainwindow/uiedid.txt"));
        m_controller = m_processor.connect(kEdidModel);
        QVERIFY(m_controller);
    }

    void cleanup()
    {
        CloseTopLevelWindows();
        m_controller.reset();
        m_processor.stop();
    }

    // The form, the source names (a custom name only where the group holds
    // several sources) and the ranges of the source's type.
    void loads()
    {
        source(0).Source_CustName = L"Cam";      // DP: alone in its group
        source(1).Source_CustName = L"Studio";   // HDMI: three sources
        QPointer<Frm_edidpara> dialog = open(3);
        Ui::Frm_edidpara *form = dialog->form();
        QCOMPARE(dialog->windowTitle(), T("EDID参数"));
        QCOMPARE(dialog->size(), QSize(240, 220));
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QStringList names;
        for (int i = 0; i < form->comboBox->count(); ++i)
            names << form->comboBox->itemText(i);
        QCOMPARE(names, (QStringList{"DP", "Studio", "DVI", "VGA", "EXT", "HDMI2", "HDMI3"}));
        QCOMPARE(form->comboBox->currentIndex(), 3);
        QCOMPARE(form->spinBox_width->minimum(), 640);
        QCOMPARE(form->spinBox_width->maximum(), 1920);
        QCOMPARE(form->spinBox_height->maximum(), 1200);
        QCOMPARE(form->spinBox_freq->minimum(), 50);
        QCOMPARE(form->spinBox_freq->singleStep(), 10);
        // The processor holds no EDID for VGA: the record (and the boxes) the minima.
        QCOMPARE(Values(form), QString("640x480@50"));
        SaveArtifact(dialog, QStringLiteral("edidpara"));

        // Another source: its type's ranges and step, its stored values.
        form->comboBox->setCurrentIndex(6);
        emit form->comboBox->activated(6);
        QCOMPARE(dialog->sourceId(), 6);
        QCOMPARE(form->spinBox_width->maximum(), 3840);
        QCOMPARE(form->spinBox_height->maximum(), 2160);
        QCOMPARE(form->spinBox_freq->minimum(), 30);
        QCOMPARE(form->spinBox_freq->singleStep(), 30);
        QCOMPARE(Values(form), QString("1920x1080@60"));
        form->pushButton_cancel->click();
        QTRY_VERIFY(dialog.isNull());
    }

    void clamps_data()
    {
        QTest::addColumn<int>("sourceId");
        QTest::addColumn<int>("width");    // typed first, then the height (0: left alone)
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("freq");     // typed last (0: left alone)
        QTest::addColumn<QString>("values");
        QTest::newRow("600 MHz carry 3840 x 2160 at 60") << 0 << 3840 << 2160 << 0 << "3840x2160@60";
        QTest::newRow("300 MHz: 1302 lines at 3840 and 60 Hz") << 1 << 3840 << 2160 << 0 << "3840x1302@60";
        QTest::newRow("a level matched by its height range alone") << 2 << 0 << 1600 << 0 << "1920x1600@30";
        QTest::newRow("the frequency rises to its minimum above the level") << 3 << 1024 << 0 << 60 << "1024x480@50";
        QTest::newRow("a clock for fewer lines than the minimum height") << 4 << 3840 << 0 << 0 << "3840x480@60";
        QTest::newRow("a negative line count leaves the maximum height") << 5 << 0 << 2000 << 0 << "1920x2000@60";
        QTest::newRow("4400 MHz: a product beyond 32 bits") << 6 << 3840 << 2160 << 0 << "3840x2160@60";
        QTest::newRow("4400 MHz at 30 Hz") << 6 << 3840 << 2160 << 30 << "3840x2160@30";
    }
    void clamps()
    {
        QFETCH(int, sourceId);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, freq);
        QFETCH(QString, values);
        const uint16_t storedWidth = source(sourceId).Source_EDIDW;
        QPointer<Frm_edidpara> dialog = open(sourceId);
        Ui::Frm_edidpara *form = dialog->form();
        if (width)
            uitest::typeInto(form->spinBox_width, width);
        if (height)
            uitest::typeInto(form->spinBox_height, height);
        if (freq)
            uitest::typeInto(form->spinBox_freq, freq);
        QCOMPARE(Values(form), values);
        // Nothing reaches the processor or the record before saving.
        QVERIFY(m_processor.changes().isEmpty());
        QCOMPARE(source(sourceId).Source_EDIDW, storedWidth);
    }

    // Saving writes the source's EDID record and closes, telling that the
    // processor took it; a status byte from the processor is shown and the
    // record keeps its old values.
    void saves()
    {
        RecordingInformation boxes;
        QPointer<Frm_edidpara> dialog = open(0);
        uitest::typeInto(dialog->form()->spinBox_width, 3840);
        uitest::typeInto(dialog->form()->spinBox_height, 2160);
        dialog->form()->pushButton_save->click();
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(m_processor.registers(0x380, 6), QString("00 0F 70 08 3C 00"));
        QCOMPARE(source(0).Source_EDIDW, uint16_t(3840));
        QCOMPARE(source(0).Source_EDIDH, uint16_t(2160));
        QCOMPARE(boxes.texts(), QStringList{T("设置EDID参数成功! ")});
        boxes.shown.clear();

        m_processor.refuseWrites(5);
        dialog = open(1);
        uitest::typeInto(dialog->form()->spinBox_freq, 30);
        uitest::typeInto(dialog->form()->spinBox_width, 1280);
        dialog->form()->pushButton_save->click();
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(boxes.texts(), QStringList{T("设置EDID参数失败! 错误码: 5")});
        QCOMPARE(m_processor.registers(0x386, 6), QString("80 07 38 04 3C 00"));
        QCOMPARE(source(1).Source_EDIDW, uint16_t(1920));
        QCOMPARE(source(1).Source_EDIDH, uint16_t(1080));
        QCOMPARE(source(1).Source_EDIDFreq, uint16_t(60));
    }

    // 保存, and the title bar's close before the processor has answered: the
    // question whether to stop. The save ends while the question is open
    // (its answer was held until the question showed): the program takes the
    // question back, and the save's end does what it does without it: its
    // box alone, then the dialog closes, once (it closes after a refusal
    // too, having said why).
    void saveEndingWhileItsStopQuestionIsOpen_data()
    {
        QTest::addColumn<int>("refusal");
        QTest::addColumn<QString>("notice");
        QTest::newRow("taken") << 0 << T("设置EDID参数成功! ");
        QTest::newRow("refused") << 5 << T("设置EDID参数失败! 错误码: 5");
    }
    void saveEndingWhileItsStopQuestionIsOpen()
    {
        QFETCH(int, refusal);
        QFETCH(QString, notice);
        if (refusal)
            m_processor.refuseWrites(uint8_t(refusal));
        QStringList log;
        uitest::NoticeLog notices(log);
        const uint16_t storedWidth = source(0).Source_EDIDW;
        QPointer<Frm_edidpara> dialog = open(0);
        uitest::typeInto(dialog->form()->spinBox_width, 3840);
        uitest::typeInto(dialog->form()->spinBox_height, 2160);
        // The dialog hides as often as it closes.
        int hidden = 0;
        uitest::HideCount count(hidden);
        dialog->installEventFilter(&count);

        int seen = 0;
        uitest::HeldAnswer hold(dev(), [&seen](const emu::RequestRecord &) { return ++seen == 1; });
        dialog->form()->pushButton_save->click();
        QTRY_VERIFY_WITH_TIMEOUT(hold.holding(), uitest::kWindowOperationMs);
        {
            uitest::QuestionWatch watch(QString::fromUtf8(kStopAndCloseQuestion), log, [&hold] { hold.release(); },
                                        uitest::kWindowOperationMs);
            // Returns once the question has gone: the close waited.
            QVERIFY(!dialog->windowHandle()->close());
            // The save has ended: its box and the close follow at once.
            UITEST_WAIT_FOR(dialog.isNull() || watch.leftOpen(), uitest::kWindowOperationMs,
                            "the dialog to close once its save had ended; seen: " + log.join(" | "));
            QVERIFY2(dialog.isNull(), qPrintable("the dialog stayed once its save had ended; seen: " + log.join(" | ")));
        }
        QCOMPARE(log, (QStringList{uitest::QuestionWatch::shownEntry(), uitest::QuestionWatch::goneEntry(), notice}));
        QCOMPARE(hidden, 1);
        if (refusal) {
            QCOMPARE(source(0).Source_EDIDW, storedWidth);
        } else {
            QCOMPARE(m_processor.registers(0x380, 6), QString("00 0F 70 08 3C 00"));
            QCOMPARE(source(0).Source_EDIDW, uint16_t(3840));
        }
    }
};

QTEST_MAIN(EdidParaTest)
#include "edidpara_test.moc"
