// The processor emulator on its own: hand-written request frames go in over
// a raw socket or the pseudo-terminal, and the reply bytes are compared with
// frames worked out by hand from the wire format. The transports and the
// command engine have their own end-to-end tests against it.

#include "emulator/EmuMd5.h"
#include "emulator/Emulator.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

using testsupport::hex;
using testsupport::openDescriptors;
using testsupport::toHex;

using Bytes = std::vector<uint8_t>;
Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(emu::Fault)

namespace {

using Clock = std::chrono::steady_clock;

int elapsedMs(Clock::time_point since)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Reads from fd until `want` bytes came or the deadline passed; then keeps
// listening `settleMs` for bytes that should not be there. Every read is
// recorded as one piece.
struct Received
{
    Bytes bytes;
    std::vector<size_t> pieces;
    bool closed = false;
    Clock::time_point firstAt;   // when the first piece was read
};

Received readReply(int fd, size_t want, int timeoutMs, int settleMs = 40)
{
    Received r;
    const auto start = Clock::now();
    bool settling = false;
    auto settleStart = start;
    for (;;) {
        int left;
        if (!settling && r.bytes.size() >= want) {
            settling = true;
            settleStart = Clock::now();
        }
        if (settling)
            left = settleMs - elapsedMs(settleStart);
        else
            left = timeoutMs - elapsedMs(start);
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0)
            continue;
        uint8_t buf[70000];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) {
            r.closed = true;
            break;
        }
        if (n < 0)
            break;
        if (r.pieces.empty())
            r.firstAt = Clock::now();
        r.bytes.insert(r.bytes.end(), buf, buf + n);
        r.pieces.push_back(size_t(n));
    }
    return r;
}

int connectTcp(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const Bytes &b)
{
    return ::send(fd, b.data(), b.size(), MSG_NOSIGNAL) == ssize_t(b.size());
}

// A UDP socket of the host side, bound to loopback on a free port.
int udpSocket(uint16_t localPort = 0, const char *bindAddress = "127.0.0.1")
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(localPort);
    ::inet_pton(AF_INET, bindAddress, &a.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    return fd;
}

bool sendUdp(int fd, const char *address, uint16_t port, const Bytes &b)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    return ::sendto(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr *>(&a), sizeof a) == ssize_t(b.size());
}

int openPtySlave(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// Broadcasts must stay inside the private namespace the suite runs in: an
// interface other than loopback means we are on a real network.
bool onlyLoopback()
{
    ifaddrs *list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool only = true;
    for (ifaddrs *i = list; i; i = i->ifa_next)
        if ((i->ifa_flags & IFF_UP) && !(i->ifa_flags & IFF_LOOPBACK))
            only = false;
    ::freeifaddrs(list);
    return only;
}

const char *kStart = "A5 A5 A5 A5 A5 A5 A5 A5 ";

// Memory read of 4 bytes at 0x1000 from the main unit of device 1, seq 7.
Bytes memoryReadRequest()
{
    return hex(std::string(kStart) + "01 F1 10 F0 10 07 08 00 00 61 00 10 00 00 04 00 00 00 7A 5A");
}

} // namespace

class EmulatorTest : public QObject
{
    Q_OBJECT

private:
    // Sends one request over the named link of a fresh emulator loaded with
    // the test fixture and returns what came back.
    // With keepOpen the connection, socket or terminal stays open for the
    // next call, which then sends nothing (fresh: false) and only reads.
    Received exchange(emu::Emulator &emulator, const QString &link, const Bytes &request, size_t want,
                      int timeoutMs = 2000, int settleMs = 40, bool fresh = true)
    {
        const bool keepOpen = settleMs == 0;
        Received r;
        if (fresh) {
            if (link == "tcp")
                m_fd = connectTcp(emulator.port(m_tcp));
            else if (link == "udp")
                m_fd = udpSocket();
            else if (link == "pty")
                m_fd = openPtySlave(emulator.ptyPath(m_pty));
            if (m_fd < 0)
                return r;
            if (link == "tcp")
                sendAll(m_fd, request);
            else if (link == "udp")
                sendUdp(m_fd, "127.0.0.1", emulator.port(m_udp), request);
            else
                ::write(m_fd, request.data(), request.size());
        }
        r = readReply(m_fd, want, timeoutMs, settleMs);
        if (!keepOpen) {
            ::close(m_fd);
            m_fd = -1;
        }
        return r;
    }

    void startAll(emu::Emulator &emulator)
    {
        std::string error;
        QVERIFY2(emulator.device().loadFixture(testsupport::fixturePath("emulator/processor.txt"), &error),
                 error.c_str());
        m_tcp = emulator.openTcp(0, "127.0.0.1", emu::Payload::Framed, &error);
        QVERIFY2(m_tcp >= 0, error.c_str());
        m_udp = emulator.openUdp(0, "0.0.0.0", emu::Payload::Framed, &error);
        QVERIFY2(m_udp >= 0, error.c_str());
        m_pty = emulator.openPty(emu::Payload::Framed, &error);
        QVERIFY2(m_pty >= 0, error.c_str());
        QVERIFY(emulator.port(m_tcp) != 0);
        QVERIFY(emulator.port(m_udp) != 0);
        QVERIFY(QString::fromStdString(emulator.ptyPath(m_pty)).startsWith("/dev/pts/"));
    }

