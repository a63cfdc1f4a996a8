// Second- and third-family command sets and function sets against the
// processor emulator: the tunnelled parameter requests byte for byte, the
// key escape and the dropped keys, the block read's index check, the echo
// rules, and the 42-byte capability block at 0x800.

#include "Protocol/JxBackendPacket.h"
#include "Protocol/JxDnCommand.h"
#include "Protocol/JxDnFunc.h"
#include "Protocol/JxRwCommand.h"
#include "Protocol/JxRwFunc.h"
#include "Protocol/JxTcpPeer.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include "emulator/Emulator.h"
#include "emulator/InfoHandlers.h"
#include "emulator/RwDnBlock.h"

#include "support/TestSupport.h"

#include <QtTest>

#include <functional>
#include <memory>

using testsupport::hex;
using testsupport::toHex;

// QFETCH can only carry a column type that is known to the meta-type system, so the call column's
// std::function type is declared here and registered in initTestCase.
Q_DECLARE_METATYPE(std::function<int(JxKYRCommand &)>)

namespace {

// Turns bytes into the hex text that toHex gives, so that QCOMPARE shows a readable difference
// when a payload or frame does not match.
QString qs(const std::vector<uint8_t> &bytes)
{
    return QString::fromStdString(toHex(bytes));
}

// A std::map, so a list write sends the keys in ascending order. Key 300 needs the escape. The
// rows expect key 600 to be dropped in both families, so the same payload appears for family 2 and
// family 3.
const std::map<uint16_t, uint16_t> kList = {{3, 1}, {300, 2}, {600, 3}};

} // namespace

class RwDnTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<emu::Emulator> m_emu;
    // Index of the TCP endpoint that openTcp returned. It stays -1 until init runs, and
    // m_emu->port turns it into the port to dial.
    int m_tcp = -1;
    std::unique_ptr<JxTcpPeer> m_peer;

    emu::Device &dev() { return m_emu->device(); }

    // Returns a connected peer, or nullptr if Connect gives a nonzero result. A peer that failed
    // is deleted here, so init only has to check for null.
    JxTcpPeer *connect()
    {
        auto *peer = new JxTcpPeer();
        if (peer->Connect("127.0.0.1", m_emu->port(m_tcp), 2) != 0) {
            delete peer;
            return nullptr;
        }
        return peer;
    }

    // A command of the family, addressed to the main unit of device 1.
    std::unique_ptr<JxKYRCommand> command(int family)
    {
        std::unique_ptr<JxKYRCommand> cmd;
        // Any family other than 2 gets the third-family command set. Both sets are driven through
        // the JxKYRCommand base, so one table of calls serves both.
        if (family == 2)
            cmd = std::make_unique<JxRwCommand>(m_peer.get());
        else
            cmd = std::make_unique<JxDnCommand>(m_peer.get());
        cmd->AddressMainUnit(1);
        return cmd;
    }

    // Payloads of the 0xB0 requests received, inner byte first.
    QStringList tunnelled()
    {
        QStringList out;
        // Only requests with command 0xB0 are kept. Any other request the device records is left
        // out of the comparison.
        for (const emu::RequestRecord &r : dev().requests())
            if (r.command == 0xB0)
                out << qs(r.payload);
        return out;
    }

