// What the main window says about its processor is true for the link's whole
// life, end to end against the emulated processor at a fixed address: a
// start-up connect whose read fails (silent, or dribbling a byte a second)
// ends after the request that met the fault and its retry, in the
// not-connected view naming the step (the custom names' too), and leaves the
// controller file as it was; so does the connection dialog's connect, over
// TCP, UDP and a pseudo-terminal; a close while the processor talks asks,
// and stops the operation between two exchanges; a processor gone is noticed
// by any operation, and another model at its address is named; looking at
// the connection dialog's pages changes nothing, and a port typed there
// counts at the title bar's close; arrow keys pressed while a window is
// written are all sent; the session's end saves.
#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/JxFirmware.h"
#include "Protocol/JxKYRCommand.h"
#include "Protocol/JxZFunc.h"
#include "ui/canvas/CustomWidget.h"
#include "ui/connection/Frm_connectpara.h"
#include "ui/connection/Frm_firmware.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"
#include "ui/settings/Frm_picquality.h"
#include "ui/support/Artifacts.h"
#include "ui/support/HeldAnswer.h"
#include "ui/support/LinkDoubles.h"
#include "ui/support/PixelProbe.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/support/StartedWindowTest.h"
#include "ui/texts/OperationTexts.h"
#include "ui/widgets/QImageButton.h"
#include "ui/workers/RecordOwnership.h"
#include "ui/workers/WorkerOwner.h"

#include "emulator/Emulator.h"
#include "emulator/Wire.h"
#include "support/FirmwareFileWriter.h"
#include "support/TestSupport.h"

#include "ui_Frm_connectpara.h"
#include "ui_Frm_firmware.h"
#include "ui_Frm_picquality.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The register address a block read or write names.
uint32_t AddressOf(const emu::RequestRecord &r)
{
    return r.payload.size() >= 4 ? emu::wire::le32(r.payload.data()) : 0;
}

// A read of a stored user mode (the slots of the 80 lie from 0x1000 on).
bool ReadsAUserMode(const emu::RequestRecord &r)
{
    return r.command == 0x61 && AddressOf(r) >= ZUserModeSlotAddress(0) && AddressOf(r) < ZUserModeSlotAddress(80);
}

constexpr uint32_t kWindowMode = 0x8DE;
constexpr uint32_t windowRecord(uint32_t w) { return 0x8E0 + 26 * w; }
constexpr uint32_t kWindowRect = 10;   // X, Y, W, H words of a window record
constexpr uint8_t kFileRequest = 0xC0;   // a device file's open, chunks and check
constexpr uint8_t kControlBits = 0xA0;   // an action of the processor's (a restore of defaults, say)
constexpr uint32_t kBrightness = 0x880;

// The request at index and the one after it: one request and its retry.
bool SentTwice(const std::vector<emu::RequestRecord> &log, size_t index)
{
    return index + 1 < log.size() && log[index].frame == log[index + 1].frame && !log[index].answered &&
           !log[index + 1].answered;
}

} // namespace

class LinkTest : public uitest::StartedWindowTest
{
    Q_OBJECT

    int m_tcp = -1;

    // A project whose one processor (KYR-T32) is reached at 127.0.0.1 over
    // TCP; the window started on it and its start-up connect over.
    void fixedAddressWindow(bool freeWindows = false)
    {
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
        startProcessor();
        if (freeWindows)
            dev().writeRegisters(kWindowMode, {0, 0});   // windows placed freely: the canvas edits
        m_tcp = m_emu->openTcp();
        // The one processor of the project (not beside a stand-in of none).
        saveOneTcpProcessorProject(m_tcp);
        if (QTest::currentTestFailed())
            return;
        startWindow();
        QVERIFY(m_window->currentController() && m_window->currentController()->Connected);
    }