    int m_tcp = -1, m_udp = -1, m_pty = -1;
    int m_fd = -1;

private slots:
    void goldenExchange_data();
    void goldenExchange();
    void replyFaults_data();
    void replyFaults();
    void silenceOnceThenTheRetryIsAnswered();
    void lateAnswer();
    void splitReply_data();
    void splitReply();
    void duplicateReply_data();
    void duplicateReply();
    void dribbledReply_data();
    void dribbledReply();
    void endlessDribbleGivesWayToTheNextRequest_data();
    void endlessDribbleGivesWayToTheNextRequest();
    void refusedDatagramIsNotAnswered();
    void logKeepsTheNewest();
    void md5ChunkByChunk();
    void dropConnection();
    void faultSelection();
    void tcpConnectionsAndStreams();
    void udpBroadcast();
    void addressChange();
    void registerStore();
    void customHandlerStateAndText();
    void fixtureErrors_data();
    void fixtureErrors();
    void stopLeavesNothingOpen();
};

// Every row goes over all three links. Requests and replies are worked out
// by hand: header little-endian, XOR of all packet bytes, then the four
// escapes and the frame bytes around them.
void EmulatorTest::goldenExchange_data()
{
    QTest::addColumn<Bytes>("request");
    QTest::addColumn<Bytes>("reply");

    // Fixture: main unit record 00 00 34 12 5A A5 5B A6 01 02 00.. -> four escapes in the reply.
    QTest::newRow("device info, main unit, first packet")
        << hex(std::string(kStart) + "01 F1 10 F0 10 01 08 00 00 82 8B 5A")
        << hex(std::string(kStart) + "10 F0 01 F1 10 01 08 00 00 82 00"
               " 00 00 34 12 5B 02 A6 02 5B 01 A6 01 01 02 00 00 00 00 00 00 AC 5A");
    QTest::newRow("device info, DSP, no record set answers 16 zeros")
        << hex(std::string(kStart) + "01 F2 10 F0 10 0C 08 00 00 82 85 5A")
        << hex(std::string(kStart) + "10 F0 01 F2 10 0C 08 00 00 82 00"
               " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 85 5A");
    QTest::newRow("device info, transmitter card port 2 at F000 type 0")
        << hex(std::string(kStart) + "00 F0 10 F0 10 09 00 02 00 82 89 5A")
        << hex(std::string(kStart) + "10 F0 00 F0 10 09 00 02 00 82 00"
               " 01 00 02 00 00 00 00 00 00 00 00 00 00 00 00 00 8A 5A");
    QTest::newRow("memory read, unset byte reads as the fill value")
        << memoryReadRequest()
        << hex(std::string(kStart) + "10 F0 01 F1 10 07 08 00 00 61 00 11 22 33 EE 80 5A");
    QTest::newRow("memory write with stuffed data")
        << hex(std::string(kStart) + "01 F1 10 F0 10 08 08 00 00 60 00 20 00 00 02 00 00 00 5B 02 A6 02 BD 5A")
        << hex(std::string(kStart) + "10 F0 01 F1 10 08 08 00 00 60 00 60 5A");
    QTest::newRow("control bits, apply")
        << hex(std::string(kStart) + "01 F1 10 F0 10 0A 08 00 00 A0 0B 02 00 02 A9 5A")
        << hex(std::string(kStart) + "10 F0 01 F1 10 0A 08 00 00 A0 00 A2 5A");
    QTest::newRow("unknown command answers status 1")
        << hex(std::string(kStart) + "01 F1 10 F0 10 0B 08 00 00 99 9A 5A")
        << hex(std::string(kStart) + "10 F0 01 F1 10 0B 08 00 00 99 01 9B 5A");
    QTest::newRow("memory write whose length disagrees with its data: status 2, nothing written")
        << hex(std::string(kStart) + "01 F1 10 F0 10 0D 08 00 00 60 00 20 00 00 03 00 00 00 5B 02 A6 02 B9 5A")
        << hex(std::string(kStart) + "10 F0 01 F1 10 0D 08 00 00 60 02 67 5A");
    QTest::newRow("no unit at F105: no answer")
        << hex(std::string(kStart) + "05 F1 10 F0 10 0E 08 00 00 82 80 5A") << Bytes();
    QTest::newRow("transmitter card address on port 0: no answer")
        << hex(std::string(kStart) + "00 F0 10 F0 10 0F 00 00 00 82 8D 5A") << Bytes();
    QTest::newRow("wrong check byte: no answer")
        << hex(std::string(kStart) + "01 F1 10 F0 10 01 08 00 00 82 8C 5A") << Bytes();
    QTest::newRow("no leading A5: no answer")
        << hex("01 F1 10 F0 10 01 08 00 00 82 8B 5A") << Bytes();
}

void EmulatorTest::goldenExchange()
{
    QFETCH(Bytes, request);
    QFETCH(Bytes, reply);
    for (const QString link : {"tcp", "udp", "pty"}) {
        emu::Emulator emulator;
        startAll(emulator);
        const Received got = exchange(emulator, link, request, reply.empty() ? 1 : reply.size(),
                                      reply.empty() ? 150 : 2000);
        QVERIFY2(got.bytes == reply, qPrintable(link + ": got " + QString::fromStdString(toHex(got.bytes))));
        QVERIFY2(emulator.device().waitForRequests(1, 1000), qPrintable(link));
        const emu::RequestRecord rec = emulator.device().requests().at(0);
        QCOMPARE(rec.frame, request);
        QCOMPARE(rec.answered, !reply.empty());
        QCOMPARE(QString::fromStdString(rec.link), link);
        if (QByteArray(QTest::currentDataTag()).startsWith("memory write with")) {
            QCOMPARE(emulator.device().readRegisters(0x2000, 3), hex("5A A5 EE"));
            QCOMPARE(rec.payload, hex("00 20 00 00 02 00 00 00 5A A5"));
        }
        if (QByteArray(QTest::currentDataTag()).startsWith("memory write whose"))
            QVERIFY(!emulator.device().hasRegister(0x2000));
        if (QByteArray(QTest::currentDataTag()).startsWith("control bits")) {
            const auto bits = emulator.device().controlBits();
            QCOMPARE(bits.size(), size_t(1));
            QCOMPARE(bits[0].unit, int(emu::UnitMain));
            QCOMPARE(bits[0].subCommand, uint8_t(0x0B));
            QCOMPARE(bits[0].mask, uint8_t(0x02));
            QCOMPARE(bits[0].value, uint8_t(0x02));
        }
    }
}

