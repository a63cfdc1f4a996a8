// The base device function set against the processor emulator over real
// sockets and a pseudo-terminal: every operation's round trip, the request
// bytes on the wire (worked out by hand), unit addressing, packet lengths,
// and what malformed or missing answers give.

#include "Protocol/JxBackendPacket.h"
#include "Protocol/JxKYRFunc.h"
#include "Protocol/JxRs232Peer.h"
#include "Protocol/JxTcpPeer.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include "emulator/Emulator.h"
#include "emulator/InfoHandlers.h"

#include "support/TestSupport.h"

#include <QtTest>

#include <ctime>
#include <memory>

using testsupport::hex;
using testsupport::toHex;

namespace {

// Turns a byte vector into a QString so that a failed QCOMPARE prints both sides as readable hex
// instead of only reporting that two vectors differ.
QString qhex(const std::vector<uint8_t> &bytes)
{
    return QString::fromStdString(toHex(bytes));
}

// 16-byte device information record with the given device type.
std::vector<uint8_t> infoRecord(uint16_t type, uint8_t kind, uint8_t variant)
{
    // Bytes that are not set stay zero, so comparing the whole record exposes any byte the reader
    // adds or drops. The type goes in little-endian at bytes 2 and 3: 27730 is 0x6C52, so rec[2] =
    // 0x52 and rec[3] = 0x6C.
    std::vector<uint8_t> rec(16, 0);
    rec[2] = uint8_t(type);
    rec[3] = uint8_t(type >> 8);
    rec[4] = kind;
    rec[5] = variant;
    rec[6] = 0x15;
    rec[7] = 0x06;
    rec[8] = 0x24;
    rec[9] = 3;
    rec[15] = 0xEE;
    return rec;
}

// A record filled with one known value shows which bytes an operation wrote and which it left
// alone.
DeviceInfo filled(uint8_t value)
{
    DeviceInfo d;
    d.fill(value);
    return d;
}

// tm_year counts from 1900 (124 gives 2024) and tm_mon starts at zero (5 gives June). tm_wday is
// set by hand because nothing here calls mktime to work it out, and the golden clock frame depends
// on every one of these fields.
std::tm fixedTime()
{
    // Saturday 2024-06-15 13:45:30
    std::tm t{};
    t.tm_year = 124;
    t.tm_mon = 5;
    t.tm_mday = 15;
    t.tm_hour = 13;
    t.tm_min = 45;
    t.tm_sec = 30;
    t.tm_wday = 6;
    return t;
}

} // namespace

// init builds a new emulator before each test and cleanup destroys it, so devices, logs and faults
// from one test never carry over into the next.
class KYRFuncTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<emu::Emulator> m_emu;
    // Handle of the emulator's TCP listener, returned by openTcp in init; it stays -1 until then.
    int m_tcp = -1;

    // Every call goes through the emulator that init created, so dev() is only valid between init
    // and cleanup.
    emu::Device &dev() { return m_emu->device(); }

    // A function object on a fresh TCP connection to the emulator.
    std::unique_ptr<JxKYRFunc> tcpFunc(uint16_t packetLength = 512, uint16_t address = 1)
    {
        // When the connection fails the peer is deleted and null is returned, which is why every
        // caller does QVERIFY(func) first. On success the peer is passed to the function object
        // and not deleted here; deletingClosesTheTransport checks that destroying the function
        // object closes the connection.
        auto *peer = new JxTcpPeer();
        if (peer->Connect("127.0.0.1", m_emu->port(m_tcp), 2) != 0) {
            delete peer;
            return nullptr;
        }
        return std::make_unique<JxKYRFunc>(peer, packetLength, address);
    }

    // Restarts the packet counter, so the next request carries sequence 1.
    void firstPacket()
    {
        // Call this after connecting and right before the operation under test. The hand-worked
        // frames assume the first sequence value, and clearing the log leaves only that
        // operation's request for onlyFrame to see.
        g_ucPacketSeq = 0;
        dev().clearLog();
    }

    // Returns an empty vector unless exactly one request was logged, so a golden comparison fails
    // on extra or missing requests as well as on wrong bytes.
    std::vector<uint8_t> onlyFrame()
    {
        const auto log = dev().requests();
        if (log.size() != 1)
            return {};
        return log[0].frame;
    }

