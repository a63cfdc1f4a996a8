// The firmware upgrade dialog, the boot logo dialog and the version box,
// driven like an operator against the processor emulator over TCP.
#include "JxCore/JxZController.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "JxCore/Records/VersionText.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "Protocol/JxFirmware.h"
#include "ui/connection/Frm_firmware.h"
#include "ui/connection/KYRVersion.h"
#include "ui/connection/startingLogo.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/HeldAnswer.h"
#include "ui/support/PixelProbe.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/widgets/ProgressBarWgt.h"
#include "ui/workers/WorkerOwner.h"

#include "emulator/Emulator.h"
#include "emulator/InfoHandlers.h"
#include "emulator/ZFamily.h"
#include "support/FirmwareFileWriter.h"
#include "support/TestSupport.h"

#include "ui_Frm_firmware.h"
#include "ui_KYRVersion.h"
#include "ui_startingLogo.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr uint16_t kType = 32001;        // MNT-Z: DSP, one FPGA, logo 40 x 30 of "bmp, png"
constexpr uint16_t kOtherType = 32002;   // MNT-OTHER

using testsupport::hex;

int fixedYear()
{
    return 2026;
}

std::vector<uint8_t> pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 13 + 7);
    return bytes;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class MaintenanceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<emu::Emulator> m_emu;
    std::unique_ptr<JxZController> m_controller;
    std::unique_ptr<QTemporaryDir> m_dir;
    // No box ever waits for an operator; tests that read the boxes install
    // their own recorder over this one.
    std::unique_ptr<RecordingInformation> m_boxes;
    int m_tcp = -1;

    emu::Device &dev() { return m_emu->device(); }

    // The processor under test, connected over TCP to the emulator.
    JxZController &controller()
    {
        m_controller = ConnectedZController(*m_emu, m_tcp, kType);
        return *m_controller;
    }

    QString firmwareFile(const char *name, uint16_t type, const std::vector<uint8_t> &mcuFile)
    {
        testsupport::FirmwareFileLayout layout;
        layout.deviceType = type;
        testsupport::FirmwareSegmentLayout segment;
        segment.part = FIRMWARE_PART_MCU_FILE;
        segment.data = mcuFile;
        layout.segments.push_back(segment);
        const QString path = m_dir->filePath(name);
        if (!testsupport::writeFile(path.toStdString(), testsupport::buildFirmwareFile(layout)))
            return QString();
        return path;
    }

    QString picture(const char *name, int width, int height, const char *format)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(30, 120, 200));
        const QString path = m_dir->filePath(name);
        return image.save(path, format) ? path : QString();
    }

    Frm_firmware *openFirmware(JxKYRController &c)
    {
        auto *dialog = new Frm_firmware(&c, nullptr);
        dialog->show();
        return dialog;
    }

