#include "Protocol/JxBackendPacket.h"
#include "Protocol/Common/ResultCodes.h"
#include "support/FirmwareFileWriter.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <algorithm>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using testsupport::hex;
using testsupport::toHex;

namespace {

// The escape rules written out byte by byte.
std::vector<uint8_t> stuffedByRule(const std::vector<uint8_t> &in)
{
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
}

// A lead (5B, A6) and 01 give the lead, and 02 the byte one below it; a lead
// followed by anything else, or by nothing, stays as it is.
std::vector<uint8_t> unstuffedByRule(const std::vector<uint8_t> &in)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i < in.size(); ++i) {
        const uint8_t b = in[i];
        const bool lead = b == 0x5B || b == 0xA6;
        if (lead && i + 1 < in.size() && (in[i + 1] == 1 || in[i + 1] == 2)) {
            out.push_back(uint8_t(b - (in[i + 1] == 2 ? 1 : 0)));
            ++i;
        } else {
            out.push_back(b);
        }
    }
    return out;
}

// Bytes that end where an inaccessible page begins, so a vector load that
// reads past the input faults instead of reading a neighbour's bytes.
class EdgeOfPage
{
public:
    EdgeOfPage()
    {
        m_page = size_t(::sysconf(_SC_PAGESIZE));
        void *p = ::mmap(nullptr, 2 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_base = p == MAP_FAILED ? nullptr : static_cast<uint8_t *>(p);
        if (m_base != nullptr)
            ::mprotect(m_base + m_page, m_page, PROT_NONE);
    }
    ~EdgeOfPage()
    {
        if (m_base != nullptr)
            ::munmap(m_base, 2 * m_page);
    }
    EdgeOfPage(const EdgeOfPage &) = delete;
    EdgeOfPage &operator=(const EdgeOfPage &) = delete;
    bool ok() const { return m_base != nullptr; }
    // A copy of bytes (at most a page) that ends at the inaccessible page.
    const uint8_t *place(const std::vector<uint8_t> &bytes)
    {
        uint8_t *at = m_base + m_page - bytes.size();
        if (!bytes.empty())
            std::memcpy(at, bytes.data(), bytes.size());
        return at;
    }

private:
    size_t m_page = 0;
    uint8_t *m_base = nullptr;
};

constexpr FramingPath kFramingPaths[] = {FramingPath::Portable, FramingPath::Avx2, FramingPath::Avx512};
const char *const kFramingPathNames[] = {"portable", "AVX2", "AVX-512"};

// Runs every framing path this processor has on the input (placed at the
// edge of a page) and compares with the rules: stuffing, unstuffing, and
// unstuffing up to an end byte placed behind the input followed by more
// bytes. Outputs are exactly as large as promised, followed by guard bytes
// that must stay untouched. Returns an empty text or what went wrong.
std::string framingPathsDiffer(EdgeOfPage &edge, const std::vector<uint8_t> &in)
{
    constexpr size_t kGuard = 80;
    const std::vector<uint8_t> stuffed = stuffedByRule(in);
    const std::vector<uint8_t> unstuffed = unstuffedByRule(in);
    std::vector<uint8_t> framedBody = in;
    framedBody.push_back(0x5A);
    framedBody.insert(framedBody.end(), {0x5B, 0x02, 0x5A});
    // A frame is built piece by piece; nothing behind its end changes.
    std::vector<uint8_t> frame(2 * in.size() + kFrameOverhead + kGuard, 0xEE);
    uint32_t frameLength = 0;
    BuildFrame(edge.place(in), uint32_t(in.size()), frame.data(), frameLength);
    if (frameLength != stuffed.size() + kFrameOverhead ||
        std::count(frame.begin() + frameLength, frame.end(), 0xEE) != long(frame.size() - frameLength))
        return toHex(in) + ": the frame is not followed by untouched bytes";
    for (size_t k = 0; k < 3; ++k) {
        const FramingPath path = kFramingPaths[k];
        if (!FramingPathAvailable(path))
            continue;
        const auto where = [&] {
            return std::string(kFramingPathNames[k]) + ", " + std::to_string(in.size()) + " bytes " + toHex(in) + ": ";
        };
        const uint8_t *input = edge.place(in);
        const auto length = uint32_t(in.size());

        // Bytes between the output and the promised room may be scratch;
        // nothing past the room is touched.
        std::vector<uint8_t> out(2 * in.size() + kGuard, 0xEE);
        const uint32_t written = StuffWith(path, input, length, out.data());
        if (written != stuffed.size() || !std::equal(stuffed.begin(), stuffed.end(), out.begin()))
            return where() + "stuffed " + toHex(std::vector<uint8_t>(out.begin(), out.begin() + written));
        if (std::count(out.begin() + long(2 * in.size()), out.end(), 0xEE) != long(kGuard))
            return where() + "stuffing wrote past twice the input";

        std::vector<uint8_t> back(in.size() + kGuard, 0xEE);
        const uint32_t n = UnstuffWith(path, input, length, back.data());
        if (n != unstuffed.size() || !std::equal(unstuffed.begin(), unstuffed.end(), back.begin()))
            return where() + "unstuffed " + toHex(std::vector<uint8_t>(back.begin(), back.begin() + n));
        if (std::count(back.begin() + long(in.size()), back.end(), 0xEE) != long(kGuard))
            return where() + "unstuffing wrote past the input length";

        // The same bytes with an end byte and more behind them, and alone:
        // the body is what comes before the first end byte, if any.
        for (const std::vector<uint8_t> *available : std::initializer_list<const std::vector<uint8_t> *>{&framedBody, &in}) {
            const auto cut = size_t(std::find(available->begin(), available->end(), 0x5A) - available->begin());
            const std::vector<uint8_t> expected = unstuffedByRule({available->begin(), available->begin() + long(cut)});
            const uint8_t *framed = edge.place(*available);
            std::vector<uint8_t> body(available->size() + kGuard, 0xEE);
            uint32_t bodyLength = 0;
            const uint32_t m =
                UnstuffToFrameEndWith(path, framed, uint32_t(available->size()), body.data(), bodyLength);
            if (bodyLength != cut || m != expected.size() || !std::equal(expected.begin(), expected.end(), body.begin()))
                return where() + "unstuffed to the end byte " + std::to_string(bodyLength) + " bytes: " +
                       toHex(std::vector<uint8_t>(body.begin(), body.begin() + m));
            if (std::count(body.begin() + long(available->size()), body.end(), 0xEE) != long(kGuard))
                return where() + "unstuffing to the end byte wrote past the input";
        }
    }
    return std::string();
}

} // namespace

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
    // out byte by byte (stuffedByRule).
    void stuffingMatchesTheTable()
    {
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
            QCOMPARE(toHex(out), toHex(stuffedByRule(in)));

            std::vector<uint8_t> back(out.size() + 8, 0xEE);
            back.resize(UnstuffBody(out.data(), uint32_t(out.size()), back.data()));
            QCOMPARE(toHex(back), toHex(in));

            uint8_t x = 0;
            for (uint8_t b : in)
                x ^= b;
            QCOMPARE(int(XorChecksum(storage.data() + offset, uint32_t(length))), int(x));
        }
    }

    // The vector paths work on 32 and 64 bytes at once and carry an escape
    // from one block into the next: a framing byte, an escape and an
    // unknown escape at every position of inputs of up to 70 bytes and some
    // beyond two blocks (so across every block edge, and at the very end),
    // then long random runs dense with them; each path the processor has
    // must match the rules exactly.
    void framingPathsAgree()
    {
        EdgeOfPage edge;
        QVERIFY(edge.ok());
        const std::vector<std::vector<uint8_t>> marks = {{0x5A}, {0x5B}, {0xA5}, {0xA6},        {0x5B, 0x01},
                                                         {0xA6, 0x02}, {0x5B, 0x03}, {0xA6, 0x5B, 0x02}};
        std::vector<size_t> lengths;
        for (size_t length = 0; length <= 70; ++length)
            lengths.push_back(length);
        lengths.insert(lengths.end(), {96, 97, 127, 128, 129, 130, 131, 140});
        for (size_t length : lengths) {
            for (size_t at = 0; at < std::max<size_t>(length, 1); ++at) {
                for (const auto &mark : marks) {
                    std::vector<uint8_t> in(length, 0x33);
                    for (size_t k = 0; k < mark.size() && at + k < length; ++k)
                        in[at + k] = mark[k];
                    const std::string fault = framingPathsDiffer(edge, in);
                    QVERIFY2(fault.empty(), fault.c_str());
                }
            }
        }
        const uint8_t special[] = {0x5A, 0x5B, 0xA5, 0xA6, 0x01, 0x02};
        uint32_t seed = 4242;
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
        for (int round = 0; round < 600; ++round) {
            std::vector<uint8_t> in(next() % 700);
            const uint32_t density = next() % 4; // none, some, many, mostly
            for (auto &b : in)
                b = next() % 4 < density ? special[next() % 6] : uint8_t(next());
            const std::string fault = framingPathsDiffer(edge, in);
            QVERIFY2(fault.empty(), fault.c_str());
        }
        for (size_t k = 0; k < 3; ++k)
            qInfo("framing path %s: %s", kFramingPathNames[k],
                  FramingPathAvailable(kFramingPaths[k]) ? "tested" : "not on this processor");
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

        // The eight-bytes-at-a-time CRC against a plain byte-wise one, over
        // every length and start alignment a piece can have, whole and
        // continued piece by piece.
        std::vector<uint8_t> data(1000);
        uint32_t x = 0x9E3779B9u;
        for (uint8_t &b : data) {
            x = x * 1664525u + 1013904223u;
            b = uint8_t(x >> 24);
        }
        for (size_t length : {size_t(1), size_t(7), size_t(8), size_t(9), size_t(17), size_t(1000)}) {
            for (size_t start = 0; start < 8 && start + length <= data.size(); ++start) {
                const uint32_t expected = testsupport::firmwareCrc(data.data() + start, length);
                QCOMPARE(CalcCrc32(data.data() + start, uint32_t(length)), expected);
                for (size_t piece : {size_t(1), size_t(3), size_t(8), size_t(13), size_t(64)}) {
                    uint32_t crc = 0;
                    for (size_t at = 0; at < length; at += piece)
                        crc = UpdateCrc32(crc, data.data() + start + at, std::min(piece, length - at));
                    QCOMPARE(crc, expected);
                }
            }
        }
        // Runs of zeros (the holes of a sparse file) computed, not read.
        const std::vector<uint8_t> zeros((1 << 20) + 3, 0);
        for (uint32_t state : {0u, 1u, 0x2DFD2D88u, 0xFFFFFFFFu}) {
            for (size_t count : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(255), size_t(4097),
                                 zeros.size()})
                QCOMPARE(UpdateCrc32Zeros(state, count), UpdateCrc32(state, zeros.data(), count));
        }
        QCOMPARE(UpdateCrc32(0x1234u, nullptr, 5), 0x1234u);
        QCOMPARE(UpdateCrc32(0x1234u, d, 0), 0x1234u);

        const std::vector<uint8_t> bytes = hex("12 34 56");
        QCOMPARE(int(XorChecksum(bytes.data(), 3)), 0x70);
        QCOMPARE(int(XorChecksum(bytes.data(), 0)), 0);
    }
};

QTEST_GUILESS_MAIN(PacketTest)
#include "packet_test.moc"
