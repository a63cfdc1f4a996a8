// The connection settings dialog, driven like an operator: its pages and
// fields by communication mode, the serial-port and adapter lists through
// their services, the edits going into the controller, and the connect on
// the worker against the processor emulator (a pseudo-terminal, and a WiFi
// module address where nothing answers). Broadcast-free, but it opens the
// protocol's links, so it runs in a network namespace of its own.
#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "ui/connection/Frm_connectpara.h"
#include "ui/support/AppFolder.h"
#include "ui/support/Artifacts.h"
#include "ui/support/LinkDoubles.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/widgets/ProgressBarWgt.h"
#include "ui/widgets/QImageLabel.h"
#include "ui/workers/WorkerOwner.h"

#include "emulator/Emulator.h"
#include "support/PrivateNetwork.h"
#include "support/TestSupport.h"

#include "ui_Frm_connectpara.h"

#include <QButtonGroup>
#include <QPointer>
#include <QRegExpValidator>
#include <QSignalSpy>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>

namespace {

QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

constexpr quint32 ip(int a, int b, int c, int d)
{
    return quint32(a) << 24 | quint32(b) << 16 | quint32(c) << 8 | quint32(d);
}

QStringList items(QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i) + QStringLiteral(" | ") + combo->itemData(i).toString();
    return out;
}