// Fault rows: the memory read of 4 bytes at 0x1000 (seq 7) whose clean reply
// is 10 F0 01 F1 10 07 08 00 00 61 00 11 22 33 EE 80.
void EmulatorTest::replyFaults_data()
{
    QTest::addColumn<emu::Fault>("fault");
    QTest::addColumn<Bytes>("reply");
    const std::string s = kStart;
    QTest::newRow("wrong sequence") << emu::Fault::wrongSequence()
        << hex(s + "10 F0 01 F1 10 08 08 00 00 61 00 11 22 33 EE 8F 5A");
    QTest::newRow("wrong destination") << emu::Fault::wrongDestination()
        << hex(s + "11 F0 01 F1 10 07 08 00 00 61 00 11 22 33 EE 81 5A");
    QTest::newRow("wrong source") << emu::Fault::wrongSource()
        << hex(s + "10 F0 02 F1 10 07 08 00 00 61 00 11 22 33 EE 83 5A");
    QTest::newRow("wrong source given") << emu::Fault::make(emu::Fault::WrongSource, 0x1101)
        << hex(s + "10 F0 01 11 10 07 08 00 00 61 00 11 22 33 EE 60 5A");
    QTest::newRow("wrong port") << emu::Fault::wrongPort()
        << hex(s + "10 F0 01 F1 10 07 08 01 00 61 00 11 22 33 EE 81 5A");
    QTest::newRow("wrong command") << emu::Fault::wrongCommand()
        << hex(s + "10 F0 01 F1 10 07 08 00 00 62 00 11 22 33 EE 83 5A");
    QTest::newRow("status 5 keeps the data") << emu::Fault::status(5)
        << hex(s + "10 F0 01 F1 10 07 08 00 00 61 05 11 22 33 EE 85 5A");
    QTest::newRow("short body, one data byte less") << emu::Fault::shortBody()
        << hex(s + "10 F0 01 F1 10 07 08 00 00 61 00 11 22 33 6E 5A");
    QTest::newRow("short body, one data byte kept") << emu::Fault::shortBody(1)
        << hex(s + "10 F0 01 F1 10 07 08 00 00 61 00 11 7F 5A");
    QTest::newRow("packet cut to 10 bytes") << emu::Fault::truncatePacket()
        << hex(s + "10 F0 01 F1 10 07 08 00 00 61 5A");
    QTest::newRow("no leading A5") << emu::Fault::noLeadingStart()
        << hex("10 F0 01 F1 10 07 08 00 00 61 00 11 22 33 EE 80 5A");
    QTest::newRow("two frames in one piece") << emu::Fault::twoFrames()
        << hex(s + "10 F0 01 F1 10 07 08 00 00 61 00 11 22 33 EE 80 5A"
               + s + "10 F0 01 F1 10 07 08 00 00 61 00 11 22 33 EE 80 5A");
    QTest::newRow("frame and given bytes in one piece") << emu::Fault::twoFrames(hex("A5 A5 01 5A"))
        << hex(s + "10 F0 01 F1 10 07 08 00 00 61 00 11 22 33 EE 80 5A A5 A5 01 5A");
    QTest::newRow("raw reply without end byte") << emu::Fault::rawReply(hex("A5 A5 A5 01 02 03"))
        << hex("A5 A5 A5 01 02 03");
}

void EmulatorTest::replyFaults()
{
    QFETCH(emu::Fault, fault);
    QFETCH(Bytes, reply);
    emu::Emulator emulator;
    startAll(emulator);
    emulator.device().addFault(fault);
    Received got = exchange(emulator, "tcp", memoryReadRequest(), reply.size());
    QVERIFY2(got.bytes == reply, toHex(got.bytes).c_str());
    // Once by default: the next request is answered cleanly.
    QCOMPARE(emulator.device().pendingFaults(), size_t(0));
    got = exchange(emulator, "tcp", memoryReadRequest(), 1);
    QCOMPARE(got.bytes, hex(std::string(kStart) + "10 F0 01 F1 10 07 08 00 00 61 00 11 22 33 EE 80 5A"));
}

void EmulatorTest::silenceOnceThenTheRetryIsAnswered()
{
    emu::Emulator emulator;
    startAll(emulator);
    emulator.device().addFault(emu::Fault::silence());
    const int fd = connectTcp(emulator.port(m_tcp));
    QVERIFY(fd >= 0);
    QVERIFY(sendAll(fd, memoryReadRequest()));
    QVERIFY(readReply(fd, 1, 300).bytes.empty());
    QVERIFY(sendAll(fd, memoryReadRequest()));
    QCOMPARE(readReply(fd, 25, 2000).bytes.size(), size_t(25));
    ::close(fd);
    const auto log = emulator.device().requests();
    QCOMPARE(log.size(), size_t(2));
    QVERIFY(!log[0].answered);
    QCOMPARE(QString::fromStdString(log[0].note), QString("silence"));
    QVERIFY(log[1].answered);
    QCOMPARE(log[0].seq, log[1].seq);
    QCOMPARE(log[0].frame, log[1].frame);
}

