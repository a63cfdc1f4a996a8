#include "Protocol/JxBackendPacket.h"
#include "Protocol/Common/ResultCodes.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <algorithm>
#include <vector>

using testsupport::hex;
using testsupport::toHex;

// Every byte string below was worked out by hand from the packet layout:
// dest LE16, source 10 F0, 10, sequence, type, port, 00, command, payload, XOR.
class PacketTest : public QObject
{
    Q_OBJECT

    static std::vector<uint8_t> build(const JxBackendPacket &packet, uint8_t command,
                                      const std::vector<uint8_t> &payload)
    {
        std::vector<uint8_t> out(payload.size() + kPacketOverhead + 16, 0xEE);
        uint32_t length = 0;
        packet.Build(command, payload.empty() ? nullptr : payload.data(), uint32_t(payload.size()), out.data(),
                     length);
        out.resize(length);
        return out;
    }

    static std::vector<uint8_t> frame(const std::vector<uint8_t> &packet)
    {
        std::vector<uint8_t> out(packet.size() * 2 + kFrameOverhead);
        uint32_t length = 0;
        BuildFrame(packet.data(), uint32_t(packet.size()), out.data(), length);
        out.resize(length);
        return out;
    }

    // Both unstuffing variants must agree; returns the 32-bit one's result.
    static std::vector<uint8_t> unstuff(const std::vector<uint8_t> &frameBytes)
    {
        std::vector<uint8_t> wide(frameBytes.size());
        uint32_t wideLength = 12345;
        UnstuffFrame(frameBytes.data(), uint32_t(frameBytes.size()), wide.data(), wideLength);
        wide.resize(wideLength);

        std::vector<uint8_t> narrow(frameBytes.size());
        int16_t narrowLength = 12345;
        UnstuffFrame(frameBytes.data(), int16_t(frameBytes.size()), narrow.data(), narrowLength);
        narrow.resize(size_t(narrowLength));
        if (narrow != wide)
            qWarning("16-bit variant gave %s", toHex(narrow).c_str());
        return narrow == wide ? wide : std::vector<uint8_t>{0xDE, 0xAD};
    }

private slots:
    void sequenceStartsAtOneAndWraps()
    {
        g_ucPacketSeq = 0;
        JxBackendPacket first(0xF100, 0xF100, 8, 0, 0);
        QCOMPARE(int(first.Sequence()), 1);
        QCOMPARE(int(build(first, 0x82, {})[5]), 1);
        for (int n = 2; n <= 255; ++n)
            JxBackendPacket(0xF100, 0xF100, 8, 0, 0);
        JxBackendPacket p256(0xF100, 0xF100, 8, 0, 0);
        QCOMPARE(int(p256.Sequence()), 0);
        QCOMPARE(int(build(p256, 0x82, {})[5]), 0);
        JxBackendPacket p257(0xF100, 0xF100, 8, 0, 0);
        QCOMPARE(int(p257.Sequence()), 1);
        QCOMPARE(int(g_ucPacketSeq.load()), 1);
    }

    // Each row: the counter before construction, the addressing, the command
    // and payload, and the packet and frame as they must go on the link.
    void buildAndFrame_data()
    {
        QTest::addColumn<int>("seqBefore");
        QTest::addColumn<int>("destination");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("packet");
        QTest::addColumn<QString>("frame");

        // No payload: 11 bytes; XOR of the header 00^F1^10^F0^10^01^08^00^00^82 = 8A.
        QTest::newRow("device info, no payload")
            << 0 << 0xF100 << 8 << 0 << 0x82 << ""
            << "00 F1 10 F0 10 01 08 00 00 82 8A"
            << "A5 A5 A5 A5 A5 A5 A5 A5  00 F1 10 F0 10 01 08 00 00 82 8A  5A";
        // The four escapes in payload order; header XOR 91, then ^5A^5B^A5^A6 = 93.
        QTest::newRow("payload with the four escaped bytes")
            << 0x0F << 0xEFFF << 0 << 1 << 0x60 << "5A 5B A5 A6"
            << "FF EF 10 F0 10 10 00 01 00 60 5A 5B A5 A6 93"
            << "A5 A5 A5 A5 A5 A5 A5 A5  FF EF 10 F0 10 10 00 01 00 60 5B 02 5B 01 A6 02 A6 01 93  5A";
        // The XOR byte is stuffed like any other: 8A ^ D0 = 5A.
        QTest::newRow("XOR byte that needs an escape")
            << 0 << 0xF100 << 8 << 0 << 0x82 << "D0"
            << "00 F1 10 F0 10 01 08 00 00 82 D0 5A"
            << "A5 A5 A5 A5 A5 A5 A5 A5  00 F1 10 F0 10 01 08 00 00 82 D0 5B 02  5A";
        // Sequence 0xA5 and destination 0x5AA6 put escapes into the header.
        // XOR: A6^5A=FC ^10=EC ^F0=1C ^10=0C ^A5=A9 ^03=AA ^02=A8 ^00 ^A0=08, ^0B=03.
        QTest::newRow("escapes inside the header")
            << 0xA4 << 0x5AA6 << 3 << 2 << 0xA0 << "0B"
            << "A6 5A 10 F0 10 A5 03 02 00 A0 0B 03"
            << "A5 A5 A5 A5 A5 A5 A5 A5  A6 01 5B 02 10 F0 10 A6 02 03 02 00 A0 0B 03  5A";
    }

