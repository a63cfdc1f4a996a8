// Transport and function selection against the emulator: every
// communication and network mode reaches the processor where it should, from
// the port and adapter it should; settings that name no usable link give no
// transport; the device-type check clears the connected flag.
//
// The test runs in a network namespace of its own (lo only, two extra
// addresses on it standing in for a local adapter and a processor), so the
// protocol's fixed UDP ports meet no other test and nothing leaves this
// machine. Without one the rows that need it are skipped.

#include "JxCore/JxKYRController.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "Protocol/JxKYRFunc.h"
#include "Protocol/JxPeer.h"
#include "Protocol/JxUdpPeer.h"

#include "emulator/Emulator.h"
#include "support/PrivateNetwork.h"
#include "support/TestSupport.h"

#include <QtTest>

namespace {

constexpr uint16_t kType = 30001;
const char kAdapter[] = "10.77.0.1";     // the stored local adapter
const char kProcessor[] = "10.77.0.2";   // the stored processor address

std::wstring wide(const std::string &s)
{
    return std::wstring(s.begin(), s.end());
}

} // namespace

class LinkTest : public QObject
{
    Q_OBJECT

    bool m_private = false;
    std::string m_why;
    std::unique_ptr<emu::Emulator> m_emulator;
    int m_tcpLoopback = -1;     // TCP on 127.0.0.1
    int m_tcpProcessor = -1;    // TCP on 10.77.0.2
    int m_udp = -1;             // processor port 5008
    int m_wifi = -1;            // WiFi module port 13769
    int m_pty = -1;

    emu::Device &device() { return m_emulator->device(); }


    // A connected base controller of the emulated device's type.
    std::unique_ptr<JxKYRController> controller(uint16_t commMode, uint16_t netMode)
    {
        auto c = std::make_unique<JxKYRController>();
        c->Controller_Type = kType;
        c->Connected = true;
        c->CommMode = commMode;
        c->NetMode = netMode;
        return c;
    }

private slots:
    void initTestCase()
    {
        m_private = testsupport::enterPrivateNetwork({std::string(kAdapter) + "/24", std::string(kProcessor) + "/24"},
                                                     &m_why);
        if (m_private)
            QVERIFY(testsupport::onlyLoopback());
        SetSleepScalePercent(0);
    }

    void init()
    {
        m_emulator = std::make_unique<emu::Emulator>(1);
        device().setUnitInfo(emu::UnitMain, testsupport::deviceInfoRecord(kType));
        m_tcpLoopback = m_emulator->openTcp();
        m_pty = m_emulator->openPty();
        QVERIFY(m_tcpLoopback >= 0 && m_pty >= 0);
        if (m_private) {
            m_tcpProcessor = m_emulator->openTcp(0, kProcessor);
            m_udp = m_emulator->openUdp(kProcessorUdpPort);
            m_wifi = m_emulator->openUdp(kWifiModuleUdpPort);
            QVERIFY(m_tcpProcessor >= 0 && m_udp >= 0 && m_wifi >= 0);
        }
    }

    void cleanup() { m_emulator.reset(); }