void EmulatorTest::lateAnswer()
{
    emu::Emulator emulator;
    startAll(emulator);
    emulator.device().addFault(emu::Fault::delay(400).forCommand(0x61));
    const int fd = connectTcp(emulator.port(m_tcp));
    const auto start = Clock::now();
    QVERIFY(sendAll(fd, memoryReadRequest()));
    const Received got = readReply(fd, 25, 4000);
    QCOMPARE(got.bytes.size(), size_t(25));
    // Not a byte of the answer before its delay.
    const auto firstMs = std::chrono::duration_cast<std::chrono::milliseconds>(got.firstAt - start).count();
    QVERIFY2(firstMs >= 390, QByteArray::number(qint64(firstMs)));
    ::close(fd);
}

void EmulatorTest::splitReply_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("tcp") << "tcp";
    QTest::newRow("udp") << "udp";
    QTest::newRow("pty") << "pty";
}

// Pieces must arrive one by one; only the last one holds the end byte.
void EmulatorTest::splitReply()
{
    QFETCH(QString, link);
    emu::Emulator emulator;
    startAll(emulator);
    emulator.device().addFault(emu::Fault::split(3, 80));
    const auto start = Clock::now();
    const Received got = exchange(emulator, link, memoryReadRequest(), 25);
    QCOMPARE(got.bytes, hex(std::string(kStart) + "10 F0 01 F1 10 07 08 00 00 61 00 11 22 33 EE 80 5A"));
    QVERIFY2(got.pieces.size() >= 3, QByteArray::number(int(got.pieces.size())));
    QVERIFY(elapsedMs(start) >= 150);
    size_t at = 0;
    for (size_t i = 0; i + 1 < got.pieces.size(); ++i) {
        at += got.pieces[i];
        QVERIFY(std::find(got.bytes.begin(), got.bytes.begin() + long(at), 0x5A) == got.bytes.begin() + long(at));
    }
}

void EmulatorTest::duplicateReply_data()
{
    splitReply_data();
}

// The reply, then the very same bytes again as a write of their own after
// the gap: what a processor that answers twice sends.
void EmulatorTest::duplicateReply()
{
    QFETCH(QString, link);
    emu::Emulator emulator;
    startAll(emulator);
    emulator.device().addFault(emu::Fault::duplicateReply(150));
    const Bytes clean = hex(std::string(kStart) + "10 F0 01 F1 10 07 08 00 00 61 00 11 22 33 EE 80 5A");
    const auto start = Clock::now();
    Received got = exchange(emulator, link, memoryReadRequest(), clean.size(), 2000, 0);
    QCOMPARE(got.bytes, clean);
    got = exchange(emulator, link, {}, clean.size(), 2000, 40, false);
    QCOMPARE(got.bytes, clean);
    QVERIFY2(elapsedMs(start) >= 140, QByteArray::number(elapsedMs(start)));
    const emu::RequestRecord rec = emulator.device().requests().at(0);
    QCOMPARE(QString::fromStdString(rec.note), QString("duplicate-reply"));
    Bytes twice = clean;
    twice.insert(twice.end(), clean.begin(), clean.end());
    QCOMPARE(rec.replyBytes, twice);
}

void EmulatorTest::dribbledReply_data()
{
    splitReply_data();
}

// A dribble sends one byte a piece, gapMs apart: the answer's own bytes, or
// given bytes over and over, as many as asked. Over UDP every byte is a
// datagram of its own.
void EmulatorTest::dribbledReply()
{
    QFETCH(QString, link);
    emu::Emulator emulator;
    startAll(emulator);
    const Bytes clean = hex(std::string(kStart) + "10 F0 01 F1 10 07 08 00 00 61 00 11 22 33 EE 80 5A");
    emulator.device().addFault(emu::Fault::dribble(30));
    const auto start = Clock::now();
    Received got = exchange(emulator, link, memoryReadRequest(), clean.size(), 10 * 30 * int(clean.size()));
    QCOMPARE(got.bytes, clean);
    QVERIFY2(elapsedMs(start) >= 30 * int(clean.size() - 1) - 10, QByteArray::number(elapsedMs(start)));
    if (link == "udp")
        QCOMPARE(got.pieces, std::vector<size_t>(clean.size(), 1));
    else
        QVERIFY2(got.pieces.size() > clean.size() / 2, QByteArray::number(int(got.pieces.size())));
    emu::RequestRecord rec = emulator.device().requests().at(0);
    QCOMPARE(QString::fromStdString(rec.note), QString("dribble"));
    QVERIFY(rec.answered);
    QCOMPARE(rec.replyBytes, clean);

    // Five bytes of "AB" over and over, instead of the answer.
    emulator.device().addFault(emu::Fault::dribble(20, hex("41 42"), 5));
    got = exchange(emulator, link, memoryReadRequest(), 5, 2000, 200);
    QCOMPARE(toHex(got.bytes), std::string("41 42 41 42 41"));
    rec = emulator.device().requests().at(1);
    QCOMPARE(toHex(rec.replyBytes), std::string("41 42 41 42 41"));
}

void EmulatorTest::endlessDribbleGivesWayToTheNextRequest_data()
{
    splitReply_data();
}