    void buildAndFrame()
    {
        QFETCH(int, seqBefore);
        QFETCH(int, destination);
        QFETCH(int, type);
        QFETCH(int, port);
        QFETCH(int, command);
        QFETCH(QString, payload);
        QFETCH(QString, packet);
        QFETCH(QString, frame);

        g_ucPacketSeq = uint8_t(seqBefore);
        JxBackendPacket p{uint16_t(destination), uint16_t(destination), uint8_t(type), uint8_t(port), 0};
        const std::vector<uint8_t> built = build(p, uint8_t(command), hex(payload.toStdString()));
        QCOMPARE(toHex(built), toHex(hex(packet.toStdString())));
        QCOMPARE(int(built.size()), int(hex(payload.toStdString()).size()) + 11);

        const std::vector<uint8_t> framed = this->frame(built);
        QCOMPARE(toHex(framed), toHex(hex(frame.toStdString())));
        // 0x5A only as the last byte, 0xA5 only in the opening run.
        QCOMPARE(std::count(framed.begin(), framed.end() - 1, g_ucFrameEnd), 0L);
        QCOMPARE(std::count(framed.begin() + 8, framed.end(), g_ucFrameStart), 0L);

        QCOMPARE(toHex(unstuff(framed)), toHex(built));

        // The engine's one-pass build gives the same frame wherever the
        // payload is split between the request header and its data.
        const std::vector<uint8_t> bytes = hex(payload.toStdString());
        for (size_t cut = 0; cut <= bytes.size(); ++cut) {
            std::vector<uint8_t> out(2 * (bytes.size() + kPacketOverhead) + kFrameOverhead, 0xEE);
            const uint32_t n = p.BuildFrame(uint8_t(command), bytes.data(), uint32_t(cut), bytes.data() + cut,
                                            uint32_t(bytes.size() - cut), out.data());
            out.resize(n);
            QCOMPARE(toHex(out), toHex(hex(frame.toStdString())));
        }
    }

    // The escapes are decided per byte and, where no framing value occurs,
    // eight bytes at a time: lengths and alignments around the word size,
    // dense with the four framing values, against the escape table written
    // out byte by byte here.
    void stuffingMatchesTheTable()
    {
        auto reference = [](const std::vector<uint8_t> &in) {
            std::vector<uint8_t> out;
            for (uint8_t b : in) {
                switch (b) {
                case 0x5A: out.insert(out.end(), {0x5B, 0x02}); break;
                case 0x5B: out.insert(out.end(), {0x5B, 0x01}); break;
                case 0xA5: out.insert(out.end(), {0xA6, 0x02}); break;
                case 0xA6: out.insert(out.end(), {0xA6, 0x01}); break;
                default: out.push_back(b);
                }
            }
            return out;
        };
        const uint8_t special[] = {0x5A, 0x5B, 0xA5, 0xA6, 0x01, 0x02};
        uint32_t seed = 12345;
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
        for (int round = 0; round < 400; ++round) {
            const size_t length = size_t(next() % 70);
            const size_t offset = size_t(next() % 8);
            std::vector<uint8_t> storage(offset + length);
            for (size_t i = 0; i < length; ++i)
                storage[offset + i] = next() % 3 == 0 ? uint8_t(next()) : special[next() % 6];
            const std::vector<uint8_t> in(storage.begin() + long(offset), storage.end());

            std::vector<uint8_t> out(2 * length + 8, 0xEE);
            uint32_t outLength = 0;
            StuffBytes(storage.data() + offset, uint32_t(length), out.data(), outLength);
            out.resize(outLength);
            QCOMPARE(toHex(out), toHex(reference(in)));

            std::vector<uint8_t> back(out.size() + 8, 0xEE);
            back.resize(UnstuffBody(out.data(), uint32_t(out.size()), back.data()));
            QCOMPARE(toHex(back), toHex(in));

            uint8_t x = 0;
            for (uint8_t b : in)
                x ^= b;
            QCOMPARE(int(XorChecksum(storage.data() + offset, uint32_t(length))), int(x));
        }
    }

