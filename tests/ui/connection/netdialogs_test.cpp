// The device network dialog and the WiFi module dialog, driven like an
// operator against the processor emulator. Both talk by broadcast from the
// protocol's fixed ports, so the test runs in a network namespace of its own
// (lo only) and skips without one.
#include "JxCore/JxKYRController.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "ui/connection/ConnectionInputs.h"
#include "ui/connection/dig_ipconfig.h"
#include "ui/connection/dig_wificonfig.h"
#include "ui/program/AppStartup.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ConnectedProcessor.h"
#include "ui/support/LinkDoubles.h"
#include "ui/support/ServiceDoubles.h"

#include "emulator/Emulator.h"
#include "emulator/InfoHandlers.h"
#include "emulator/WifiModule.h"
#include "support/PrivateNetwork.h"
#include "support/TestSupport.h"

#include "ui_dig_ipconfig.h"
#include "ui_dig_wificonfig.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Fixture type handed as the first constructor argument to every controller this test builds; the
// catalogue copy loaded in initTestCase has to contain it.
constexpr uint16_t kType = 32001;   // MNT-Z of the maintenance fixture catalogue

} // namespace

// QSKIP must stand in the test function itself to end it.
#define NEED_PRIVATE_NETWORK()                                                     \
    do {                                                                           \
        if (!m_private)                                                            \
            QSKIP(qPrintable("needs a network namespace of its own: " + m_why)); \
    } while (0)

// Drives the IP and WiFi dialogs as an operator would against a fresh emulator for each test
// function. Tests that only inspect the opened form run everywhere; tests that put traffic on the
// wire skip when no private network namespace could be entered.
class NetDialogsTest : public QObject
{
    Q_OBJECT

    bool m_private = false;
    // Reason text from enterPrivateNetwork, kept so that each skipped test can print why it was
    // skipped.
    QString m_why;
    // Rebuilt in init and destroyed in cleanup, so faults, counters and recorded texts never carry
    // over from one test function to the next.
    std::unique_ptr<emu::Emulator> m_emu;
    // Owned here because each dialog is opened with a raw pointer to it; cleanup destroys the
    // dialogs before this is reset.
    std::unique_ptr<JxKYRController> m_controller;

    emu::Device &dev() { return m_emu->device(); }


    // Returns the text-payload requests the emulated device recorded, in the order it lists them.
    // Those requests arrive on the WiFi module port, so an empty list means no AT command went
    // out.
    QStringList texts()
    {
        QStringList out;
        for (const emu::TextRecord &r : dev().textRequests())
            out << QString::fromStdString(r.text());
        return out;
    }

    // The processor as a single directly attached one (network mode 0).
    JxKYRController &networkController()
    {
        // Replaces any controller left over from earlier in the same test function, so each call
        // starts from a fresh record.
        m_controller = std::make_unique<JxKYRController>(kType, 0, KYR_PROTOCOL_Z, true);
        // Network mode over UDP, the mode the IP dialog uses when it searches and writes.
        m_controller->SetCommMode(KYR_COMM_NETWORK, KYR_NET_UDP);
        return *m_controller;
    }

    JxKYRController &wifiController(int secret, int channel, const wchar_t *ssid)
    {
        m_controller = std::make_unique<JxKYRController>(kType, 0, KYR_PROTOCOL_Z, true);
        JxAPProperty &ap = *m_controller->ap;
        ap.apssid = ssid;
        ap.apsecret = secret;
        ap.appassword = L"pw-9";
        ap.apchannel = channel;
        ap.apip = L"192.168.4.1";
        ap.apport = 5008;
        return *m_controller;
    }

private slots:
    // Runs once before all tests. Entering the namespace may fail; the failure is only recorded
    // here, so the form-only tests still run.
    void initTestCase()
    {
        std::string why;
        m_private = testsupport::enterPrivateNetwork({}, &why);
        m_why = QString::fromStdString(why);
        // Scales the protocol's sleeps to 0 percent, so waits inside the dialogs' exchanges do not
        // slow the run.
        SetSleepScalePercent(0);
        QVERIFY(testsupport::loadCatalogueCopy(testsupport::fixturePath("maintenance")));
    }