// 0xA5 without end, one every 40 ms, until the host speaks again: its next
// request is then served as usual, and nothing of the dribble follows.
void EmulatorTest::endlessDribbleGivesWayToTheNextRequest()
{
    QFETCH(QString, link);
    emu::Emulator emulator;
    startAll(emulator);
    emulator.device().addFault(emu::Fault::dribble(40, hex("A5")));
    const auto onlyStarts = [](const Bytes &bytes) {
        return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xA5; });
    };
    Received got = exchange(emulator, link, memoryReadRequest(), 10, 4000, 0);
    QVERIFY2(got.bytes.size() >= 10 && onlyStarts(got.bytes), toHex(got.bytes).c_str());
    got = exchange(emulator, link, {}, 10, 4000, 0, false);   // still coming
    QVERIFY2(got.bytes.size() >= 10 && onlyStarts(got.bytes), toHex(got.bytes).c_str());

    // The next request stops the dribble; its answer comes whole. A5 bytes
    // already on their way may come first.
    const Bytes clean = hex(std::string(kStart) + "10 F0 01 F1 10 07 08 00 00 61 00 11 22 33 EE 80 5A");
    const Bytes request = memoryReadRequest();
    if (link == "tcp")
        QVERIFY(sendAll(m_fd, request));
    else if (link == "udp")
        QVERIFY(sendUdp(m_fd, "127.0.0.1", emulator.port(m_udp), request));
    else
        QCOMPARE(::write(m_fd, request.data(), request.size()), ssize_t(request.size()));
    Received after;
    for (int round = 0; round < 100; ++round) {
        got = exchange(emulator, link, {}, 1, 4000, 0, false);
        QVERIFY(!got.bytes.empty());
        after.bytes.insert(after.bytes.end(), got.bytes.begin(), got.bytes.end());
        if (after.bytes.size() >= clean.size() &&
            std::equal(clean.begin(), clean.end(), after.bytes.end() - long(clean.size())))
            break;
    }
    QVERIFY2(after.bytes.size() >= clean.size(), toHex(after.bytes).c_str());
    QCOMPARE(Bytes(after.bytes.end() - long(clean.size()), after.bytes.end()), clean);
    QVERIFY2(after.bytes.size() - clean.size() <= 2, toHex(after.bytes).c_str());
    // Quiet from here on: the dribble is over.
    got = exchange(emulator, link, {}, 1, 300, 0, false);
    QVERIFY2(got.bytes.empty(), toHex(got.bytes).c_str());
    ::close(m_fd);
    m_fd = -1;

    const std::vector<emu::RequestRecord> log = emulator.device().requests();
    QCOMPARE(log.size(), size_t(2));
    QCOMPARE(QString::fromStdString(log[0].note), QString("dribble"));
    QVERIFY(log[0].answered);
    QVERIFY(log[0].replyBytes.empty());
    QCOMPARE(log[1].replyBytes, clean);
}

// A reply too large for one datagram is refused by the system: the log says
// so instead of calling the request answered, and the observer hears of it.
void EmulatorTest::refusedDatagramIsNotAnswered()
{
    emu::Emulator emulator;
    startAll(emulator);
    emulator.device().setHandler(0x61, [](emu::Device &, const emu::Request &) {
        return emu::Reply::ok(Bytes(40000, 0x5A)); // 80,000 bytes once stuffed
    });
    // The observer runs on the emulator's thread, under the device's lock;
    // the test reads the list once the observer is gone (under that lock).
    std::vector<bool> seen;
    std::atomic<int> heard{0};
    emulator.device().setObserver([&seen, &heard](const emu::RequestRecord &r) {
        seen.push_back(r.answered);
        ++heard;
    });
    QVERIFY(exchange(emulator, "udp", memoryReadRequest(), 1, 300).bytes.empty());
    QTRY_COMPARE_WITH_TIMEOUT(heard.load(), 2, 2000);
    emulator.device().setObserver(nullptr);
    const emu::RequestRecord rec = emulator.device().requests().at(0);
    QVERIFY(!rec.answered);
    QVERIFY2(QString::fromStdString(rec.note).startsWith("reply not sent: "), rec.note.c_str());
    QCOMPARE(seen, (std::vector<bool>{true, false}));

    // A frame whose stuffed body is longer than a packet can be is not
    // taken at all.
    Bytes tooLong = hex(kStart);
    tooLong.resize(8 + 65537, 0x11);
    tooLong.push_back(0x5A);
    QVERIFY(exchange(emulator, "tcp", tooLong, 1, 300).bytes.empty());
    QCOMPARE(QString::fromStdString(emulator.device().requests().back().note), QString("frame too long"));

    // The same reply goes through on a stream.
    QCOMPARE(exchange(emulator, "tcp", memoryReadRequest(), 80021, 3000).bytes.size(), size_t(80021));
    QVERIFY(emulator.device().requests().back().answered);
}

// The log keeps the newest records in order once it wraps, also after its
// limit changes.
void EmulatorTest::logKeepsTheNewest()
{
    emu::Device d;
    const Bytes request = memoryReadRequest();
    auto indexes = [&d] {
        QList<int> out;
        for (const emu::RequestRecord &r : d.requests())
            out << int(r.index);
        return out;
    };
    d.setLogLimit(3);
    for (int i = 0; i < 7; ++i)
        d.handleFrame(0, "test", request.data(), request.size());
    QCOMPARE(indexes(), (QList<int>{4, 5, 6}));
    d.setLogLimit(2);
    QCOMPARE(indexes(), (QList<int>{5, 6}));
    d.setLogLimit(4);
    for (int i = 0; i < 3; ++i)
        d.handleFrame(0, "test", request.data(), request.size());
    QCOMPARE(indexes(), (QList<int>{6, 7, 8, 9}));
    QCOMPARE(d.requestCount(), size_t(10));
}

