// The processor emulator on its own: hand-written request frames go in over
// a raw socket or the pseudo-terminal, and the reply bytes are compared with
// frames worked out by hand from the wire format. The transports and the
// command engine have their own end-to-end tests against it.

#include "emulator/Emulator.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <arpa/inet.h>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

using testsupport::hex;
using testsupport::toHex;

using Bytes = std::vector<uint8_t>;
Q_DECLARE_METATYPE(Bytes)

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

int openDescriptors()
{
    int n = 0;
    if (DIR *d = ::opendir("/proc/self/fd")) {
        while (::readdir(d))
            ++n;
        ::closedir(d);
    }
    return n;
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
    Received exchange(emu::Emulator &emulator, const QString &link, const Bytes &request, size_t want,
                      int timeoutMs = 2000)
    {
        Received r;
        if (link == "tcp") {
            const int fd = connectTcp(emulator.port(m_tcp));
            if (fd < 0)
                return r;
            sendAll(fd, request);
            r = readReply(fd, want, timeoutMs);
            ::close(fd);
        } else if (link == "udp") {
            const int fd = udpSocket();
            sendUdp(fd, "127.0.0.1", emulator.port(m_udp), request);
            r = readReply(fd, want, timeoutMs);
            ::close(fd);
        } else if (link == "pty") {
            const int fd = openPtySlave(emulator.ptyPath(m_pty));
            if (fd < 0)
                return r;
            ::write(fd, request.data(), request.size());
            r = readReply(fd, want, timeoutMs);
            ::close(fd);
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

private slots:
    void goldenExchange_data();
    void goldenExchange();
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
                                      reply.empty() ? 300 : 2000);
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

QTEST_GUILESS_MAIN(EmulatorTest)
#include "emulator_test.moc"