    // The window on the test's folder, its start-up connect run to its end
    // (a hang guard of guardMs).
    void startWindow(int guardMs = uitest::kWindowOperationMs)
    {
        openWindow(true);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->workerRunning() && m_window->isEnabled(), guardMs);
    }

    void closeWindow()
    {
        QVERIFY(m_window->close());
        m_window.reset();
    }

    // The controller file of the project's processor.
    QString controllerFilePath() const
    {
        for (const auto &item : g_pProject->GetItems())
            if (item->controller.get() == g_pProject->GetCurController())
                return m_app->file(QStringLiteral("project/kyrcontroller/") + QString::fromStdWString(item->id) +
                                   QStringLiteral(".jxvpct"));
        return QString();
    }

    // The requests so far, "command:address[what the emulator did, +
    // answered]".
    QStringList requestNames()
    {
        QStringList names;
        for (const emu::RequestRecord &r : dev().requests())
            names << QString::number(r.command, 16) + QLatin1Char(':') + QString::number(AddressOf(r), 16) +
                         QLatin1Char('[') + QString::fromStdString(r.note) + (r.answered ? "+" : "-") + QLatin1Char(']');
        return names;
    }

    // Requests of a connect before it reads the first stored user mode (the
    // log holds one connect).
    int requestsBeforeTheUserModes()
    {
        const std::vector<emu::RequestRecord> log = dev().requests();
        for (size_t i = 0; i < log.size(); ++i)
            if (ReadsAUserMode(log[i]))
                return int(i);
        return -1;
    }

    // A processor that answered a connect once, its controller file saved at
    // the close, changed since (window 2 moved), and a start-up connect on
    // it whose user-mode read meets fault (from that request on; with
    // atTheNames its custom-name read instead, each of the name file's
    // requests). Returns the controller file's bytes before that start.
    QByteArray startWhereTheReadFails(const emu::Fault &fault, bool atTheNames = false)
    {
        fixedAddressWindow();
        const int before = requestsBeforeTheUserModes();
        closeWindow();
        const QByteArray saved = FileBytes(controllerFilePath());
        if (before <= 0 || saved.isEmpty()) {
            qWarning("no user-mode read in the connect, or no controller file");
            return QByteArray();
        }
        dev().writeRegisters(windowRecord(2) + kWindowRect, {0x2C, 0x01});   // X 300
        dev().clearLog();
        dev().addFault(atTheNames ? emu::Fault(fault).forCommand(kFileRequest).always()
                                  : emu::Fault(fault).after(before).always());
        // Each failing exchange ends at its deadline (2 s, retried once): a
        // few of them, and ten times that as the guard.
        openWindow(true);
        QElapsedTimer guard;
        guard.start();
        while ((m_window->workerRunning() || !m_window->isEnabled()) && guard.elapsed() < 2 * uitest::kWindowOperationMs)
            QTest::qWait(20);
        if (m_window->workerRunning()) {
            // Still waiting on the processor: it goes, so the connect ends
            // and the test with it.
            qWarning("the start-up connect was still running after %d ms; requests: %s", 2 * uitest::kWindowOperationMs,
                     qPrintable(requestNames().join(' ')));
            m_emu.reset();
            while (m_window->workerRunning())
                QTest::qWait(20);
            return QByteArray();
        }
        return saved;
    }

    // The not-connected view: line in red, no processor in the device box,
    // its controls disabled, nothing shown as if it had been read.
    void checkShowsNoProcessor(const QString &line)
    {
        MainWindow *w = m_window.get();
        Ui::MainWindow *form = ui();
        QVERIFY(!w->currentController()->Connected);
        QCOMPARE(form->label_tishi->text(), line);
        QVERIFY(uitest::CountNear(form->label_tishi, uitest::StatusRed()) >= 20);
        QVERIFY(form->label_shebei->isVisible() && form->label_sn_wu->isVisible());
        QVERIFY(form->lbl_Control_Name->isHidden() && form->label_sn->isHidden());
        QVERIFY(!w->configButton()->isEnabled() && !form->widgetclient->isEnabled());
        QVERIFY(w->canvas() == nullptr);
        QCOMPARE(form->listPicArea->count(), 0);
        QCOMPARE(w->ledButton()->textLabel()->text(), Text("LED屏:?"));
    }

    // The not-connected view after a failed start: the step that failed in
    // red, no success anywhere, nothing shown as read.
    void checkFailedStart(const QString &failed = Text("读取用户模式参数失败！请重新连接设备！"))
    {
        checkShowsNoProcessor(failed);
        QCOMPARE(uitest::CountNear(ui()->label_tishi, uitest::StatusBlue()), 0);
        QVERIFY(m_window->connectButton()->isEnabled());
        QCOMPARE(ui()->listUserModle->count(), 0);
        QCOMPARE(ui()->treeView->model()->rowCount(), 0);
    }

    // The rectangle writes of window w since the last clearLog.
    int rectWrites(int w)
    {
        int count = 0;
        for (const emu::RequestRecord &r : dev().requests())
            count += r.command == 0x60 && AddressOf(r) == windowRecord(uint32_t(w)) + kWindowRect;
        return count;
    }

    // The top-level connection dialog the window opened.
    Frm_connectpara *connectionDialog()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<Frm_connectpara *>(top); d && d->isVisible())
                return d;
        return nullptr;
    }