// The file store hashes uploads chunk by chunk: any split gives the digest
// of the whole.
void EmulatorTest::md5ChunkByChunk()
{
    QCOMPARE(toHex(emu::md5Digest(hex("61 62 63")).data(), 16),
             toHex(hex("90 01 50 98 3c d2 4f b0 d6 96 3f 7d 28 e1 7f 72")));
    Bytes data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 31 + 7);
    for (size_t total : {0u, 55u, 56u, 64u, 119u, 1000u}) {
        const emu::Md5Digest whole = emu::md5Digest(data.data(), total);
        for (size_t chunk : {1u, 13u, 64u, 65u, 500u}) {
            emu::Md5Stream stream;
            for (size_t at = 0; at < total; at += chunk)
                stream.update(data.data() + at, std::min(chunk, total - at));
            QVERIFY2(stream.finish() == whole, qPrintable(QString("%1 / %2").arg(total).arg(chunk)));
        }
    }
}

void EmulatorTest::dropConnection()
{
    emu::Emulator emulator;
    startAll(emulator);
    emulator.device().addFault(emu::Fault::dropConnection().forCommand(0x61));
    int fd = connectTcp(emulator.port(m_tcp));
    QVERIFY(sendAll(fd, memoryReadRequest()));
    const Received got = readReply(fd, 1, 2000);
    QVERIFY(got.closed);
    QVERIFY(got.bytes.empty());
    ::close(fd);
    QTRY_COMPARE_WITH_TIMEOUT(emulator.openConnections(m_tcp), size_t(0), 2000);
    // The server goes on accepting.
    fd = connectTcp(emulator.port(m_tcp));
    QVERIFY(sendAll(fd, memoryReadRequest()));
    QCOMPARE(readReply(fd, 25, 2000).bytes.size(), size_t(25));
    ::close(fd);
    QCOMPARE(emulator.acceptedConnections(m_tcp), size_t(2));
    // On a link without connections a drop is silence.
    emulator.device().addFault(emu::Fault::dropConnection());
    QVERIFY(exchange(emulator, "udp", memoryReadRequest(), 1, 300).bytes.empty());
}

// Which requests a fault hits: command and unit filters, skipping, counting.
void EmulatorTest::faultSelection()
{
    emu::Emulator emulator;
    startAll(emulator);
    emu::Device &d = emulator.device();
    const Bytes infoRequest = hex(std::string(kStart) + "01 F1 10 F0 10 01 08 00 00 82 8B 5A");
    const Bytes dspInfoRequest = hex(std::string(kStart) + "01 F2 10 F0 10 0C 08 00 00 82 85 5A");
    auto answered = [&](const Bytes &request) {
        return !exchange(emulator, "tcp", request, 1, 250).bytes.empty();
    };

    d.addFault(emu::Fault::silence().forCommand(0x82).after(1).times(2));
    QVERIFY(answered(memoryReadRequest()));   // other command: not counted
    QVERIFY(answered(infoRequest));           // skipped
    QVERIFY(!answered(infoRequest));
    QVERIFY(!answered(infoRequest));
    QVERIFY(answered(infoRequest));
    QCOMPARE(d.pendingFaults(), size_t(0));

    d.addFault(emu::Fault::silence().forUnit(emu::UnitDsp).always());
    QVERIFY(answered(infoRequest));
    QVERIFY(!answered(dspInfoRequest));
    QVERIFY(!answered(dspInfoRequest));
    QCOMPARE(d.pendingFaults(), size_t(1));
    d.clearFaults();
    QVERIFY(answered(dspInfoRequest));

    // Faults combine: a bad status with a wrong sequence number.
    d.addFault(emu::Fault::status(5));
    d.addFault(emu::Fault::wrongSequence());
    QCOMPARE(exchange(emulator, "tcp", memoryReadRequest(), 25).bytes,
             hex(std::string(kStart) + "10 F0 01 F1 10 08 08 00 00 61 05 11 22 33 EE 8A 5A"));
}

// Many connections one after another and side by side, several requests on
// one, a request cut into pieces, two requests in one piece.
void EmulatorTest::tcpConnectionsAndStreams()
{
    emu::Emulator emulator;
    startAll(emulator);
    const Bytes request = memoryReadRequest();
    for (int round = 0; round < 3; ++round) {
        const int fd = connectTcp(emulator.port(m_tcp));
        QVERIFY(fd >= 0);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(sendAll(fd, request));
            QCOMPARE(readReply(fd, 25, 2000, 0).bytes.size(), size_t(25));
        }
        ::close(fd);
    }
    QCOMPARE(emulator.acceptedConnections(m_tcp), size_t(3));

    const int a = connectTcp(emulator.port(m_tcp));
    const int b = connectTcp(emulator.port(m_tcp));
    QVERIFY(sendAll(b, request));
    QCOMPARE(readReply(b, 25, 2000, 0).bytes.size(), size_t(25));
    QTRY_COMPARE_WITH_TIMEOUT(emulator.openConnections(m_tcp), size_t(2), 2000);

    Bytes head(request.begin(), request.begin() + 5), middle(request.begin() + 5, request.begin() + 15),
        tail(request.begin() + 15, request.end());
    for (const Bytes &piece : {head, middle, tail}) {
        QVERIFY(sendAll(a, piece));
        QTest::qWait(30);
    }
    QCOMPARE(readReply(a, 25, 2000).bytes.size(), size_t(25));
    Bytes twice = request;
    twice.insert(twice.end(), request.begin(), request.end());
    QVERIFY(sendAll(a, twice));
    QCOMPARE(readReply(a, 50, 2000).bytes.size(), size_t(50));
    ::close(a);
    ::close(b);
    QTRY_COMPARE_WITH_TIMEOUT(emulator.openConnections(m_tcp), size_t(0), 2000);
    QCOMPARE(emulator.device().requestCount(), size_t(10));
    // The log keeps the newest records; the count goes on.
    emulator.device().setLogLimit(3);
    QCOMPARE(exchange(emulator, "tcp", request, 25).bytes.size(), size_t(25));
    QCOMPARE(emulator.device().requestCount(), size_t(11));
    const auto log = emulator.device().requests();
    QCOMPARE(log.size(), size_t(3));
    QCOMPARE(log.back().index, uint64_t(10));
}

