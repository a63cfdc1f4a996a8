// The input crop dialog on its own, without a processor (the records change,
// nothing is sent): the default names, the clamps of each field pair when it
// is left, and which signals a close gives.

#include "ui/program/AppStartup.h"
#include "ui/settings/Frm_inputcrop.h"
#include "ui/support/WindowTests.h"

#include "ui_Frm_inputcrop.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

constexpr uint16_t kSixWindows = 32006;   // sources HDMI1.4, HDMI2.0, DP1.2, VGA, CV

using uitest::T;

} // namespace

class InputCropTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<JxZController> m_controller;

    JxKYRModeParas &mode() { return *m_controller->CurrentMode; }

    // Crop 0 of Source_ID 0 (a 1920 x 1080 live signal), crop number 0.
    QPointer<Frm_inputcrop> open(bool isNew, int cropNumber = 0)
    {
        auto *dialog = new Frm_inputcrop(m_controller.get(), 0, cropNumber, 0, nullptr);
        dialog->initCroppara(isNew);
        dialog->show();
        return dialog;
    }

private slots:
    void initTestCase() { QVERIFY(uitest::loadCatalogue("mainwindow")); }

    void init()
    {
        m_controller = std::make_unique<JxZController>(kSixWindows, 0, false);
        JxKYRSource &hdmi = *mode().m_vecSource.at(0);
        hdmi.Signal_W = 1920, hdmi.Signal_H = 1080, hdmi.Signal_Freq = 60;
        *mode().m_vecCrop.at(0) = JxKYRCrop(0, 0, 100, 100, 640, 360, true, L"");
    }

    void cleanup()
    {
        CloseTopLevelWindows();
        m_controller.reset();
    }

    void form()
    {
        QPointer<Frm_inputcrop> dialog = open(false);
        QCOMPARE(dialog->size(), QSize(580, 372));
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        Ui::Frm_inputcrop *f = dialog->form();
        QCOMPARE(f->spinBox_width->minimum(), 64);
        QCOMPARE(f->spinBox_height->minimum(), 0);
        QCOMPARE(f->spinBox_height->maximum(), 999998);
        QVERIFY(!f->lineEdi_name_2->isEnabled());
        QCOMPARE(f->lineEdi_name_2->text(), T("HDMI1.4"));
        QCOMPARE(QString("%1,%2 %3x%4").arg(f->spinBox_X->value()).arg(f->spinBox_Y->value())
                     .arg(f->spinBox_width->value()).arg(f->spinBox_height->value()),
                 QString("100,100 640x360"));
    }

    // The default name: the source's name (its custom name first, whatever
    // its type), "crop " and the number, from the opener for a new crop and
    // from the record for an existing one.
    void defaultNames_data()
    {
        QTest::addColumn<QString>("custom");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("name");
        QTest::newRow("new crop number 2 of Cam") << "Cam" << true << "Cam crop 3";
        QTest::newRow("existing crop of HDMI1") << "" << false << "HDMI1 crop 1";
        QTest::newRow("new crop number 2 of HDMI1") << "" << true << "HDMI1 crop 3";
    }
    void defaultNames()
    {
        QFETCH(QString, custom);
        QFETCH(bool, isNew);
        QFETCH(QString, name);
        mode().m_vecSource.at(0)->Source_CustName = QStringToWString(custom);
        QPointer<Frm_inputcrop> dialog = open(isNew, 2);
        QCOMPARE(dialog->form()->lineEdi_name->text(), name);
    }

    // Leaving a field clamps its pair: 1920 x 1080, crops of at least 64 x 64.
    void clamps_data()
    {
        QTest::addColumn<QString>("field");   // the field typed into
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("other");       // the pair's other value before
        QTest::addColumn<QString>("pair");    // position and size after
        QTest::newRow("X 1900 with width 500") << "X" << 1900 << 500 << "1856 64";
        QTest::newRow("X 1000 keeps a width that fits") << "X" << 1000 << 640 << "1000 640";
        QTest::newRow("X 1000 cuts a width of 1500") << "X" << 1000 << 1500 << "1000 920";
        QTest::newRow("width 2000 at X 100") << "width" << 2000 << 100 << "0 1920";
        QTest::newRow("width 1000 at X 1500") << "width" << 1000 << 1500 << "920 1000";
        QTest::newRow("Y 1050 with height 360") << "Y" << 1050 << 360 << "1016 64";
        QTest::newRow("height 1000 at Y 500") << "height" << 1000 << 500 << "80 1000";
        QTest::newRow("height 30 is left to the confirm") << "height" << 30 << 10 << "10 30";
    }
    void clamps()
    {
        QFETCH(QString, field);
        QFETCH(int, value);
        QFETCH(int, other);
        QFETCH(QString, pair);
        QPointer<Frm_inputcrop> dialog = open(false);
        Ui::Frm_inputcrop *f = dialog->form();
        const bool horizontal = field == "X" || field == "width";
        QSpinBox *position = horizontal ? f->spinBox_X : f->spinBox_Y;
        QSpinBox *size = horizontal ? f->spinBox_width : f->spinBox_height;
        const bool typedPosition = field == "X" || field == "Y";
        (typedPosition ? size : position)->setValue(other);
        uitest::typeInto(typedPosition ? position : size, value);
        QCOMPARE(QString("%1 %2").arg(position->value()).arg(size->value()), pair);
    }

    // Confirm raises a size below the minimum and pulls its position back;
    // with the default name unchanged nothing names the crop and only
    // cropEdit reports. Without a processor the name cannot be sent, and
    // the record keeps the name it had.
    void confirm()
    {
        QPointer<Frm_inputcrop> dialog = open(false);
        QSignalSpy edits(dialog.data(), &Frm_inputcrop::cropEdit);
        QSignalSpy names(dialog.data(), &Frm_inputcrop::cropNameEdit);
        dialog->form()->spinBox_Y->setValue(1050);
        dialog->form()->spinBox_height->setValue(30);
        dialog->form()->pushButto_comfire->click();
        QTRY_VERIFY(dialog.isNull());
        const JxKYRCrop &crop = *mode().m_vecCrop.at(0);
        QCOMPARE(QString("%1,%2 %3x%4").arg(crop.Crop_X).arg(crop.Crop_Y).arg(crop.Crop_W).arg(crop.Crop_H),
                 QString("100,1016 640x64"));
        QVERIFY(crop.Crop_CustName.empty());
        QCOMPARE(edits.size(), 1);
        QCOMPARE(edits.at(0).at(0).toBool(), true);
        QCOMPARE(names.size(), 0);

        dialog = open(false);
        QSignalSpy renamed(dialog.data(), &Frm_inputcrop::cropNameEdit);
        dialog->form()->lineEdi_name->setText(T("左"));
        dialog->form()->pushButto_comfire->click();
        QTRY_VERIFY(dialog.isNull());
        QVERIFY(mode().m_vecCrop.at(0)->Crop_CustName.empty());
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(renamed.at(0).at(0).toBool(), true);
        QCOMPARE(renamed.at(0).at(1).toBool(), false);   // 7002: not sent
    }

    // Cancel, a renamed crop too: no edit reported, only the cancel; a new
    // crop is removed, an existing one stays.
    void cancel_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::newRow("new crop") << true;
        QTest::newRow("existing crop") << false;
    }
    void cancel()
    {
        QFETCH(bool, isNew);
        QPointer<Frm_inputcrop> dialog = open(isNew);
        QSignalSpy edits(dialog.data(), &Frm_inputcrop::cropEdit);
        QSignalSpy names(dialog.data(), &Frm_inputcrop::cropNameEdit);
        QSignalSpy cancels(dialog.data(), &Frm_inputcrop::cropCancelled);
        dialog->form()->lineEdi_name->setText(QStringLiteral("typed, never sent"));
        dialog->form()->pushButton_cancel->click();
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(edits.size(), 0);
        QCOMPARE(names.size(), 0);
        QCOMPARE(cancels.size(), 1);
        QCOMPARE(mode().m_vecCrop.at(0)->Crop_Status, !isNew);
    }
};

QTEST_MAIN(InputCropTest)
#include "inputcrop_test.moc"