private slots:
    void initTestCase()
    {
        // Set once, before any test runs, and applies to every test in the run.
        SetSleepScalePercent(0);
    }

    void init()
    {
        // The emulated processor sits at address 1, the same default address that tcpFunc and the
        // one-argument constructor use.
        m_emu = std::make_unique<emu::Emulator>(1);
        // The information handlers are installed before the listener opens, so they are in place
        // before any connection can send a request.
        emu::installInfoHandlers(dev());
        m_tcp = m_emu->openTcp();
        QVERIFY(m_tcp >= 0);
    }

    void cleanup()
    {
        // Destroying the emulator closes its listener and its connections, and the next init
        // starts from scratch.
        m_emu.reset();
    }

    // ---- construction ---------------------------------------------------------

    void packetLengthTcp_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("expected");
        QTest::newRow("4096 stays") << 4096 << 4096;
        QTest::newRow("512 stays") << 512 << 512;
        // A packet length of zero is not kept; the function object uses 512 in its place.
        QTest::newRow("0 becomes the default") << 0 << 512;
    }
    void packetLengthTcp()
    {
        QFETCH(int, requested);
        QFETCH(int, expected);
        // tcpFunc takes a uint16_t, so the int from the data table is narrowed; every value in the
        // table fits.
        auto func = tcpFunc(uint16_t(requested));
        QVERIFY(func);
        QCOMPARE(int(func->GetPacketLength()), expected);
    }

    void packetLengthSerialIsCapped()
    {
        // The pseudo-terminal stands in for a serial line, so the RS-232 peer can be tested
        // without hardware.
        const int pty = m_emu->openPty();
        QVERIFY(pty >= 0);
        auto *peer = new JxRs232Peer(256, 0);
        QVERIFY(peer->Open(QString::fromStdString(m_emu->ptyPath(pty)).toStdWString()));
        QVERIFY(peer->SetBaudRate(115200));
        QVERIFY(peer->SetTimeouts(2));
        // Over serial a requested 4096 becomes 2048, while packetLengthTcp shows that TCP keeps
        // 4096.
        JxKYRFunc func(peer, 4096, 1);
        QCOMPARE(int(func.GetPacketLength()), 2048);

        // and the link works: the device information over the terminal
        dev().setUnitInfo(emu::UnitMain, infoRecord(27730, 1, 2));
        DeviceInfo info{};
        QCOMPARE(func.ReadDeviceInfo(info), 0);
        QCOMPARE(DeviceInfoType(info), uint16_t(27730));
    }

    void wifiConstructor()
    {
        // Goes through the one-argument constructor, which must pick packet length 512 and address
        // 1 and hand back the same peer pointer it was given.
        auto *peer = new JxTcpPeer();
        QCOMPARE(peer->Connect("127.0.0.1", m_emu->port(m_tcp), 2), 0);
        JxKYRFunc func(peer);
        QCOMPARE(int(func.GetPacketLength()), 512);
        QCOMPARE(int(func.GetDeviceAddress()), 1);
        QCOMPARE(func.GetPeer(), static_cast<JxPeer *>(peer));
    }

    void deletingClosesTheTransport()
    {
        auto func = tcpFunc();
        QVERIFY(func);
        // QTRY_COMPARE polls until the value matches, because the emulator sees the new connection
        // and its closing on its own timing, not at the moment of the call.
        QTRY_COMPARE(m_emu->openConnections(m_tcp), size_t(1));
        func.reset();
        QTRY_COMPARE(m_emu->openConnections(m_tcp), size_t(0));
    }

    // Slots 0..14 belong to the families; the base answers 5008 and sends nothing.
    void familySlotsAreNotSupported()
    {
        // The in-out arguments start with known values (length 7, one name, size 100) so the test
        // can show the base class leaves them unchanged. A request count of zero shows that
        // nothing reached the wire.
        auto func = tcpFunc();
        QVERIFY(func);
        dev().clearLog();
        CapabilityBlock caps{};
        std::vector<uint16_t> sources;
        uint8_t image[1762] = {};
        uint16_t length = 7;
        CustNameList names{CustNameEntry(3, L"PC")};
        uint32_t size = 100;
        uint8_t buffer[100] = {};
        QCOMPARE(func->ReadCapabilities(caps), RC_NOT_SUPPORTED);
        QCOMPARE(func->ReadSourceList(sources), RC_NOT_SUPPORTED);
        QCOMPARE(func->ReadUserModeImage(0, image, length), RC_NOT_SUPPORTED);
        QCOMPARE(func->Reserved3(1, 2, 3, 4), RC_NOT_SUPPORTED);
        QCOMPARE(func->CommitUserModes(), RC_NOT_SUPPORTED);
        QCOMPARE(func->ReadKYRCustNames(names), RC_NOT_SUPPORTED);
        QCOMPARE(func->WriteKYRCustNames(names), RC_NOT_SUPPORTED);
        QCOMPARE(func->WriteFile("ALIS", 5, 10, buffer, 1), RC_NOT_SUPPORTED);
        QCOMPARE(func->ReadFile("ALIS", 5, size, buffer), RC_NOT_SUPPORTED);
        QCOMPARE(func->SwitchCastDevice(), RC_NOT_SUPPORTED);
        QCOMPARE(func->FactoryReset(), RC_NOT_SUPPORTED);
        QCOMPARE(func->ResetEdid(), RC_NOT_SUPPORTED);
        QCOMPARE(func->ResetPictureQuality(), RC_NOT_SUPPORTED);
        QCOMPARE(func->WriteVgaDdc(), RC_NOT_SUPPORTED);
        QCOMPARE(func->CalibrateVgaAdc(), RC_NOT_SUPPORTED);
        QCOMPARE(length, uint16_t(7));
        QCOMPARE(names.size(), size_t(1));
        QCOMPARE(size, uint32_t(100));
        QCOMPARE(dev().requestCount(), size_t(0));
    }

    // ---- identity --------------------------------------------------------------

    void deviceInfoAndTypeCheck()
    {
        // 0xC3 is just an unusual variant byte, there to make a wrong copy easy to spot. Only the
        // full-record comparison below depends on it.
        const std::vector<uint8_t> rec = infoRecord(27730, 1, 0xC3);
        dev().setUnitInfo(emu::UnitMain, rec);
        auto func = tcpFunc();
        QVERIFY(func);

        // The function object is already connected, so the log now holds only the information
        // request and sequence 1 applies to it.
        firstPacket();
        DeviceInfo info{};
        QCOMPARE(func->ReadDeviceInfo(info), 0);
        QCOMPARE(qhex(std::vector<uint8_t>(info.begin(), info.end())), qhex(rec));
        QCOMPARE(qhex(onlyFrame()), qhex(hex("A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 01 08 00 00 82 8B 5A")));

        // The check passes only on an exact type match: both a neighbouring value and zero give
        // RC_TYPE_MISMATCH.
        QCOMPARE(func->CheckDeviceType(27730), 0);
        QCOMPARE(func->CheckDeviceType(27731), RC_TYPE_MISMATCH);
        QCOMPARE(func->CheckDeviceType(0), RC_TYPE_MISMATCH);
    }

    void shortDeviceInfoIsPaddedWithZeros()
    {
        // The reply carries only five bytes. The record was filled with 0x77 beforehand, so the
        // all-zero tail shows the reader clears bytes the reply does not cover instead of keeping
        // old ones. Bytes 52 6C still give type 27730.
        dev().setUnitInfo(emu::UnitMain, {0x01, 0x00, 0x52, 0x6C, 0x07});
        auto func = tcpFunc();
        QVERIFY(func);
        DeviceInfo info = filled(0x77);
        QCOMPARE(func->ReadDeviceInfo(info), 0);
        QCOMPARE(qhex(std::vector<uint8_t>(info.begin(), info.end())),
                 qhex(hex("01 00 52 6C 07 00 00 00 00 00 00 00 00 00 00 00")));
        QCOMPARE(func->CheckDeviceType(27730), 0);
    }

    void otherDeviceAddress()
    {
        // A processor at address 0x23: main unit 0xF123, answers only there.
        m_emu.reset();
        // This emulator answers only at address 0x23, so the check below also proves that the
        // function object's address goes into the request.
        m_emu = std::make_unique<emu::Emulator>(0x23);
        emu::installInfoHandlers(dev());
        m_tcp = m_emu->openTcp();
        dev().setUnitInfo(emu::UnitMain, infoRecord(100, 1, 1));
        // The address given here becomes the first frame byte after the A5 run, 23 in place of 01.
        auto func = tcpFunc(512, 0x23);
        QVERIFY(func);
        firstPacket();
        QCOMPARE(func->CheckDeviceType(100), 0);
        // 23 F1 10 F0 10 01 08 00 00 82: XOR 23^F1^10^F0^10^01^08^82 = A9
        QCOMPARE(qhex(onlyFrame()), qhex(hex("A5 A5 A5 A5 A5 A5 A5 A5 23 F1 10 F0 10 01 08 00 00 82 A9 5A")));
    }

    void txCardInfoOnItsPort_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("frame");
        // destination 1 + 0xEFFF = 0xF000, type 0, port n
        QTest::newRow("card 1") << 1 << int(emu::UnitTxCard1)
                                << "A5 A5 A5 A5 A5 A5 A5 A5 00 F0 10 F0 10 01 00 01 00 82 82 5A";
        QTest::newRow("card 2") << 2 << int(emu::UnitTxCard2)
                                << "A5 A5 A5 A5 A5 A5 A5 A5 00 F0 10 F0 10 01 00 02 00 82 81 5A";
    }
    void txCardInfoOnItsPort()
    {
        QFETCH(int, port);
        QFETCH(int, unit);
        QFETCH(QString, frame);
        // The main unit and both cards get different types, so reading the wrong unit would give a
        // visibly different record.
        dev().setUnitInfo(emu::UnitMain, infoRecord(27730, 1, 1));
        dev().setUnitInfo(emu::UnitTxCard1, infoRecord(0x0301, 0x31, 1));
        dev().setUnitInfo(emu::UnitTxCard2, infoRecord(0x0302, 0x32, 2));
        auto func = tcpFunc();
        QVERIFY(func);
        firstPacket();
        DeviceInfo info{};
        QCOMPARE(func->ReadTxCardInfo(uint16_t(port), info), 0);
        // The expected record is read from the emulator for the unit this row names, so both rows
        // share one comparison.
        QCOMPARE(qhex(std::vector<uint8_t>(info.begin(), info.end())), qhex(dev().unitInfo(unit)));
        QCOMPARE(qhex(onlyFrame()), qhex(hex(frame.toStdString())));
    }

    // ---- clock ----------------------------------------------------------------------

    void clockGoldenRequest()
    {
        auto func = tcpFunc();
        QVERIFY(func);
        firstPacket();
        // The tm overload sends exactly the fields given, which keeps the frame predictable.
        QCOMPARE(func->SetDeviceTime(fixedTime()), 0);
        // 24 20 = 2024; 06 15 = June 15th; 13:45:30; 06 = Saturday.
        // XOR: header 01^F1^10^F0^10^01^08^87 = 8E, payload 77, together F9.
        QCOMPARE(qhex(onlyFrame()),
                 qhex(hex("A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 01 08 00 00 87 24 20 06 15 13 45 30 06 F9 5A")));
        // clockSets lists every time-set request the device received. There must be exactly one,
        // and it must be for the main unit.
        const auto sets = emu::clockSets(dev());
        QCOMPARE(sets.size(), size_t(1));
        QCOMPARE(sets[0].unit, int(emu::UnitMain));
        emu::ClockTime t;
        QVERIFY(emu::decodeClock(sets[0], t));
        QCOMPARE(t.year, 2024);
        QCOMPARE(t.month, 6);
        QCOMPARE(t.day, 15);
        QCOMPARE(t.weekday, 6);
    }

    void clockTakesThePcTime()
    {
        auto func = tcpFunc();
        QVERIFY(func);
        // The clock sent must lie between these two readings of the PC clock. The extra second on
        // each side allows for the seconds changing between readings.
        const std::time_t before = std::time(nullptr);
        QCOMPARE(func->SetDeviceTime(), 0);
        const std::time_t after = std::time(nullptr);
        const auto sets = emu::clockSets(dev());
        QCOMPARE(sets.size(), size_t(1));
        emu::ClockTime t;
        QVERIFY(emu::decodeClock(sets[0], t));
        std::tm sent{};
        sent.tm_year = t.year - 1900;
        sent.tm_mon = t.month - 1;
        sent.tm_mday = t.day;
        sent.tm_hour = t.hour;
        sent.tm_min = t.minute;
        sent.tm_sec = t.second;
        // With tm_isdst set to -1, mktime decides daylight saving itself, so a local time converts
        // back correctly in either season.
        sent.tm_isdst = -1;
        const std::time_t when = std::mktime(&sent);
        QVERIFY2(when >= before - 1 && when <= after + 1, "the clock sent is not the PC's local time");
        // mktime also fills in tm_wday, so the weekday the device received must agree with the
        // date it received.
        QCOMPARE(t.weekday, sent.tm_wday);
    }

    // ---- versions -------------------------------------------------------------------

    void versions_data()
    {
        QTest::addColumn<bool>("dsp");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("code");
        // Each number maps to its own command code. Numbers outside the table fall back to the
        // first one: DSP 3 reads as 0xB0 and FPGA 0 as 0xB2.
        QTest::newRow("dsp 1") << true << 1 << int(emu::UnitDsp) << 0xB0;
        QTest::newRow("dsp 2") << true << 2 << int(emu::UnitDsp) << 0xB4;
        QTest::newRow("dsp 3 reads as dsp 1") << true << 3 << int(emu::UnitDsp) << 0xB0;
        QTest::newRow("fpga 1") << false << 1 << int(emu::UnitMain) << 0xB2;
        QTest::newRow("fpga 2") << false << 2 << int(emu::UnitMain) << 0xB3;
        QTest::newRow("fpga 3") << false << 3 << int(emu::UnitMain) << 0xB5;
        QTest::newRow("fpga 0 reads as fpga 1") << false << 0 << int(emu::UnitMain) << 0xB2;
    }
    void versions()
    {
        QFETCH(bool, dsp);
        QFETCH(int, number);
        QFETCH(int, unit);
        QFETCH(int, code);
        // d0..d5 = 23, 5, 12, 7, 1, 2 on the unit asked; something else elsewhere
        emu::setUnitVersion(dev(), unit, uint8_t(code), {{23, 5, 12, 7, 1, 2}});
        auto func = tcpFunc();
        QVERIFY(func);
        // Filled with 0xF0 so the result shows exactly which bytes the reader writes.
        DeviceInfo record = filled(0xF0);
        const int rc = dsp ? func->ReadDspVersion(uint16_t(number), record) : func->ReadFpgaVersion(uint16_t(number), record);
        QCOMPARE(rc, 0);
        // bit 0 of byte 0 set; 4..9 = 1, 2, 0x12, 0x05, 0x23, 7; the rest kept
        QCOMPARE(qhex(std::vector<uint8_t>(record.begin(), record.end())),
                 qhex(hex("F1 F0 F0 F0 01 02 12 05 23 07 F0 F0 F0 F0 F0 F0")));
        const auto log = dev().requests();
        QCOMPARE(log.size(), size_t(1));
        // The logged request must carry this row's command code and unit, with the same four
        // payload bytes for every row.
        QCOMPARE(int(log[0].command), code);
        QCOMPARE(log[0].unit, unit);
        QCOMPARE(qhex(log[0].payload), qhex(hex("38 00 00 00")));
    }

    void dspVersionGoldenRequest()
    {
        auto func = tcpFunc();
        QVERIFY(func);
        firstPacket();
        DeviceInfo record{};
        QCOMPARE(func->ReadDspVersion(1, record), 0);
        // DSP of device 1 at 0xF201, type 8; XOR 01^F2^10^F0^10^01^08^B0^38 = 82
        QCOMPARE(qhex(onlyFrame()), qhex(hex("A5 A5 A5 A5 A5 A5 A5 A5 01 F2 10 F0 10 01 08 00 00 B0 38 00 00 00 82 5A")));
    }

    // ---- bar code -------------------------------------------------------------------

    void barCode_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sixteen characters") << QByteArray("KYR2406150001ABC") << "KYR2406150001ABC";
        QTest::newRow("short") << QByteArray("AB12") << "AB12";
        QTest::newRow("empty") << QByteArray("") << "";
        // The bytes are stored as UTF-8 and must arrive in the wide string as the same characters,
        // not as single bytes widened one by one.
        QTest::newRow("utf-8") << QByteArray("条码-01") << QString::fromUtf8("条码-01");
    }
    void barCode()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        emu::setBarCode(dev(), text.toStdString());
        auto func = tcpFunc();
        QVERIFY(func);
        firstPacket();
        // Starting from "old" proves the reader replaces the string entirely, including the empty
        // row, where the result must be empty.
        std::wstring barCode = L"old";
        QCOMPARE(func->ReadBarCode(barCode), 0);
        QCOMPARE(QString::fromStdWString(barCode), expected);
        // 0xA2 with 1F 00 00; XOR 09^A2 = AB for the header, ^1F = B4
        QCOMPARE(qhex(onlyFrame()), qhex(hex("A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 01 08 00 00 A2 1F 00 00 B4 5A")));
    }

    // ---- network --------------------------------------------------------------------

    void networkRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("ascii name") << "KYR-T32";
        QTest::newRow("chinese name") << QString::fromUtf8("会议室主机");
        QTest::newRow("no name") << "";
    }
    void networkRead()
    {
        QFETCH(QString, name);
        emu::NetworkSettings n;
        // An empty name is also sent, to check that a zero-length name still reads back as empty.
        n.name = name.toStdString();
        n.mac = {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}};
        n.ip = {{10, 0, 0, 5}};
        n.mask = {{255, 0, 0, 0}};
        n.gateway = {{10, 0, 0, 1}};
        n.port = 0x5A5B; // bytes that travel stuffed
        emu::setNetwork(dev(), n);
        auto func = tcpFunc();
        QVERIFY(func);
        firstPacket();
        std::wstring got = L"old";
        NetworkInfo info;
        QCOMPARE(func->ReadNetworkInfo(got, info), 0);
        // The same reply fills both outputs, and every field must match what was stored.
        QCOMPARE(QString::fromStdWString(got), name);
        QCOMPARE(info.mac, n.mac);
        QCOMPARE(info.ip, n.ip);
        QCOMPARE(info.mask, n.mask);
        QCOMPARE(info.gateway, n.gateway);
        QCOMPARE(info.port, uint16_t(0x5A5B));
        // 0xA4 with 03 00 00; XOR 09^A4^03 = AE
        QCOMPARE(qhex(onlyFrame()), qhex(hex("A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 01 08 00 00 A4 03 00 00 AE 5A")));
    }

    void networkNameStopsAtNul()
    {
        // name length 6, "AB\0CD\0", then the record
        emu::setNetworkBlockOverride(dev(), hex("00 00 06 41 42 00 43 44 00"
                                                " 01 02 03 04 05 06 C0 A8 01 0A FF FF FF 00 C0 A8 01 01 8D 13"));
        auto func = tcpFunc();
        QVERIFY(func);
        std::wstring name;
        NetworkInfo info;
        QCOMPARE(func->ReadNetworkInfo(name, info), 0);
        QCOMPARE(QString::fromStdWString(name), QString("AB"));
        QCOMPARE(info.ip, (std::array<uint8_t, 4>{{192, 168, 1, 10}}));
        QCOMPARE(info.port, uint16_t(5005));
    }

    void networkWriteGoldenAndReadBack()
    {
        auto func = tcpFunc();
        QVERIFY(func);
        firstPacket();
        // The three strings are parsed into four bytes each, and the port is sent little-endian,
        // after the fixed four bytes at the start of the payload.
        QCOMPARE(func->WriteNetworkConfig(L"192.168.1.10", L"255.255.255.0", L"192.168.1.1", 5005), 0);
        // 01 0F 00 02, C0 A8 01 0A, FF FF FF 00, C0 A8 01 01, 8D 13 (5005);
        // XOR: header AD, payload 66, together CB
        QCOMPARE(qhex(onlyFrame()),
                 qhex(hex("A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 01 08 00 00 A4"
                          " 01 0F 00 02 C0 A8 01 0A FF FF FF 00 C0 A8 01 01 8D 13 CB 5A")));
        // The device stores the settings once. Reading them back on the same connection shows that
        // the stored values are the ones parsed from the strings.
        QCOMPARE(emu::networkSets(dev()).size(), size_t(1));

        std::wstring name;
        NetworkInfo info;
        QCOMPARE(func->ReadNetworkInfo(name, info), 0);
        QCOMPARE(info.ip, (std::array<uint8_t, 4>{{192, 168, 1, 10}}));
        QCOMPARE(info.mask, (std::array<uint8_t, 4>{{255, 255, 255, 0}}));
        QCOMPARE(info.gateway, (std::array<uint8_t, 4>{{192, 168, 1, 1}}));
        QCOMPARE(info.port, uint16_t(5005));
    }

    void networkWriteRefusesBadAddresses_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        // Any address that does not parse as four plain decimal fields of 0..255 is rejected; this
        // includes trailing text, a field of 256, an empty string and full-width digits.
        QTest::newRow("trailing text") << "1.2.3.4abc" << "255.255.255.0" << "1.2.3.1";
        QTest::newRow("field above 255") << "192.168.1.10" << "255.255.256.0" << "192.168.1.1";
        QTest::newRow("empty gateway") << "192.168.1.10" << "255.255.255.0" << "";
        QTest::newRow("full-width digits") << QString::fromUtf8("１.2.3.4") << "255.0.0.0" << "1.2.3.1";
    }
    void networkWriteRefusesBadAddresses()
    {
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        auto func = tcpFunc();
        QVERIFY(func);
        dev().clearLog();
        QCOMPARE(func->WriteNetworkConfig(ip.toStdWString(), mask.toStdWString(), gateway.toStdWString(), 5005),
                 RC_BAD_IP_ADDRESS);
        // The addresses are rejected before anything is sent: no request was logged and no
        // settings were stored.
        QCOMPARE(dev().requestCount(), size_t(0));
        QVERIFY(emu::networkSets(dev()).empty());
    }

    // ---- register blocks --------------------------------------------------------------

    void blockRoundTripInPacketLengthPieces()
    {
        // With packet length 512, 1300 bytes go out as 512 + 512 + 276. The piece addresses are
        // 0x8A0, 0xAA0 and 0xCA0, and the last length is 276 = 0x114, which is sent as 14 01.
        auto func = tcpFunc(512);
        QVERIFY(func);
        std::vector<uint8_t> data(1300);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = uint8_t(i * 7 + 0x5A); // plenty of bytes that travel stuffed
        dev().clearLog();
        // The data must arrive complete at the registers, whatever the byte stuffing did on the
        // way.
        QCOMPARE(func->WriteBlock(0x8A0, uint32_t(data.size()), data.data()), 0);
        QCOMPARE(qhex(dev().readRegisters(0x8A0, data.size())), qhex(data));
        auto log = dev().requests();
        QCOMPARE(log.size(), size_t(3));
        // 4-byte address and 2-byte length of each piece: 512, 512, 276
        QCOMPARE(qhex(std::vector<uint8_t>(log[0].payload.begin(), log[0].payload.begin() + 8)),
                 qhex(hex("A0 08 00 00 00 02 00 00")));
        QCOMPARE(qhex(std::vector<uint8_t>(log[1].payload.begin(), log[1].payload.begin() + 8)),
                 qhex(hex("A0 0A 00 00 00 02 00 00")));
        QCOMPARE(qhex(std::vector<uint8_t>(log[2].payload.begin(), log[2].payload.begin() + 8)),
                 qhex(hex("A0 0C 00 00 14 01 00 00")));
        for (const auto &r : log) {
            // Block writes use command 0x60 on the main unit. The fault test below aims at 0x61
            // for reads.
            QCOMPARE(int(r.command), 0x60);
            QCOMPARE(r.unit, int(emu::UnitMain));
        }
        // no apply request follows in the base
        QVERIFY(dev().controlBits().empty());

        dev().clearLog();
        std::vector<uint8_t> back(data.size(), 0);
        QCOMPARE(func->ReadBlock(0x8A0, uint32_t(back.size()), back.data()), 0);
        QCOMPARE(qhex(back), qhex(data));
        log = dev().requests();
        QCOMPARE(log.size(), size_t(3));
        // Reads are split at the same piece boundaries as writes, so the third read request asks
        // for the same 276-byte tail.
        QCOMPARE(qhex(log[2].payload), qhex(hex("A0 0C 00 00 14 01 00 00")));
    }

    void blockReadWithAShortPieceFails()
    {
        // 600 bytes take two pieces at 512. The fault only cuts bodies of read-command replies and
        // is armed with after(1).
        dev().writeRegisters(0x100, std::vector<uint8_t>(600, 0x11));
        dev().addFault(emu::Fault::shortBody().forCommand(0x61).after(1));
        auto func = tcpFunc(512);
        QVERIFY(func);
        std::vector<uint8_t> buffer(600, 0xCC);
        // One short piece makes the whole read fail with RC_REPLY_DATA_SHORT instead of returning
        // a partial success.
        QCOMPARE(func->ReadBlock(0x100, 600, buffer.data()), RC_REPLY_DATA_SHORT);
    }

    void blockWriteReportsProgressOnlyWhenAsked()
    {
        JxKYRProgress progress;
        auto func = tcpFunc(512);
        QVERIFY(func);
        // Registering targets alone does not turn reporting on; SetProgressFlag must also be set
        // before transfers touch the percent value.
        func->SetProgressTargets(progress);
        std::vector<uint8_t> data(1024, 1);
        // 42 is a marker: the value is only still there if the write never touched it.
        progress.percent = 42.0f;
        QCOMPARE(func->WriteBlock(0, uint32_t(data.size()), data.data()), 0);
        QCOMPARE(LoadProgress(progress.percent), 42.0f); // flag off: untouched

        func->SetProgressFlag(true);
        QCOMPARE(func->WriteBlock(0, uint32_t(data.size()), data.data()), 0);
        QCOMPARE(LoadProgress(progress.percent), 0.0f); // a finished transfer resets it
    }

    void clearStage()
    {
        JxKYRProgress progress;
        // Non-zero values before the call show what ClearStage resets: stage and stepArg go back
        // to zero, while percent stays at 50.
        progress.stage = 9;
        progress.stepArg = 3;
        progress.percent = 50.0f;
        auto func = tcpFunc();
        QVERIFY(func);
        func->ClearStage(); // no targets yet: nothing to do
        QCOMPARE(LoadProgress(progress.stage), 9);
        func->SetProgressTargets(progress);
        func->ClearStage();
        QCOMPARE(LoadProgress(progress.stage), 0);
        QCOMPARE(LoadProgress(progress.stepArg), uint16_t(0));
        QCOMPARE(LoadProgress(progress.percent), 50.0f);
    }

    // The emulator's fixture words for this state, read back through the host.
    void emulatorFixture()
    {
        std::string error;
        // Each fixture line sets one part of the device: the main record, the bar code, the
        // network settings, and the version for DSP command 0xB4.
        QVERIFY2(dev().loadFixtureText("info main 00 00 52 6C 01 02 15 06 24 03\n"
                                       "barcode KYR-FIX-0001\n"
                                       "network hall 00-4B-59-52-00-09 10.0.0.5 255.0.0.0 10.0.0.1 6000\n"
                                       "version dsp 0xB4 17 05 0C 07 01 02\n",
                                       &error),
                 error.c_str());
        // A MAC with only two groups is refused. The reads later still return the first load's
        // values, so none of these failed loads changes the state.
        QVERIFY(!dev().loadFixtureText("network hall 00-4B 10.0.0.5 255.0.0.0 10.0.0.1 6000\n", &error));
        // 17 characters are refused; the sixteen-character bar code in barCode_data is the longest
        // accepted.
        QVERIFY(!dev().loadFixtureText("barcode 12345678901234567\n", &error));
        // A version line with only two of its six values is refused.
        QVERIFY(!dev().loadFixtureText("version dsp 0xB4 17 05\n", &error));

        auto func = tcpFunc();
        QVERIFY(func);
        QCOMPARE(func->CheckDeviceType(27730), 0);
        std::wstring text;
        QCOMPARE(func->ReadBarCode(text), 0);
        QCOMPARE(QString::fromStdWString(text), QString("KYR-FIX-0001"));
        NetworkInfo net;
        QCOMPARE(func->ReadNetworkInfo(text, net), 0);
        QCOMPARE(QString::fromStdWString(text), QString("hall"));
        QCOMPARE(net.mac[5], uint8_t(0x09));
        QCOMPARE(net.ip, (std::array<uint8_t, 4>{{10, 0, 0, 5}}));
        QCOMPARE(net.port, uint16_t(6000));
        DeviceInfo version{};
        QCOMPARE(func->ReadDspVersion(2, version), 0);
        // The fixture's 17 is hex for 23, so d0 is 23. It lands at byte 8 and reads back as 0x23,
        // as in the versions test.
        QCOMPARE(version[8], uint8_t(0x23));
    }

    // ---- bad answers: each gives its code and changes no record -------------------------

    void badAnswers_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("block");   // bytes after the echo, for "block"
        QTest::addColumn<int>("expected");

        const QByteArray none;
        // bar code block: exactly 18 bytes starting with u16 18
        QTest::newRow("bar code 17 bytes") << "barcode" << "block" << QByteArray("12 00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F") << RC_REPLY_DATA_SHORT;
        QTest::newRow("bar code 19 bytes") << "barcode" << "block" << QByteArray("12 00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51") << RC_REPLY_DATA_SHORT;
        QTest::newRow("bar code first value 16") << "barcode" << "block" << QByteArray("10 00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50") << RC_REPLY_DATA_SHORT;
        QTest::newRow("bar code empty block") << "barcode" << "block" << QByteArray("") << RC_REPLY_DATA_SHORT;
        QTest::newRow("bar code cut reply") << "barcode" << "short" << none << RC_REPLY_DATA_SHORT;
        // A non-zero device status is returned to the caller unchanged as the result.
        QTest::newRow("bar code status") << "barcode" << "status" << none << 7;
        // Without any reply, the operation ends with RC_TRANSPORT_ERROR.
        QTest::newRow("bar code silence") << "barcode" << "silence" << none << RC_TRANSPORT_ERROR;

        // network block: two bytes, name length L, L bytes, then 20 bytes
        QTest::newRow("network two bytes") << "network" << "block" << QByteArray("00 00") << RC_REPLY_DATA_SHORT;
        QTest::newRow("network record cut") << "network" << "block"
            << QByteArray("00 00 00 01 02 03 04 05 06 C0 A8 01 0A FF FF FF 00 C0 A8 01 01 8D") << RC_REPLY_DATA_SHORT;
        // A name length of 0xFF (255) runs past the end of the block.
        QTest::newRow("network name longer than the block") << "network" << "block"
            << QByteArray("00 00 FF 41 42 43 01 02 03 04 05 06 C0 A8 01 0A FF FF FF 00 C0 A8 01 01 8D 13") << RC_REPLY_DATA_SHORT;
        // With a name length of 4, only 19 of the 20 record bytes remain.
        QTest::newRow("network name leaves no room for the record") << "network" << "block"
            << QByteArray("00 00 04 41 42 43 44 01 02 03 04 05 06 C0 A8 01 0A FF FF FF 00 C0 A8 01 01 8D") << RC_REPLY_DATA_SHORT;
        QTest::newRow("network cut reply") << "network" << "short" << none << RC_REPLY_DATA_SHORT;
        QTest::newRow("network status") << "network" << "status" << none << 7;
        QTest::newRow("network silence") << "network" << "silence" << none << RC_TRANSPORT_ERROR;

        QTest::newRow("device info status") << "deviceinfo" << "status" << none << 7;
        QTest::newRow("device info silence") << "deviceinfo" << "silence" << none << RC_TRANSPORT_ERROR;
        // A reply with a different command code is refused, not read as data.
        QTest::newRow("device info wrong command") << "deviceinfo" << "wrongcommand" << none << RC_REPLY_COMMAND_MISMATCH;
        QTest::newRow("type check wrong type") << "typecheck" << "othertype" << none << RC_TYPE_MISMATCH;
        QTest::newRow("type check status") << "typecheck" << "status" << none << 7;
        QTest::newRow("tx card status") << "txcard" << "status" << none << 7;
        // A reply from a different port than the one asked for gives RC_REPLY_SOURCE_MISMATCH.
        QTest::newRow("tx card wrong port") << "txcard" << "wrongport" << none << RC_REPLY_SOURCE_MISMATCH;
        QTest::newRow("version five bytes") << "version" << "short" << none << RC_REPLY_DATA_SHORT;
        QTest::newRow("version status") << "version" << "status" << none << 7;
        QTest::newRow("clock status") << "clock" << "status" << none << 7;
        QTest::newRow("block read status") << "readblock" << "status" << none << 7;
        QTest::newRow("block write status") << "writeblock" << "status" << none << 7;
    }
    void badAnswers()
    {
        QFETCH(QString, op);
        QFETCH(QString, fault);
        QFETCH(QByteArray, block);
        QFETCH(int, expected);

        // Both units are seeded so every operation would succeed. Each row's failure therefore
        // comes from its own fault alone.
        dev().setUnitInfo(emu::UnitMain, infoRecord(27730, 1, 1));
        emu::setUnitVersion(dev(), emu::UnitDsp, 0xB0, {{23, 5, 12, 7, 1, 2}});
        if (fault == "block") {
            if (op == "barcode")
                emu::setInfoBlock(dev(), 0x1F, hex(block.toStdString()));
            else
                emu::setNetworkBlockOverride(dev(), hex(block.toStdString()));
        } else if (fault == "short") {
            // always() puts the fault on every request, whichever one the operation sends.
            dev().addFault(emu::Fault::shortBody().always());
        } else if (fault == "status") {
            dev().addFault(emu::Fault::status(7).always());
        } else if (fault == "silence") {
            dev().addFault(emu::Fault::silence().always());
        } else if (fault == "wrongcommand") {
            dev().addFault(emu::Fault::wrongCommand().always());
        } else if (fault == "wrongport") {
            dev().addFault(emu::Fault::wrongPort().always());
        }

        auto func = tcpFunc(512);
        QVERIFY(func);
        // The outputs start with known values. After a failure each must still hold them, whatever
        // the return code.
        const DeviceInfo pattern = filled(0x5C);
        DeviceInfo info = pattern;
        std::wstring text = L"unchanged";
        NetworkInfo net;
        net.ip = {{1, 2, 3, 4}};
        net.port = 77;
        std::vector<uint8_t> buffer(16, 0xCC);

        int rc = 0;
        if (op == "barcode")
            rc = func->ReadBarCode(text);
        else if (op == "network")
            rc = func->ReadNetworkInfo(text, net);
        else if (op == "deviceinfo")
            rc = func->ReadDeviceInfo(info);
        else if (op == "typecheck")
            rc = func->CheckDeviceType(fault == "othertype" ? 27731 : 27730);
        else if (op == "txcard")
            rc = func->ReadTxCardInfo(1, info);
        else if (op == "version")
            rc = func->ReadDspVersion(1, info);
        else if (op == "clock")
            rc = func->SetDeviceTime(fixedTime());
        else if (op == "readblock")
            rc = func->ReadBlock(0, uint32_t(buffer.size()), buffer.data());
        else if (op == "writeblock")
            rc = func->WriteBlock(0x40, uint32_t(buffer.size()), buffer.data());

        QCOMPARE(rc, expected);
        QCOMPARE(QString::fromStdWString(text), QString("unchanged"));
        QCOMPARE(net.ip, (std::array<uint8_t, 4>{{1, 2, 3, 4}}));
        QCOMPARE(net.port, uint16_t(77));
        // No failed operation may write part of a record. The block read below adds the same rule
        // for its buffer.
        QCOMPARE(info, pattern);
        if (op == "readblock")
            QCOMPARE(qhex(buffer), qhex(std::vector<uint8_t>(16, 0xCC)));
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application. The moc include that follows is
// needed because Q_OBJECT is declared in this .cpp file.
QTEST_GUILESS_MAIN(KYRFuncTest)
#include "kyrfunc_test.moc"