    void init()
    {
        // Even outside the namespace an emulator exists, because form-only tests such as
        // wifiRecordCases reach dev() through texts() and the other helpers.
        m_emu = std::make_unique<emu::Emulator>(1);
        if (m_private) {
            // The processor port carries binary requests; a negative return means the bind failed,
            // and every network test that follows would hang or fail.
            QVERIFY(m_emu->openUdp(kProcessorUdpPort) >= 0);
            // The WiFi module port is bound on all addresses with text payloads, so the module's
            // AT commands are recorded as TextRecords for texts().
            QVERIFY(m_emu->openUdp(kWifiModuleUdpPort, "0.0.0.0", emu::Payload::Text) >= 0);
        }
    }

    void cleanup()
    {
        // The dialogs set WA_DeleteOnClose. Closing every top-level window and then flushing
        // DeferredDelete destroys them now, before the controller they point at is reset below.
        for (QWidget *top : QApplication::topLevelWidgets())
            top->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_controller.reset();
        m_emu.reset();
    }

    // ---- device network --------------------------------------------------------------

    // The form as opened: the record's values, a stored port below the box's
    // range at its floor, the heading and buttons of the form.
    void networkFormShowsTheRecord()
    {
        JxKYRController &c = networkController();
        c.net->ip = L"10.1.2.3";
        c.net->subnetmask = L"255.255.0.0";
        c.net->gateway = L"10.1.0.1";
        c.net->port = 80;
        QPointer<dig_ipconfig> dialog = dig_ipconfig::open(&c, this, nullptr);
        auto *ui = dialog->form();
        QCOMPARE(dialog->windowTitle(), QString("IP配置"));
        // The fixed size and equal minimum and maximum show that the dialog cannot be resized.
        QCOMPARE(dialog->size(), QSize(504, 339));
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QVERIFY(dialog->isWindow() && dialog->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QCOMPARE(ui->label_2->text(), QString("设备IP配置"));
        QCOMPARE(ui->pushButton_ser->text(), QString("网络检索"));
        QCOMPARE(ui->pushButton_send->text(), QString("发送"));
        QCOMPARE(ui->lineEdit_ip->text(), QString("10.1.2.3"));
        QCOMPARE(ui->lineEdit_mask->text(), QString("255.255.0.0"));
        QCOMPARE(ui->lineEdit_gateway->text(), QString("10.1.0.1"));
        // The stored 80 is below the port box's minimum, so the box clamps it and shows 1024.
        QCOMPARE(ui->lineEdit_port->value(), 1024);
        QCOMPARE(ui->label_tishi->text(), QString());
        // Only the presence of a validator is checked here; what it accepts is tested in
        // networkWriteOfAnIncompleteAddress.
        QVERIFY(ui->lineEdit_ip->validator());
        SaveArtifact(dialog, "dig_ipconfig");
        dialog->close();
        // Deletion is deferred after close, so the QPointer only turns null once the event loop
        // runs; QTRY_VERIFY spins the loop until it does.
        QTRY_VERIFY(!dialog);
    }

    // A search fills the four fields from what the processor reports and
    // tells the connection dialog; a failed one leaves the form alone.
    void networkSearch()
    {
        NEED_PRIVATE_NETWORK();
        JxKYRController &c = networkController();
        emu::NetworkSettings settings;
        settings.ip = {10, 1, 2, 3};
        settings.mask = {255, 255, 0, 0};
        settings.gateway = {10, 1, 0, 1};
        settings.port = 6000;
        // These settings are what the emulator reports to a search; the expected field values
        // below are these four values written out as dotted text and a number.
        emu::setNetwork(dev(), settings);
        int changes = 0;
        // The callback counts how often the dialog reports a change to its caller. Only a
        // successful search or send should bump it.
        QPointer<dig_ipconfig> dialog = dig_ipconfig::open(&c, this, [&changes] { ++changes; });
        auto *ui = dialog->form();

        // ClickAndFinish returns only after the click's work is done, so the checks that follow
        // see the finished form.
        ClickAndFinish(ui->pushButton_ser);
        QCOMPARE(ui->lineEdit_ip->text(), QString("10.1.2.3"));
        QCOMPARE(ui->lineEdit_mask->text(), QString("255.255.0.0"));
        QCOMPARE(ui->lineEdit_gateway->text(), QString("10.1.0.1"));
        QCOMPARE(ui->lineEdit_port->value(), 6000);
        QCOMPARE(ui->label_tishi->text(), QString("网络检索成功！"));
        QCOMPARE(ui->label_tishi->styleSheet(), QString("color: #1175D9;"));
        QCOMPARE(changes, 1);

        // From now on the emulator answers command 0xA4 with status 6, which makes the next search
        // fail. The IP field is edited first so the test can show that a failed search leaves
        // typed values in place.
        dev().addFault(emu::Fault::status(6).forCommand(0xA4));
        ui->lineEdit_ip->setText("10.1.2.99");
        ClickAndFinish(ui->pushButton_ser);
        QCOMPARE(ui->lineEdit_ip->text(), QString("10.1.2.99"));
        QCOMPARE(ui->label_tishi->text(), QString("网络检索失败！"));
        QCOMPARE(ui->label_tishi->styleSheet(), QString("color: #ff5038;"));
        // Still 1: the failed search did not report a change.
        QCOMPARE(changes, 1);
    }

    // The write goes out by broadcast to every processor of the device
    // address: without a search first it is refused, and it is sent only
    // when the operator agrees to the address named in the question.
    void networkWrite_data()
    {
        QTest::addColumn<bool>("searchFirst");
        QTest::addColumn<bool>("confirm");
        QTest::newRow("no search first") << false << true;
        QTest::newRow("searched, the question cancelled") << true << false;
        QTest::newRow("searched and confirmed") << true << true;
    }
    void networkWrite()
    {
        NEED_PRIVATE_NETWORK();
        QFETCH(bool, searchFirst);
        QFETCH(bool, confirm);
        JxKYRController &c = networkController();
        // The controller and the emulated device share address 3, so the broadcast write is
        // answered, and the confirmation question has to name address 3.
        c.Address = 3;
        dev().setAddress(3);
        emu::NetworkSettings settings;
        settings.port = 80;   // below the box's floor: shown and sent as 1024
        emu::setNetwork(dev(), settings);
        // Answers every confirmation question with the given choice and records what was asked, so
        // no real message box blocks the test.
        RecordingConfirmation confirmation(confirm);
        int changes = 0;
        QPointer<dig_ipconfig> dialog = dig_ipconfig::open(&c, this, [&changes] { ++changes; });
        auto *ui = dialog->form();
        if (searchFirst) {
            ClickAndFinish(ui->pushButton_ser);
            QCOMPARE(ui->lineEdit_port->value(), 1024);
        }
        // Counted after the optional search, so the difference below counts only requests caused
        // by the send button.
        const size_t before = dev().requestCount();
        ui->lineEdit_ip->setText("192.168.7.20");
        ui->lineEdit_mask->setText("255.255.255.0");
        ui->lineEdit_gateway->setText("192.168.7.1");
        ClickAndFinish(ui->pushButton_send);

        // Worked cases: without a search, nothing is sent and no question is asked; searched but
        // cancelled, one question and no request; searched and confirmed, one question and exactly
        // one request.
        const bool sent = searchFirst && confirm;
        QCOMPARE(dev().requestCount(), before + (sent ? 1 : 0));
        QCOMPARE(confirmation.asked.size(), searchFirst ? 1 : 0);
        if (!searchFirst) {
            QCOMPARE(ui->label_tishi->text(), QString("发送前请先网络检索，确认要设置的视频处理器！"));
            QCOMPARE(ui->label_tishi->styleSheet(), QString("color: #ff5038;"));
            return;
        }
        const QString question = confirmation.asked[0].text;
        // The question must show the device address, the new IP and the clamped port 1024 that
        // will actually be sent, not the 80 stored on the device.
        QVERIFY2(question.contains("设备地址为 3 ") && question.contains("192.168.7.20") &&
                     question.contains("端口 1024"),
                 qPrintable(question));
        if (!sent) {
            QCOMPARE(ui->label_tishi->text(), QString());
            // A cancelled question leaves the hint empty, and the emulator recorded no network set
            // at all.
            QCOMPARE(emu::networkSets(dev()).size(), size_t(0));
            return;
        }
        const emu::NetworkSettings now = emu::network(dev());
        // Each byte of the emulated device's new settings is rebuilt as dotted text and compared
        // with what was typed.
        QCOMPARE(QString("%1.%2.%3.%4").arg(now.ip[0]).arg(now.ip[1]).arg(now.ip[2]).arg(now.ip[3]),
                 QString("192.168.7.20"));
        QCOMPARE(QString("%1.%2.%3.%4").arg(now.mask[0]).arg(now.mask[1]).arg(now.mask[2]).arg(now.mask[3]),
                 QString("255.255.255.0"));
        QCOMPARE(QString("%1.%2.%3.%4").arg(now.gateway[0]).arg(now.gateway[1]).arg(now.gateway[2]).arg(now.gateway[3]),
                 QString("192.168.7.1"));
        QCOMPARE(int(now.port), 1024);
        // A confirmed write also updates the controller's record, not only the device.
        QCOMPARE(QString::fromStdWString(c.net->ip), QString("192.168.7.20"));
        QCOMPARE(ui->label_tishi->text(), QString("网络发送成功！"));
        // Two changes: one from the search and one from the confirmed send.
        QCOMPARE(changes, 2);
    }

    // An address the validator lets through half-typed is not sent.
    void networkWriteOfAnIncompleteAddress()
    {
        // The search first clears the no-search refusal, so the failure below comes from the
        // address itself.
        NEED_PRIVATE_NETWORK();
        JxKYRController &c = networkController();
        RecordingConfirmation confirmation(true);
        QPointer<dig_ipconfig> dialog = dig_ipconfig::open(&c, this, nullptr);
        auto *ui = dialog->form();
        ClickAndFinish(ui->pushButton_ser);
        const size_t before = dev().requestCount();
        ui->lineEdit_ip->clear();
        // Typed key by key so the validator takes part; it accepts the partial "10.1.2" as
        // intermediate input, and the check below confirms the text was kept.
        QTest::keyClicks(ui->lineEdit_ip, "10.1.2");
        QCOMPARE(ui->lineEdit_ip->text(), QString("10.1.2"));
        ClickAndFinish(ui->pushButton_send);
        QCOMPARE(ui->label_tishi->text(), QString("网络发送失败！"));
        QCOMPARE(dev().requestCount(), before);
        // The incomplete address is refused before the confirmation question, so nothing is asked
        // and no request leaves.
        QVERIFY(confirmation.asked.isEmpty());
    }

    // ---- WiFi module -------------------------------------------------------------------

    // The record as shown: code 3 is WPA2_PSK, channel 6 is 2437 MHz, the
    // password is masked; the side buttons and the page of the form.
    void wifiFormShowsTheRecord()
    {
        JxKYRController &c = wifiController(3, 6, L"Hall-A");
        QPointer<dig_wificonfig> dialog = dig_wificonfig::open(&c, this, nullptr);
        auto *ui = dialog->form();
        QCOMPARE(dialog->windowTitle(), QString("WIFI配置"));
        QCOMPARE(dialog->size(), QSize(564, 617));
        QCOMPARE(ui->lineEdit_name->text(), QString("Hall-A"));
        // The encryption box is named lineEdit_Password; here it shows the encryption method, not
        // the password.
        QCOMPARE(ui->lineEdit_Password->currentText(), QString("WPA2_PSK"));
        // Channel n is item n-1, and the frequency is 2412 plus 5 MHz per channel: channel 6 gives
        // 2412 + 25 = 2437.
        QCOMPARE(ui->lineEdit_Channel->currentText(), QString("2437MHz(Channel 6)"));
        QCOMPARE(ui->lineEdit_Channel->count(), 11);
        QCOMPARE(ui->lineEdit_Channel->itemText(0), QString("2412MHz(Channel 1)"));
        QCOMPARE(ui->lineEdit_Channel->itemText(10), QString("2462MHz(Channel 11)"));
        QCOMPARE(ui->lineEdit_pass->text(), QString("pw-9"));
        QCOMPARE(ui->lineEdit_pass->echoMode(), QLineEdit::Password);
        QCOMPARE(ui->lineEdit_address->text(), QString("192.168.4.1"));
        QCOMPARE(ui->lineEdit_port->value(), 5008);
        // The WiFi settings page is the one checked on opening; the restart and factory buttons
        // start unchecked.
        QVERIFY(ui->pushButto_wifi->isChecked());
        QVERIFY(!ui->pushButton_restart->isChecked() && !ui->pushButton_factory->isChecked());
        QCOMPARE(ui->pushButto_wifi->text(), QString("WIFI配置"));
        QCOMPARE(ui->pushButton_restart->text(), QString("重启模块"));
        QCOMPARE(ui->pushButton_factory->text(), QString("工厂复位"));
        // NoFocus on the text area keeps it from taking focus.
        QCOMPARE(ui->textEdit->focusPolicy(), Qt::NoFocus);
        QCOMPARE(ui->label_tishi->text(), QString());
        SaveArtifact(dialog, "dig_wificonfig");
    }

    // How stored codes and channels show, and the defaults for an empty name
    // and a port of 0 (the record keeps its values).
    void wifiRecordCases_data()
    {
        QTest::addColumn<int>("secret");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("port");
        // An empty string means the combo box shows no current item, since codes 1 and 7 have no
        // entry.
        QTest::addColumn<QString>("encryption");   // "" = no item
        QTest::addColumn<int>("channelItem");
        QTest::addColumn<int>("portShown");
        QTest::newRow("open, channel 1") << 0 << 1 << 6001 << "OPEN" << 0 << 6001;
        QTest::newRow("WPA_PSK, channel 11") << 2 << 11 << 6001 << "WPA_PSK" << 10 << 6001;
        // Channel 12 lies outside the 11 items and falls back to item 0; channel 0 selects no item
        // at all (index -1).
        QTest::newRow("mixed, channel 12 shows item 0") << 4 << 12 << 6001 << "WPA_WPA2_PSK" << 0 << 6001;
        QTest::newRow("code 1 is no known code") << 1 << 3 << 6001 << "" << 2 << 6001;
        QTest::newRow("code 7 is no known code") << 7 << 3 << 6001 << "" << 2 << 6001;
        // A port of 0 is shown as the default 5008, not clamped up to 1024.
        QTest::newRow("channel 0 selects none, port 0 shows 5008") << 0 << 0 << 0 << "OPEN" << -1 << 5008;
        QTest::newRow("port below the floor") << 0 << 1 << 80 << "OPEN" << 0 << 1024;
    }
    void wifiRecordCases()
    {
        QFETCH(int, secret);
        QFETCH(int, channel);
        QFETCH(int, port);
        // An empty SSID is passed so every row also checks the default name shown for it.
        JxKYRController &c = wifiController(secret, channel, L"");
        c.ap->apport = port;
        QPointer<dig_wificonfig> dialog = dig_wificonfig::open(&c, this, nullptr);
        auto *ui = dialog->form();
        QTEST(ui->lineEdit_Password->currentText(), "encryption");
        QTEST(ui->lineEdit_Channel->currentIndex(), "channelItem");
        QTEST(ui->lineEdit_port->value(), "portShown");
        // Only the form shows the default name; the next line confirms the record's SSID stays
        // empty.
        QCOMPARE(ui->lineEdit_name->text(), QString("KYR_WiFi_C1"));
        QVERIFY(c.ap->apssid.empty());
    }

    // Send puts exactly the module's settings command on the wire, with the
    // channel as shown; the module and the record then hold the values.
    void wifiSend()
    {
        NEED_PRIVATE_NETWORK();
        JxKYRController &c = wifiController(3, 6, L"Hall-A");
        QPointer<dig_wificonfig> dialog = dig_wificonfig::open(&c, this, nullptr);
        ClickAndFinish(dialog->form()->pushButton_send);
        // A one-element list comparison, so exactly one AT command went out. Its fields carry the
        // name, encryption code 3, password, channel 6, IP and port taken from the record.
        QCOMPARE(texts(), QStringList({"AT+SETDATA=2,1,Hall-A,3,pw-9,6,192.168.4.1,5008"}));
        QCOMPARE(dialog->form()->label_tishi->text(), QString("网络发送成功！"));
        const emu::WifiModuleConfig module = emu::wifiModule(dev());
        // The emulated module took the values, and the record was updated to the channel that was
        // sent.
        QCOMPARE(module.apchannel, 6);
        QCOMPARE(QString::fromStdString(module.apssid), QString("Hall-A"));
        QCOMPARE(c.ap->apchannel, 6);

        // A search reads the same channel back.
        ClickAndFinish(dialog->form()->pushButton_search);
        // The search reads the channel back from the module, and the box lands on the same item
        // that was sent.
        QCOMPARE(dialog->form()->lineEdit_Channel->currentText(), QString("2437MHz(Channel 6)"));
        QCOMPARE(dialog->form()->label_tishi->text(), QString("网络检索成功！"));
    }

    // Texts that would break the module's command are refused before
    // anything is sent; an unknown code or no channel must be chosen first.
    void wifiSendRefusals_data()
    {
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("secret");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("text");
        // A comma, an equals sign or a control character in the name or password would break the
        // comma-separated AT command, so send refuses them.
        QTest::newRow("comma in the name") << "a,b" << "pw" << 0 << 1 << "网络名称不能含有“,”、“=”或控制字符！";
        QTest::newRow("equals sign in the name") << "a=b" << "pw" << 0 << 1 << "网络名称不能含有“,”、“=”或控制字符！";
        QTest::newRow("tab in the name") << "a\tb" << "pw" << 0 << 1 << "网络名称不能含有“,”、“=”或控制字符！";
        QTest::newRow("comma in the password") << "Hall" << "p,w" << 0 << 1 << "密码不能含有“,”、“=”或控制字符！";
        // Code 1 shows no encryption item, and channel 0 shows no channel item, so send refuses
        // until the operator picks one.
        QTest::newRow("unknown encryption code") << "Hall" << "pw" << 1 << 1 << "请先选择加密方式！";
        QTest::newRow("no channel") << "Hall" << "pw" << 0 << 0 << "请先选择无线信道！";
    }
    void wifiSendRefusals()
    {
        NEED_PRIVATE_NETWORK();
        QFETCH(QString, ssid);
        QFETCH(QString, password);
        QFETCH(int, secret);
        QFETCH(int, channel);
        JxKYRController &c = wifiController(secret, channel, L"Hall");
        RecordingConfirmation confirmation(true);
        QPointer<dig_wificonfig> dialog = dig_wificonfig::open(&c, this, nullptr);
        // Watches the change signal, to show that closing after a refusal does not report a
        // change.
        QSignalSpy closedChange(dialog.data(), &dig_wificonfig::KYRWIFIChange);
        auto *ui = dialog->form();
        ui->lineEdit_name->setText(ssid);
        ui->lineEdit_pass->setText(password);
        ClickAndFinish(ui->pushButton_send);
        QTEST(ui->label_tishi->text(), "text");
        QCOMPARE(ui->label_tishi->styleSheet(), QString("color: #ff5038;"));
        // Leaves time for any stray datagram to reach the emulator before the recorded texts are
        // checked.
        QTest::qWait(50);
        QVERIFY(texts().isEmpty());
        // The refused send did not copy the typed values into the record.
        QCOMPARE(QString::fromStdWString(c.ap->apssid), QString("Hall"));
        dialog->close();
        QCOMPARE(closedChange.count(), 0);   // nothing was sent: nothing changed
    }

    // A "Z" ends the module's answers: the operator is warned and decides.
    void wifiSendWithTheAnswerEnd_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancelled") << false;
        QTest::newRow("confirmed") << true;
    }
    void wifiSendWithTheAnswerEnd()
    {
        NEED_PRIVATE_NETWORK();
        QFETCH(bool, confirm);
        // The name contains a "Z", so the send asks the operator first; the question text has to
        // mention it.
        JxKYRController &c = wifiController(0, 1, L"Zone-1");
        RecordingConfirmation confirmation(confirm);
        QPointer<dig_wificonfig> dialog = dig_wificonfig::open(&c, this, nullptr);
        ClickAndFinish(dialog->form()->pushButton_send);
        QCOMPARE(confirmation.asked.size(), 1);
        QVERIFY(confirmation.asked[0].text.contains("Z"));
        // The full command goes out only when the operator confirms; cancelling leaves the
        // module's recorded texts empty.
        QCOMPARE(texts(), confirm ? QStringList({"AT+SETDATA=2,1,Zone-1,0,pw-9,1,192.168.4.1,5008"}) : QStringList());
    }