// The sparse store: unset bytes read as the fill value, blocks wrap at the
// top of the 32-bit address space, reads see only their own window.
void EmulatorTest::registerStore()
{
    emu::Device d;
    d.setFill(0xEE);
    d.writeRegisters(0xFFFFFFFE, hex("01 02 03 04"));
    d.writeRegisters(0x10, hex("AA"));
    QCOMPARE(d.registerCount(), size_t(5));
    QCOMPARE(d.readRegisters(0xFFFFFFFD, 6), hex("EE 01 02 03 04 EE"));
    QCOMPARE(d.readRegisters(0, 3), hex("03 04 EE"));
    QCOMPARE(d.readRegisters(0xFFFFFFFF, 1), hex("02"));
    QCOMPARE(d.readRegisters(0x0F, 3), hex("EE AA EE"));
    QCOMPARE(d.readRegisters(0x11, 2), hex("EE EE"));
    QCOMPARE(d.readRegisters(0x10, 0), Bytes());
    d.writeRegisters(0x0F, hex("BB CC"));
    QCOMPARE(d.readRegisters(0x0F, 2), hex("BB CC"));
    d.clearRegisters();
    QCOMPARE(d.readRegisters(0xFFFFFFFE, 2), hex("EE EE"));
}

// Inside the private namespace a broadcast reaches the emulator; it answers
// by unicast, or by broadcast when told.
void EmulatorTest::udpBroadcast()
{
    if (!onlyLoopback())
        QSKIP("broadcasts only run inside the private network namespace");
    emu::Emulator emulator;
    startAll(emulator);
    const int fd = udpSocket(0, "0.0.0.0");
    const Bytes clean = hex(std::string(kStart) + "10 F0 01 F1 10 07 08 00 00 61 00 11 22 33 EE 80 5A");
    QVERIFY(sendUdp(fd, "255.255.255.255", emulator.port(m_udp), memoryReadRequest()));
    QCOMPARE(readReply(fd, clean.size(), 2000).bytes, clean);
    emulator.setBroadcastReplies(m_udp, true);
    QVERIFY(sendUdp(fd, "255.255.255.255", emulator.port(m_udp), memoryReadRequest()));
    QCOMPARE(readReply(fd, clean.size(), 2000).bytes, clean);

    // A reply from another address than the one asked.
    emulator.setBroadcastReplies(m_udp, false);
    std::string error;
    QVERIFY2(emulator.setReplySourceAddress(m_udp, "127.0.0.5", &error), error.c_str());
    QVERIFY(sendUdp(fd, "255.255.255.255", emulator.port(m_udp), memoryReadRequest()));
    pollfd p{fd, POLLIN, 0};
    QVERIFY(::poll(&p, 1, 2000) == 1);
    uint8_t buf[100];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    const ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &fromLen);
    QCOMPARE(Bytes(buf, buf + std::max<ssize_t>(n, 0)), clean);
    QCOMPARE(ntohl(from.sin_addr.s_addr), uint32_t(0x7F000005));
    QVERIFY(!emulator.setReplySourceAddress(m_tcp, "127.0.0.5"));
    ::close(fd);
}

// Units follow the device address, modulo 0x10000.
void EmulatorTest::addressChange()
{
    emu::Device d(0x1000);
    QCOMPARE(d.resolveUnit(0x0100, 8, 0), int(emu::UnitMain));
    QCOMPARE(d.resolveUnit(0x0200, 8, 0), int(emu::UnitDsp));
    QCOMPARE(d.resolveUnit(0xFFFF, 0, 1), int(emu::UnitTxCard1));
    QCOMPARE(d.resolveUnit(0xFFFF, 0, 2), int(emu::UnitTxCard2));
    QCOMPARE(d.resolveUnit(0x0100, 0, 0), int(emu::UnitNone));
    d.addUnit(emu::UnitAddress{emu::UnitUser, 0x4123, 3, 2});
    d.setAddress(2);
    QCOMPARE(d.resolveUnit(0xF102, 8, 0), int(emu::UnitMain));
    QCOMPARE(d.resolveUnit(0x0100, 8, 0), int(emu::UnitNone));
    QCOMPARE(d.resolveUnit(0x4123, 3, 2), int(emu::UnitUser));
}