    // Which link a request arrives on, and from which adapter and port.
    void transportForEveryMode_data()
    {
        QTest::addColumn<int>("commMode");
        QTest::addColumn<int>("netMode");
        QTest::addColumn<bool>("broadcast");
        QTest::addColumn<QString>("local");     // NetLocalIP / APLocalIP
        QTest::addColumn<QString>("link");      // the emulator link that must get the request
        QTest::addColumn<int>("peerType");
        QTest::addColumn<QString>("fromAddress");   // "" = not checked
        QTest::addColumn<int>("fromPort");          // 0 = not checked
        QTest::newRow("network UDP: port 5008 from local port 9998 on the stored adapter")
            << 1 << 0 << false << kAdapter << "udp" << PEER_TYPE_UDP << kAdapter << kProcessorUdpLocalPort;
        QTest::newRow("network UDP from any adapter") << 1 << 0 << false << "0.0.0.0" << "udp" << PEER_TYPE_UDP << ""
                                                      << kProcessorUdpLocalPort;
        QTest::newRow("network TCP asked for a broadcast: UDP")
            << 1 << 1 << true << kAdapter << "udp" << PEER_TYPE_UDP << kAdapter << kProcessorUdpLocalPort;
        QTest::newRow("WiFi module broadcast: port 13769 from local port 14769")
            << 2 << 0 << true << kAdapter << "wifi" << PEER_TYPE_UDP << kAdapter << kWifiModuleUdpLocalPort;
        QTest::newRow("network TCP to the stored address from the stored adapter")
            << 1 << 1 << false << kAdapter << "processor" << PEER_TYPE_TCP << kAdapter << 0;
        QTest::newRow("network TCP from any adapter") << 1 << 1 << false << "0.0.0.0" << "loopback" << PEER_TYPE_TCP
                                                      << "127.0.0.1" << 0;
        QTest::newRow("WiFi module TCP to the access point's address")
            << 2 << 0 << false << kAdapter << "processor" << PEER_TYPE_TCP << kAdapter << 0;
        QTest::newRow("serial: a pseudo-terminal by its path") << 0 << 0 << false << "" << "pty" << PEER_TYPE_RS232
                                                               << "" << 0;
    }
    void transportForEveryMode()
    {
        QFETCH(int, commMode);
        QFETCH(int, netMode);
        QFETCH(bool, broadcast);
        QFETCH(QString, local);
        QFETCH(QString, link);
        QFETCH(QString, fromAddress);
        QFETCH(int, fromPort);
        const bool needsPrivate = link == "udp" || link == "wifi" || link == "processor";
        if (needsPrivate && !m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());

        auto c = controller(uint16_t(commMode), uint16_t(netMode));
        c->NetLocalIP = c->APLocalIP = local.toStdWString();
        c->net->ip = wide(link == "processor" ? kProcessor : "127.0.0.1");
        c->net->port = m_emulator->port(link == "processor" ? m_tcpProcessor : m_tcpLoopback);
        c->ap->apip = wide(kProcessor);
        c->ap->apport = m_emulator->port(m_tcpProcessor);
        c->serial->serialport = wide(m_emulator->ptyPath(m_pty));

        std::unique_ptr<JxKYRFunc> func(c->GetCurKYRFunc(c->CreatePeer(broadcast)));
        QVERIFY(func);
        QTEST(func->GetPeer()->PeerType(), "peerType");
        QCOMPARE(c->PrepareFunc(func.get()), RC_OK);
        QVERIFY(c->Connected);

        const int expectedLink = link == "udp"        ? m_udp
                                 : link == "wifi"      ? m_wifi
                                 : link == "processor" ? m_tcpProcessor
                                 : link == "loopback"  ? m_tcpLoopback
                                                       : m_pty;
        const auto requests = device().requests();
        QCOMPARE(requests.size(), size_t(1));
        QCOMPARE(requests[0].linkId, expectedLink);
        QVERIFY(requests[0].accepted);
        QCOMPARE(int(requests[0].command), 0x82);   // the device-type check
        if (!fromAddress.isEmpty())
            QCOMPARE(QString::fromStdString(requests[0].sender.address), fromAddress);
        if (fromPort != 0)
            QCOMPARE(int(requests[0].sender.port), fromPort);
    }

    // Settings that name no usable link: no transport, and a device operation
    // answers 5000 with nothing sent.
    void noTransport_data()
    {
        QTest::addColumn<int>("commMode");
        QTest::addColumn<int>("netMode");
        QTest::addColumn<bool>("broadcast");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("serial name COM3 (a Windows name)") << 0 << 0 << false << "serial" << "COM3";
        QTest::newRow("serial name COM10") << 0 << 0 << false << "serial" << "COM10";
        QTest::newRow("relative device name") << 0 << 0 << false << "serial" << "ttyS0";
        QTest::newRow("empty serial name") << 0 << 0 << false << "serial" << "";
        QTest::newRow("a device that is not a serial port") << 0 << 0 << false << "serial" << "/dev/null";
        QTest::newRow("a path that does not exist") << 0 << 0 << false << "serial" << "/dev/kyr-no-such-port";
        QTest::newRow("network UDP from a bad adapter text") << 1 << 0 << false << "local" << "10.77.0.256";
        QTest::newRow("network TCP to a bad address") << 1 << 1 << false << "netip" << "192.168.1.300";
        QTest::newRow("network TCP refused") << 1 << 1 << false << "closed" << "";
        QTest::newRow("network mode 2") << 1 << 2 << false << "" << "";
        QTest::newRow("WiFi broadcast from a bad adapter text") << 2 << 0 << true << "local" << "any";
        QTest::newRow("WiFi TCP to a bad access point address") << 2 << 0 << false << "apip" << "10.1.1";
        QTest::newRow("communication mode 3") << 3 << 0 << false << "" << "";
    }
    void noTransport()
    {
        QFETCH(int, commMode);
        QFETCH(int, netMode);
        QFETCH(bool, broadcast);
        QFETCH(QString, field);
        QFETCH(QString, value);
        auto c = controller(uint16_t(commMode), uint16_t(netMode));
        c->net->ip = L"127.0.0.1";
        c->net->port = m_emulator->port(m_tcpLoopback);
        const std::wstring v = value.toStdWString();
        if (field == "serial")
            c->serial->serialport = v;
        else if (field == "local")
            c->NetLocalIP = c->APLocalIP = v;
        else if (field == "netip")
            c->net->ip = v;
        else if (field == "apip")
            c->ap->apip = v;
        else if (field == "closed")
            c->net->port = testsupport::closedTcpPort(*m_emulator);   // nothing listens there any more

        c->Progress.stage = 9;
        QVERIFY(!c->CreatePeer(broadcast));
        QCOMPARE(int(c->Progress.stage), 9);   // only a transport that is returned resets the record
        if (!broadcast) {
            std::unique_ptr<JxKYRFunc> func;
            QCOMPARE(c->OpenDeviceFunc(func), RC_NO_INTERFACE);
            QVERIFY(!func);
            QVERIFY(c->Connected);
        }
        QCOMPARE(device().requestCount(), size_t(0));
    }

