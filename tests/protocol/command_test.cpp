// The command engine end to end: JxKYRCommand on a TCP transport against the
// processor emulator. Request frames are compared with byte strings worked
// out by hand (header, payload, XOR byte, stuffing); the reply faults come
// from the emulator's fault injection.

#include "Protocol/JxBackendPacket.h"
#include "Protocol/JxKYRCommand.h"
#include "Protocol/JxRs232Peer.h"
#include "Protocol/JxTcpPeer.h"
#include "Protocol/JxUdpPeer.h"
#include "Protocol/Common/DebugLog.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "emulator/Emulator.h"
#include "emulator/InfoHandlers.h"
#include "support/PrivateNetwork.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cstring>
#include <functional>
#include <memory>

using testsupport::hex;
using testsupport::openDescriptors;
using testsupport::toHex;

Q_DECLARE_METATYPE(emu::Fault)

namespace {

// The record the main unit of the emulated processor answers to 0x82.
const char *const kRecord = "00 00 34 12 01 05 15 06 22 03 00 00 00 00 00 00";
// Another host on the network, an address of lo in the test's own network.
const char kOtherHost[] = "10.77.0.1";

// The next packet carries sequence number seq.
void nextSequence(uint8_t seq)
{
    g_ucPacketSeq.store(uint8_t(seq - 1));
}

struct GoldenCase
{
    const char *name;
    uint8_t seq;
    std::function<int(JxKYRCommand &)> run;
    int result;
    const char *frame;
};

// Device address 1: main unit F101 (type 8, port 0), DSP F201, transmitter
// cards F000 (type 0, port n). Each frame: eight A5, destination, source
// F010, 10, sequence, type, port, 00, command, payload, XOR, 5A; 5A 5B A5 A6
// inside are sent as 5B 02, 5B 01, A6 02, A6 01.
const GoldenCase kGolden[] = {
    {"0x60 memory write, payload stuffed", 0x20,
     [](JxKYRCommand &c) {
         const uint8_t data[] = {0x5A, 0xA5, 0x5B, 0xA6};
         return c.WriteMemory(0x1234, 4, data);
     },
     RC_OK,
     "A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 20 08 00 00 60 34 12 00 00 04 00 00 00"
     " 5B 02 A6 02 5B 01 A6 01 68 5A"},
    {"0x61 memory read", 0x21,
     [](JxKYRCommand &c) {
         std::vector<uint8_t> buffer(0x100);
         return c.ReadMemory(0x20000, 0x100, buffer.data());
     },
     RC_OK, "A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 21 08 00 00 61 00 00 02 00 00 01 00 00 4B 5A"},
    {"0x70 flash erase, 32 KB", 0x22, [](JxKYRCommand &c) { return c.EraseFlash(0x18000, KYR_ERASE_32K); },
     RC_OK, "A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 22 08 00 00 70 00 80 01 00 02 00 00 00 D9 5A"},
    {"0x71 flash program", 0x23,
     [](JxKYRCommand &c) {
         const uint8_t data[] = {0x01, 0x02};
         return c.WriteFlash(0x30000, 2, data);
     },
     RC_OK, "A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 23 08 00 00 71 00 00 03 00 02 00 00 00 01 02 58 5A"},
    {"0x72 flash read-back", 0x24,
     [](JxKYRCommand &c) {
         uint8_t buffer[2];
         return c.ReadFlash(0x30000, 2, buffer);
     },
     RC_OK, "A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 24 08 00 00 72 00 00 03 00 02 00 00 00 5F 5A"},
    {"0x84 reset", 0x25, [](JxKYRCommand &c) { return c.ResetDevice(); }, RC_OK,
     "A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 25 08 00 00 84 A9 5A"},
    {"0x87 clock in BCD", 0x26,
     [](JxKYRCommand &c) {
         std::tm t {};
         t.tm_year = 2024 - 1900;
         t.tm_mon = 2; // March
         t.tm_mday = 9;
         t.tm_hour = 14;
         t.tm_min = 5;
         t.tm_sec = 59;
         t.tm_wday = 6; // Saturday
         return c.SetDeviceTime(t);
     },
     RC_OK, "A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 26 08 00 00 87 24 20 03 09 14 05 59 06 E9 5A"},
    {"0xA0 control bits", 0x27, [](JxKYRCommand &c) { return c.SetControlBits(11, 0x02, 0, 0x02); }, RC_OK,
     "A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 27 08 00 00 A0 0B 02 00 02 84 5A"},
    {"0xA2 information block", 0x28,
     [](JxKYRCommand &c) {
         std::vector<uint8_t> data;
         return c.ReadInfoBlock(data);
     },
     RC_OK, "A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 28 08 00 00 A2 1F 00 00 9D 5A"},
    {"0xA4 network get", 0x29,
     [](JxKYRCommand &c) {
         std::vector<uint8_t> data;
         return c.GetNetworkInfo(data);
     },
     RC_OK, "A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 29 08 00 00 A4 03 00 00 86 5A"},
    {"0xA4 network set", 0x2A,
     [](JxKYRCommand &c) { return c.SetNetworkInfo("192.168.1.10", "255.255.255.0", "192.168.1.1", 5005); },
     RC_OK,
     "A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 2A 08 00 00 A4 01 0F 00 02 C0 A8 01 0A FF FF FF 00"
     " C0 A8 01 01 8D 13 E0 5A"},
    {"0xB0 tunnel", 0x2B,
     [](JxKYRCommand &c) {
         const uint8_t data[] = {0x20, 0x34, 0x12};
         std::vector<uint8_t> out;
         return c.SendTunnel('1', data, 3, out);
     },
     RC_OK, "A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 2B 08 00 00 B0 31 20 34 12 A4 5A"},
    {"0xB4 DSP version", 0x2C,
     [](JxKYRCommand &c) {
         c.AddressDsp(1);
         std::vector<uint8_t> out;
         return c.ReadUnitVersion(0xB4, out);
     },
     RC_OK, "A5 A5 A5 A5 A5 A5 A5 A5 01 F2 10 F0 10 2C 08 00 00 B4 38 00 00 00 AB 5A"},
    {"0x82 transmitter card 2, sequence stuffed", 0x5A,
     [](JxKYRCommand &c) {
         c.AddressTxCard(1, 2);
         DeviceInfo info {};
         return c.ReadDeviceInfo(info);
     },
     RC_OK, "A5 A5 A5 A5 A5 A5 A5 A5 00 F0 10 F0 10 5B 02 00 02 00 82 DA 5A"},
};

// The core's diagnostic lines while it lives, each followed by a line end.
class DebugCapture
{
public:
    DebugCapture()
    {
        text().clear();
        SetDebugSink([](const std::string &line) { text() += line + "\n"; });
    }
    ~DebugCapture() { SetDebugSink(nullptr); }
    static std::string &text()
    {
        static std::string captured;
        return captured;
    }
};

struct Erase
{
    uint32_t address;
    uint8_t kind;
};

} // namespace

class CommandTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<emu::Emulator> m_emulator;
    std::unique_ptr<JxTcpPeer> m_peer;
    int m_tcp = -1;
    int m_descriptorsBefore = 0;
    bool m_private = false;
    std::string m_why;

    emu::Device &device() { return m_emulator->device(); }

    // A command addressed to the main unit of device address 1, with a
    // time-out of 1 s so silent cases stay short.
    std::unique_ptr<JxKYRCommand> mainUnitCommand()
    {
        auto command = std::make_unique<JxKYRCommand>(m_peer.get());
        command->AddressMainUnit(1);
        command->SetTimeout(1);
        return command;
    }

    std::vector<std::vector<uint8_t>> payloadsOf(uint8_t code)
    {
        std::vector<std::vector<uint8_t>> out;
        for (const emu::RequestRecord &r : device().requests())
            if (r.command == code)
                out.push_back(r.payload);
        return out;
    }

    std::vector<Erase> erases()
    {
        std::vector<Erase> out;
        for (const auto &p : payloadsOf(KYR_CMD_ERASE_FLASH))
            out.push_back({uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24), p[4]});
        return out;
    }

    // A transport of the given kind to the emulator: "tcp" a connection of
    // its own, "serial" the pseudo-terminal (16-byte read chunks, so a piece
    // seldom holds a whole frame), "udp" a fixed local port, as a controller
    // uses, so a late answer can reach a later exchange's socket.
    std::unique_ptr<JxPeer> otherPeer(const QString &kind)
    {
        if (kind == "serial") {
            const std::string path = m_emulator->ptyPath(m_emulator->openPty());
            auto serial = std::make_unique<JxRs232Peer>(16, 0);
            if (!serial->Open(std::wstring(path.begin(), path.end())) || !serial->SetBaudRate(115200))
                return nullptr;
            return serial;
        }
        if (kind == "udp")
            return std::make_unique<JxUdpPeer>(m_emulator->port(m_emulator->openUdp()), "127.0.0.1",
                                               testsupport::freeUdpPort());
        auto tcp = std::make_unique<JxTcpPeer>();
        if (tcp->Connect("127.0.0.1", m_emulator->port(m_tcp), 2) != RC_OK)
            return nullptr;
        return tcp;
    }

    // Reply of a request handler set by a test: status 0 and these data bytes.
    void answer(uint8_t code, std::vector<uint8_t> data)
    {
        device().setHandler(code, [data](emu::Device &, const emu::Request &) { return emu::Reply::ok(data); });
    }