void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types into a line edit and leaves it, as the operator does.
void typeAndLeave(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

class ConnectParaTest : public QObject
{
    Q_OBJECT

    bool m_private = false;
    std::string m_why;
    std::unique_ptr<TestAppFolder> m_app;
    std::unique_ptr<emu::Emulator> m_emu;
    int m_pty = -1;
    std::unique_ptr<FixedAdapters> m_adapters;
    std::unique_ptr<FixedPorts> m_ports;
    QPointer<Frm_connectpara> m_dialog;

    emu::Device &dev() { return m_emu->device(); }
    QString ptyPath() const { return QString::fromStdString(m_emu->ptyPath(m_pty)); }
    JxKYRController *current() const { return g_pProject->GetCurController(); }

    // A fourth-family KYR-T32 controller of a fresh project, not connected.
    JxKYRController *t32Controller(uint16_t commMode, uint16_t netMode)
    {
        std::wstring id;
        g_pProject->AddKYR(id, L"站点一", L"", L"", commMode, netMode, nullptr, nullptr, nullptr, 27730, 0);
        JxKYRController *c = current();
        c->Connected = false;
        return c;
    }

    Frm_connectpara *openDialog()
    {
        m_dialog = new Frm_connectpara(current(), g_pProject);
        m_dialog->initPara();
        m_dialog->show();
        return m_dialog;
    }

    void needPrivateNetwork()
    {
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
    }

private slots:
    void initTestCase()
    {
        m_private = testsupport::enterPrivateNetwork({}, &m_why);
        SetSleepScalePercent(0);
    }

    void init()
    {
        m_app = std::make_unique<TestAppFolder>();
        QVERIFY(m_app->ok());
        QVERIFY(JxKYRProject::LoadKYRProject(QStringToWString(m_app->projectPath())));
        m_emu = std::make_unique<emu::Emulator>(1);
        std::string error;
        QVERIFY2(dev().loadFixture(testsupport::fixturePath("emulator/zprocessor.txt"), &error), error.c_str());
        m_pty = m_emu->openPty();
        QVERIFY(m_pty >= 0);
        m_adapters = std::make_unique<FixedAdapters>();
        m_ports = std::make_unique<FixedPorts>();
    }

    void cleanup()
    {
        if (m_dialog) {
            QTRY_VERIFY(!m_dialog->workerOwner()->running());
            delete m_dialog;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_COMPARE(KYRThread::LiveCount(), 0);
        m_ports.reset();
        m_adapters.reset();
        m_emu.reset();
        delete g_pProject;
        m_app.reset();
    }

    void form()
    {
        t32Controller(KYR_COMM_NETWORK, KYR_NET_TCP);
        Frm_connectpara *d = openDialog();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        Ui::Frm_connectpara *ui = d->form();
        QCOMPARE(d->windowTitle(), Text("连接设置"));
        QCOMPARE(d->size(), QSize(560, 370));
        QCOMPARE(d->minimumSize(), d->maximumSize());
        QCOMPARE(d->windowModality(), Qt::ApplicationModal);
        QVERIFY(d->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                      Qt::WindowContextHelpButtonHint)));

        const struct
        {
            QPushButton *button;
            int id;
            const char *text;
            int textY;
        } modes[] = {{ui->btn_connect_com, 0, "串口连接", 17},
                     {ui->btn_connect_net, 1, "网口连接", 17},
                     {ui->btn_connect_wifi, 2, "WIFI连接", 38}};
        for (const auto &m : modes) {
            QCOMPARE(m.button->size(), QSize(180, 51));
            QCOMPARE(m.button->text(), Text(m.text));
            QVERIFY(m.button->isCheckable());
            QCOMPARE(d->modeGroup()->id(m.button), m.id);
            QCOMPARE(m.button->styleSheet(), QStringLiteral("QPushButton:checked{background-color:#F0F4FF;}"));
            QImageLabel *icon = d->modeIcon(m.id);
            QCOMPARE(icon->parentWidget(), m.button);
            QCOMPARE(icon->geometry(), QRect(45, 18, 17, 17));
            QCOMPARE(icon->iconLabel()->geometry(), QRect(0, 0, 16, 16));
            QCOMPARE(icon->textLabel()->geometry(), QRect(38, m.textY - 18, 52, 17));
            QVERIFY(!icon->iconLabel()->pixmap(Qt::ReturnByValue).isNull());
        }
        QVERIFY(d->modeGroup()->exclusive());
        QVERIFY(!ui->edt_controlname->isEnabled());
        QVERIFY(ui->lineEdit_wangka->isHidden() && ui->label_8->isHidden());
        QVERIFY(ui->label_tishi->isHidden());   // until a connect result shows it
        QVERIFY(ui->pb_update->isHidden());
        QCOMPARE(ui->pb_update->minimumWidth(), 220);
        QCOMPARE(ui->pb_update->maximumWidth(), 1000);
        QCOMPARE(ui->pushButton_connect->text(), Text("连接"));
        QCOMPARE(ui->pushButton_IP->text(), Text("IP配置"));
        QCOMPARE(ui->pushButton_WIFI->text(), Text("WIFI设置"));
        QCOMPARE(ui->label_tishi_2->font().pointSize(), 9);

        // Validators: dotted IPv4 fields, ports 0 to 65535 without leading zeros.
        const struct
        {
            QLineEdit *edit;
            const char *text;
            bool acceptable;
        } inputs[] = {
            {ui->edt_net_ip, "192.168.1.10", true},  {ui->edt_net_ip, "256.1.1.1", false},
            {ui->edt_wifi_ip, "10.10.100.254", true}, {ui->edt_wifi_ip, "1.2.3", false},
            {ui->edt_net_port, "5005", true},        {ui->edt_net_port, "65535", true},
            {ui->edt_net_port, "65536", false},      {ui->edt_net_port, "05005", false},
            {ui->edt_wifi_port, "0", true},          {ui->edt_wifi_port, "8899", true},
        };
        for (const auto &in : inputs) {
            QString text = QString::fromLatin1(in.text);
            int pos = 0;
            QCOMPARE(in.edit->validator()->validate(text, pos) == QValidator::Acceptable, in.acceptable);
        }
        SaveArtifact(d, QStringLiteral("connectpara_network_fixed_ip"));
    }

    // The page, the checked mode and the fields shown for each stored mode.
    void pagesByStoredMode_data()
    {
        QTest::addColumn<int>("commMode");
        QTest::addColumn<int>("netMode");
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("fixedIpFields");
        QTest::newRow("serial") << 0 << 0 << "page_com" << false;
        QTest::newRow("network, single direct connection") << 1 << 0 << "page_net" << false;
        QTest::newRow("network, fixed IP") << 1 << 1 << "page_net" << true;
        QTest::newRow("WiFi module") << 2 << 0 << "page_wifi" << false;
    }
    void pagesByStoredMode()
    {
        QFETCH(int, commMode);
        QFETCH(int, netMode);
        QFETCH(QString, page);
        QFETCH(bool, fixedIpFields);
        JxKYRController *c = t32Controller(uint16_t(commMode), uint16_t(netMode));
        c->net->ip = L"192.168.0.77";
        c->net->port = 5005;
        c->ap->apip = L"10.10.100.254";
        c->ap->apport = 8899;
        Frm_connectpara *d = openDialog();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        Ui::Frm_connectpara *ui = d->form();
        QCOMPARE(ui->stackedWidget->currentWidget()->objectName(), page);
        QCOMPARE(d->modeGroup()->checkedId(), commMode);
        QCOMPARE(ui->edt_net_ip->isVisible(), fixedIpFields);
        QCOMPARE(ui->edt_net_port->isVisible(), fixedIpFields);
        QCOMPARE(ui->label_12->isVisible(), fixedIpFields);
        QCOMPARE(ui->label_10->isVisible(), fixedIpFields);
        if (commMode == 1 && netMode == 0) {
            QVERIFY(ui->radioButton_danji->isChecked());
            QCOMPARE(ui->label_tishi_2->text(), Text("注意：单机直连只能连接一台设备！"));
            QCOMPARE(ui->label_tishi_2->styleSheet(), QStringLiteral("color: #1175D9;"));
            QVERIFY(ui->label_tishi_2->isVisible());
        }
        if (fixedIpFields) {
            QVERIFY(ui->radioButton_IP->isChecked());
            QVERIFY(ui->label_tishi_2->isHidden());
            QCOMPARE(ui->edt_net_ip->text(), QStringLiteral("192.168.0.77"));
            QCOMPARE(ui->edt_net_port->text(), QStringLiteral("5005"));
        }
        if (commMode == 2) {
            QCOMPARE(ui->edt_wifi_ip->text(), QStringLiteral("10.10.100.254"));
            QCOMPARE(ui->edt_wifi_port->text(), QStringLiteral("8899"));
            QVERIFY(ui->label_tishi_4->isHidden());
        }
        // Not connected: the device field and the (hidden) status line say so.
        QCOMPARE(ui->edt_controlname->text(), Text("未连接"));
        QCOMPARE(ui->label_tishi->text(), Text("网络未连接，请连接设备！"));
        QCOMPARE(ui->label_tishi->styleSheet(), QStringLiteral("color: #ff5038;"));
        SaveArtifact(d, QStringLiteral("connectpara_") + page + (fixedIpFields ? "_fixed_ip" : ""));
    }

    // The network list: Ethernet and WiFi adapters only, none named with
    // "*", "Bluetooth", "蓝牙" or "VMnet", one row per IPv4 address; the WiFi
    // list: WiFi adapters only, none named with "*".
    void adapterLists()
    {
        m_adapters->list = {
            adapter("eth0", ip(192, 168, 1, 5), true, false),
            adapter("eth0", ip(10, 0, 0, 7), true, false),
            adapter("eth0", 0, true, false),   // an IPv6 entry
            adapter("VMnet8", ip(192, 168, 80, 1), true, false),
            adapter("Bluetooth Network", ip(192, 168, 44, 1), true, false),
            adapter("蓝牙网络连接", ip(192, 168, 45, 1), false, true),
            adapter("Local*Area", ip(192, 168, 46, 1), true, false),
            adapter("vmnet1", ip(172, 16, 0, 1), true, false),   // the name test is case-sensitive
            adapter("lo", ip(127, 0, 0, 1), false, false),
            adapter("wlan0", ip(192, 168, 43, 2), false, true),
            adapter("wlan*1", ip(192, 168, 47, 2), false, true),
        };
        JxKYRController *c = t32Controller(KYR_COMM_NETWORK, KYR_NET_UDP);
        c->NetLocalIP = L"10.0.0.7";
        Frm_connectpara *d = openDialog();
        Ui::Frm_connectpara *ui = d->form();
        QCOMPARE(items(ui->cmb_net_device),
                 (QStringList{"eth0: 192.168.1.5 | 192.168.1.5", "eth0: 10.0.0.7 | 10.0.0.7",
                              "vmnet1: 172.16.0.1 | 172.16.0.1", "wlan0: 192.168.43.2 | 192.168.43.2"}));
        QCOMPARE(ui->cmb_net_device->currentIndex(), 1);   // the stored adapter
        QVERIFY(ui->cmb_net_device->isVisible() && ui->label_4->isVisible());
        SaveArtifact(d, QStringLiteral("connectpara_adapters"));

        // Choosing another adapter stores it.
        ui->cmb_net_device->setCurrentIndex(3);
        QCOMPARE(QString::fromStdWString(c->NetLocalIP), QStringLiteral("192.168.43.2"));

        // The WiFi page lists the WiFi adapters; a stored one that is gone
        // gives way to item 0, which is stored.
        c->APLocalIP = L"192.168.99.9";
        click(ui->btn_connect_wifi);
        QCOMPARE(int(c->CommMode), KYR_COMM_WIFI);
        QCOMPARE(items(ui->cmb_wifi_device),
                 (QStringList{Text("蓝牙网络连接: 192.168.45.1 | 192.168.45.1"), "wlan0: 192.168.43.2 | 192.168.43.2"}));
        QCOMPARE(ui->cmb_wifi_device->currentIndex(), 0);
        QCOMPARE(QString::fromStdWString(c->APLocalIP), QStringLiteral("192.168.45.1"));
    }

    // No adapter at all (the demo's private network has only lo): the list
    // stays empty and the stored adapter stays as it was, so an open and a
    // close keep a connected processor connected.
    void noAdapterStoresNothing()
    {
        JxKYRController *c = t32Controller(KYR_COMM_NETWORK, KYR_NET_TCP);
        c->NetLocalIP = L"192.168.1.5";
        c->Connected = true;
        m_adapters->list = {adapter("lo", ip(127, 0, 0, 1), false, false)};
        Frm_connectpara *d = openDialog();
        QCOMPARE(d->form()->cmb_net_device->count(), 0);
        QCOMPARE(QString::fromStdWString(c->NetLocalIP), QStringLiteral("192.168.1.5"));
        QVERIFY(c->Connected);
        QVERIFY(d->isShownConnected());
        QCOMPARE(d->form()->edt_controlname->text(), QStringLiteral("KYR-T32"));
        QCOMPARE(d->form()->label_tishi->text(), Text("网络已连接！"));
        QSignalSpy change(d, &Frm_connectpara::KYRConnectedChange);
        QVERIFY(d->close());
        QCOMPARE(change.count(), 0);
        QVERIFY(c->Connected);
    }

    // Serial ports: only those that open for reading and writing and that no
    // other program holds; a stored port not among them gives way to item 0.
    void serialPortList()
    {
        const QString held = QString::fromStdString(m_emu->ptyPath(m_emu->openPty()));
        const int holder = ::open(held.toUtf8().constData(), O_RDWR | O_NOCTTY);
        QVERIFY(holder >= 0);
        QCOMPARE(::flock(holder, LOCK_EX | LOCK_NB), 0);
        m_ports->paths = QStringList{QStringLiteral("/dev/kyr-no-such-port"), held, ptyPath()};

        JxKYRController *c = t32Controller(KYR_COMM_SERIAL, KYR_NET_UDP);
        c->serial->serialport = QStringToWString(held);
        Frm_connectpara *d = openDialog();
        QCOMPARE(d->form()->stackedWidget->currentWidget(), d->form()->page_com);
        QCOMPARE(items(d->form()->cmb_serialcom), QStringList{ptyPath() + " | "});
        QCOMPARE(QString::fromStdWString(c->serial->serialport), ptyPath());
        ::close(holder);

        // Nothing that opens: an empty list, and the stored name becomes empty.
        m_ports->paths = QStringList{QStringLiteral("/dev/kyr-no-such-port")};
        click(d->form()->btn_connect_net);
        click(d->form()->btn_connect_com);
        QCOMPARE(d->form()->cmb_serialcom->count(), 0);
        QVERIFY(c->serial->serialport.empty());
    }

    // Mode and field edits go straight into the controller; a changed value
    // clears the connected flag and the device field says so.
    void editsGoIntoTheController()
    {
        JxKYRController *c = t32Controller(KYR_COMM_NETWORK, KYR_NET_UDP);
        c->Connected = true;
        Frm_connectpara *d = openDialog();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        Ui::Frm_connectpara *ui = d->form();
        QCOMPARE(ui->edt_controlname->text(), QStringLiteral("KYR-T32"));

        // The checked mode again changes nothing.
        click(ui->btn_connect_net);
        QVERIFY(c->Connected);

        // Single direct connection ignores IP and port edits even when triggered.
        d->on_edt_net_ip_editingFinished();
        QVERIFY(c->Connected);

        click(ui->radioButton_IP);
        QCOMPARE(int(c->NetMode), KYR_NET_TCP);
        QVERIFY(!c->Connected);
        QCOMPARE(ui->edt_controlname->text(), Text("未连接"));
        QVERIFY(ui->edt_net_ip->isVisible());

        typeAndLeave(ui->edt_net_ip, QStringLiteral("192.168.7.20"));
        QCOMPARE(QString::fromStdWString(c->net->ip), QStringLiteral("192.168.7.20"));
        QVERIFY(ui->label_tishi_3->isHidden());
        // A text the validator lets through unfinished is refused by the setter.
        ui->edt_net_ip->setText(QStringLiteral("192.168"));
        d->on_edt_net_ip_editingFinished();
        QCOMPARE(QString::fromStdWString(c->net->ip), QStringLiteral("192.168.7.20"));
        QVERIFY(ui->label_tishi_3->isVisible());
        QCOMPARE(ui->label_tishi_3->text(), Text("输入IP地址格式异常！"));
        QCOMPARE(ui->label_tishi_3->styleSheet(), QStringLiteral("color: #ff5038;"));
        QCOMPARE(ui->edt_net_ip->text(), QStringLiteral("192.168"));   // the field keeps it

        typeAndLeave(ui->edt_net_port, QStringLiteral("6000"));
        QCOMPARE(c->net->port, 6000);

        click(ui->radioButton_danji);
        QCOMPARE(int(c->NetMode), KYR_NET_UDP);
        QVERIFY(ui->edt_net_ip->isHidden());

        click(ui->btn_connect_wifi);
        QCOMPARE(int(c->CommMode), KYR_COMM_WIFI);
        QCOMPARE(ui->stackedWidget->currentWidget(), ui->page_wifi);
        typeAndLeave(ui->edt_wifi_ip, QStringLiteral("10.10.100.250"));
        typeAndLeave(ui->edt_wifi_port, QStringLiteral("8899"));
        QCOMPARE(QString::fromStdWString(c->ap->apip), QStringLiteral("10.10.100.250"));
        QCOMPARE(c->ap->apport, 8899);
        SaveArtifact(d, QStringLiteral("connectpara_wifi"));
    }

    // A connect over a pseudo-terminal: the stand-in controller of an empty
    // project is replaced by the fourth-family controller of the processor
    // found, and the dialog goes on with the project's current controller.
    void serialConnect()
    {
        needPrivateNetwork();
        m_ports->paths = QStringList{ptyPath()};
        JxKYRController *before = current();
        const std::wstring id = before->id;
        Frm_connectpara *d = openDialog();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QSignalSpy change(d, &Frm_connectpara::KYRConnectedChange);
        QSignalSpy painter(d, &Frm_connectpara::stopPainter);
        QCOMPARE(QString::fromStdWString(before->serial->serialport), ptyPath());
        // The processor answers late enough for the progress to be polled.
        dev().addFault(emu::Fault::delay(300).forCommand(0x61).times(2));

        click(d->form()->pushButton_connect);
        QVERIFY(d->workerOwner()->running());
        QVERIFY(!d->isEnabled());
        QCOMPARE(d->form()->edt_controlname->text(), Text("连接中"));
        QVERIFY(d->form()->pb_update->isVisible() && d->form()->label_tishi->isHidden());
        // A second start is refused while it runs; a close asks, and 取消
        // lets the connect go on.
        {
            RecordingInformation boxes;
            RecordingConfirmation keepConnecting(false);
            d->on_pushButton_connect_clicked();
            QVERIFY(!d->close());
            QCOMPARE(boxes.texts(), (QStringList{Text("正在通讯中，请稍后再试！")}));
            QCOMPARE(keepConnecting.asked.size(), 1);
            QCOMPARE(keepConnecting.asked.at(0).text, Text("正在与视频处理器通讯，是否停止并关闭当前页面？"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!d->workerOwner()->running() && d->isEnabled(), 20000);

        QCOMPARE(d->form()->label_tishi->text(), Text("连接视频处理器KYR-T32成功!"));
        QCOMPARE(d->form()->label_tishi->styleSheet(), QStringLiteral("color: #1175D9;"));
        QVERIFY(d->form()->label_tishi->isVisible() && d->form()->pb_update->isHidden());
        QCOMPARE(d->form()->edt_controlname->text(), QStringLiteral("KYR-T32"));
        QCOMPARE(change.count(), 1);
        QCOMPARE(painter.count(), 2);
        QCOMPARE(painter.at(0).at(0).toBool(), true);
        QCOMPARE(painter.at(1).at(0).toBool(), false);
        JxKYRController *after = current();
        QVERIFY(after != before);
        QVERIFY(after->Connected);
        QCOMPARE(after->GetProtocol(), KYR_PROTOCOL_Z);
        QVERIFY(after->id == id);   // the item keeps its place and file
        QVERIFY(!dev().requests().empty());
        QCOMPARE(QString::fromStdString(dev().requests().front().link).left(3), QStringLiteral("pty"));
        SaveArtifact(d, QStringLiteral("connectpara_serial_connected"));
        g_pProject->ReleaseRetiredControllers();   // the main window's part

        // Closing while connected saves the default project.
        QVERIFY(d->close());
        QVERIFY(QFileInfo::exists(m_app->projectPath()));
        QVERIFY(QFileInfo::exists(m_app->file("project/kyrcontroller/" + QString::fromStdWString(id) + ".jxvpct")));
    }

    // A WiFi-mode connect where nothing answers: the link's failure text in
    // red, and the controller stays with its id and its file.
    void wifiConnectWithNothingAnswering()
    {
        needPrivateNetwork();
        JxKYRController *c = t32Controller(KYR_COMM_WIFI, KYR_NET_UDP);
        c->ap->apip = L"127.0.0.1";
        c->ap->apport = 1;   // nothing listens there
        const std::wstring id = c->id;
        QCOMPARE(g_pProject->SaveKYRProject(QStringToWString(m_app->projectPath())), RC_OK);
        const QString file = m_app->file("project/kyrcontroller/" + QString::fromStdWString(id) + ".jxvpct");
        QVERIFY(QFileInfo::exists(file));

        Frm_connectpara *d = openDialog();
        QSignalSpy change(d, &Frm_connectpara::KYRConnectedChange);
        QSignalSpy lost(d, &Frm_connectpara::KYRDisconnected);
        click(d->form()->pushButton_connect);
        QTRY_VERIFY_WITH_TIMEOUT(!d->workerOwner()->running() && d->isEnabled(), 20000);
        const QString failed = Text("WiFi未检测到设备，请检查该WiFi是否与设备相连!");
        QCOMPARE(d->form()->label_tishi->text(), failed);
        QCOMPARE(d->form()->label_tishi->styleSheet(), QStringLiteral("color: #ff5038;"));
        QCOMPARE(d->form()->edt_controlname->text(), Text("未连接"));
        // The main window hears of the failure with its text at once.
        QCOMPARE(change.count(), 0);
        QCOMPARE(lost.count(), 1);
        QCOMPARE(lost.at(0).at(0).toString(), failed);
        QVERIFY(current() == c);
        QVERIFY(current()->id == id);
        QVERIFY(QFileInfo::exists(file));
        SaveArtifact(d, QStringLiteral("connectpara_wifi_failed"));

        // Closing without a connection saves nothing and tells nothing new.
        QFile::remove(m_app->projectPath());
        QVERIFY(d->close());
        QCOMPARE(change.count(), 0);
        QCOMPARE(lost.count(), 1);
        QVERIFY(!QFileInfo::exists(m_app->projectPath()));
    }

    // The failure texts by link; the network one names "网口" twice.
    void failureTextNamesTheLink_data()
    {
        QTest::addColumn<int>("commMode");
        QTest::addColumn<QString>("text");
        QTest::newRow("serial") << 0 << Text("串口未检测到设备，请检查该串口是否与设备相连!");
        QTest::newRow("network") << 1 << Text("网口未检测到设备，请检查该网口是否与设备相连!");
    }
    void failureTextNamesTheLink()
    {
        needPrivateNetwork();
        QFETCH(int, commMode);
        QFETCH(QString, text);
        JxKYRController *c = t32Controller(uint16_t(commMode), KYR_NET_TCP);
        c->net->ip = L"127.0.0.1";
        c->net->port = 1;
        c->serial->serialport = L"/dev/kyr-no-such-port";
        Frm_connectpara *d = openDialog();
        d->on_pushButton_connect_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!d->workerOwner()->running() && d->isEnabled(), 20000);
        QCOMPARE(d->form()->label_tishi->text(), text);
    }

    // A processor that answers but cannot be used: a model the catalogue
    // does not know, and a known model whose capability file is unreadable.
    void connectToAnUnusableProcessor_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown model") << "model" << Text("无法识别当前视频处理器型号！");
        QTest::newRow("unreadable model file")
            << "file" << Text("读取配置文件异常！KYR-T32.xml（文件内容不完整或已损坏）");
    }
    void connectToAnUnusableProcessor()
    {
        needPrivateNetwork();
        QFETCH(QString, fault);
        QFETCH(QString, text);
        if (fault == "model") {
            std::string error;
            QVERIFY2(dev().loadFixtureText("info main 00 00 34 12 00 00 00 00 00 00 00 00 00 00 00 00\n", &error),
                     error.c_str());
        } else {
            QFile model(m_app->file("Configuration/KYR-T32.xml"));
            QVERIFY(model.open(QIODevice::WriteOnly | QIODevice::Truncate));
            model.write("<not xml");
        }
        m_ports->paths = QStringList{ptyPath()};
        JxKYRController *before = current();
        const std::wstring id = before->id;
        Frm_connectpara *d = openDialog();
        QSignalSpy change(d, &Frm_connectpara::KYRConnectedChange);
        click(d->form()->pushButton_connect);
        QTRY_VERIFY_WITH_TIMEOUT(!d->workerOwner()->running() && d->isEnabled(), 20000);
        QCOMPARE(d->form()->label_tishi->text(), text);
        QCOMPARE(d->form()->label_tishi->styleSheet(), QStringLiteral("color: #ff5038;"));
        QCOMPARE(d->form()->edt_controlname->text(), Text("未连接"));
        QCOMPARE(change.count(), 0);
        QVERIFY(current() == before && !before->Connected);   // the processor's controller stays
        QVERIFY(current()->id == id);
    }

    // "IP配置" and "WIFI设置" open the device network and WiFi module dialogs
    // on the controller; what they change shows here again.
    void subDialogs()
    {
        JxKYRController *c = t32Controller(KYR_COMM_NETWORK, KYR_NET_UDP);
        Frm_connectpara *d = openDialog();
        const struct
        {
            QPushButton *button;
            const char *kind;
            const char *signal;
        } rows[] = {{d->form()->pushButton_IP, "dig_ipconfig", "KYRNetChange"},
                    {d->form()->pushButton_WIFI, "dig_wificonfig", "KYRWIFIChange"}};
        for (const auto &row : rows) {
            if (QString(row.kind) == "dig_wificonfig") {
                click(d->form()->btn_connect_wifi);
                QCOMPARE(int(c->CommMode), KYR_COMM_WIFI);
            }
            row.button->click();
            QPointer<QWidget> sub;
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->inherits(row.kind) && top->isVisible())
                    sub = top;
            QVERIFY2(sub, row.kind);
            QVERIFY(sub->parentWidget() == nullptr);
            // The sub-dialog changed the mode behind the dialog's back.
            c->SetCommMode(KYR_COMM_NETWORK, KYR_NET_TCP);
            QVERIFY(QMetaObject::invokeMethod(sub, row.signal));
            QCOMPARE(d->form()->stackedWidget->currentWidget(), d->form()->page_net);
            QVERIFY(d->form()->radioButton_IP->isChecked());
            sub->close();
            QTRY_VERIFY(sub.isNull());
        }
    }

    // A connected dialog whose project cannot be written says so when it closes.
    void failedSaveAtCloseIsShown()
    {
        JxKYRController *c = t32Controller(KYR_COMM_NETWORK, KYR_NET_TCP);
        c->Connected = true;
        QDir(m_app->file("project")).removeRecursively();
        QFile blocker(m_app->file("project"));   // a file where the folder belongs
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Frm_connectpara *d = openDialog();
        RecordingInformation boxes;
        QVERIFY(d->close());
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY2(boxes.shown.at(0).text.startsWith(Text("保存工程文件失败！")), qPrintable(boxes.shown.at(0).text));
        QCOMPARE(boxes.shown.at(0).title, Text("提示"));
    }
};

QTEST_MAIN(ConnectParaTest)
#include "connectpara_test.moc"