private slots:
    void initTestCase()
    {
        SetSleepScalePercent(0);
        SetVersionYearSource(&fixedYear);
        QVERIFY(testsupport::loadCatalogueCopy(testsupport::fixturePath("maintenance")));
    }

    void cleanupTestCase() { SetVersionYearSource(nullptr); }

    void init()
    {
        m_boxes = std::make_unique<RecordingInformation>();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_emu = std::make_unique<emu::Emulator>(1);
        m_tcp = m_emu->openTcp();
        QVERIFY(m_tcp >= 0);
        dev().setUnitInfo(emu::UnitMain, hex("00 00 01 7D 05 02 15 06 24 03 00 00 00 00 00 00"));
    }

    void cleanup()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            top->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_COMPARE(KYRThread::LiveCount(), 0);
        m_controller.reset();
        m_emu.reset();
        m_dir.reset();
        m_boxes.reset();
    }

    // ---- firmware --------------------------------------------------------------------

    void firmwareForm()
    {
        JxZController &c = controller();
        QPointer<Frm_firmware> dialog = openFirmware(c);
        auto *ui = dialog->form();
        QCOMPARE(dialog->objectName(), QString("Frm_firmware"));
        QCOMPARE(dialog->windowTitle(), QString("固件升级"));
        QCOMPARE(dialog->size(), QSize(380, 482));
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        // No file yet: 更新 can be pressed, and says that a file is needed.
        QVERIFY(ui->pushButton_update->isEnabled());
        QVERIFY(ui->pushButton_cancel->isHidden());
        QVERIFY(ui->pb_update->isHidden() && ui->label_tishi->isHidden());
        QVERIFY(ui->lineEdit_name->isReadOnly() && ui->lineEdit_model->isReadOnly());
        QCOMPARE(ui->pushButton_query->text(), QString("查询版本号"));
        QCOMPARE(ui->pushButton_update->text(), QString("更新"));
        QVERIFY(!ui->label_file->pixmap(Qt::ReturnByValue).isNull());
        SaveArtifact(dialog, "frm_firmware");
    }

    // A picked file shows the model from the catalogue, the version and time
    // texts up to their padding; only a file of this model can be sent. A
    // file that cannot be read, or is no firmware file, shows nothing of its
    // bytes: its message, and the fields empty. A file too short for a
    // firmware header opened fine: it is no firmware file. A named pipe
    // cannot be read as a file, and is said so at once instead of holding
    // the dialog until someone writes to it.
    void firmwareFileChoice_data()
    {
        QTest::addColumn<QString>("file");
        // 0: a file of text, -1: no file at all, -2: the first 48 bytes of a
        // firmware file of this model, -3: a named pipe
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("time");
        QTest::newRow("this model") << "fw.kyr" << int(kType) << QStringList() << true << "MNT-Z" << "V1.0.0"
                                    << "2024-06-15 13:45:30";
        QTest::newRow("another model") << "other.kyr" << int(kOtherType) << QStringList({"视频处理器型号不一致！"})
                                       << false << "MNT-OTHER" << "V1.0.0" << "2024-06-15 13:45:30";
        QTest::newRow("a type the catalogue lacks") << "odd.kyr" << 32009 << QStringList({"视频处理器型号不一致！"})
                                                    << false << "Unknown" << "V1.0.0" << "2024-06-15 13:45:30";
        QTest::newRow("a file that cannot be opened") << "missing.kyr" << -1 << QStringList({"文件打开失败! "})
                                                      << false << "" << "" << "";
        QTest::newRow("no firmware file") << "notes.kyr" << 0 << QStringList({"所选文件不是固件文件! "}) << false
                                          << "" << "" << "";
        QTest::newRow("shorter than its header") << "short.kyr" << -2 << QStringList({"所选文件不是固件文件! "})
                                                 << false << "" << "" << "";
        QTest::newRow("a named pipe") << "pipe.kyr" << -3 << QStringList({"文件打开失败! "}) << false << "" << ""
                                      << "";
    }
    void firmwareFileChoice()
    {
        QFETCH(QString, file);
        QFETCH(int, type);
        JxZController &c = controller();
        QString path = m_dir->filePath(file);
        if (type > 0) {
            path = firmwareFile(qPrintable(file), uint16_t(type), pattern(64));
        } else if (type == 0) {
            // Text whose bytes 18 and 19 happen to be this model's type.
            std::string text(120, '-');
            text.replace(0, 18, "release notes v1 ");
            text[18] = char(kType & 0xFF);
            text[19] = char(kType >> 8);
            QVERIFY(testsupport::writeFile(path.toStdString(), std::vector<uint8_t>(text.begin(), text.end())));
        } else if (type == -2) {
            QByteArray whole = fileBytes(firmwareFile("whole.kyr", kType, pattern(64)));
            QVERIFY(whole.size() > 48);
            whole.truncate(48);
            QVERIFY(testsupport::writeFile(path.toStdString(), std::vector<uint8_t>(whole.begin(), whole.end())));
        }
        std::unique_ptr<testsupport::NamedPipe> pipe;
        if (type == -3) {
            pipe = std::make_unique<testsupport::NamedPipe>(path);
            QVERIFY(pipe->made());
        }
        QVERIFY(!path.isEmpty());
        QPointer<Frm_firmware> dialog = openFirmware(c);
        auto *ui = dialog->form();
        // A previous good file, so every row shows what the new pick changes.
        {
            RecordingFilePicker picker(firmwareFile("good.kyr", kType, pattern(8)));
            QTest::mouseClick(ui->label_file, Qt::LeftButton);
            QVERIFY(ui->pushButton_update->isEnabled());
            QCOMPARE(ui->lineEdit_model->text(), QString("MNT-Z"));
        }
        RecordingInformation information;
        RecordingFilePicker picker(path);
        QTest::mouseClick(ui->label_file, Qt::LeftButton);
        if (pipe)
            QCOMPARE(pipe->readersMet(), 0);
        QCOMPARE(picker.requests.size(), 1);
        QCOMPARE(picker.requests[0].caption, QString("选择固件文件"));
        QCOMPARE(picker.requests[0].filter, QString("固件文件 (*.kyr)"));
        QCOMPARE(picker.requests[0].directory, QString("./"));
        QTEST(information.texts(), "boxes");
        // A refused file's box stands over the dialog, which stays in front.
        for (const ShownBox &box : information.shown)
            QVERIFY(box.parent == dialog.data());
        QTEST(ui->pushButton_update->isEnabled(), "update");
        QCOMPARE(ui->lineEdit_name->text(), path);
        QTEST(ui->lineEdit_model->text(), "model");
        QTEST(ui->lineEdit_version->text(), "version");
        QTEST(ui->lineEdit_time->text(), "time");
        if (file == "other.kyr")
            SaveArtifact(dialog, "frm_firmware_other_model");
        if (file == "notes.kyr")
            SaveArtifact(dialog, "frm_firmware_not_firmware");
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // 更新 without a file says so, in red, and starts nothing; so does it
    // after the picker was cancelled.
    void firmwareUpdateWithoutFile_data()
    {
        QTest::addColumn<bool>("pickedThenCancelled");
        QTest::newRow("nothing picked") << false;
        QTest::newRow("picker cancelled") << true;
    }
    void firmwareUpdateWithoutFile()
    {
        QFETCH(bool, pickedThenCancelled);
        JxZController &c = controller();
        QPointer<Frm_firmware> dialog = openFirmware(c);
        auto *ui = dialog->form();
        if (pickedThenCancelled) {
            {
                RecordingFilePicker picker(firmwareFile("fw.kyr", kType, pattern(8)));
                QTest::mouseClick(ui->label_file, Qt::LeftButton);
            }
            RecordingFilePicker cancelled;
            QTest::mouseClick(ui->label_file, Qt::LeftButton);
            QCOMPARE(ui->lineEdit_name->text(), QString());
            QCOMPARE(ui->lineEdit_model->text(), QString());
        }
        QVERIFY(ui->pushButton_update->isEnabled());
        ClickAndFinish(ui->pushButton_update);
        QCOMPARE(ui->label_tishi->text(), QString("请先选择固件文件! "));
        QVERIFY(ui->label_tishi->isVisible() && ui->pb_update->isHidden());
        QVERIFY(uitest::CountNear(ui->label_tishi, uitest::StatusRed()) >= 20);
        QCOMPARE(uitest::CountNear(ui->label_tishi, uitest::StatusBlue()), 0);
        QVERIFY(!dialog->workerOwner()->running());
        QCOMPARE(dev().requestCount(), size_t(0));
        if (!pickedThenCancelled)
            SaveArtifact(dialog, "frm_firmware_no_file");
    }

    // The main controller's file goes to the processor on the worker: the
    // progress line names the part, closing is refused meanwhile, the
    // processor's file is the part byte for byte, and the result is shown.
    void firmwareUpgrade()
    {
        JxZController &c = controller();
        const std::vector<uint8_t> mcuFile = pattern(1500);
        const QString path = firmwareFile("fw.kyr", kType, mcuFile);

        QPointer<Frm_firmware> dialog = openFirmware(c);
        auto *ui = dialog->form();
        RecordingFilePicker picker(path);
        QTest::mouseClick(ui->label_file, Qt::LeftButton);
        RecordingInformation information;
        {
            // The first file request of the part's upgrade is answered only
            // once the dialog has been looked at.
            uitest::HeldAnswer hold(dev(), [&c](const emu::RequestRecord &r) {
                return r.command == emu::kFileCommand && LoadProgress(c.Progress.stage) == STEP_UPGRADE_PART;
            });
            QTest::mouseClick(ui->pushButton_update, Qt::LeftButton);   // the upgrade runs on
            QVERIFY(dialog->workerOwner()->running());
            QVERIFY(!dialog->isEnabled());
            QVERIFY(ui->label_tishi->isHidden());

            QTRY_VERIFY_WITH_TIMEOUT(hold.holding(), 30000);
            QTRY_COMPARE_WITH_TIMEOUT(ui->pb_update->textLabel()->text(),
                                      QString("  升级固件程序(MCU文件)中，请等待..."), 10000);
            QVERIFY(ui->pb_update->isVisible());
            SaveArtifact(dialog, "frm_firmware_upgrading");
            QVERIFY(!dialog->close());
            QVERIFY(dialog->isVisible());
            QCOMPARE(information.texts(), QStringList({"正在升级中，无法关闭当前页面!"}));
            // The refusal stands over the dialog, which stays in front of
            // the main window while the operator reads it.
            QVERIFY(information.shown.at(0).parent == dialog.data());
        }

        QTRY_COMPARE_WITH_TIMEOUT(ui->label_tishi->text(), QString("升级固件程序成功!"), 30000);
        QVERIFY(ui->label_tishi->isVisible() && ui->pb_update->isHidden());
        QVERIFY(uitest::CountNear(ui->label_tishi, uitest::StatusBlue()) >= 20);
        QCOMPARE(uitest::CountNear(ui->label_tishi, uitest::StatusRed()), 0);
        QVERIFY(dialog->isEnabled());
        const std::optional<emu::DeviceFile> sent = emu::getFile(dev(), "FMCU");
        QVERIFY(sent);
        QVERIFY(sent->bytes == mcuFile);
        SaveArtifact(dialog, "frm_firmware_done");
        QVERIFY(dialog->close());
        QTRY_VERIFY(!dialog);
    }

    // The model upgrades over the network and the WiFi module only: over a
    // serial port the upgrade is refused with its own text.
    void firmwareUpgradeRefusedForTheLink()
    {
        JxZController &c = controller();
        c.SetCommMode(KYR_COMM_SERIAL, 0);
        c.Connected = true;
        QPointer<Frm_firmware> dialog = openFirmware(c);
        RecordingFilePicker picker(firmwareFile("fw.kyr", kType, pattern(8)));
        QTest::mouseClick(dialog->form()->label_file, Qt::LeftButton);
        ClickAndFinish(dialog->form()->pushButton_update);
        QTRY_COMPARE(dialog->form()->label_tishi->text(), QString("当前通讯模式不支持该功能!"));
        QVERIFY(uitest::CountNear(dialog->form()->label_tishi, uitest::StatusRed()) >= 20);
        QVERIFY(!dialog->workerOwner()->running());
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // The versions of the parts: one that does not answer is "未知" and the
    // others keep their blocks.
    void firmwareVersionQuery()
    {
        JxZController &c = controller();
        emu::setUnitVersion(dev(), emu::UnitMain, 0xB2, {24, 1, 1, 1, 3, 0x10});
        dev().addFault(emu::Fault::silence().forUnit(emu::UnitDsp).always());
        QPointer<Frm_firmware> dialog = openFirmware(c);
        auto *ui = dialog->form();
        ClickAndFinish(ui->pushButton_query);
        QCOMPARE(ui->textEdit->toPlainText(), QString("设备类型：MNT-Z\n设备ID：1\n"
                                                      "MCU: \n版本号：V05.03.02 2024-06-15\n固件区：出厂固件区\n"
                                                      "DSP: 未知\n"
                                                      "FPGA: \n版本号：V03.01.10 2024-01-01\n固件区：升级固件区\n"));
        QCOMPARE(ui->label_tishi->text(), QString("查询版本号失败！"));
        QVERIFY(uitest::CountNear(ui->label_tishi, uitest::StatusRed()) >= 20);
        QCOMPARE(uitest::CountNear(ui->label_tishi, uitest::StatusBlue()), 0);
        QVERIFY(dialog->isEnabled());
        SaveArtifact(dialog, "frm_firmware_versions");
    }

    void firmwareVersionQueryNotConnected()
    {
        JxZController &c = controller();
        c.Connected = false;
        QPointer<Frm_firmware> dialog = openFirmware(c);
        ClickAndFinish(dialog->form()->pushButton_query);
        QCOMPARE(dialog->form()->textEdit->toPlainText(), QString("设备类型：MNT-Z\n设备ID：1\n"));
        QCOMPARE(dialog->form()->label_tishi->text(), QString("查询版本号失败！"));
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // The names of the parts follow what the processor has.
    void firmwarePartNames_data()
    {
        QTest::addColumn<int>("part");
        QTest::addColumn<bool>("dsp2");
        QTest::addColumn<bool>("fpga2");
        QTest::addColumn<QString>("name");
        QTest::newRow("one DSP") << 2 << false << false << "DSP: ";
        QTest::newRow("first of two DSPs") << 2 << true << false << "DSP1: ";
        QTest::newRow("second DSP") << 3 << true << false << "DSP2: ";
        QTest::newRow("one FPGA") << 4 << false << false << "FPGA: ";
        QTest::newRow("first of two FPGAs") << 4 << false << true << "FPGA1: ";
        QTest::newRow("first card") << 7 << false << false << "FPGA: ";
        QTest::newRow("second card") << 8 << false << true << "FPGA2: ";
        QTest::newRow("boot file") << 12 << false << false << "BootFile: ";
        QTest::newRow("beyond the parts") << 13 << true << true << "";
    }
    void firmwarePartNames()
    {
        QFETCH(int, part);
        QFETCH(bool, dsp2);
        QFETCH(bool, fpga2);
        QTEST(FirmwarePartName(uint32_t(part), dsp2, fpga2), "name");
    }

    // ---- boot logo -----------------------------------------------------------------------

    void logoForm()
    {
        JxZController &c = controller();
        QPointer<startingLogo> dialog = new startingLogo(&c, nullptr);
        dialog->show();
        auto *ui = dialog->form();
        QCOMPARE(dialog->objectName(), QString("startingLogo"));
        QCOMPARE(dialog->windowTitle(), QString("开机Logo"));
        QCOMPARE(dialog->size(), QSize(551, 550));
        QCOMPARE(ui->label_daxiao->text(), QString("40*30"));
        QCOMPARE(ui->comboBox->count(), 2);
        QCOMPARE(ui->comboBox->itemText(0), QString("bmp"));
        QCOMPARE(ui->comboBox->itemText(1), QString("png"));
        QCOMPARE(ui->pushButtonopen->text(), QString("打开"));
        QCOMPARE(ui->pushButton_save->text(), QString("加载"));
        QCOMPARE(ui->label_pixmap->size(), QSize(500, 375));
        SaveArtifact(dialog, "startinglogo");
    }

    // A picture of the model's size passes whatever the letter case of its
    // extension; the processor's "LOGO" file is the picked file.
    void logoCheckAndLoad()
    {
        JxZController &c = controller();
        const QString path = picture("LOGO.PNG", 40, 30, "PNG");
        QPointer<startingLogo> dialog = new startingLogo(&c, nullptr);
        dialog->show();
        auto *ui = dialog->form();
        ui->comboBox->setCurrentIndex(1);
        RecordingInformation information;
        RecordingFilePicker picker(path);
        ClickAndFinish(ui->pushButtonopen);
        QCOMPARE(picker.requests[0].caption, QString("选择开机Logo图片"));
        QCOMPARE(picker.requests[0].filter, QString("开机Logo图片 (*.png);;全部支持的类型 (*.bmp *.png)"));
        QCOMPARE(information.texts(), QStringList());
        QCOMPARE(ui->label_pixmap->pixmap(Qt::ReturnByValue).size(), QSize(40, 30));
        SaveArtifact(dialog, "startinglogo_preview");

        QTest::mouseClick(ui->pushButton_save, Qt::LeftButton);
        // The load runs on the worker, its progress line shown meanwhile.
        QVERIFY(!dialog->isEnabled());
        QVERIFY(dialog->progressLine()->isVisible());
        QVERIFY(FinishWorkers());
        QTRY_COMPARE(information.texts(), QStringList({"       设置Logo开机成功！      "}));
        QVERIFY(dialog->isEnabled());
        QVERIFY(dialog->progressLine()->isHidden());
        const std::optional<emu::DeviceFile> sent = emu::getFile(dev(), "LOGO");
        QVERIFY(sent);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(sent->bytes.data()), int(sent->bytes.size())),
                 fileBytes(path));
        QCOMPARE(QString::fromStdWString(c.LogoPath), path);

        // The next opening previews the picture sent last.
        dialog->close();
        QPointer<startingLogo> again = new startingLogo(&c, nullptr);
        QCOMPARE(again->chosenPath(), path);
        QCOMPARE(again->form()->label_pixmap->pixmap(Qt::ReturnByValue).size(), QSize(40, 30));
        again->close();
    }

    // Every refusal of a picked picture has its text, and the preview shown
    // before stays.
    void logoRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("box");
        QTest::newRow("one pixel too wide") << "wide.png" << 41 << "LOGO图片的大小不匹配! ";
        QTest::newRow("a type the model lacks") << "logo.jpg" << 40 << "LOGO文件不支持该图片类型! ";
        QTest::newRow("not a picture") << "broken.png" << 0 << "文件打开失败! ";
        // Neither the check nor the load waits for someone to write to it.
        QTest::newRow("a named pipe") << "pipe.png" << -1 << "文件打开失败! ";
        // The format comes from the content: a GIF of the logo's size whose
        // first frame reaches 10 pixels beyond it makes a picture of 50 x 30.
        QTest::newRow("a GIF whose frame reaches beyond its screen") << "frame.png" << -2 << "LOGO图片的大小不匹配! ";
    }
    void logoRefusals()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(QString, box);
        JxZController &c = controller();
        QString path;
        std::unique_ptr<testsupport::NamedPipe> pipe;
        if (width == -1) {
            path = m_dir->filePath(name);
            pipe = std::make_unique<testsupport::NamedPipe>(path);
            QVERIFY(pipe->made());
        } else if (width == -2) {
            path = m_dir->filePath(name);
            QVERIFY(testsupport::writeFile(path.toStdString(), testsupport::gifPicture(40, 30, 10, 0, 40, 30)));
        } else if (width == 0) {
            path = m_dir->filePath(name);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
        } else {
            path = picture(qPrintable(name), width, 30, name.endsWith("jpg") ? "JPG" : "PNG");
        }
        const QString good = picture("good.png", 40, 30, "PNG");
        QPointer<startingLogo> dialog = new startingLogo(&c, nullptr);
        dialog->show();
        auto *ui = dialog->form();
        {
            RecordingFilePicker picker(good);
            ClickAndFinish(ui->pushButtonopen);
        }
        const qint64 shown = ui->label_pixmap->pixmap(Qt::ReturnByValue).cacheKey();
        RecordingInformation information;
        RecordingFilePicker picker(path);
        ClickAndFinish(ui->pushButtonopen);
        QCOMPARE(information.texts(), QStringList({box}));
        QCOMPARE(ui->label_pixmap->pixmap(Qt::ReturnByValue).cacheKey(), shown);

        // The load examines the file again and says why it refuses.
        ClickAndFinish(ui->pushButton_save);
        QTRY_COMPARE(information.texts().size(), 2);
        QVERIFY(!emu::getFile(dev(), "LOGO"));
        if (pipe)
            QCOMPARE(pipe->readersMet(), 0);
    }

    void logoLoadFailures()
    {
        JxZController &c = controller();
        QPointer<startingLogo> dialog = new startingLogo(&c, nullptr);
        auto *ui = dialog->form();
        RecordingInformation information;
        {
            RecordingFilePicker cancelled;
            ClickAndFinish(ui->pushButtonopen);
        }
        ClickAndFinish(ui->pushButton_save);
        QCOMPARE(information.texts(), QStringList({"请选择开机Logo的路径！"}));

        c.Connected = false;
        RecordingFilePicker picker(picture("LOGO.png", 40, 30, "PNG"));
        ClickAndFinish(ui->pushButtonopen);
        ClickAndFinish(ui->pushButton_save);
        QTRY_COMPARE(information.texts().last(), QString("该视频处理器不在连接状态"));
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // The picker offers the type chosen in the dialog, then all the model
    // allows; with no type known, any file.
    void logoPickerFilter_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("filter");
        QTest::newRow("second of two chosen")
            << QStringList({"bmp", "png"}) << "png" << "开机Logo图片 (*.png);;全部支持的类型 (*.bmp *.png)";
        QTest::newRow("first of two chosen")
            << QStringList({"bmp", "png"}) << "bmp" << "开机Logo图片 (*.bmp);;全部支持的类型 (*.bmp *.png)";
        QTest::newRow("the one type") << QStringList({"bmp"}) << "bmp" << "开机Logo图片 (*.bmp)";
        QTest::newRow("nothing chosen") << QStringList({"jpg", "bmp"}) << ""
                                        << "开机Logo图片 (*.jpg);;全部支持的类型 (*.jpg *.bmp)";
        QTest::newRow("no type known") << QStringList() << "" << "所有文件 (*)";
    }
    void logoPickerFilter()
    {
        QFETCH(QStringList, types);
        QFETCH(QString, chosen);
        QTEST(LogoPickerFilter(types, chosen), "filter");
    }

    // Without a processor the dialog knows no type: the picker still opens,
    // titled for the logo, on any file.
    void logoPickerWithoutProcessor()
    {
        QPointer<startingLogo> dialog = new startingLogo(nullptr, nullptr);
        RecordingFilePicker picker(QString("/nonexistent/logo.png"));
        ClickAndFinish(dialog->form()->pushButtonopen);
        QCOMPARE(picker.requests.size(), 1);
        QCOMPARE(picker.requests[0].caption, QString("选择开机Logo图片"));
        QCOMPARE(picker.requests[0].filter, QString("所有文件 (*)"));
        dialog->close();
    }

    // Only a picture larger than the box both ways is scaled down.
    void logoPreviewScaling_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("the box's size") << QSize(500, 375) << QSize(500, 375);
        QTest::newRow("wider and higher") << QSize(1000, 376) << QSize(500, 188);
        QTest::newRow("only wider") << QSize(1000, 300) << QSize(1000, 300);
        QTest::newRow("twice the box") << QSize(1000, 750) << QSize(500, 375);
    }
    void logoPreviewScaling()
    {
        QFETCH(QSize, picture);
        QPixmap pixmap(picture);
        pixmap.fill(Qt::red);
        QTEST(LogoPreview(pixmap).size(), "shown");
    }

    // ---- version box -------------------------------------------------------------------

    void versionText_data()
    {
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("text");
        QTest::newRow("two-digit day") << "Jun 15 2022" << "KYR Vureziv pro V2022.06.15.00";
        QTest::newRow("day below 10") << "Jun  5 2022" << "KYR Vureziv pro V2022.06.05.00";
        QTest::newRow("first of December") << "Dec  1 2023" << "KYR Vureziv pro V2023.12.01.00";
    }
    void versionText()
    {
        QFETCH(QString, build);
        const QDate date = DateFromBuildText(build);
        QVERIFY(date.isValid());
        QTEST(VersionTextFor(date), "text");
    }

    // The main window's "关于" opens the box; its button closes it.
    void versionBox()
    {
        QTemporaryDir appDir;
        MainWindowOptions options;
        options.appDir = appDir.path();
        options.connectAtStart = false;
        MainWindow window(nullptr, options);
        QVERIFY(QMetaObject::invokeMethod(&window, "slot_Version"));
        KYRVersion *box = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<KYRVersion *>(top))
                box = found;
        QVERIFY(box && box->isVisible());
        QPointer<KYRVersion> guard = box;
        QCOMPARE(box->windowTitle(), QString("Version"));
        QCOMPARE(box->size(), QSize(400, 270));
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        QVERIFY(box->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(box->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(ProgramBuildDate().isValid());
        QCOMPARE(box->form()->label->text(), VersionTextFor(ProgramBuildDate()));
        QCOMPARE(box->form()->pushButton->text(), QString("关闭"));
        SaveArtifact(box, "kyrversion");
        ClickAndFinish(box->form()->pushButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
    }
};

QTEST_MAIN(MaintenanceTest)
#include "maintenance_test.moc"