private slots:
    void initTestCase() { enterTestNetwork(); }
    void init() { openAppFolder(); }
    void cleanup() { closeEverything(); }

    // The processor identifies itself, then falls silent at its user-mode
    // read: the start-up connect fails and says at which step; the close
    // does not write the half-read processor into its controller file.
    void startupConnectWhoseReadFails()
    {
        const QByteArray saved = startWhereTheReadFails(emu::Fault::silence());
        QVERIFY(!saved.isEmpty());
        // The user-mode read and its retry, then nothing: the names are not
        // asked for.
        const std::vector<emu::RequestRecord> log = dev().requests();
        QVERIFY2(log.size() >= 2 && ReadsAUserMode(log[log.size() - 2]) && SentTwice(log, log.size() - 2),
                 qPrintable(requestNames().join(' ')));
        checkFailedStart();
        SaveArtifact(m_window.get(), QStringLiteral("main_connect_read_failed"));
        closeWindow();
        QCOMPARE(FileBytes(controllerFilePath()), saved);
    }

    // The reply to the user-mode read comes a byte a second and never ends in
    // time: the exchange ends at its deadline and the connect fails as for
    // silence. (Without one deadline per exchange every byte would restart
    // the wait.)
    void dribbledReplyEndsWithinItsDeadline()
    {
        const QByteArray saved = startWhereTheReadFails(emu::Fault::split(200, 1000));
        QVERIFY(!saved.isEmpty());
        checkFailedStart();
        closeWindow();
        QCOMPARE(FileBytes(controllerFilePath()), saved);
    }

    // The name step of the start-up connect fails: the processor does not
    // answer the name file's open (then the open's retry, and nothing more
    // is sent), or refuses it. The window names the step like the others.
    void startupConnectWhoseNameReadFails_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("silent") << false;
        QTest::newRow("refused") << true;
    }
    void startupConnectWhoseNameReadFails()
    {
        QFETCH(bool, refused);
        const QByteArray saved =
            startWhereTheReadFails(refused ? emu::Fault::status(1) : emu::Fault::silence(), true);
        QVERIFY(!saved.isEmpty());
        const std::vector<emu::RequestRecord> log = dev().requests();
        QVERIFY(!log.empty());
        QCOMPARE(int(log.back().command), int(kFileRequest));
        if (!refused)
            QVERIFY2(SentTwice(log, log.size() - 2), qPrintable(requestNames().join(' ')));
        checkFailedStart(Text("读取自定义名称失败！请重新连接设备！"));
        SaveArtifact(m_window.get(), QStringLiteral("main_connect_names_failed"));
        closeWindow();
        QCOMPARE(FileBytes(controllerFilePath()), saved);
    }

    // The connection dialog's own connect meets a processor that identifies
    // itself and falls silent: at its user-mode read over TCP, or right
    // after identifying itself over UDP (单机直连) and a pseudo-terminal.
    // The connect ends after the request that met the silence and its
    // retry. The dialog names the step that failed, in red, and shows
    // itself not connected; the main window leaves its connected view for
    // the not-connected one with the same text.
    void dialogConnectWhoseReadFails_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("failed");
        QTest::newRow("TCP, at the user modes") << "tcp" << Text("读取用户模式参数失败！请重新连接设备！");
        QTest::newRow("UDP, after identifying itself")
            << "udp" << Text("读取当前设备限值条件失败！请重新连接设备！");
        QTest::newRow("pseudo-terminal, after identifying itself")
            << "serial" << Text("读取当前设备限值条件失败！请重新连接设备！");
    }
    void dialogConnectWhoseReadFails()
    {
        QFETCH(QString, link);
        QFETCH(QString, failed);
        FixedPorts ports;
        int before = 1;
        if (link == "tcp") {
            fixedAddressWindow();
            before = requestsBeforeTheUserModes();
            QVERIFY(before > 0);
        } else {
            connectedWindow();   // by broadcast, the project of a first start
            if (link == "serial") {
                const int pty = m_emu->openPty();
                QVERIFY(pty >= 0);
                ports.paths = QStringList{QString::fromStdString(m_emu->ptyPath(pty))};
            }
        }
        m_window->configconnect();
        QPointer<Frm_connectpara> dialog = connectionDialog();
        QVERIFY(dialog);
        if (link == "serial")
            QTest::mouseClick(dialog->form()->btn_connect_com, Qt::LeftButton);
        dev().clearLog();
        dev().addFault(emu::Fault::silence().after(before).always());
        QTest::mouseClick(dialog->form()->pushButton_connect, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->workerOwner()->running() && dialog->isEnabled(),
                                 2 * uitest::kWindowOperationMs);
        const std::vector<emu::RequestRecord> log = dev().requests();
        QVERIFY2(log.size() == size_t(before) + 2 && SentTwice(log, size_t(before)),
                 qPrintable(requestNames().join(' ')));
        QCOMPARE(QString::fromStdString(log.back().link).left(3), link == "serial" ? QStringLiteral("pty") : link);
        QCOMPARE(dialog->form()->label_tishi->text(), failed);
        QCOMPARE(dialog->form()->label_tishi->styleSheet(), QStringLiteral("color: #ff5038;"));
        QCOMPARE(dialog->form()->edt_controlname->text(), Text("未连接"));
        QVERIFY(!dialog->isShownConnected());
        SaveArtifact(dialog, QStringLiteral("connectpara_read_failed_") + link);
        QVERIFY(!m_window->currentController()->Connected);
        QCOMPARE(ui()->label_tishi->text(), failed);
        QVERIFY(ui()->label_shebei->isVisible() && ui()->lbl_Control_Name->isHidden());
        QVERIFY(m_window->canvas() == nullptr);
        // Closed afterwards, it tells nothing new.
        QVERIFY(dialog->close());
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(ui()->label_tishi->text(), failed);
    }

    // The connection dialog's connect holds the project and the controller
    // it began on until its result: the main window's canvas paints what
    // it took before, the main window starts no operation of its own
    // meanwhile (the owner rule, whatever the dialog's modality), and its
    // views follow the connect once the dialog has handled the result.
    void dialogConnectKeepsTheMainWindowApart()
    {
        fixedAddressWindow();
        JxKYRController *before = m_window->currentController();
        m_window->configconnect();
        QPointer<Frm_connectpara> dialog = connectionDialog();
        QVERIFY(dialog);
        dev().clearLog();
        const int boxes = m_boxes->texts().size();
        size_t seen = 0;
        {
            uitest::HeldAnswer hold(dev(), [&](const emu::RequestRecord &) { return ++seen == 2; });
            QTest::mouseClick(dialog->form()->pushButton_connect, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(hold.holding(), uitest::kWindowOperationMs);
            QVERIFY(RecordOwnership::withWorker(g_pProject));
            QVERIFY(RecordOwnership::withWorker(before));
            QVERIFY(m_window->canvas() && m_window->canvas()->isHeld());
            SaveArtifact(m_window.get(), QStringLiteral("main_window_during_dialog_connect"));
            QMetaObject::invokeMethod(m_window.get(), "on_pushButton_query_parameters_clicked");
            QCOMPARE(m_boxes->texts().mid(boxes), QStringList{Text("正在通讯中，请稍后再试！")});
            QVERIFY(!m_window->workerRunning());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->workerOwner()->running() && dialog->isEnabled(), uitest::kWindowOperationMs);
        QVERIFY(!RecordOwnership::withWorker(g_pProject));
        QCOMPARE(dialog->form()->label_tishi->styleSheet(), QStringLiteral("color: #1175D9;"));
        QVERIFY(m_window->currentController() == g_pProject->GetCurController());
        QVERIFY(m_window->currentController()->Connected);
        QCOMPARE(ui()->label_tishi->text(), Text("连接视频处理器成功！"));
        QVERIFY(m_window->canvas() && !m_window->canvas()->isHeld());
        QVERIFY(dialog->close());
    }

    // Closing while all parameters are read asks first. 取消: the read goes
    // on and succeeds, the window stays. 确定: the read stops before its next
    // request (the one under way is answered), no failure is shown, and the
    // window closes with its save. The answer to the fourth request is held
    // while the close asks, so the read is surely under way then.
    void closeWhileReadingAll_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("取消") << false;
        QTest::newRow("确定") << true;
    }
    void closeWhileReadingAll()
    {
        QFETCH(bool, stop);
        fixedAddressWindow();
        // Written before the first connect: what the close's save replaces.
        const QByteArray unread = FileBytes(controllerFilePath());
        QVERIFY(!unread.isEmpty());
        dev().clearLog();
        RecordingConfirmation answer(stop);
        const size_t atTheStop = 4;
        size_t seen = 0;
        {
            uitest::HeldAnswer hold(dev(), [&](const emu::RequestRecord &) { return ++seen == atTheStop; });
            QTest::mouseClick(ui()->pushButton_query_parameters, Qt::LeftButton);
            QVERIFY(m_window->workerRunning());
            QTRY_VERIFY_WITH_TIMEOUT(hold.holding(), uitest::kWindowOperationMs);
            QVERIFY(!m_window->close());
        }
        QVERIFY(seen >= atTheStop);
        QCOMPARE(answer.asked.size(), 1);
        QCOMPARE(answer.asked.at(0).text, Text("正在与视频处理器通讯，是否停止并退出？"));
        QVERIFY(answer.asked.at(0).parent == m_window.get());
        if (!stop) {
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->workerRunning() && m_window->isEnabled(), uitest::kWindowOperationMs);
            QCOMPARE(ui()->label_tishi->text(), Text("查询视频处理器参数成功!"));
            QVERIFY(m_window->isVisible());
            QVERIFY(dev().requestCount() > atTheStop + 1);
            QCOMPARE(FileBytes(controllerFilePath()), unread);   // nothing saved by the refused close
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), uitest::kWindowOperationMs);
        QVERIFY2(dev().requestCount() == atTheStop,
                 qPrintable(QStringLiteral("%1 requests at the stop, %2 in all").arg(atTheStop).arg(dev().requestCount())));
        QVERIFY(m_boxes->texts().isEmpty());
        QVERIFY(ui()->label_tishi->text() != Text("查询视频处理器参数失败!"));
        const QByteArray saved = FileBytes(controllerFilePath());   // closed as usual: saved
        QVERIFY(!saved.isEmpty() && saved != unread);
        QCOMPARE(answer.asked.size(), 1);
    }

    // A processor gone is found by an operation that reads nothing: the
    // device box and every view go to the not-connected state, the line
    // keeps the operation's failure.
    void operationFindsTheProcessorGone()
    {
        fixedAddressWindow();
        m_emu.reset();
        ClickAndFinish(m_window->outputButton());
        checkShowsNoProcessor(Text("设置视频处理器设备输出失败！"));
        SaveArtifact(m_window.get(), QStringLiteral("main_processor_gone_found_by_output_switch"));
    }

    // Another model answers at the processor's address (a KYR-T12 where the
    // KYR-T32 was): the operation that finds it, the read of all parameters
    // or a window operation, sends the device-type check and nothing more.
    // The line names the mismatch in red and the window shows no processor;
    // the connection dialog's connect then brings the KYR-T12 in.
    void anotherModelAtTheAddress_data()
    {
        QTest::addColumn<bool>("readAll");
        QTest::newRow("回读参数") << true;
        QTest::newRow("设备输出") << false;
    }
    void anotherModelAtTheAddress()
    {
        QFETCH(bool, readAll);
        fixedAddressWindow();
        dev().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(27714));
        dev().clearLog();
        if (readAll)
            this->readAll();
        else
            ClickAndFinish(m_window->outputButton());
        SettleEvents();
        QCOMPARE(dev().requestCount(), size_t(1));
        checkShowsNoProcessor(Text("视频处理器型号不匹配! "));
        SaveArtifact(m_window.get(), QStringLiteral("main_model_mismatch_") + (readAll ? "read_all" : "output"));

        m_window->configconnect();
        QPointer<Frm_connectpara> dialog = connectionDialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->form()->pushButton_connect, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->workerOwner()->running() && dialog->isEnabled(), uitest::kWindowOperationMs);
        QCOMPARE(dialog->form()->label_tishi->text(), Text("连接视频处理器KYR-T12成功!"));
        JxKYRController *c = m_window->currentController();
        QVERIFY(c->Connected);
        QCOMPARE(c->Controller_Type, uint16_t(27714));
        QCOMPARE(ui()->lbl_Control_Name->text(), QStringLiteral("KYR-T12"));
        QVERIFY(ui()->lbl_Control_Name->isVisible() && ui()->label_shebei->isHidden());
        QCOMPARE(ui()->label_tishi->text(), Text("连接视频处理器成功！"));
        QVERIFY(m_window->canvas() != nullptr);
        QVERIFY(dialog->close());
        QTRY_VERIFY(dialog.isNull());
    }

    // A firmware file of the processor's model when it was chosen, another
    // model's when 更新 is pressed (replaced on disk meanwhile): the upgrade
    // stops at the file's header (1005). The file does not match, the
    // processor does: the window keeps showing it connected.
    void firmwareFileOfAnotherModel()
    {
        fixedAddressWindow();
        const QString path = m_app->file(QStringLiteral("fw.kyr"));
        const auto writeFirmware = [&path](uint16_t type) {
            testsupport::FirmwareFileLayout layout;
            layout.deviceType = type;
            testsupport::FirmwareSegmentLayout segment;
            segment.part = FIRMWARE_PART_MCU_FILE;
            segment.data = std::vector<uint8_t>(64, 0x5C);
            layout.segments.push_back(segment);
            return testsupport::writeFile(path.toStdString(), testsupport::buildFirmwareFile(layout));
        };
        QVERIFY(writeFirmware(27730));
        QPointer<Frm_firmware> dialog = new Frm_firmware(m_window->currentController(), nullptr);
        dialog->show();
        {
            RecordingFilePicker picker(path);
            QTest::mouseClick(dialog->form()->label_file, Qt::LeftButton);
        }
        QVERIFY(dialog->form()->pushButton_update->isEnabled());
        QVERIFY(writeFirmware(27714));
        dev().clearLog();
        ClickAndFinish(dialog->form()->pushButton_update);
        QCOMPARE(int(dev().requests().back().command), int(KYR_CMD_DEVICE_INFO));
        QVERIFY(m_window->currentController()->Connected);
        QCOMPARE(ui()->label_tishi->text(), Text("连接视频处理器成功！"));
        QVERIFY(ui()->label_shebei->isHidden() && m_window->canvas() != nullptr);
        QVERIFY(dialog->close());
        QTRY_VERIFY(dialog.isNull());
    }

    // 连接设置: a port typed into 端口号, and the dialog closed at once with
    // its title bar's close (no Tab, no Enter). The port counts as a changed
    // setting: the controller is no longer connected and the window says so,
    // and the dialog opened again shows the port typed and 未连接.
    void typedPortClosedByTheTitleBar()
    {
        fixedAddressWindow();
        const size_t requests = dev().requestCount();
        JxKYRController *c = m_window->currentController();
        const int inUse = c->net->port;
        m_window->configconnect();
        QPointer<Frm_connectpara> dialog = connectionDialog();
        QVERIFY(dialog);
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QLineEdit *port = dialog->form()->edt_net_port;
        port->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(port));
        port->selectAll();
        QTest::keyClicks(port, QStringLiteral("45290"));
        QCOMPARE(c->net->port, inUse);   // still being typed
        // What the title bar's close does: the close event, then the hide.
        QVERIFY(dialog->close());
        QTRY_VERIFY(dialog.isNull());

        QCOMPARE(c, m_window->currentController());
        QCOMPARE(c->net->port, 45290);
        QVERIFY(!c->Connected);
        QCOMPARE(ui()->label_tishi->text(), Text("连接设置已更改，请重新连接设备！"));
        QVERIFY(ui()->label_shebei->isVisible() && ui()->lbl_Control_Name->isHidden());
        QVERIFY(!m_window->configButton()->isEnabled());
        QVERIFY(m_window->canvas() == nullptr);
        QCOMPARE(dev().requestCount(), requests);

        m_window->configconnect();
        dialog = connectionDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->form()->edt_net_port->text(), QStringLiteral("45290"));
        QCOMPARE(dialog->form()->edt_controlname->text(), Text("未连接"));
        SaveArtifact(dialog, QStringLiteral("connectpara_typed_port_closed"));
        QVERIFY(dialog->close());
        QTRY_VERIFY(dialog.isNull());
        QVERIFY(!c->Connected);
        QVERIFY(ui()->label_shebei->isVisible());
    }

    // The connection dialog: its pages looked at and the dialog closed leave
    // the processor connected; a setting left changed says so, and no
    // connect is said to have failed.
    void connectionDialogChangesOnlyWhatChanged_data()
    {
        QTest::addColumn<bool>("changePort");
        QTest::newRow("pages looked at") << false;
        QTest::newRow("port changed") << true;
    }
    void connectionDialogChangesOnlyWhatChanged()
    {
        QFETCH(bool, changePort);
        fixedAddressWindow();
        const size_t requests = dev().requestCount();
        m_window->configconnect();
        QPointer<Frm_connectpara> dialog = connectionDialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->form()->btn_connect_com, Qt::LeftButton);
        QCOMPARE(dialog->form()->stackedWidget->currentWidget(), dialog->form()->page_com);
        QCOMPARE(dialog->form()->edt_controlname->text(), Text("未连接"));
        QTest::mouseClick(dialog->form()->btn_connect_net, Qt::LeftButton);
        QCOMPARE(dialog->form()->stackedWidget->currentWidget(), dialog->form()->page_net);
        if (changePort) {
            dialog->form()->edt_net_port->setText(QString::number(m_emu->port(m_tcp) + 1));
            emit dialog->form()->edt_net_port->editingFinished();
            QCOMPARE(dialog->form()->edt_controlname->text(), Text("未连接"));
        } else {
            // Back on the connection in use: connected again.
            QCOMPARE(dialog->form()->edt_controlname->text(), QStringLiteral("KYR-T32"));
        }
        QVERIFY(dialog->close());
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(dev().requestCount(), requests);   // no connect was tried

        JxKYRController *c = m_window->currentController();
        if (!changePort) {
            QVERIFY(c->Connected);
            QCOMPARE(ui()->label_tishi->text(), Text("连接视频处理器成功！"));
            QVERIFY(ui()->label_shebei->isHidden() && ui()->lbl_Control_Name->isVisible());
            QVERIFY(m_window->canvas() != nullptr);
            return;
        }
        QVERIFY(!c->Connected);
        QCOMPARE(ui()->label_tishi->text(), Text("连接设置已更改，请重新连接设备！"));
        QVERIFY(ui()->label_shebei->isVisible() && ui()->lbl_Control_Name->isHidden());
        QVERIFY(m_window->canvas() == nullptr);
        SaveArtifact(m_window.get(), QStringLiteral("main_connection_settings_changed"));
    }

    // Five arrow keys, four of them pressed while the first one's move is
    // still being written: the canvas shows each at once, and the processor
    // ends five steps on, in two writes.
    void nudgesDuringASlowWriteAreAllSent()
    {
        fixedAddressWindow(true);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        CustomWidget *canvas = m_window->canvas();
        QVERIFY(canvas);
        // The click lands on the window in front at the middle of window 2.
        const QRect shown = canvas->getWindows().at(2).show_Rect;
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, shown.center());
        const int w = canvas->selectedIndex();
        QVERIFY(w >= 0);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(canvas));
        const QPoint home = canvas->getWindows().at(w).original_Rect.topLeft();
        const QPoint step = canvas->keyStep(Qt::Key_Right);
        QVERIFY(step.x() > 0);

        dev().clearLog();
        // The first write's answer is held while the keys come: they surely
        // come while it is written. (Let go at once after them: held past
        // the exchange's deadline, the write would fail instead.)
        auto hold = std::make_unique<uitest::HeldAnswer>(dev(), [held = false](const emu::RequestRecord &record) mutable {
            if (held || record.command != 0x60)
                return false;
            held = true;
            return true;
        });
        QTest::keyClick(canvas, Qt::Key_Right);
        QVERIFY(m_window->workerRunning());
        for (int k = 0; k < 4; ++k)
            QTest::keyClick(m_window->windowHandle(), Qt::Key_Right);
        QVERIFY(m_window->workerRunning());   // all four came while the first was written
        hold.reset();
        QCOMPARE(m_window->canvas()->getWindows().at(w).original_Rect.topLeft(), home + 5 * step);
        // And it is drawn while the write runs: a canvas that does not paint
        // shows only the black behind it.
        const QImage during = m_window->canvas()->grab().toImage();
        int drawn = 0;
        for (int y = 0; y < during.height(); y += 4)
            for (int x = 0; x < during.width(); x += 4)
                drawn += qGray(during.pixel(x, y)) > 40;
        QVERIFY2(drawn * 16 > during.width() * during.height() / 2, qPrintable(QString::number(drawn)));
        SaveArtifact(m_window->canvas(), QStringLiteral("main_nudges_during_a_write"));

        QVERIFY(FinishWorkers());
        const JxKYRWindow &record = *m_window->currentController()->CurrentMode->m_vecWindow.at(size_t(w));
        QCOMPARE(QPoint(record.Window_X, record.Window_Y), home + 5 * step);   // as read back from the processor
        const std::vector<uint8_t> rect = dev().readRegisters(windowRecord(uint32_t(w)) + kWindowRect, 4);
        QCOMPARE(QPoint(emu::wire::le16(rect.data()), emu::wire::le16(rect.data() + 2)), home + 5 * step);
        QCOMPARE(rectWrites(w), 2);
        QCOMPARE(m_window->canvas()->getWindows().at(w).original_Rect.topLeft(), home + 5 * step);
        QCOMPARE(ui()->label_tishi->text(), Text("编辑视频处理器当前选中画面参数成功! "));
    }

    // 恢复默认 in the picture dialog, then the dialog closed while the
    // processor restores its defaults, and the stop chosen: the defaults
    // went out, their values were never read back. The main window says so
    // in red and shows the values it did not read as unknown - not the ones
    // from before as if they were still the processor's, even when the views
    // are refreshed - until 回读参数 reads them.
    void stoppedReadBackSaysWhatItDid()
    {
        fixedAddressWindow();
        const QString before = ui()->label_tishi->text();
        const uint16_t brightness = m_window->currentController()->CurrentMode->Birghtness;
        QCOMPARE(m_window->brightnessButton()->textLabel()->text(), Text("亮度: ") + QString::number(brightness));
        const QString led = m_window->ledButton()->textLabel()->text();
        const QString volume = m_window->volumeButton()->textLabel()->text();
        m_window->slot_picquality();
        QPointer<Frm_picquality> dialog = OpenTopLevel<Frm_picquality>();
        QVERIFY(dialog);
        // The processor's defaults give another brightness.
        const uint16_t restored = brightness == 44 ? 45 : 44;
        dev().writeRegisters(kBrightness, {uint8_t(restored), 0});
        dev().clearLog();
        {
            // The restore's answer waits while the dialog is closed: its
            // read-back has surely not begun when the stop is asked for.
            uitest::HeldAnswer hold(dev(), [](const emu::RequestRecord &r) { return r.command == kControlBits; });
            QTest::mouseClick(dialog->form()->pushButton_cancel_2, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(hold.holding(), uitest::kWindowOperationMs);
            RecordingConfirmation stop(true);
            QVERIFY(!dialog->close());
            QCOMPARE(stop.asked.size(), 1);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!dialog && KYRThread::LiveCount() == 0, uitest::kWindowOperationMs);
        SettleEvents();
        // The restore went out; nothing was read after it.
        const std::vector<emu::RequestRecord> log = dev().requests();
        QVERIFY(!log.empty());
        QCOMPARE(log.back().command, kControlBits);
        QCOMPARE(m_window->currentController()->CurrentMode->Birghtness, brightness);

        QCOMPARE(ui()->label_tishi->text(),
                 Text("恢复画质默认参数已停止：已发送到视频处理器，当前模式参数未读回，请点击“回读参数”。"));
        QVERIFY(ui()->label_tishi->text() != before);
        QVERIFY(uitest::CountNear(ui()->label_tishi, uitest::StatusRed()) >= 20);
        QCOMPARE(m_window->brightnessButton()->textLabel()->text(), Text("亮度: --"));
        QCOMPARE(m_window->ledButton()->textLabel()->text(), Text("LED屏:?"));
        QCOMPARE(m_window->volumeButton()->textLabel()->text(), Text("音量: --"));
        SaveArtifact(m_window.get(), "main_restore_stopped");
        // Another window selected: the views are refreshed, the old values
        // do not come back.
        const int other = m_window->selectedWindow() == 0 ? 1 : 0;
        QTest::mouseClick(ui()->listPicArea->itemWidget(ui()->listPicArea->item(other)), Qt::LeftButton);
        QCOMPARE(m_window->selectedWindow(), uint16_t(other));
        QCOMPARE(m_window->brightnessButton()->textLabel()->text(), Text("亮度: --"));

        // 回读参数 reads them all: the processor's values again.
        readAll();
        QCOMPARE(ui()->label_tishi->text(), Text("查询视频处理器参数成功!"));
        QCOMPARE(m_window->brightnessButton()->textLabel()->text(), Text("亮度: ") + QString::number(restored));
        QCOMPARE(m_window->ledButton()->textLabel()->text(), led);
        QCOMPARE(m_window->volumeButton()->textLabel()->text(), volume);
    }

    // The desktop session ends while all parameters are read: the read stops
    // before its next request and the project is saved before the session
    // manager is answered; the program goes on and reads again as before.
    void sessionEndStopsAndSaves()
    {
        fixedAddressWindow();
        const QByteArray unread = FileBytes(controllerFilePath());
        dev().clearLog();
        // The answer to the third request is held until the session end has
        // asked the read to stop: the read is surely under way then.
        size_t atTheStop = 0;
        {
            uitest::HeldAnswer hold(dev(), [&](const emu::RequestRecord &) { return ++atTheStop == 3; });
            QTest::mouseClick(ui()->pushButton_query_parameters, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(hold.holding(), uitest::kWindowOperationMs);
            // Let go once the session end waits for the stopped read.
            QTimer::singleShot(0, m_window.get(), [&hold] { hold.release(); });
            QVERIFY(m_window->saveForSessionEnd());
        }
        QCOMPARE(atTheStop, size_t(3));
        QCOMPARE(dev().requestCount(), atTheStop);
        QVERIFY(!m_window->workerRunning());
        const QByteArray saved = FileBytes(controllerFilePath());
        QVERIFY(!saved.isEmpty() && saved != unread);
        QVERIFY(m_window->isVisible());
        // The window says what the stopped read did not read, and does not
        // show it as read.
        SettleEvents();
        QCOMPARE(ui()->label_tishi->text(), Text("查询视频处理器参数已停止：当前模式参数未读回，请点击“回读参数”。"));
        QVERIFY(uitest::CountNear(ui()->label_tishi, uitest::StatusRed()) >= 20);
        QCOMPARE(m_window->brightnessButton()->textLabel()->text(), Text("亮度: --"));

        dev().clearFaults();
        readAll();
        QCOMPARE(ui()->label_tishi->text(), Text("查询视频处理器参数成功!"));
        QVERIFY(m_window->brightnessButton()->textLabel()->text() != Text("亮度: --"));
    }
};

QTEST_MAIN(LinkTest)
#include "link_test.moc"