private slots:
    void initTestCase()
    {
        // A second address on lo stands in for another host on the network.
        m_private = testsupport::enterPrivateNetwork({std::string(kOtherHost) + "/24"}, &m_why);
        SetSleepScalePercent(0);
        qRegisterMetaType<emu::Fault>();
    }

    void init()
    {
        m_descriptorsBefore = openDescriptors();
        m_emulator = std::make_unique<emu::Emulator>(1);
        device().setUnitInfo(emu::UnitMain, hex(kRecord));
        // Flash and reset are not part of the emulated processor yet: the
        // flash shares the register store here.
        device().setHandler(KYR_CMD_ERASE_FLASH, [](emu::Device &, const emu::Request &) { return emu::Reply::ok(); });
        device().setHandler(KYR_CMD_WRITE_FLASH, [](emu::Device &d, const emu::Request &r) {
            const uint32_t address = uint32_t(r.payload[0] | r.payload[1] << 8 | r.payload[2] << 16);
            d.writeRegisters(address, std::vector<uint8_t>(r.payload.begin() + 8, r.payload.end()));
            return emu::Reply::ok();
        });
        device().setHandler(KYR_CMD_READ_FLASH, [](emu::Device &d, const emu::Request &r) {
            const uint32_t address = uint32_t(r.payload[0] | r.payload[1] << 8 | r.payload[2] << 16);
            return emu::Reply::ok(d.readRegisters(address, size_t(r.payload[4] | r.payload[5] << 8)));
        });
        device().setHandler(KYR_CMD_RESET, [](emu::Device &, const emu::Request &) { return emu::Reply::ok(); });
        emu::setSubCommandHandler(device(), KYR_CMD_TUNNEL, '1', [](emu::Device &, const emu::Request &) {
            return emu::Reply::ok({'1'});
        });
        m_tcp = m_emulator->openTcp();
        QVERIFY(m_tcp >= 0);
        m_peer = std::make_unique<JxTcpPeer>();
        QCOMPARE(m_peer->Connect("127.0.0.1", m_emulator->port(m_tcp), 2), RC_OK);
    }

    // Whatever the reply did, no socket or descriptor stays open once the
    // transport and the emulator are gone.
    void cleanup()
    {
        m_peer.reset();
        m_emulator.reset();
        SetSleepScalePercent(0);
        QCOMPARE(openDescriptors(), m_descriptorsBefore);
    }

    // Runs first: nothing has been sent before in this process.
    void firstRequestOfTheProcess()
    {
        QCOMPARE(int(g_ucPacketSeq.load()), 0);
        auto command = mainUnitCommand();
        DeviceInfo info {};
        QCOMPARE(command->ReadDeviceInfo(info), RC_OK);
        QCOMPARE(toHex(info.data(), info.size()), std::string(kRecord));
        QCOMPARE(toHex(device().requests().at(0).frame),
                 std::string("A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 01 08 00 00 82 8B 5A"));
    }

    void goldenRequests_data()
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < sizeof kGolden / sizeof kGolden[0]; ++i)
            QTest::newRow(kGolden[i].name) << int(i);
    }
    void goldenRequests()
    {
        QFETCH(int, index);
        const GoldenCase &golden = kGolden[index];
        auto command = mainUnitCommand();
        nextSequence(golden.seq);
        QCOMPARE(golden.run(*command), golden.result);
        QCOMPARE(device().requestCount(), size_t(1));
        QCOMPARE(toHex(device().requests()[0].frame), std::string(golden.frame));
    }

    void addressing_data()
    {
        QTest::addColumn<int>("destination");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("sentDestination");
        QTest::addColumn<int>("sentPort");
        QTest::newRow("type 3, mode 0, port 2") << 0x1123 << 3 << 2 << 0 << 0x6123 << 2;
        QTest::newRow("type 1, mode 0, port 1") << 0xF123 << 1 << 1 << 0 << 0x1123 << 1;
        QTest::newRow("type 1, mode 0, port 3") << 0x0123 << 1 << 3 << 0 << 0x3123 << 3;
        QTest::newRow("type 1, mode 0, port 4 adds nothing") << 0x0123 << 1 << 4 << 0 << 0x0123 << 4;
        QTest::newRow("type 1, mode 1, port 2 counts from 1") << 0x5123 << 1 << 2 << 1 << 0x0123 << 3;
        QTest::newRow("type 1, mode 1, port 255 stays") << 0x0123 << 1 << 255 << 1 << 0x0123 << 255;
        QTest::newRow("type 255, mode 0, port 1") << 0x0FFF << 255 << 1 << 0 << 0x1FFF << 1;
        QTest::newRow("type 3, mode 2 changes nothing more") << 0x1123 << 3 << 2 << 2 << 0x4123 << 2;
        QTest::newRow("type 8 unchanged") << 0xF101 << 8 << 2 << 1 << 0xF101 << 2;
        QTest::newRow("type 0 unchanged") << 0xEFFF << 0 << 1 << 0 << 0xEFFF << 1;
    }
    void addressing()
    {
        QFETCH(int, destination);
        QFETCH(int, type);
        QFETCH(int, port);
        QFETCH(int, mode);
        QFETCH(int, sentDestination);
        QFETCH(int, sentPort);
        JxKYRCommand command(m_peer.get());
        JxProgressFloat percent {0}, speed {0};
        command.SetProgressTargets(&percent, &speed);
        command.SetProgressEnabled(true);
        command.SetAddressing(uint16_t(destination), 0x1234, uint8_t(type), uint8_t(port), uint16_t(mode), 3, 1, 4);
        QCOMPARE(int(command.Destination()), sentDestination);
        QCOMPARE(int(command.Port()), sentPort);
        QCOMPARE(int(command.ExpectedSource()), 0x1234);
        QCOMPARE(command.Timeout(), 3);
        QCOMPARE(int(command.Retries()), 4);
        QVERIFY(!command.ProgressEnabled());

        // What goes on the wire is the adjusted address and port.
        nextSequence(0x40);
        std::vector<uint8_t> body;
        uint8_t status = 0;
        command.SetTimeout(0);
        device().addFault(emu::Fault::silence().always());
        command.SendPacket(0x82, nullptr, 0, body, status);
        QVERIFY(device().waitForRequests(1, 2000));
        const emu::RequestRecord r = device().requests()[0];
        QCOMPARE(int(r.destination), sentDestination);
        QCOMPARE(int(r.port), sentPort);
        QCOMPARE(int(r.type), type);
    }

    void unitPresets()
    {
        JxKYRCommand command(m_peer.get());
        command.AddressMainUnit(1);
        QCOMPARE(int(command.Destination()), 0xF101);
        QCOMPARE(int(command.ExpectedSource()), 0xF101);
        QCOMPARE(int(command.AddressingType()), 8);
        QCOMPARE(int(command.Port()), 0);
        QCOMPARE(int(command.Mode()), 0);
        QCOMPARE(command.Timeout(), 2);
        QCOMPARE(int(command.CheckSource()), 1);
        QCOMPARE(int(command.Retries()), 1);
        command.AddressDsp(1);
        QCOMPARE(int(command.Destination()), 0xF201);
        command.AddressTxCard(1, 2);
        QCOMPARE(int(command.Destination()), 0xF000);
        QCOMPARE(int(command.AddressingType()), 0);
        QCOMPARE(int(command.Port()), 2);
        command.AddressMainUnit(0xFFFF); // sums wrap at 16 bits
        QCOMPARE(int(command.Destination()), 0xF0FF);
        QCOMPARE(JxKYRCommand(nullptr).Timeout(), 5);
    }

    // The first reply carries a wrong sequence number: it is not ours, so
    // the attempt reads on until its time-out; then the same frame goes out
    // again and its good reply is taken.
    void retryResendsTheSameFrame()
    {
        device().addFault(emu::Fault::wrongSequence());
        auto command = mainUnitCommand();
        QElapsedTimer timer;
        timer.start();
        DeviceInfo info {};
        QCOMPARE(command->ReadDeviceInfo(info), RC_OK);
        QCOMPARE(toHex(info.data(), info.size()), std::string(kRecord));
        const auto requests = device().requests();
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(toHex(requests[1].frame), toHex(requests[0].frame));
        QVERIFY2(timer.elapsed() >= 950, qPrintable(QString::number(timer.elapsed())));
    }

    // Answers that are not this request's: a repeated one (the processor
    // answered twice), a late one (it came after its attempt had given up;
    // the retry takes it, and the retry's own answer then reaches the next
    // request), and bytes before a frame together with another request's
    // frame in the same piece as the answer. None of them costs
    // the next request a failure or a second sending. Sequence 0x30 is the
    // answer's: XOR 9B ^ 01 ^ 30 = AA (the clean record answer of
    // sequence 01 ends in 9B); the stale frame carries 0x2F (XOR B5).
    void staleReplies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("requests"); // in all, for the two operations
        for (const char *kind : {"tcp", "udp", "serial"}) {
            QTest::addRow("%s: the answer twice", kind) << kind << "duplicate" << 2;
            QTest::addRow("%s: the answer after the time-out", kind) << kind << "late" << 3;
            QTest::addRow("%s: junk, another request's frame, the answer", kind) << kind << "junk" << 2;
        }
    }
    void staleReplies()
    {
        QFETCH(QString, kind);
        QFETCH(QString, fault);
        QFETCH(int, requests);
        const std::string record = std::string(" 00 00 34 12 01 05 15 06 22 03 00 00 00 00 00 00 ");
        const std::string start = "A5 A5 A5 A5 A5 A5 A5 A5 ";
        if (fault == "duplicate")
            device().addFault(emu::Fault::duplicateReply(30));
        else if (fault == "late") {
            // The retry's own answer follows the late one a little later, so
            // it comes on its own while the next request waits.
            device().addFault(emu::Fault::delay(1300));
            device().addFault(emu::Fault::delay(100).after(1));
        }
        else
            device().addFault(emu::Fault::rawReply(hex("4F 4B 0D 0A " + start + "10 F0 01 F1 10 2F 08 00 00 82 00" +
                                                       record + "B5 5A " + start + "10 F0 01 F1 10 30 08 00 00 82 00" +
                                                       record + "AA 5A")));
        std::unique_ptr<JxPeer> peer = otherPeer(kind);
        QVERIFY(peer);
        JxKYRCommand command(peer.get());
        command.AddressMainUnit(1);
        command.SetTimeout(1);
        nextSequence(0x30);
        DeviceInfo info {};
        QCOMPARE(command.ReadDeviceInfo(info), RC_OK);
        QCOMPARE(toHex(info.data(), info.size()), std::string(kRecord));
        std::vector<uint8_t> block(4);
        device().writeRegisters(0x100, hex("01 02 03 04"));
        QCOMPARE(command.ReadMemory(0x100, 4, block.data()), RC_OK);
        QCOMPARE(toHex(block), std::string("01 02 03 04"));
        QCOMPARE(int(device().requestCount()), requests);
    }

    // Over UDP anyone on the network can send to our port while the
    // processor's answer is on its way (300 ms here): a datagram from
    // another host, on the processor's port or another one, that holds no
    // well-formed reply to this request is dropped, and the answer that
    // follows is taken. Nothing is sent twice, no time-out passes.
    // "PING" + 5A holds no frame, A5 A5 00 has no end byte, A5 A5 A5 01 02
    // 5A is a frame of a two-byte packet, and the last is the record's
    // answer (sequence 30) from device address 2: source F102, so its XOR
    // is AA ^ 01 ^ 02 = A9.
    void strayDatagrams_data()
    {
        QTest::addColumn<QString>("stray");
        QTest::addColumn<bool>("processorPort");
        QTest::addColumn<bool>("write");
        const std::string start = "A5 A5 A5 A5 A5 A5 A5 A5 ";
        const QString otherProcessor = QString::fromStdString(start + "10 F0 02 F1 10 30 08 00 00 82 00 " +
                                                              kRecord + " A9 5A");
        for (bool processorPort : {true, false}) {
            const char *from = processorPort ? "processor port" : "another port";
            QTest::addRow("PING 5A, %s", from) << "50 49 4E 47 5A" << processorPort << false;
            QTest::addRow("A5 A5 00, %s", from) << "A5 A5 00" << processorPort << false;
            QTest::addRow("A5 A5 A5 01 02 5A, %s", from) << "A5 A5 A5 01 02 5A" << processorPort << false;
            QTest::addRow("A5 A5 A5 01 02 5A before a write's answer, %s", from)
                << "A5 A5 A5 01 02 5A" << processorPort << true;
            QTest::addRow("another processor's answer, %s", from) << otherProcessor << processorPort << false;
        }
    }
    void strayDatagrams()
    {
        if (!m_private)
            QSKIP(m_why.c_str());
        QFETCH(QString, stray);
        QFETCH(bool, processorPort);
        QFETCH(bool, write);
        const int udp = m_emulator->openUdp();
        std::string why;
        QVERIFY2(m_emulator->setStraySource(udp, kOtherHost, processorPort, &why), why.c_str());
        device().addFault(emu::Fault::stray(hex(stray.toStdString()), 100));
        device().addFault(emu::Fault::delay(300));
        JxUdpPeer peer(m_emulator->port(udp), "127.0.0.1", testsupport::freeUdpPort());
        JxKYRCommand command(&peer);
        command.AddressMainUnit(1);
        nextSequence(0x30);
        QElapsedTimer timer;
        timer.start();
        if (write) {
            QCOMPARE(command.WriteMemory(0x300, 2, hex("0A 0B").data()), RC_OK);
            QCOMPARE(toHex(device().readRegisters(0x300, 2)), std::string("0A 0B"));
        } else {
            DeviceInfo info {};
            QCOMPARE(command.ReadDeviceInfo(info), RC_OK);
            QCOMPARE(toHex(info.data(), info.size()), std::string(kRecord));
        }
        QVERIFY2(timer.elapsed() < 900, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(device().requestCount(), size_t(1));
    }

    void replyFaults_data()
    {
        QTest::addColumn<emu::Fault>("fault");
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("checkSource");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("attempts");
        using F = emu::Fault;
        QTest::newRow("wrong sequence, no retry") << F::wrongSequence() << 0 << 1 << RC_REPLY_SEQUENCE_MISMATCH << 1;
        QTest::newRow("wrong sequence twice") << F::wrongSequence().times(2) << 1 << 1 << RC_REPLY_SEQUENCE_MISMATCH << 2;
        QTest::newRow("wrong sequence, two retries") << F::wrongSequence().times(2) << 2 << 1 << RC_OK << 3;
        QTest::newRow("wrong destination") << F::wrongDestination().always() << 1 << 1 << RC_REPLY_NOT_FOR_HOST << 2;
        QTest::newRow("wrong source") << F::wrongSource().always() << 1 << 1 << RC_REPLY_SOURCE_MISMATCH << 2;
        QTest::newRow("wrong source, not checked") << F::wrongSource().always() << 1 << 0 << RC_OK << 1;
        QTest::newRow("wrong port") << F::wrongPort().always() << 1 << 0 << RC_REPLY_SOURCE_MISMATCH << 2;
        QTest::newRow("wrong command") << F::wrongCommand().always() << 1 << 1 << RC_REPLY_COMMAND_MISMATCH << 2;
        QTest::newRow("packet of 10 bytes") << F::truncatePacket(10).always() << 1 << 1 << RC_REPLY_TOO_SHORT << 2;
        QTest::newRow("status byte") << F::status(7) << 1 << 1 << 7 << 1;
        QTest::newRow("no leading 0xA5 is not retried") << F::noLeadingStart().always() << 1 << 1 << RC_TRANSPORT_ERROR << 1;
        QTest::newRow("unframed answer is not retried") << F::rawReply(hex("4F 4B 5A")).always() << 1 << 1
                                                        << RC_TRANSPORT_ERROR << 1;
        QTest::newRow("silence") << F::silence().always() << 1 << 1 << RC_TRANSPORT_ERROR << 2;
        QTest::newRow("dropped connection") << F::dropConnection() << 1 << 1 << RC_TRANSPORT_ERROR << 1;
        QTest::newRow("late answer within the time-out") << F::delay(300) << 1 << 1 << RC_OK << 1;
        QTest::newRow("answer in pieces") << F::split(3, 20) << 1 << 1 << RC_OK << 1;
    }
    void replyFaults()
    {
        QFETCH(emu::Fault, fault);
        QFETCH(int, retries);
        QFETCH(int, checkSource);
        QFETCH(int, result);
        QFETCH(int, attempts);
        device().addFault(fault.forCommand(KYR_CMD_DEVICE_INFO));
        auto command = mainUnitCommand();
        command->SetAddressing(0xF101, 0xF101, 8, 0, 0, 1, uint8_t(checkSource), uint16_t(retries));
        DeviceInfo info;
        info.fill(0xEE);
        QCOMPARE(command->ReadDeviceInfo(info), result);
        QCOMPARE(int(device().requestCount()), attempts);
        if (result == RC_OK || (result > 0 && result < 256))
            QCOMPARE(toHex(info.data(), info.size()), std::string(kRecord)); // a status still hands the data over
        else
            QCOMPARE(info[0], uint8_t(0xEE)); // no reply, no record
    }

    // Every attempt's reply must be complete within the command's time-out
    // (1 s here) counted from its sending, however its bytes come: a reply
    // dribbled a byte every 200 ms, or 0xA5 without end, fails the attempt
    // at its time-out, and the retry - a request of its own - gets a
    // time-out of its own. A dribble gives way to the retry, which the
    // processor then answers whole when the fault was for one request only.
    void trickledReplies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<emu::Fault>("fault");
        QTest::addColumn<int>("result");
        using F = emu::Fault;
        for (const char *kind : {"tcp", "udp", "serial"}) {
            QTest::addRow("%s: the reply dribbled, twice", kind) << kind << F::dribble(200).times(2) << RC_TRANSPORT_ERROR;
            QTest::addRow("%s: A5 without end, twice", kind) << kind << F::dribble(300, hex("A5")).times(2)
                                                              << RC_TRANSPORT_ERROR;
            QTest::addRow("%s: the reply dribbled, then whole", kind) << kind << F::dribble(200) << RC_OK;
        }
    }
    void trickledReplies()
    {
        QFETCH(QString, kind);
        QFETCH(emu::Fault, fault);
        QFETCH(int, result);
        std::unique_ptr<JxPeer> peer = otherPeer(kind);
        QVERIFY(peer);
        device().addFault(fault.forCommand(KYR_CMD_DEVICE_INFO));
        JxKYRCommand command(peer.get());
        command.AddressMainUnit(1);
        command.SetTimeout(1);
        DeviceInfo info;
        info.fill(0xEE);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(command.ReadDeviceInfo(info), result);
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));   // hangs no longer
        QCOMPARE(device().requestCount(), size_t(2));
        const auto requests = device().requests();
        QCOMPARE(toHex(requests[1].frame), toHex(requests[0].frame));   // the retry is the same request
        if (result == RC_OK)
            QCOMPARE(toHex(info.data(), info.size()), std::string(kRecord));
        else
            QCOMPARE(info[0], uint8_t(0xEE)); // no reply, no record
    }

    // The record is the first 16 data bytes; missing bytes are 0.
    void deviceInfoLengths_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("record");
        QTest::newRow("exact") << kRecord << kRecord;
        QTest::newRow("short") << "01 02 03" << "01 02 03 00 00 00 00 00 00 00 00 00 00 00 00 00";
        QTest::newRow("empty") << "" << "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
        QTest::newRow("long") << "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11"
                              << "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F";
    }
    void deviceInfoLengths()
    {
        QFETCH(QString, answer);
        QFETCH(QString, record);
        device().setUnitInfo(emu::UnitMain, hex(answer.toStdString()));
        auto command = mainUnitCommand();
        std::vector<uint8_t> data {0xEE};
        QCOMPARE(command->QueryDeviceInfo(data), RC_OK);
        QCOMPARE(toHex(data), toHex(hex(answer.toStdString())));
        DeviceInfo info;
        info.fill(0xEE);
        QCOMPARE(command->ReadDeviceInfo(info), RC_OK);
        QCOMPARE(QString::fromStdString(toHex(info.data(), info.size())), record);
    }

    // A block whose reply is not exactly the length asked for (plus the
    // status byte) is refused and nothing is copied.
    void blockReadLength_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("dataBytes");
        QTest::addColumn<int>("result");
        QTest::newRow("memory, exact") << int(KYR_CMD_READ_MEMORY) << 4 << RC_OK;
        QTest::newRow("memory, one short") << int(KYR_CMD_READ_MEMORY) << 3 << RC_REPLY_DATA_SHORT;
        QTest::newRow("memory, status only") << int(KYR_CMD_READ_MEMORY) << 0 << RC_REPLY_DATA_SHORT;
        QTest::newRow("memory, one more") << int(KYR_CMD_READ_MEMORY) << 5 << RC_REPLY_DATA_SHORT;
        QTest::newRow("flash, exact") << int(KYR_CMD_READ_FLASH) << 4 << RC_OK;
        QTest::newRow("flash, one short") << int(KYR_CMD_READ_FLASH) << 3 << RC_REPLY_DATA_SHORT;
        QTest::newRow("flash, one more") << int(KYR_CMD_READ_FLASH) << 5 << RC_REPLY_DATA_SHORT;
    }
    void blockReadLength()
    {
        QFETCH(int, code);
        QFETCH(int, dataBytes);
        QFETCH(int, result);
        answer(uint8_t(code), std::vector<uint8_t>(size_t(dataBytes), 0x11));
        auto command = mainUnitCommand();
        uint8_t buffer[8];
        std::memset(buffer, 0xEE, sizeof buffer);
        const int r = code == KYR_CMD_READ_MEMORY ? command->ReadMemory(0x100, 4, buffer)
                                                  : command->ReadFlash(0x100, 4, buffer);
        QCOMPARE(r, result);
        QCOMPARE(toHex(buffer, sizeof buffer),
                 std::string(result == RC_OK ? "11 11 11 11 EE EE EE EE" : "EE EE EE EE EE EE EE EE"));
        QCOMPARE(device().requestCount(), size_t(1)); // a wrong length is not resent
    }

    // A long block whose bytes are thick with framing values, its answer in
    // pieces (on the serial port in 16-byte reads as well), after a
    // duplicate of the previous answer: the frame is found and unstuffed
    // whole, whatever piece an escape falls into. Over UDP a reply is one
    // datagram, so there the answer comes whole behind the duplicate.
    void longBlockInPieces_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"tcp", "udp", "serial"})
            QTest::newRow(kind) << kind;
    }
    void longBlockInPieces()
    {
        QFETCH(QString, kind);
        std::vector<uint8_t> block(4096);
        uint32_t seed = 99;
        const uint8_t special[] = {0x5A, 0x5B, 0xA5, 0xA6, 0x01, 0x02};
        for (auto &b : block) {
            seed = seed * 1103515245u + 12345u;
            b = (seed >> 16) % 3 == 0 ? special[(seed >> 20) % 6] : uint8_t(seed >> 8);
        }
        device().writeRegisters(0x2000, block);
        device().addFault(emu::Fault::duplicateReply(10).forCommand(KYR_CMD_READ_MEMORY));
        if (kind != "udp")
            device().addFault(emu::Fault::split(7, 5).forCommand(KYR_CMD_READ_MEMORY).after(1));
        std::unique_ptr<JxPeer> peer = otherPeer(kind);
        QVERIFY(peer);
        JxKYRCommand command(peer.get());
        command.AddressMainUnit(1);
        std::vector<uint8_t> first(4096, 0xEE), second(4096, 0xEE);
        QCOMPARE(command.ReadMemory(0x2000, 4096, first.data()), RC_OK);
        QCOMPARE(command.ReadMemory(0x2000, 4096, second.data()), RC_OK);
        QVERIFY(first == block);
        QVERIFY(second == block);
        QCOMPARE(int(device().requestCount()), 2);
    }

    void blockReadStatus()
    {
        device().addFault(emu::Fault::status(0x33).forCommand(KYR_CMD_READ_MEMORY));
        auto command = mainUnitCommand();
        uint8_t buffer[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        QCOMPARE(command->ReadMemory(0x100, 4, buffer), 0x33);
        QCOMPARE(toHex(buffer, 4), std::string("EE EE EE EE"));
    }

    void echoChecks_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("inner");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("data");
        QTest::newRow("info block") << "info" << 0x1F << "1F 12 00 41" << RC_OK << "12 00 41";
        QTest::newRow("info block, wrong echo") << "info" << 0x1F << "20 12 00" << RC_REPLY_COMMAND_MISMATCH << "";
        QTest::newRow("info block, status only") << "info" << 0x1F << "" << RC_REPLY_DATA_SHORT << "";
        QTest::newRow("network get, echo only") << "network" << 0x03 << "03" << RC_OK << "";
        QTest::newRow("network get, wrong echo") << "network" << 0x03 << "01 00" << RC_REPLY_COMMAND_MISMATCH << "";
        QTest::newRow("network get, status only") << "network" << 0x03 << "" << RC_REPLY_DATA_SHORT << "";
        QTest::newRow("tunnel '1'") << "tunnel" << 0x31 << "31 AA" << RC_OK << "AA";
        QTest::newRow("tunnel '1', wrong echo") << "tunnel" << 0x31 << "32 AA" << RC_REPLY_COMMAND_MISMATCH << "";
        QTest::newRow("tunnel 'W', echo not compared") << "tunnel" << 0x57 << "00 AA" << RC_OK << "AA";
        QTest::newRow("tunnel 'X', echo not compared") << "tunnel" << 0x58 << "00 AA" << RC_OK << "AA";
        QTest::newRow("tunnel 'W', status only") << "tunnel" << 0x57 << "" << RC_REPLY_DATA_SHORT << "";
        QTest::newRow("sub-command B0 'W', echo not compared") << "sub B0" << 0x57 << "00 AA" << RC_OK << "AA";
        QTest::newRow("sub-command B0 'X', echo compared") << "sub B0" << 0x58 << "00 AA"
                                                           << RC_REPLY_COMMAND_MISMATCH << "";
        QTest::newRow("sub-command B2 'W', echo compared") << "sub B2" << 0x57 << "00 AA"
                                                           << RC_REPLY_COMMAND_MISMATCH << "";
        QTest::newRow("version B2") << "version B2" << 0x38 << "38 01 02 03 04 05 06" << RC_OK
                                    << "01 02 03 04 05 06";
    }
    void echoChecks()
    {
        QFETCH(QString, operation);
        QFETCH(int, inner);
        QFETCH(QString, answer);
        QFETCH(int, result);
        QFETCH(QString, data);
        const std::vector<uint8_t> reply = hex(answer.toStdString());
        auto command = mainUnitCommand();
        std::vector<uint8_t> out {0xEE};
        const uint8_t payload[] = {0x00};
        int r = -100;
        if (operation == "info") {
            this->answer(KYR_CMD_INFO_BLOCK, reply);
            r = command->ReadInfoBlock(out);
        } else if (operation == "network") {
            this->answer(KYR_CMD_NETWORK, reply);
            r = command->GetNetworkInfo(out);
        } else if (operation == "tunnel") {
            this->answer(KYR_CMD_TUNNEL, reply);
            r = command->SendTunnel(uint8_t(inner), payload, 1, out);
        } else if (operation == "sub B0") {
            this->answer(0xB0, reply);
            r = command->SendSubCommand(0xB0, uint8_t(inner), payload, 1, out);
        } else if (operation == "sub B2") {
            this->answer(0xB2, reply);
            r = command->SendSubCommand(0xB2, uint8_t(inner), payload, 1, out);
        } else if (operation == "version B2") {
            this->answer(0xB2, reply);
            r = command->ReadUnitVersion(0xB2, out);
        }
        QCOMPARE(r, result);
        QCOMPARE(QString::fromStdString(toHex(out)), data);
    }

    void echoStatusComesFirst()
    {
        device().addFault(emu::Fault::status(5).forCommand(KYR_CMD_INFO_BLOCK));
        auto command = mainUnitCommand();
        std::vector<uint8_t> out;
        QCOMPARE(command->ReadInfoBlock(out), 5);
    }

    // Every address text goes through the strict parser; a bad one is
    // refused before anything is sent.
    void networkSetRefusesBadAddresses_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::newRow("three fields") << "192.168.1" << "255.255.255.0" << "192.168.1.1";
        QTest::newRow("field above 255") << "192.168.1.256" << "255.255.255.0" << "192.168.1.1";
        QTest::newRow("trailing text") << "192.168.1.10x" << "255.255.255.0" << "192.168.1.1";
        QTest::newRow("empty") << "" << "255.255.255.0" << "192.168.1.1";
        QTest::newRow("bad mask") << "192.168.1.10" << "255.255.255" << "192.168.1.1";
        QTest::newRow("bad gateway") << "192.168.1.10" << "255.255.255.0" << "192.168.1.1.";
        QTest::newRow("blank in gateway") << "192.168.1.10" << "255.255.255.0" << "192.168. 1.1";
    }
    void networkSetRefusesBadAddresses()
    {
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        auto command = mainUnitCommand();
        QCOMPARE(command->SetNetworkInfo(ip.toStdString(), mask.toStdString(), gateway.toStdString(), 5005),
                 RC_BAD_IP_ADDRESS);
        QCOMPARE(device().requestCount(), size_t(0));
    }

    void networkSetReachesTheProcessor()
    {
        auto command = mainUnitCommand();
        QCOMPARE(command->SetNetworkInfo("10.0.0.7", "255.0.0.0", "10.0.0.1", 0x1234), RC_OK);
        const auto sets = emu::networkSets(device());
        QCOMPARE(sets.size(), size_t(1));
        QCOMPARE(toHex(sets[0]), std::string("0A 00 00 07 FF 00 00 00 0A 00 00 01 34 12"));
    }

    void clockFromThePcClock()
    {
        auto command = mainUnitCommand();
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        localtime_r(&now, &local);
        QCOMPARE(command->SetDeviceTime(), RC_OK);
        const auto sets = emu::clockSets(device());
        QCOMPARE(sets.size(), size_t(1));
        emu::ClockTime t;
        QVERIFY(emu::decodeClock(sets[0], t));
        QCOMPARE(t.year, local.tm_year + 1900);
        QCOMPARE(t.month, local.tm_mon + 1);
    }

    void controlBitsAreLogged()
    {
        auto command = mainUnitCommand();
        QCOMPARE(command->SetControlBits(11, 0x04, 0, 0x04), RC_OK);
        const auto bits = device().controlBits();
        QCOMPARE(bits.size(), size_t(1));
        QCOMPARE(int(bits[0].subCommand), 11);
        QCOMPARE(int(bits[0].mask), 4);
        QCOMPARE(int(bits[0].value), 4);
    }

    // A packet the caller built completely: framed, one exchange, no header
    // check, the reply unstuffed.
    void rawExchange()
    {
        auto command = mainUnitCommand();
        // Device information request, sequence 0x33, built by hand.
        const auto packet = hex("01 F1 10 F0 10 33 08 00 00 82 B9");
        device().addFault(emu::Fault::wrongSequence()); // not looked at here
        std::vector<uint8_t> reply;
        QCOMPARE(command->SendRaw(packet.data(), uint32_t(packet.size()), reply), RC_OK);
        QCOMPARE(toHex(device().requests().at(0).frame),
                 std::string("A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 33 08 00 00 82 B9 5A"));
        // Reply: F010, F101, 10, sequence 34 (the fault's), 08 00 00 82, status, record, XOR.
        QCOMPARE(toHex(reply), std::string("10 F0 01 F1 10 34 08 00 00 82 00 ") + kRecord + " AE");

        device().addFault(emu::Fault::noLeadingStart());
        QCOMPARE(command->SendRaw(packet.data(), uint32_t(packet.size()), reply), RC_TRANSPORT_ERROR);
        QCOMPARE(device().requestCount(), size_t(2)); // never retried
        QCOMPARE(JxCommand().SendRaw(packet.data(), 1, reply), RC_OK);
    }

    void otherFamiliesSlots()
    {
        auto command = mainUnitCommand();
        std::vector<uint8_t> data;
        QCOMPARE(command->WriteParam(1, 2), RC_NOT_SUPPORTED);
        QCOMPARE(command->ReadParams(0, 4, data), RC_NOT_SUPPORTED);
        QCOMPARE(command->SelectParamPage(1), RC_NOT_SUPPORTED);
        QCOMPARE(command->SendTrigger(), RC_NOT_SUPPORTED);
        QCOMPARE(command->ReadParamBlock(0, data), RC_NOT_SUPPORTED);
        QCOMPARE(command->WriteParamList({{1, 2}}, 1), RC_NOT_SUPPORTED);
        QCOMPARE(command->NoOp(7), 0);
        QCOMPARE(device().requestCount(), size_t(0));
    }

    void noTransport()
    {
        JxKYRCommand command(nullptr);
        DeviceInfo info {};
        QCOMPARE(command.ReadDeviceInfo(info), RC_NO_INTERFACE);
    }

    // ---- chunked transfers ---------------------------------------------------

    void chunkedPieces_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("pieces"); // address:length of each request
        QTest::newRow("read 10 in chunks of 4") << false << 4 << 10 << "1000:4 1004:4 1008:2";
        QTest::newRow("write 10 in chunks of 4") << true << 4 << 10 << "1000:4 1004:4 1008:2";
        QTest::newRow("read in one piece") << false << 64 << 10 << "1000:10";
        QTest::newRow("read exact multiple") << false << 5 << 10 << "1000:5 1005:5";
        QTest::newRow("read nothing") << false << 4 << 0 << "";
        QTest::newRow("write nothing") << true << 4 << 0 << "";
        QTest::newRow("chunk 0 taken as 1") << true << 0 << 3 << "1000:1 1001:1 1002:1";
        // 16367 bytes is the largest read whose reply always unstuffs
        QTest::newRow("read chunk beyond one reply")
            << false << 40000 << 40000 << "1000:16367 4fef:16367 8fde:7266";
    }
    void chunkedPieces()
    {
        QFETCH(bool, write);
        QFETCH(int, chunk);
        QFETCH(int, total);
        QFETCH(QString, pieces);
        std::vector<uint8_t> data(static_cast<size_t>(total));
        for (int i = 0; i < total; ++i)
            data[size_t(i)] = uint8_t(0xA0 + i);
        if (!write)
            device().writeRegisters(0x1000, data);
        std::vector<uint8_t> buffer(size_t(total) + 4, 0xEE);

        auto command = mainUnitCommand();
        const int r = write ? command->WriteMemoryChunked(uint32_t(chunk), 0x1000, uint32_t(total), data.data())
                            : command->ReadMemoryChunked(uint32_t(chunk), 0x1000, uint32_t(total), buffer.data());
        QCOMPARE(r, RC_OK);

        QStringList seen;
        for (const auto &p : payloadsOf(write ? KYR_CMD_WRITE_MEMORY : KYR_CMD_READ_MEMORY))
            seen << QString("%1:%2").arg(p[0] | p[1] << 8 | p[2] << 16, 0, 16).arg(p[4] | p[5] << 8);
        QCOMPARE(seen.join(' '), pieces);
        if (write) {
            QCOMPARE(toHex(device().readRegisters(0x1000, size_t(total))), toHex(data));
        } else {
            QCOMPARE(toHex(buffer.data(), size_t(total)), toHex(data));
            QCOMPARE(toHex(buffer.data() + total, 4), std::string("EE EE EE EE"));
        }
    }

    // A packet length beyond what one frame can always carry: every piece
    // is cut so that its frame fits even when each byte needs an escape, on
    // a stream (stuffed body 65536 bytes) and in a UDP datagram (65507 bytes
    // in all).
    void largestWritePieces_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("pieces");
        QTest::newRow("tcp, memory") << "tcp" << int(KYR_CMD_WRITE_MEMORY) << "32749 32749 4502";
        QTest::newRow("tcp, flash") << "tcp" << int(KYR_CMD_WRITE_FLASH) << "32749 32749 4502";
        QTest::newRow("udp, memory") << "udp" << int(KYR_CMD_WRITE_MEMORY) << "32730 32730 4540";
        QTest::newRow("udp, flash") << "udp" << int(KYR_CMD_WRITE_FLASH) << "32730 32730 4540";
    }
    void largestWritePieces()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(QString, pieces);
        std::unique_ptr<JxPeer> peer = otherPeer(kind);
        QVERIFY(peer);
        JxKYRCommand command(peer.get());
        command.AddressMainUnit(1);
        command.SetTimeout(1);
        std::vector<uint8_t> data(70000, 0x5A);
        data[1] = 0xA5;
        data[69999] = 0x11;
        const int r = code == KYR_CMD_WRITE_MEMORY ? command.WriteMemoryChunked(65535, 0x10000, 70000, data.data())
                                                   : command.WriteFlashChunked(65535, 0x10000, 70000, data.data());
        QCOMPARE(r, RC_OK);
        QStringList seen;
        for (const auto &p : payloadsOf(uint8_t(code)))
            seen << QString::number(p[4] | p[5] << 8);
        QCOMPARE(seen.join(' '), pieces);
        QVERIFY(device().readRegisters(0x10000, 70000) == data);
    }

    void chunkedFlash()
    {
        const auto data = hex("01 02 03 04 05 06 07");
        auto command = mainUnitCommand();
        QCOMPARE(command->WriteFlashChunked(3, 0x30000, 7, data.data()), RC_OK);
        std::vector<uint8_t> back(7);
        QCOMPARE(command->ReadFlashChunked(3, 0x30000, 7, back.data()), RC_OK);
        QCOMPARE(toHex(back), toHex(data));
        QCOMPARE(payloadsOf(KYR_CMD_WRITE_FLASH).size(), size_t(3));
        QCOMPARE(payloadsOf(KYR_CMD_READ_FLASH).size(), size_t(3));
    }

    // A piece whose reply has the wrong length stops the read with 5101; the
    // pieces after it are not requested.
    void chunkedReadStopsAtWrongLength()
    {
        device().writeRegisters(0x1000, hex("01 02 03 04 05 06 07 08 09 0A"));
        device().addFault(emu::Fault::shortBody().forCommand(KYR_CMD_READ_MEMORY).after(1));
        auto command = mainUnitCommand();
        std::vector<uint8_t> buffer(10, 0xEE);
        QCOMPARE(command->ReadMemoryChunked(4, 0x1000, 10, buffer.data()), RC_REPLY_DATA_SHORT);
        QCOMPARE(toHex(buffer), std::string("01 02 03 04 EE EE EE EE EE EE"));
        QCOMPARE(payloadsOf(KYR_CMD_READ_MEMORY).size(), size_t(2));
    }

    void chunkedWriteStopsAtFailure()
    {
        device().addFault(emu::Fault::status(9).forCommand(KYR_CMD_WRITE_MEMORY).after(1));
        auto command = mainUnitCommand();
        const auto data = hex("01 02 03 04 05 06 07 08 09 0A");
        QCOMPARE(command->WriteMemoryChunked(4, 0x1000, 10, data.data()), 9);
        QCOMPARE(payloadsOf(KYR_CMD_WRITE_MEMORY).size(), size_t(2));
        // The piece before the failure stays written.
        QCOMPARE(toHex(device().readRegisters(0x1000, 4)), std::string("01 02 03 04"));
    }

    // Progress while the transfer runs, seen by the processor at each
    // request: the pieces before it are counted. Afterwards both targets and
    // counters are back at 0.
    void progress_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("percentSeen");
        QTest::addColumn<int>("lines");
        QTest::newRow("on") << true << "0 40 80" << 3;
        QTest::newRow("off") << false << "0 0 0" << 0;
    }
    void progress()
    {
        QFETCH(bool, on);
        QFETCH(QString, percentSeen);
        QFETCH(int, lines);
        JxProgressFloat percent {55.0f}, speed {66.0f};
        QStringList seen;
        QList<float> speeds;
        device().setObserver([&](const emu::RequestRecord &) {
            seen << QString::number(double(percent.load()));
            speeds << speed.load();
        });
        auto command = mainUnitCommand();
        command->SetProgressTargets(&percent, &speed);
        command->SetProgressEnabled(on);

        std::vector<uint8_t> buffer(10);
        std::string printed;
        int r = 0;
        {
            DebugCapture capture;
            r = command->ReadMemoryChunked(4, 0x1000, 10, buffer.data());
            printed = DebugCapture::text();
        }
        device().setObserver(nullptr);

        QCOMPARE(r, RC_OK);
        QCOMPARE(seen.join(' '), percentSeen);
        if (on)
            QVERIFY(speeds[1] > 0.0f && speeds[2] > 0.0f);
        QCOMPARE(percent.load(), 0.0f);
        QCOMPARE(speed.load(), 0.0f);
        QCOMPARE(command->BytesDone(), uint64_t(0));
        QCOMPARE(command->BytesTotal(), uint64_t(0));
        const QString text = QString::fromStdString(printed);
        QCOMPARE(text.count('\n'), lines);
        if (on)
            QVERIFY2(text.startsWith(QString::fromUtf8("上传字节数百分比40%   速度")), qPrintable(text));
    }

    // Progress needs both targets for the printed line; one alone is still
    // written.
    void progressWithOneTarget()
    {
        JxProgressFloat percent {0.0f};
        QStringList seen;
        device().setObserver([&](const emu::RequestRecord &) { seen << QString::number(double(percent.load())); });
        auto command = mainUnitCommand();
        command->SetProgressTargets(&percent, nullptr);
        command->SetProgressEnabled(true);
        const auto data = hex("01 02 03 04");
        std::string printed;
        int r = 0;
        {
            DebugCapture capture;
            r = command->WriteMemoryChunked(2, 0x1000, 4, data.data());
            printed = DebugCapture::text();
        }
        device().setObserver(nullptr);
        QCOMPARE(r, RC_OK);
        QCOMPARE(seen.join(' '), QString("0 50"));
        QCOMPARE(printed, std::string());
    }

    // The 50 ms pause after each piece and erase step goes through the
    // shortenable sleep: three pieces and two erase steps pause 250 ms at the
    // real scale, and not at all at scale 0.
    void piecePause()
    {
        auto command = mainUnitCommand();
        std::vector<uint8_t> buffer(10);
        auto run = [&] {
            QElapsedTimer timer;
            timer.start();
            if (command->ReadMemoryChunked(4, 0x1000, 10, buffer.data()) != RC_OK ||
                command->EraseSectors(0x0, 2) != RC_OK)
                return qint64(-1);
            return timer.elapsed();
        };
        SetSleepScalePercent(100);
        const qint64 real = run();
        SetSleepScalePercent(0);
        const qint64 shortened = run();
        QVERIFY2(real >= 250, qPrintable(QString::number(real)));
        QVERIFY2(shortened >= 0 && shortened < real - 150,
                 qPrintable(QString("%1 / %2").arg(real).arg(shortened)));
    }

    void eraseSectors_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("sectors");
        QTest::addColumn<QString>("erases"); // address/kind of each request
        QTest::newRow("64 KB, then four sectors") << 0x10000 << 20 << "10000/4 20000/1 21000/1 22000/1 23000/1";
        QTest::newRow("32 KB twice, then four sectors")
            << 0x18000 << 20 << "18000/2 20000/2 28000/1 29000/1 2a000/1 2b000/1";
        QTest::newRow("sectors up to 32 KB alignment")
            << 0x11000 << 16 << "11000/1 12000/1 13000/1 14000/1 15000/1 16000/1 17000/1 18000/2 20000/1";
        QTest::newRow("exactly 64 KB") << 0x0 << 16 << "0/4";
        QTest::newRow("one sector") << 0x7000 << 1 << "7000/1";
        QTest::newRow("no sectors") << 0x10000 << 0 << "";
    }
    void eraseSectors()
    {
        QFETCH(int, start);
        QFETCH(int, sectors);
        QFETCH(QString, erases);
        JxProgressFloat percent {0.0f}, speed {0.0f};
        QStringList percents;
        device().setObserver([&](const emu::RequestRecord &) { percents << QString::number(double(percent.load())); });
        auto command = mainUnitCommand();
        command->SetProgressTargets(&percent, &speed);
        command->SetProgressEnabled(true);
        const int r = command->EraseSectors(uint32_t(start), uint32_t(sectors));
        device().setObserver(nullptr);
        QCOMPARE(r, RC_OK);
        QStringList seen;
        for (const Erase &e : this->erases())
            seen << QString("%1/%2").arg(e.address, 0, 16).arg(e.kind);
        QCOMPARE(seen.join(' '), erases);
        QCOMPARE(percent.load(), 0.0f);
        if (sectors == 20 && start == 0x10000)
            QCOMPARE(percents.join(' '), QString("0 80 85 90 95"));
    }

    void eraseStopsAtFailure()
    {
        device().addFault(emu::Fault::dropConnection().forCommand(KYR_CMD_ERASE_FLASH));
        auto command = mainUnitCommand();
        QCOMPARE(command->EraseSectors(0x0, 20), RC_TRANSPORT_ERROR);
        QCOMPARE(erases().size(), size_t(1));
        QCOMPARE(command->EraseFlash(0x0, KYR_ERASE_4K), RC_TRANSPORT_ERROR);

        device().addFault(emu::Fault::status(4).forCommand(KYR_CMD_ERASE_FLASH));
        JxTcpPeer fresh;
        QCOMPARE(fresh.Connect("127.0.0.1", m_emulator->port(m_tcp), 2), RC_OK);
        JxKYRCommand again(&fresh);
        again.AddressMainUnit(1);
        QCOMPARE(again.EraseSectors(0x10000, 17), 4);
    }

    // The same engine over the serial port and UDP broadcast.
    void otherTransports_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("serial") << "serial";
        QTest::newRow("udp") << "udp";
    }
    void otherTransports()
    {
        QFETCH(QString, kind);
        std::unique_ptr<JxPeer> peer = otherPeer(kind);
        QVERIFY(peer);
        device().writeRegisters(0x2000, hex("5A A5 5B A6 00 11"));
        device().addFault(emu::Fault::wrongSequence().forCommand(KYR_CMD_READ_MEMORY));
        JxKYRCommand command(peer.get());
        command.AddressMainUnit(1);
        command.SetTimeout(1);
        std::vector<uint8_t> buffer(6);
        QCOMPARE(command.ReadMemoryChunked(4, 0x2000, 6, buffer.data()), RC_OK);
        QCOMPARE(toHex(buffer), std::string("5A A5 5B A6 00 11"));
        QCOMPARE(device().requestCount(), size_t(3)); // one piece sent twice
    }
};

QTEST_GUILESS_MAIN(CommandTest)
#include "command_test.moc"