    // The factory restore asks first; cancelled, nothing goes out.
    void wifiFactoryRestore_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancelled") << false;
        QTest::newRow("confirmed") << true;
    }
    void wifiFactoryRestore()
    {
        NEED_PRIVATE_NETWORK();
        QFETCH(bool, confirm);
        JxKYRController &c = wifiController(0, 1, L"Hall");
        RecordingConfirmation confirmation(confirm);
        // Records information boxes the way RecordingConfirmation records questions, so the
        // success message can be checked without a real box.
        RecordingInformation information;
        QPointer<dig_wificonfig> dialog = dig_wificonfig::open(&c, this, nullptr);
        ClickAndFinish(dialog->form()->pushButton_factory);
        QCOMPARE(confirmation.asked.size(), 1);
        // Confirmed, the single AT+RESTORE reaches the module, which counts one restore;
        // cancelled, there is no command, no message and an empty hint.
        QCOMPARE(texts(), confirm ? QStringList({"AT+RESTORE"}) : QStringList());
        QCOMPARE(emu::wifiRestores(dev()), size_t(confirm ? 1 : 0));
        QCOMPARE(information.texts(), confirm ? QStringList({"WIFI模块恢复出厂设置成功！"}) : QStringList());
        QCOMPARE(dialog->form()->label_tishi->text(), confirm ? QString("WIFI模块恢复出厂设置成功！") : QString());
    }

    // The restart button restarts the module at once and says how it went.
    void wifiRestart()
    {
        NEED_PRIVATE_NETWORK();
        JxKYRController &c = wifiController(0, 1, L"Hall");
        QPointer<dig_wificonfig> dialog = dig_wificonfig::open(&c, this, nullptr);
        auto *ui = dialog->form();
        ClickAndFinish(ui->pushButton_restart);
        // The restart sends AT+RST without asking first, and the emulator counts one restart.
        QCOMPARE(texts(), QStringList({"AT+RST"}));
        QCOMPARE(emu::wifiRestarts(dev()), size_t(1));
        QCOMPARE(ui->label_tishi->text(), QString("WIFI模块重启成功！"));
        QCOMPARE(ui->label_tishi->styleSheet(), QString("color: #1175D9;"));

        // From now on the module answers RST with an error, so the second click fails and the
        // restart count stays at 1.
        emu::setWifiError(dev(), "RST", true);
        ClickAndFinish(ui->pushButton_restart);
        QCOMPARE(emu::wifiRestarts(dev()), size_t(1));
        QCOMPARE(ui->label_tishi->text(), QString("WIFI模块重启失败！"));
        QCOMPARE(ui->label_tishi->styleSheet(), QString("color: #ff5038;"));
    }

    // The version names what is typed as the network name; a failed query
    // still counts as a change when the dialog closes.
    void wifiVersionAndClose()
    {
        NEED_PRIVATE_NETWORK();
        JxKYRController &c = wifiController(0, 1, L"Hall");
        emu::WifiModuleConfig module;
        // The dialog builds the version text from the fields 3, 10 and 7, each padded to two
        // digits as V03.10.07, and names the module by the text typed into the name field.
        module.version = "12,1A,220615,3,10,7,KYR-WIFI,EMU";
        emu::setWifiModule(dev(), module);
        int changes = 0;
        QPointer<dig_wificonfig> dialog = dig_wificonfig::open(&c, this, [&changes] { ++changes; });
        auto *ui = dialog->form();
        ui->lineEdit_name->setText("Typed");
        ClickAndFinish(ui->pushButton_version);
        QVERIFY2(ui->textEdit->toPlainText().startsWith("WiFi模块：Typed\n版本号：V03.10.07 "),
                 qPrintable(ui->textEdit->toPlainText()));
        QCOMPARE(ui->label_tishi->text(), QString("查询WIFI固件版本成功！"));

        // A CHECKDATA error makes the search fail, and the typed name survives the failed search.
        emu::setWifiError(dev(), "CHECKDATA", true);
        ClickAndFinish(ui->pushButton_search);
        QCOMPARE(ui->label_tishi->text(), QString("网络检索失败！"));
        QCOMPARE(ui->lineEdit_name->text(), QString("Typed"));
        QCOMPARE(changes, 0);
        dialog->close();
        // Closing reports one change even though the last query failed; before the close the count
        // was still 0.
        QCOMPARE(changes, 1);
        QTRY_VERIFY(!dialog);
    }

    // In the WiFi module mode the adapter list offers the WiFi adapters
    // only; without the stored one, the first is taken and stored.
    void wifiAdapterList()
    {
        // Of the five adapters only two reach the list below: the eth0 entry, the wlan0 entry with
        // address 0 and the entry named wlan*1 are all left out.
        FixedAdapters adapters({adapter("eth0", 0x0A000001, true, false), adapter("wlan0", 0xC0A80465, false, true),
                                adapter("wlan0", 0, false, true), adapter("wlan*1", 0xC0A80466, false, true),
                                adapter("wlan2", 0xC0A80467, false, true)});
        JxKYRController &c = wifiController(0, 1, L"Hall");
        // WiFi mode is what makes the dialog fill the adapter list; the stored local IP matches
        // none of the adapters.
        c.SetCommMode(KYR_COMM_WIFI, 0);
        c.APLocalIP = L"10.9.9.9";
        QPointer<dig_wificonfig> dialog = dig_wificonfig::open(&c, this, nullptr);
        QComboBox *list = dialog->form()->cmb_wifi_device;
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->itemText(0), QString("wlan0: 192.168.4.101"));
        QCOMPARE(list->itemData(1).toString(), QString("192.168.4.103"));
        QCOMPARE(list->currentIndex(), 0);
        QCOMPARE(QString::fromStdWString(c.APLocalIP), QString("192.168.4.101"));
        // Changing the selection writes the chosen adapter's address into the record at once, with
        // no send needed.
        list->setCurrentIndex(1);
        QCOMPARE(QString::fromStdWString(c.APLocalIP), QString("192.168.4.103"));
    }
};

// Creates the application object the widgets need, then runs every private slot in order, the
// _data slots feeding the tests of the same name.
QTEST_MAIN(NetDialogsTest)
#include "netdialogs_test.moc"