    void everyByteValueSurvivesFraming()
    {
        std::vector<uint8_t> payload;
        for (int round = 0; round < 2; ++round)
            for (int b = 0; b < 256; ++b)
                payload.push_back(uint8_t(b));
        JxBackendPacket p(0x0123, 0x0123, 1, 0, 0);
        const std::vector<uint8_t> built = build(p, 0x71, payload);
        const std::vector<uint8_t> framed = frame(built);
        // 4 escaped values x 2 rounds, plus the XOR byte if it is one of them.
        QVERIFY(framed.size() >= built.size() + 8 + 9);
        QCOMPARE(std::count(framed.begin(), framed.end() - 1, g_ucFrameEnd), 0L);
        QCOMPARE(unstuff(framed), built);
    }

    void unstuffing_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("packet");

        const char *clean = "A5 A5 A5 A5 A5 A5 A5 A5  FF EF 10 F0 10 10 00 01 00 60 5B 02 5B 01 A6 02 A6 01 93  5A";
        const char *packet = "FF EF 10 F0 10 10 00 01 00 60 5A 5B A5 A6 93";
        QTest::newRow("clean frame") << clean << packet;
        QTest::newRow("extra leading A5 and trailing 5A")
            << "A5 A5 A5 A5 A5 A5 A5 A5 A5 A5 A5  FF EF 10 F0 10 10 00 01 00 60 5B 02 5B 01 A6 02 A6 01 93  5A 5A 5A"
            << packet;
        QTest::newRow("no opening run, no end byte") << "FF EF 10 F0 10 10 00 01 00 60 5B 02 5B 01 A6 02 A6 01 93"
                                                      << packet;
        // An escape byte followed by anything else is copied and the next
        // byte is read normally: 5B 03 stays, A6 then 5B 02 gives A6 5A.
        QTest::newRow("unknown escapes copied") << "A5 5B 03 A6 5B 02 11 5A" << "5B 03 A6 5A 11";
        QTest::newRow("escape byte last in body") << "A5 A5 12 5B 5A" << "12 5B";
        QTest::newRow("only start bytes") << "A5 A5 A5 A5 A5 A5 A5 A5" << "";
        QTest::newRow("start bytes and end byte") << "A5 A5 A5 A5 A5 A5 A5 A5 5A" << "";
        QTest::newRow("empty frame") << "" << "";
        // Nothing but end bytes after the opening byte: the body is the rest of
        // the frame and never reaches past its end.
        QTest::newRow("end bytes only after one A5") << "A5 5A 5A" << "5A 5A";
        QTest::newRow("single A5") << "A5" << "";
        QTest::newRow("single 5A") << "5A" << "5A";
    }

    void unstuffing()
    {
        QFETCH(QString, frame);
        QFETCH(QString, packet);
        // Exact-size input, so the sanitizer sees any read past the frame.
        QCOMPARE(toHex(unstuff(hex(frame.toStdString()))), toHex(hex(packet.toStdString())));
    }

    void narrowUnstuffRejectsNegativeLength()
    {
        const std::vector<uint8_t> frameBytes = hex("A5 12 34 5A");
        uint8_t out[8] = {};
        int16_t length = 99;
        UnstuffFrame(frameBytes.data(), int16_t(-3), out, length);
        QCOMPARE(int(length), 0);
    }

    // Packet: expected source = destination, given port and mode, sequence 0x42,
    // command 0x82. Reply: dest LE, source LE, 10, seq, type, port, 00, cmd, status, data, XOR.
    void replyCheck_data()
    {
        QTest::addColumn<int>("expectedSource");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("checkSource");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");

        // main unit: type 8, port 0
        QTest::newRow("good reply") << 0xF100 << 0 << 0 << true << "10 F0 00 F1 10 42 08 00 00 82 00 AA BB 77"
                                    << RC_OK << 0 << "00 AA BB";
        QTest::newRow("wrong XOR byte accepted") << 0xF100 << 0 << 0 << true
                                                 << "10 F0 00 F1 10 42 08 00 00 82 00 AA BB 00" << RC_OK << 0
                                                 << "00 AA BB";
        QTest::newRow("12 bytes: status only") << 0xF100 << 0 << 0 << true << "10 F0 00 F1 10 42 08 00 00 82 07 7F"
                                               << RC_OK << 7 << "07";
        QTest::newRow("11 bytes: no body") << 0xF100 << 0 << 0 << true << "10 F0 00 F1 10 42 08 00 00 82 05"
                                           << RC_OK << 5 << "";
        QTest::newRow("10 bytes too short") << 0xF100 << 0 << 0 << true << "10 F0 00 F1 10 42 08 00 00 82"
                                            << RC_REPLY_TOO_SHORT << -1 << "";
        QTest::newRow("empty reply") << 0xF100 << 0 << 0 << true << "" << RC_REPLY_TOO_SHORT << -1 << "";
        QTest::newRow("destination F011") << 0xF100 << 0 << 0 << true << "11 F0 00 F1 10 42 08 00 00 82 00 00"
                                          << RC_REPLY_NOT_FOR_HOST << -1 << "";
        QTest::newRow("sequence reported before destination")
            << 0xF100 << 0 << 0 << true << "11 F0 00 F1 10 43 08 00 00 82 00 00" << RC_REPLY_SEQUENCE_MISMATCH << -1
            << "";
        QTest::newRow("destination reported before source")
            << 0xF100 << 0 << 0 << true << "11 F0 01 F1 10 42 08 00 00 82 00 00" << RC_REPLY_NOT_FOR_HOST << -1 << "";
        QTest::newRow("wrong command") << 0xF100 << 0 << 0 << true << "10 F0 00 F1 10 42 08 00 00 83 00 00"
                                       << RC_REPLY_COMMAND_MISMATCH << -1 << "";
        QTest::newRow("source reported before command")
            << 0xF100 << 0 << 0 << true << "10 F0 01 F1 10 42 08 00 00 83 00 00" << RC_REPLY_SOURCE_MISMATCH << -1
            << "";
        QTest::newRow("type 8 other device, check on") << 0xF100 << 0 << 0 << true
                                                       << "10 F0 01 F1 10 42 08 00 00 82 00 00"
                                                       << RC_REPLY_SOURCE_MISMATCH << -1 << "";
        QTest::newRow("type 8 other device, check off")
            << 0xF100 << 0 << 0 << false << "10 F0 01 F1 10 42 08 00 00 82 00 00" << RC_OK << 0 << "00";
        QTest::newRow("type 8 other port, check off")
            << 0xF100 << 0 << 0 << false << "10 F0 00 F1 10 42 08 01 00 82 00 00" << RC_REPLY_SOURCE_MISMATCH << -1
            << "";
        // transmitter card: type 0, port 1; the whole 16-bit source is compared
        QTest::newRow("type 0 same port") << 0xEFFF << 1 << 0 << true << "10 F0 FF EF 10 42 00 01 00 82 00 00"
                                          << RC_OK << 0 << "00";
        QTest::newRow("type 0 other port") << 0xEFFF << 1 << 0 << true << "10 F0 FF EF 10 42 00 02 00 82 00 00"
                                           << RC_REPLY_SOURCE_MISMATCH << -1 << "";
        QTest::newRow("type 0 source differs in bit 12")
            << 0xEFFF << 1 << 0 << true << "10 F0 FF FF 10 42 00 01 00 82 00 00" << RC_REPLY_SOURCE_MISMATCH << -1
            << "";
        QTest::newRow("type 2 port not compared") << 0xEFFF << 1 << 0 << true
                                                  << "10 F0 FF EF 10 42 02 07 00 82 00 00" << RC_OK << 0 << "00";
        // types 1 and 3: the low 12 bits are the address, bits 12-13 a port
        QTest::newRow("type 1 mode 0 source differs in bits 12-15")
            << 0x0123 << 0 << 0 << true << "10 F0 23 F1 10 42 01 09 00 82 00 00" << RC_OK << 0 << "00";
        QTest::newRow("type 1 mode 0 other address, check on")
            << 0x0123 << 0 << 0 << true << "10 F0 24 01 10 42 01 00 00 82 00 00" << RC_REPLY_SOURCE_MISMATCH << -1
            << "";
        QTest::newRow("type 1 mode 0 other address, check off")
            << 0x0123 << 0 << 0 << false << "10 F0 24 01 10 42 01 00 00 82 00 00" << RC_OK << 0 << "00";
        QTest::newRow("type 3 mode 1 same port") << 0x0123 << 3 << 1 << true
                                                 << "10 F0 23 11 10 42 03 03 00 82 00 00" << RC_OK << 0 << "00";
        QTest::newRow("type 3 mode 1 other port, check off")
            << 0x0123 << 3 << 1 << false << "10 F0 23 01 10 42 03 02 00 82 00 00" << RC_REPLY_SOURCE_MISMATCH << -1
            << "";
        QTest::newRow("type 3 mode 1 other address, check on")
            << 0x0123 << 3 << 1 << true << "10 F0 25 01 10 42 03 03 00 82 00 00" << RC_REPLY_SOURCE_MISMATCH << -1
            << "";
        QTest::newRow("type 1 mode 2: no source or port rule")
            << 0x0123 << 3 << 2 << true << "10 F0 FF FF 10 42 01 09 00 82 00 00" << RC_OK << 0 << "00";
    }

    void replyCheck()
    {
        QFETCH(int, expectedSource);
        QFETCH(int, port);
        QFETCH(int, mode);
        QFETCH(bool, checkSource);
        QFETCH(QString, reply);
        QFETCH(int, result);
        QFETCH(int, status);
        QFETCH(QString, body);

        g_ucPacketSeq = 0x41;
        const JxBackendPacket p{uint16_t(expectedSource), uint16_t(expectedSource), 8, uint8_t(port),
                                uint16_t(mode)};
        QCOMPARE(int(p.Sequence()), 0x42);
        const std::vector<uint8_t> bytes = hex(reply.toStdString());
        std::vector<uint8_t> bodyOut(bytes.size() + 1, 0xEE);
        uint32_t bodyLength = 999;
        uint8_t statusOut = 0xEE;
        const int rc = p.Check(bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size()), 0x82, bodyOut.data(),
                               bodyLength, statusOut, checkSource ? 1 : 0);
        QCOMPARE(rc, result);
        if (result != RC_OK) {
            // a failed check hands nothing back
            QCOMPARE(int(bodyLength), 999);
            QCOMPARE(int(statusOut), 0xEE);
            return;
        }
        QCOMPARE(int(statusOut), status);
        bodyOut.resize(bodyLength);
        QCOMPARE(toHex(bodyOut), toHex(hex(body.toStdString())));
    }

    // A retry resends the same frame; the reply to either attempt carries the
    // same number and passes the same packet's check. A packet made in between
    // does not spoil the first packet's check: each packet keeps its own number.
    void retryKeepsSequence()
    {
        g_ucPacketSeq = 0x41;
        const JxBackendPacket p(0xF100, 0xF100, 8, 0, 0);
        const std::vector<uint8_t> first = frame(build(p, 0x82, {}));
        QCOMPARE(frame(build(p, 0x82, {})), first);

        const std::vector<uint8_t> reply = hex("10 F0 00 F1 10 42 08 00 00 82 00 00");
        uint8_t body[16];
        uint32_t bodyLength = 0;
        uint8_t status = 0xFF;
        QCOMPARE(p.Check(reply.data(), uint32_t(reply.size()), 0x82, body, bodyLength, status, 1), RC_OK);
        const JxBackendPacket other(0xF100, 0xF100, 8, 0, 0);
        QCOMPARE(int(other.Sequence()), 0x43);
        QCOMPARE(p.Check(reply.data(), uint32_t(reply.size()), 0x82, body, bodyLength, status, 1), RC_OK);
        QCOMPARE(other.Check(reply.data(), uint32_t(reply.size()), 0x82, body, bodyLength, status, 1),
                 RC_REPLY_SEQUENCE_MISMATCH);
    }

    void checksums()
    {
        const std::string digits = "123456789";
        const auto *d = reinterpret_cast<const uint8_t *>(digits.data());
        QCOMPARE(CalcCrc32(d, 9), 0x2DFD2D88u);
        QCOMPARE(CalcCrc32(reinterpret_cast<const uint8_t *>("abc"), 3), 0xCA6598D0u);
        const uint8_t one = 0x01;
        QCOMPARE(CalcCrc32(&one, 1), 0x77073096u); // table entry 1, no inversion around it
        QCOMPARE(CalcCrc32(d, 0), 0u);
        QCOMPARE(CalcCrc32(nullptr, 5), 0u);

        const std::vector<uint8_t> bytes = hex("12 34 56");
        QCOMPARE(int(XorChecksum(bytes.data(), 3)), 0x70);
        QCOMPARE(int(XorChecksum(bytes.data(), 0)), 0);
    }
};

QTEST_GUILESS_MAIN(PacketTest)
#include "packet_test.moc"