// What other feature files rely on: replacing and adding handlers, feature
// state, no-reply answers, the text hook and faults on text.
void EmulatorTest::customHandlerStateAndText()
{
    struct Seen { std::vector<Bytes> payloads; };
    emu::Emulator emulator;
    startAll(emulator);
    emu::Device &d = emulator.device();
    QVERIFY(d.hasHandler(0x60) && d.hasHandler(0x61) && d.hasHandler(0x82) && d.hasHandler(0xA0));
    d.setHandler(0x99, [](emu::Device &dev, const emu::Request &r) {
        dev.state<Seen>().payloads.push_back(r.payload);
        if (r.payload.empty())
            return emu::Reply::none();
        return emu::Reply::ok({uint8_t(r.unit), r.port, 0x5A});
    });
    // Request 0x99 to the transmitter card on port 1 (F000), seq 0x10, payload 01.
    const Bytes request = hex(std::string(kStart) + "00 F0 10 F0 10 10 00 01 00 99 01 89 5A");
    QCOMPARE(exchange(emulator, "tcp", request, 25).bytes,
             hex(std::string(kStart) + "10 F0 00 F0 10 10 00 01 00 99 00 02 01 5B 02 D1 5A"));
    QVERIFY(exchange(emulator, "tcp", hex(std::string(kStart) + "01 F1 10 F0 10 11 08 00 00 99 80 5A"), 1, 300)
                .bytes.empty());
    {
        auto guard = d.lock();
        QCOMPARE(d.state<Seen>().payloads.size(), size_t(2));
        QCOMPARE(d.state<Seen>().payloads[0], hex("01"));
    }

    std::string error;
    const int text = emulator.openUdp(0, "127.0.0.1", emu::Payload::Text, &error);
    QVERIFY2(text >= 0, error.c_str());
    d.setTextHandler([](emu::Device &, const emu::TextRequest &r) -> std::optional<Bytes> {
        if (r.text() == "AT+GETVER")
            return hex("4F 4B 2B 47 45 54 56 45 52 3D 31");   // "OK+GETVER=1"
        return std::nullopt;
    });
    const int fd = udpSocket();
    QVERIFY(sendUdp(fd, "127.0.0.1", emulator.port(text), hex("41 54 2B 47 45 54 56 45 52")));
    QCOMPARE(readReply(fd, 11, 2000).bytes, hex("4F 4B 2B 47 45 54 56 45 52 3D 31"));
    d.addFault(emu::Fault::silence().forText());
    QVERIFY(sendUdp(fd, "127.0.0.1", emulator.port(text), hex("41 54 2B 47 45 54 56 45 52")));
    QVERIFY(readReply(fd, 1, 300).bytes.empty());
    ::close(fd);
    QCOMPARE(d.textRequests().size(), size_t(2));
    QCOMPARE(QString::fromStdString(d.textRequests()[0].text()), QString("AT+GETVER"));
    QCOMPARE(emulator.linkName(text), std::string("udp-text"));
}

void EmulatorTest::fixtureErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::newRow("comments and blanks") << "# nothing\n\n   \nfill 0x10 # trailing\n" << true << "";
    QTest::newRow("joined hex") << "reg 16 0102 03\n" << true << "";
    QTest::newRow("custom keyword") << "answer 42\n" << true << "";
    QTest::newRow("custom keyword refuses") << "answer 41\n" << false << "line 1: answer: not 42";
    QTest::newRow("unknown keyword") << "fill 1\nbogus 1\n" << false << "line 2: unknown keyword bogus";
    QTest::newRow("address too big") << "address 0x10000\n" << false
                                     << "line 1: address needs one number 0..0xFFFF";
    QTest::newRow("odd hex") << "info main 0 1\n" << false << "line 1: info bytes must be hex";
    QTest::newRow("unknown unit") << "info side 00\n" << false
                                  << "line 1: info needs a unit (main, dsp, tx1, tx2 or a number)";
    QTest::newRow("negative register address") << "reg -1 00\n" << false << "line 1: reg needs an address";
}

void EmulatorTest::fixtureErrors()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    emu::Device d;
    d.addFixtureKeyword("answer", [](emu::Device &, const std::vector<std::string> &args, std::string &why) {
        if (args.size() == 1 && args[0] == "42")
            return true;
        why = "not 42";
        return false;
    });
    std::string why;
    QCOMPARE(d.loadFixtureText(text.toStdString(), &why), ok);
    QCOMPARE(QString::fromStdString(why), error);
    if (QByteArray(QTest::currentDataTag()) == "joined hex")
        QCOMPARE(d.readRegisters(16, 3), hex("01 02 03"));
    std::string missing;
    QVERIFY(!d.loadFixture("/nonexistent/fixture.txt", &missing));
}

// Opening and stopping every link, with an answer still waiting on a delay
// and a host connection still open, leaves no descriptor behind and does not
// wait for the delay.
void EmulatorTest::stopLeavesNothingOpen()
{
    // A stop that waited for the delayed answer would take this long.
    constexpr int kDelayMs = 60000;
    const int before = openDescriptors();
    int hostFd = -1;
    {
        emu::Emulator emulator;
        startAll(emulator);
        emulator.device().addFault(emu::Fault::delay(kDelayMs));
        hostFd = connectTcp(emulator.port(m_tcp));
        QVERIFY(sendAll(hostFd, memoryReadRequest()));
        QVERIFY(emulator.device().waitForRequests(1, 20000));
        const auto start = Clock::now();
        emulator.stop();
        // The answer never went: the connection closed without it, before
        // the delay could have passed.
        QVERIFY2(elapsedMs(start) < kDelayMs, QByteArray::number(elapsedMs(start)));
        const Received got = readReply(hostFd, 1, 10000);
        QVERIFY(got.closed);
        QVERIFY(got.bytes.empty());
        emulator.stop();   // twice is harmless
    }
    ::close(hostFd);
    QCOMPARE(openDescriptors(), before);
}

QTEST_GUILESS_MAIN(EmulatorTest)
#include "emulator_test.moc"