    // The processor reports another type: 1005, the connected flag is
    // cleared, and the next operation answers 7002 without sending.
    void wrongDeviceType()
    {
        auto c = controller(1, 1);
        c->Controller_Type = kType + 1;
        c->net->ip = L"127.0.0.1";
        c->net->port = m_emulator->port(m_tcpLoopback);
        std::unique_ptr<JxKYRFunc> func;
        QCOMPARE(c->OpenDeviceFunc(func), RC_TYPE_MISMATCH);
        QVERIFY(!func);
        QVERIFY(!c->Connected);
        QCOMPARE(device().requestCount(), size_t(1));

        QCOMPARE(c->OpenDeviceFunc(func), RC_NOT_CONNECTED);
        QCOMPARE(device().requestCount(), size_t(1));
        QCOMPARE(c->PrepareFunc(nullptr), RC_NO_INTERFACE);
    }

    // Other failures of the check pass through and leave the flag alone.
    void checkFailurePassesThrough()
    {
        auto c = controller(1, 1);
        c->net->ip = L"127.0.0.1";
        c->net->port = m_emulator->port(m_tcpLoopback);
        device().addFault(emu::Fault::status(3).forCommand(0x82));
        std::unique_ptr<JxKYRFunc> func;
        QCOMPARE(c->OpenDeviceFunc(func), 3);
        QVERIFY(c->Connected);

        QCOMPARE(c->OpenDeviceFunc(func), RC_OK);   // the common shape hands the open function object over
        QVERIFY(func);
    }

    // Packet length and progress places of a new function object.
    void functionObject()
    {
        auto c = controller(1, 0);
        QVERIFY(!c->GetCurKYRFunc(nullptr));
        auto udp = [] { return new JxUdpPeer(kProcessorUdpPort, "127.0.0.1", 0); };   // opens nothing yet

        c->DeviceCaps->Package_Data_Len = 70000;   // clamped, not cut to 4464
        std::unique_ptr<JxKYRFunc> func(c->GetCurKYRFunc(udp()));
        QCOMPARE(int(func->GetPacketLength()), 65535);
        QCOMPARE(int(func->GetDeviceAddress()), 1);
        c->DeviceCaps->Package_Data_Len = 1024;
        func.reset(c->GetCurKYRFunc(udp()));
        QCOMPARE(int(func->GetPacketLength()), 1024);
        c->DeviceCaps.reset();
        func.reset(c->GetCurKYRFunc(udp()));
        QCOMPARE(int(func->GetPacketLength()), 512);
        c->Address = 7;
        func.reset(c->GetCurKYRFunc(udp(), 4096));
        QCOMPARE(int(func->GetPacketLength()), 4096);
        QCOMPARE(int(func->GetDeviceAddress()), 7);

        // Percent and step restart; speed and stage keep their values; the
        // function object writes into the controller's record.
        c->Progress.percent = 5.0f;
        c->Progress.speed = 6.0f;
        c->Progress.stage = 7;
        c->Progress.stepArg = 8;
        func.reset(c->GetCurKYRFunc(udp()));
        float percent, speed;
        int stage;
        uint16_t step;
        c->GetProgress(percent, speed, stage, step);
        QCOMPARE(percent, 0.0f);
        QCOMPARE(speed, 6.0f);
        QCOMPARE(stage, 7);
        QCOMPARE(int(step), 0);
        func->ClearStage();
        QCOMPARE(int(c->Progress.stage), 0);

        // A transport that is made resets all four.
        c->Progress.speed = 6.0f;
        c->Progress.stage = 7;
        std::unique_ptr<JxPeer> peer(c->CreatePeer(0, false));
        QVERIFY(!peer);   // the serial record names no port
        c->NetLocalIP = L"0.0.0.0";
        peer.reset(c->CreatePeer(1, false));
        QVERIFY(peer);   // a UDP transport opens no socket before its first exchange
        c->GetProgress(percent, speed, stage, step);
        QCOMPARE(QList<float>({percent, speed, float(stage), float(step)}), QList<float>({0, 0, 0, 0}));
    }
};

QTEST_GUILESS_MAIN(LinkTest)
#include "link_test.moc"