private slots:
    void initTestCase()
    {
        // A scale of 0 percent is set once for the whole run, before any test makes a request.
        SetSleepScalePercent(0);
        qRegisterMetaType<std::function<int(JxKYRCommand &)>>();
    }

    void init()
    {
        // Each test gets a fresh emulator and connection. Recorded requests, parameters, faults
        // and handlers therefore never carry over from one test to the next.
        m_emu = std::make_unique<emu::Emulator>(1);
        m_tcp = m_emu->openTcp();
        QVERIFY(m_tcp >= 0);
        m_peer.reset(connect());
        QVERIFY(m_peer);
    }

    void cleanup()
    {
        // The peer is reset before the emulator it is connected to. In tests that hand the peer
        // away with release, m_peer is already null and this reset does nothing.
        m_peer.reset();
        m_emu.reset();
    }

    // Each request's tunnel payload, worked out by hand: inner byte, data.
    void requests_data()
    {
        using Call = std::function<int(JxKYRCommand &)>;
        QTest::addColumn<int>("family");
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("payload");   // empty: nothing sent
        QTest::addColumn<int>("result");

        // In the payload the inner byte comes first and the data follows. The value 0x1234 goes
        // low byte first, so it appears as 34 12.
        QTest::newRow("2: write key 0x12") << 2 << Call([](JxKYRCommand &c) { return c.WriteParam(0x12, 0x1234); })
                                           << "31 12 34 12" << RC_OK;
        QTest::newRow("2: write key 0x120 behind the escape")
            << 2 << Call([](JxKYRCommand &c) { return c.WriteParam(0x120, 0x1234); }) << "31 FE 01 00 20 34 12"
            << RC_OK;
        QTest::newRow("3: write key 0x120") << 3 << Call([](JxKYRCommand &c) { return c.WriteParam(0x120, 0x1234); })
                                            << "31 C0 FE 01 00 20 34 12" << RC_OK;
        QTest::newRow("2: write key 600 cannot be named")
            << 2 << Call([](JxKYRCommand &c) { return c.WriteParam(600, 1); }) << "" << RC_NOT_SUPPORTED;
        QTest::newRow("3: write key 512 cannot be named")
            << 3 << Call([](JxKYRCommand &c) { return c.WriteParam(512, 1); }) << "" << RC_NOT_SUPPORTED;
        // Keys 250 through 255 are six keys, so the count byte is 06 and not the 10 that was asked
        // for.
        QTest::newRow("2: read 10 from 250 stops at 255") << 2 << Call([](JxKYRCommand &c) {
            std::vector<uint8_t> d;
            return c.ReadParams(250, 10, d);
        }) << "36 FA 06 00" << RC_OK;
        QTest::newRow("3: read 4 from 3") << 3 << Call([](JxKYRCommand &c) {
            std::vector<uint8_t> d;
            return c.ReadParams(3, 4, d);
        }) << "36 03 04 00" << RC_OK;
        // Keys 0 through 255 are 256 keys, which does not fit a count byte. The row expects it to
        // appear as 00.
        QTest::newRow("2: read 300 from 0 gives count byte 0") << 2 << Call([](JxKYRCommand &c) {
            std::vector<uint8_t> d;
            return c.ReadParams(0, 300, d);
        }) << "36 00 00 00" << RC_OK;
        QTest::newRow("2: read from key 256 is not offered") << 2 << Call([](JxKYRCommand &c) {
            std::vector<uint8_t> d;
            return c.ReadParams(256, 1, d);
        }) << "" << RC_NOT_SUPPORTED;
        QTest::newRow("2: page") << 2 << Call([](JxKYRCommand &c) { return c.SelectParamPage(0x0102); }) << "3E 02 01"
                                 << RC_OK;
        QTest::newRow("3: page is parameter 0x44")
            << 3 << Call([](JxKYRCommand &c) { return c.SelectParamPage(2); }) << "31 C0 44 02 00" << RC_OK;
        QTest::newRow("2: trigger") << 2 << Call([](JxKYRCommand &c) { return c.SendTrigger(); }) << "54" << RC_OK;
        QTest::newRow("3: trigger is parameter 0x4B = 1")
            << 3 << Call([](JxKYRCommand &c) { return c.SendTrigger(); }) << "31 C0 4B 01 00" << RC_OK;
        // 'V' is 0x56, and the index byte follows it. blockIndex checks how the echo of that index
        // is handled in the reply.
        QTest::newRow("2: block 5") << 2 << Call([](JxKYRCommand &c) {
            std::vector<uint8_t> d;
            return c.ReadParamBlock(5, d);
        }) << "56 05" << RC_OK;
        // 'W' (0x57) carries flag 1 and 'X' (0x58) carries flag 0 in family 2. Family 3 instead
        // puts '1' followed by C0 or 40.
        QTest::newRow("2: list, flag 1, key 600 dropped")
            << 2 << Call([](JxKYRCommand &c) { return c.WriteParamList(kList, 1); })
            << "57 03 01 00 FE 01 00 2C 02 00" << RC_OK;
        QTest::newRow("2: list, flag 0") << 2 << Call([](JxKYRCommand &c) { return c.WriteParamList(kList, 0); })
                                         << "58 03 01 00 FE 01 00 2C 02 00" << RC_OK;
        QTest::newRow("3: list, flag 1") << 3 << Call([](JxKYRCommand &c) { return c.WriteParamList(kList, 1); })
                                         << "31 C0 03 01 00 FE 01 00 2C 02 00" << RC_OK;
        QTest::newRow("3: list, flag 0") << 3 << Call([](JxKYRCommand &c) { return c.WriteParamList(kList, 0); })
                                         << "31 40 03 01 00 FE 01 00 2C 02 00" << RC_OK;
        QTest::newRow("2: list of low keys only has no escape")
            << 2 << Call([](JxKYRCommand &c) { return c.WriteParamList({{1, 0x0A0B}, {2, 3}}, 1); })
            << "57 01 0B 0A 02 03 00" << RC_OK;
        // An empty list returns RC_OK without any request, unlike keys that cannot be named, which
        // give RC_NOT_SUPPORTED.
        QTest::newRow("2: empty list sends nothing")
            << 2 << Call([](JxKYRCommand &c) { return c.WriteParamList({}, 1); }) << "" << RC_OK;
        QTest::newRow("3: empty list sends nothing")
            << 3 << Call([](JxKYRCommand &c) { return c.WriteParamList({}, 0); }) << "" << RC_OK;
        QTest::newRow("2: reserved") << 2 << Call([](JxKYRCommand &c) {
            // The downcast is sound only because command(2) built a JxRwCommand. It must stay
            // paired with family 2 in this row.
            return static_cast<JxRwCommand &>(c).ReservedOp();
        }) << "" << RC_NOT_SUPPORTED;
        QTest::newRow("3: reserved") << 3 << Call([](JxKYRCommand &c) {
            return static_cast<JxDnCommand &>(c).ReservedOp();
        }) << "" << RC_NOT_SUPPORTED;
    }

    void requests()
    {
        using Call = std::function<int(JxKYRCommand &)>;
        QFETCH(int, family);
        QFETCH(Call, call);
        QFETCH(QString, payload);
        QFETCH(int, result);
        // The emulator is switched to the family under test, so that it answers the requests the
        // way that family expects.
        emu::setRwDnFamily(dev(), family);
        std::unique_ptr<JxKYRCommand> cmd = command(family);
        QCOMPARE(call(*cmd), result);
        // An empty payload means that no request of any kind reached the device. Checking only the
        // 0xB0 tunnel would not be enough.
        if (payload.isEmpty())
            QCOMPARE(dev().requestCount(), size_t(0));
        else
            QCOMPARE(tunnelled(), QStringList{payload});
    }

    // One request on the wire, worked out by hand: main unit F101, host
    // F010, sequence 1, type 8, port 0, 0xB0, inner '1', FE 01 00 20 34 12.
    void writeParamFrame()
    {
        // The packet sequence is a global that carries over between tests. Resetting it makes this
        // frame use sequence 1; without the reset the expected bytes would depend on which tests
        // ran earlier.
        g_ucPacketSeq = 0;
        JxRwCommand cmd(m_peer.get());
        cmd.AddressMainUnit(1);
        QCOMPARE(cmd.WriteParam(0x120, 0x1234), RC_OK);
        QCOMPARE(qs(dev().requests().at(0).frame),
                 QString("A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 01 08 00 00 B0 31 FE 01 00 20 34 12 71 5A"));
        // The emulator must also have stored 0x1234 under the escaped key 0x120, not just received
        // the bytes.
        QCOMPARE(emu::params(dev()), (std::map<uint16_t, uint16_t>{{0x120, 0x1234}}));
    }

    // Writes land where they should on the emulated processor, and a read
    // hands back the values in key order.
    void writeThenRead_data()
    {
        QTest::addColumn<int>("family");
        QTest::newRow("family 2") << 2;
        QTest::newRow("family 3") << 3;
    }

    void writeThenRead()
    {
        QFETCH(int, family);
        emu::setRwDnFamily(dev(), family);
        std::unique_ptr<JxKYRCommand> cmd = command(family);
        // Key 256 is written through the list and never read back. It shows that the escape
        // reaches keys above 255 in both families.
        QCOMPARE(cmd->WriteParamList({{250, 0x1111}, {255, 0x2222}, {256, 0x3333}}, 1), RC_OK);
        QCOMPARE(cmd->WriteParam(251, 0xABCD), RC_OK);
        std::vector<uint8_t> data;
        QCOMPARE(cmd->ReadParams(250, 10, data), RC_OK);
        // The six keys 250 to 255 come back as twelve bytes, low byte first. They are 250=0x1111,
        // 251=0xABCD (written after the list), 252 to 254 unset and read as zero, and 255=0x2222.
        QCOMPARE(qs(data), QString("11 11 CD AB 00 00 00 00 00 00 22 22"));
        QCOMPARE(emu::params(dev()).at(256), uint16_t(0x3333));
    }

    // The block read checks the index the reply starts with; a wrong one is
    // reported, its data still handed over.
    void blockIndex_data()
    {
        QTest::addColumn<QString>("replyData");   // after status and echo
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("data");
        QTest::newRow("index matches") << "05 01 02 03" << RC_OK << "01 02 03";
        QTest::newRow("index only") << "05" << RC_OK << "";
        QTest::newRow("other index") << "09 01 02" << RC_REPLY_INDEX_MISMATCH << "01 02";
        QTest::newRow("nothing after the echo") << "" << RC_REPLY_INDEX_MISMATCH << "";
    }

    void blockIndex()
    {
        QFETCH(QString, replyData);
        QFETCH(int, result);
        QFETCH(QString, data);
        // The reply starts with the echo 'V', and the row's bytes follow it. The handler therefore
        // controls only the index and the data.
        std::vector<uint8_t> reply = {'V'};
        const std::vector<uint8_t> rest = hex(replyData.toStdString());
        reply.insert(reply.end(), rest.begin(), rest.end());
        emu::setSubCommandHandler(dev(), 0xB0, 'V',
                                  [reply](emu::Device &, const emu::Request &) { return emu::Reply::ok(reply); });
        for (int family : {2, 3}) {
            // out is preloaded with 0xEE, and no row expects that byte back, so each call must
            // replace the contents rather than append to them, even when the index does not match.
            std::vector<uint8_t> out = {0xEE};
            QCOMPARE(command(family)->ReadParamBlock(5, out), result);
            QCOMPARE(qs(out), data);
        }
    }

    // The echo is compared for every inner byte but 'W' and 'X'.
    void echoRules()
    {
        // A reply whose single byte 00 matches none of the inner bytes. The result then shows
        // which inner bytes have their echo compared.
        const auto wrongEcho = [](emu::Device &, const emu::Request &) { return emu::Reply::ok({0x00}); };
        for (uint8_t inner : {uint8_t('W'), uint8_t('X'), uint8_t('1'), uint8_t('T')})
            emu::setSubCommandHandler(dev(), 0xB0, inner, wrongEcho);
        JxRwCommand cmd(m_peer.get());
        cmd.AddressMainUnit(1);
        // Family 2 sends lists with 'W' and 'X', which are not compared, so the wrong echo still
        // yields RC_OK.
        QCOMPARE(cmd.WriteParamList(kList, 1), RC_OK);
        QCOMPARE(cmd.WriteParamList(kList, 0), RC_OK);
        QCOMPARE(cmd.WriteParam(1, 2), RC_REPLY_COMMAND_MISMATCH);
        QCOMPARE(cmd.SendTrigger(), RC_REPLY_COMMAND_MISMATCH);
        JxDnCommand dn(m_peer.get());
        dn.AddressMainUnit(1);
        QCOMPARE(dn.WriteParamList(kList, 1), RC_REPLY_COMMAND_MISMATCH);   // family 3 writes lists with '1'
    }

    void deviceStatusIsTheResult()
    {
        // The fault makes 0xB0 replies carry status 7. The test expects that status itself as the
        // result, and no data to be filled in.
        dev().addFault(emu::Fault::status(7).forCommand(0xB0));
        std::vector<uint8_t> data;
        QCOMPARE(command(2)->ReadParams(0, 2, data), 7);
        QVERIFY(data.empty());
    }

    // Slot 0 of both function sets: 42 bytes at 0x800 from the main unit, in
    // packet-length pieces.
    void capabilityBlock_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("packetLength");
        QTest::addColumn<QStringList>("reads");
        // With packets of 512, all 42 bytes fit one read, and 0x2A is 42. With packets of 16 there
        // are three reads: 16 bytes at 0x800, 16 at 0x810, and the remaining 10 at 0x820.
        QTest::newRow("family 2, one piece") << 2 << 512 << QStringList{"00 08 00 00 2A 00 00 00"};
        QTest::newRow("family 3, pieces of 16")
            << 3 << 16 << QStringList{"00 08 00 00 10 00 00 00", "10 08 00 00 10 00 00 00", "20 08 00 00 0A 00 00 00"};
    }

    void capabilityBlock()
    {
        QFETCH(int, family);
        QFETCH(int, packetLength);
        QFETCH(QStringList, reads);
        std::vector<uint8_t> block(42);
        // Each byte gets a distinct value, so a piece stored at the wrong offset makes the
        // std::equal check fail.
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = uint8_t(0xC0 + i);
        emu::setRwDnCapabilityBlock(dev(), block);
        std::unique_ptr<JxKYRFunc> func;
        // release hands the raw peer to the function set and leaves m_peer null.
        if (family == 2)
            func = std::make_unique<JxRwFunc>(m_peer.release(), uint16_t(packetLength), 1);
        else
            func = std::make_unique<JxDnFunc>(m_peer.release(), uint16_t(packetLength), 1);
        CapabilityBlock out{};
        QCOMPARE(func->ReadCapabilities(out), RC_OK);
        QVERIFY(std::equal(out.begin(), out.end(), block.begin()));
        QStringList sent;
        for (const emu::RequestRecord &r : dev().requests()) {
            // Every read must be command 0x61 sent to the main unit, whatever the family.
            QCOMPARE(r.command, uint8_t(0x61));
            QCOMPARE(r.unit, int(emu::UnitMain));
            sent << qs(r.payload);
        }
        QCOMPARE(sent, reads);
    }

    // A short reply is no block: the record stays as it was.
    void capabilityBlockShortReply()
    {
        // 41 bytes is one short of the 42-byte block. Because of always, every 0x61 reply is cut
        // short, whichever read happens to come first.
        dev().addFault(emu::Fault::shortBody(41).forCommand(0x61).always());
        JxRwFunc func(m_peer.release(), 512, 1);
        CapabilityBlock out;
        // Filling the record with 0x5A makes any partial copy visible at either end of the block.
        out.fill(0x5A);
        QCOMPARE(func.ReadCapabilities(out), RC_REPLY_DATA_SHORT);
        QCOMPARE(out[0], uint8_t(0x5A));
        QCOMPARE(out[41], uint8_t(0x5A));
    }

    void emulatorFixture()
    {
        std::string why;
        // The fixture text sets family 3, key 300, block 4 and the capability bytes in one load.
        // why receives the reason if the load fails, and QVERIFY2 prints it.
        QVERIFY2(dev().loadFixtureText("rwdnfamily 3\nparam 300 0x1234\nparamblock 4 AABB\nrwdncaps 0102\n", &why),
                 why.c_str());
        QCOMPARE(emu::params(dev()).at(300), uint16_t(0x1234));
        // Only two capability bytes were given, so the third register reads as zero.
        QCOMPARE(qs(dev().readRegisters(0x800, 3)), QString("01 02 00"));
        std::vector<uint8_t> data;
        QCOMPARE(command(3)->ReadParamBlock(4, data), RC_OK);
        QCOMPARE(qs(data), QString("AA BB"));
        // Key 512 cannot be named in family 3, so the fixture loader rejects it as well.
        QVERIFY(!dev().loadFixtureText("param 512 1\n", &why));
    }

    // The other family slots are the base's: nothing is sent.
    void otherSlotsAreTheBase()
    {
        // These slots are expected to return RC_NOT_SUPPORTED without sending anything.
        // requestCount confirms that nothing reached the device.
        JxDnFunc func(m_peer.release(), 512, 1);
        std::vector<uint16_t> sources;
        QCOMPARE(func.ReadSourceList(sources), RC_NOT_SUPPORTED);
        QCOMPARE(func.WriteFile("FMCU", 4, 0, nullptr, 1), RC_NOT_SUPPORTED);
        QCOMPARE(func.CommitUserModes(), RC_NOT_SUPPORTED);
        QCOMPARE(dev().requestCount(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(RwDnTest)
#include "rwdn_test.moc"
