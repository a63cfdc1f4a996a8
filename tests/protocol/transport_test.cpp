// The three transports against the processor emulator: a pseudo-terminal for
// the serial port, TCP on loopback and UDP broadcast inside the private
// network namespace. Request and reply frames are written out by hand.

#include "Protocol/JxRs232Peer.h"
#include "Protocol/JxTcpPeer.h"
#include "Protocol/JxUdpPeer.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "emulator/Emulator.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

Q_DECLARE_METATYPE(emu::Fault)

using testsupport::freeUdpPort;
using testsupport::hex;
using testsupport::openDescriptors;
using testsupport::toHex;

namespace {

// Device information request to the main unit of device address 1, sequence 1.
const char *const kRequest = "A5 A5 A5 A5 A5 A5 A5 A5 01 F1 10 F0 10 01 08 00 00 82 8B 5A";
// Its answer from the emulator for the record below: destination F010, source
// F101, 10, sequence 01, type 08, port 00, 00, command 82, status 00, the 16
// record bytes, XOR 9B.
const char *const kRecord = "00 00 34 12 01 05 15 06 22 03 00 00 00 00 00 00";
const char *const kReply = "A5 A5 A5 A5 A5 A5 A5 A5 10 F0 01 F1 10 01 08 00 00 82 00"
                           " 00 00 34 12 01 05 15 06 22 03 00 00 00 00 00 00 9B 5A";
constexpr uint32_t kReplyLength = 37;

// A TCP port on loopback with nobody listening.
uint16_t closedTcpPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Stands in front of the emulator's TCP port and lets a connection complete
// only late: its accept queue (backlog 0) is filled by one idle connection,
// so the host's handshake is dropped until the filler is taken off the queue
// and the host's SYN is sent again (about a second later). Then it relays
// bytes both ways.
class LateAcceptRelay
{
public:
    LateAcceptRelay(uint16_t targetPort, int releaseAfterMs)
        : m_targetPort(targetPort)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_listen, 0);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(m_filler, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        m_thread = std::thread([this, releaseAfterMs] { run(releaseAfterMs); });
    }
    ~LateAcceptRelay()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_filler);
        ::close(m_listen);
    }
    uint16_t port() const { return m_port; }

private:
    void run(int releaseAfterMs)
    {
        ::poll(nullptr, 0, releaseAfterMs);
        const int filler = ::accept(m_listen, nullptr, nullptr);
        ::close(filler);
        pollfd p {m_listen, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return;
        const int client = ::accept(m_listen, nullptr, nullptr);
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(m_targetPort);
        ::connect(server, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        uint8_t buffer[4096];
        while (!m_stop) {
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(fds, 2, 50) <= 0)
                continue;
            bool closed = false;
            for (int i = 0; i < 2; ++i) {
                if (!fds[i].revents)
                    continue;
                const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
                if (n <= 0 || ::write(fds[1 - i].fd, buffer, size_t(n)) != n)
                    closed = true;
            }
            if (closed)
                break;
        }
        ::close(server);
        ::close(client);
    }

    uint16_t m_targetPort;
    uint16_t m_port = 0;
    int m_listen = -1;
    int m_filler = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct Exchange
{
    int result = 0;
    uint32_t length = 0;
    std::vector<uint8_t> buffer;
    qint64 elapsedMs = 0;
};

Exchange exchange(JxPeer &peer, const std::vector<uint8_t> &request, uint32_t capacity, int timeoutSeconds)
{
    Exchange e;
    // Guard bytes behind the capacity show a write past the caller's buffer.
    e.buffer.assign(capacity + 16, 0xEE);
    e.length = capacity;
    QElapsedTimer timer;
    timer.start();
    e.result = peer.SendRecv(request.data(), uint32_t(request.size()), e.buffer.data(), e.length, timeoutSeconds);
    e.elapsedMs = timer.elapsed();
    for (uint32_t i = capacity; i < capacity + 16; ++i) {
        if (e.buffer[i] != 0xEE) {
            qWarning("byte %u written past the capacity of %u", i, capacity);
            e.result = 9999;
        }
    }
    return e;
}

std::vector<uint8_t> received(const Exchange &e)
{
    return std::vector<uint8_t>(e.buffer.begin(), e.buffer.begin() + e.length);
}

} // namespace

class TransportTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<emu::Emulator> m_emulator;
    int m_tcp = -1;
    int m_udp = -1;
    int m_pty = -1;
    int m_descriptorsBefore = 0;

    emu::Device &device() { return m_emulator->device(); }

    // Opens a transport of the given kind to the emulator the way a
    // controller does; null when that fails.
    std::unique_ptr<JxPeer> openPeer(const QString &kind)
    {
        if (kind == "serial") {
            auto peer = std::make_unique<JxRs232Peer>(16, 0);
            const std::string path = m_emulator->ptyPath(m_pty);
            if (!peer->Open(std::wstring(path.begin(), path.end())) || !peer->SetBaudRate(115200) ||
                !peer->SetTimeouts(2))
                return nullptr;
            return peer;
        }
        if (kind == "tcp") {
            auto peer = std::make_unique<JxTcpPeer>();
            if (peer->Connect("127.0.0.1", m_emulator->port(m_tcp), 2) != RC_OK)
                return nullptr;
            return peer;
        }
        // UDP: the adapter is a loopback address; "broadcast" rows have the
        // processor answer by broadcast instead of to the sender, "other"
        // rows answer from an address the request was not sent from.
        m_emulator->setBroadcastReplies(m_udp, kind.contains("broadcast"));
        std::string adapter = "127.0.0.1";
        if (kind.contains("other")) {
            adapter = "127.0.0.5";
            if (!m_emulator->setReplySourceAddress(m_udp, "127.0.0.9"))
                return nullptr;
        }
        return std::make_unique<JxUdpPeer>(m_emulator->port(m_udp), adapter, freeUdpPort());
    }

    static void addTransportRows(bool allUdpRows = true)
    {
        QTest::newRow("serial") << QString("serial");
        QTest::newRow("tcp") << QString("tcp");
        QTest::newRow("udp unicast answer") << QString("udp");
        if (allUdpRows) {
            QTest::newRow("udp broadcast answer") << QString("udp broadcast");
            QTest::newRow("udp answer from another address") << QString("udp other");
            QTest::newRow("udp broadcast answer from another address") << QString("udp broadcast other");
        }
    }

private slots:
    void initTestCase()
    {
        SetSleepScalePercent(0);
        // Let the libraries open whatever they keep open before counting.
        init();
        auto tcp = openPeer("tcp");
        std::vector<uint8_t> reply(64);
        uint32_t length = 64;
        const auto request = hex(kRequest);
        tcp->SendRecv(request.data(), uint32_t(request.size()), reply.data(), length, 1);
        tcp.reset();
        cleanup();
    }

    void init()
    {
        m_descriptorsBefore = openDescriptors();
        m_emulator = std::make_unique<emu::Emulator>(1);
        device().setUnitInfo(emu::UnitMain, hex(kRecord));
        m_tcp = m_emulator->openTcp();
        m_udp = m_emulator->openUdp();
        m_pty = m_emulator->openPty();
        QVERIFY(m_tcp >= 0 && m_udp >= 0 && m_pty >= 0);
    }

    // Every test ends with no descriptor more than it started with: the
    // transports close their ports and sockets on every road.
    void cleanup()
    {
        m_emulator.reset();
        QCOMPARE(openDescriptors(), m_descriptorsBefore);
    }

    void kinds()
    {
        QCOMPARE(JxRs232Peer(16, 0).PeerType(), 4);
        QCOMPARE(JxTcpPeer().PeerType(), 2);
        QCOMPARE(JxUdpPeer(5008, "127.0.0.1", 9998).PeerType(), 3);
        JxUdpPeer udp(5008, "192.168.1.7", 9998);
        QCOMPARE(udp.RemoteAddress(), std::string("255.255.255.255"));
    }

    void answerIsCollected_data()
    {
        QTest::addColumn<QString>("kind");
        addTransportRows();
    }
    void answerIsCollected()
    {
        QFETCH(QString, kind);
        auto peer = openPeer(kind);
        QVERIFY(peer);
        const Exchange e = exchange(*peer, hex(kRequest), 65536, 1);
        QCOMPARE(e.result, RC_OK);
        QCOMPARE(toHex(received(e)), toHex(hex(kReply)));
        QCOMPARE(device().requestCount(), size_t(1));
        QCOMPARE(toHex(device().requests()[0].frame), toHex(hex(kRequest)));
    }

    // Several exchanges on one transport, as one device operation makes them.
    void transportServesManyExchanges_data()
    {
        QTest::addColumn<QString>("kind");
        addTransportRows(false);
    }
    void transportServesManyExchanges()
    {
        QFETCH(QString, kind);
        auto peer = openPeer(kind);
        QVERIFY(peer);
        for (int i = 0; i < 3; ++i) {
            const Exchange e = exchange(*peer, hex(kRequest), 65536, 1);
            QCOMPARE(e.result, RC_OK);
            QCOMPARE(e.length, kReplyLength);
        }
    }

    // The processor's answer arrives in four pieces 30 ms apart: a stream
    // joins them.
    void replyInPiecesIsJoined_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("serial") << QString("serial");
        QTest::newRow("tcp") << QString("tcp");
    }
    void replyInPiecesIsJoined()
    {
        QFETCH(QString, kind);
        device().addFault(emu::Fault::split(4, 30));
        auto peer = openPeer(kind);
        QVERIFY(peer);
        const Exchange e = exchange(*peer, hex(kRequest), 65536, 1);
        QCOMPARE(e.result, RC_OK);
        QCOMPARE(toHex(received(e)), toHex(hex(kReply)));
    }

    // Over UDP a datagram is one message: datagrams are never joined, one
    // from another port than the processor's is not looked at, one without
    // an end byte is kept only until a datagram from the processor takes its
    // place. Strays come from 127.0.0.9, on the processor's port or another.
    void datagramIsOneMessage_data()
    {
        QTest::addColumn<emu::Fault>("stray");
        QTest::addColumn<bool>("fromProcessorPort");
        QTest::addColumn<QString>("answer");   // what the processor sends, empty: the record's reply
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("bytes");
        using F = emu::Fault;
        const QString reply = kReply;
        QTest::newRow("reply in four datagrams: only the last ends, alone")
            << F::split(4, 30) << true << "" << RC_OK << "22 03 00 00 00 00 00 00 9B 5A";
        QTest::newRow("no end byte, then the reply: not joined")
            << F::stray(hex("A5 A5 00"), 0).forCommand(0x82) << true << "" << RC_OK << reply;
        QTest::newRow("ends with 5A, from another port: not looked at")
            << F::stray(hex("50 49 4E 47 5A"), 0).forCommand(0x82) << false << "" << RC_OK << reply;
        QTest::newRow("ends with 5A, from the processor port: handed out")
            << F::stray(hex("50 49 4E 47 5A"), 0).forCommand(0x82) << true << "" << RC_OK << "50 49 4E 47 5A";
        QTest::newRow("text kept, a later datagram from another port leaves it")
            << F::stray(hex("58 58"), 100).forCommand(0x82) << false << "4F 4B" << RC_TRANSPORT_ERROR << "4F 4B";
        QTest::newRow("text kept, a later one from the processor port takes its place")
            << F::stray(hex("58 58"), 100).forCommand(0x82) << true << "4F 4B" << RC_TRANSPORT_ERROR << "58 58";
    }
    void datagramIsOneMessage()
    {
        QFETCH(emu::Fault, stray);
        QFETCH(bool, fromProcessorPort);
        QFETCH(QString, answer);
        QFETCH(int, result);
        QFETCH(QString, bytes);
        std::string why;
        QVERIFY2(m_emulator->setStraySource(m_udp, "127.0.0.9", fromProcessorPort, &why), why.c_str());
        device().addFault(stray);
        if (!answer.isEmpty())
            device().addFault(emu::Fault::rawReply(hex(answer.toStdString())));
        auto peer = openPeer("udp");
        QVERIFY(peer);
        const Exchange e = exchange(*peer, hex(kRequest), 65536, 1);
        QCOMPARE(e.result, result);
        QCOMPARE(QString::fromStdString(toHex(received(e))), bytes);
        QCOMPARE(device().requestCount(), size_t(1));
    }

    // Two frames in one piece: the serial port stops at the first 0x5A, TCP
    // and UDP at the last.
    void twoFramesInOnePiece_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<uint32_t>("length");
        QTest::newRow("serial: first end byte") << QString("serial") << kReplyLength;
        QTest::newRow("tcp: last end byte") << QString("tcp") << 2 * kReplyLength;
        QTest::newRow("udp: last end byte") << QString("udp") << 2 * kReplyLength;
    }
    void twoFramesInOnePiece()
    {
        QFETCH(QString, kind);
        QFETCH(uint32_t, length);
        device().addFault(emu::Fault::twoFrames());
        auto peer = openPeer(kind);
        QVERIFY(peer);
        const Exchange e = exchange(*peer, hex(kRequest), 65536, 1);
        QCOMPARE(e.result, RC_OK);
        QCOMPARE(e.length, length);
        QCOMPARE(toHex(std::vector<uint8_t>(e.buffer.begin(), e.buffer.begin() + kReplyLength)),
                 toHex(hex(kReply)));
    }

    // An answer without 0x5A: -1 when the whole time-out has passed, the
    // bytes kept in the buffer with their count.
    void answerWithoutEndByte_data()
    {
        QTest::addColumn<QString>("kind");
        addTransportRows(false);
    }
    void answerWithoutEndByte()
    {
        QFETCH(QString, kind);
        device().addFault(emu::Fault::rawReply(hex("A5 A5 4F 4B 2B")));
        auto peer = openPeer(kind);
        QVERIFY(peer);
        const Exchange e = exchange(*peer, hex(kRequest), 65536, 1);
        QCOMPARE(e.result, RC_TRANSPORT_ERROR);
        QCOMPARE(toHex(received(e)), std::string("A5 A5 4F 4B 2B"));
        QVERIFY2(e.elapsedMs >= 1000 && e.elapsedMs < 2500, qPrintable(QString::number(e.elapsedMs)));
    }

    // A reply must be complete within its time-out counted from the
    // request, however its bytes trickle in. The answer dribbled a byte
    // every 200 ms (37 bytes, over 7 s) ends at the 1-second time-out with
    // what came by then: the start of the answer on a stream, the last
    // one-byte datagram over UDP. Whole 700 ms after the request it is
    // taken.
    void replyCompleteWithinItsTimeout_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<emu::Fault>("fault");
        QTest::addColumn<int>("result");
        for (const char *kind : {"serial", "tcp", "udp"}) {
            QTest::addRow("%s, a byte every 200 ms", kind) << kind << emu::Fault::dribble(200) << RC_TRANSPORT_ERROR;
            QTest::addRow("%s, whole after 700 ms", kind) << kind << emu::Fault::delay(700) << RC_OK;
        }
    }
    void replyCompleteWithinItsTimeout()
    {
        QFETCH(QString, kind);
        QFETCH(emu::Fault, fault);
        QFETCH(int, result);
        device().addFault(fault);
        auto peer = openPeer(kind);
        QVERIFY(peer);
        const Exchange e = exchange(*peer, hex(kRequest), 65536, 1);
        QCOMPARE(e.result, result);
        QVERIFY2(e.elapsedMs < 10000, qPrintable(QString::number(e.elapsedMs)));   // hangs no longer
        if (result == RC_OK) {
            QCOMPARE(toHex(received(e)), toHex(hex(kReply)));
            return;
        }
        const std::vector<uint8_t> reply = hex(kReply);
        QVERIFY2(e.length < kReplyLength, qPrintable(QString::number(e.length)));
        if (kind == "udp")
            QVERIFY(e.length <= 1);
        else
            QVERIFY(e.length > 0);
        QCOMPARE(toHex(received(e)), toHex(std::vector<uint8_t>(reply.begin(), reply.begin() + e.length)));
        QCOMPARE(device().requestCount(), size_t(1));
    }

    void silentProcessorTimesOut_data()
    {
        QTest::addColumn<QString>("kind");
        addTransportRows(false);
    }
    void silentProcessorTimesOut()
    {
        QFETCH(QString, kind);
        device().addFault(emu::Fault::silence());
        auto peer = openPeer(kind);
        QVERIFY(peer);
        const Exchange e = exchange(*peer, hex(kRequest), 65536, 1);
        QCOMPARE(e.result, RC_TRANSPORT_ERROR);
        QCOMPARE(e.length, 0u);
        QVERIFY2(e.elapsedMs >= 1000 && e.elapsedMs < 2500, qPrintable(QString::number(e.elapsedMs)));
    }

    // A buffer that fills up before any 0x5A ends the exchange with -1, and
    // nothing is written past it. The first 12 bytes of the reply hold no
    // 0x5A.
    void fullBufferWithoutEndByte_data()
    {
        QTest::addColumn<QString>("kind");
        addTransportRows(false);
    }
    void fullBufferWithoutEndByte()
    {
        QFETCH(QString, kind);
        auto peer = openPeer(kind);
        QVERIFY(peer);
        const Exchange e = exchange(*peer, hex(kRequest), 12, 1);
        QCOMPARE(e.result, RC_TRANSPORT_ERROR);
        QCOMPARE(toHex(received(e)), std::string("A5 A5 A5 A5 A5 A5 A5 A5 10 F0 01 F1"));
    }

    void serialPortNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("configures");
        QTest::newRow("pseudo-terminal") << QString("<pty>") << true << true;
        QTest::newRow("windows name") << QString("COM1") << false << false;
        QTest::newRow("windows device prefix") << QString("\\\\.\\COM10") << false << false;
        QTest::newRow("relative path") << QString("dev/ttyS0") << false << false;
        QTest::newRow("empty") << QString("") << false << false;
        QTest::newRow("missing device") << QString("/dev/ttyKYR-none") << false << false;
        QTest::newRow("regular file") << QString("<file>") << false << false;
        QTest::newRow("folder") << QString("/tmp") << false << false;
        QTest::newRow("character device, not a terminal") << QString("/dev/null") << true << false;
    }
    void serialPortNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, opens);
        QFETCH(bool, configures);
        QTemporaryFile file;
        QVERIFY(file.open());
        if (name == "<pty>")
            name = QString::fromStdString(m_emulator->ptyPath(m_pty));
        else if (name == "<file>")
            name = file.fileName();
        const QByteArray before = file.readAll();

        JxRs232Peer peer(16, 0);
        QCOMPARE(peer.Open(name.toStdWString()), opens);
        QCOMPARE(peer.PortName(), name.toStdWString());
        QCOMPARE(peer.SetBaudRate(115200), configures);
        QCOMPARE(peer.SetTimeouts(2), configures);
        if (!opens) {
            uint32_t length = 64;
            uint8_t buffer[64];
            const auto request = hex(kRequest);
            QCOMPARE(peer.SendRecv(request.data(), uint32_t(request.size()), buffer, length, 1), RC_TRANSPORT_ERROR);
        }
        file.seek(0);
        QCOMPARE(file.readAll(), before);
    }

    void serialBaudRates()
    {
        auto peer = openPeer("serial");
        QVERIFY(peer);
        auto *serial = static_cast<JxRs232Peer *>(peer.get());
        QVERIFY(serial->SetBaudRate(9600));
        QVERIFY(serial->SetBaudRate(921600));
        QVERIFY(!serial->SetBaudRate(12345));
        QVERIFY(!serial->SetBaudRate(0));
    }

    // The port is ours alone from the open until the transport is deleted.
    void serialPortIsExclusive()
    {
        const std::string path = m_emulator->ptyPath(m_pty);
        const std::wstring name(path.begin(), path.end());
        auto first = std::make_unique<JxRs232Peer>(16, 0);
        QVERIFY(first->Open(name));
        JxRs232Peer second(16, 0);
        QVERIFY(!second.Open(name));
        first.reset();
        JxRs232Peer third(16, 0);
        QVERIFY(third.Open(name));
    }

    // A serial read chunk of 1 still collects a whole reply.
    void serialSmallReadChunk()
    {
        const std::string path = m_emulator->ptyPath(m_pty);
        JxRs232Peer peer(1, 0);
        QVERIFY(peer.Open(std::wstring(path.begin(), path.end())));
        QVERIFY(peer.SetBaudRate(115200));
        const Exchange e = exchange(peer, hex(kRequest), 65536, 1);
        QCOMPARE(e.result, RC_OK);
        QCOMPARE(toHex(received(e)), toHex(hex(kReply)));
    }

    void tcpRefusedConnectFails()
    {
        JxTcpPeer peer;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(peer.Connect("127.0.0.1", closedTcpPort(), 2), RC_TRANSPORT_ERROR);
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY(!peer.IsOpen());
        uint32_t length = 64;
        uint8_t buffer[64];
        const auto request = hex(kRequest);
        QCOMPARE(peer.SendRecv(request.data(), uint32_t(request.size()), buffer, length, 1), RC_TRANSPORT_ERROR);
    }

    void tcpConnectAddresses_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<int>("result");
        QTest::newRow("from a given local address") << "127.0.0.1" << "127.0.0.1" << RC_OK;
        QTest::newRow("local address not on this machine") << "10.254.254.254" << "127.0.0.1" << RC_TRANSPORT_ERROR;
        QTest::newRow("local address not an address") << "127.0.0" << "127.0.0.1" << RC_TRANSPORT_ERROR;
        QTest::newRow("remote address not an address") << "" << "127.0.0.1x" << RC_TRANSPORT_ERROR;
        QTest::newRow("remote address with blanks") << "" << " 127.0.0.1" << RC_TRANSPORT_ERROR;
    }
    void tcpConnectAddresses()
    {
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QFETCH(int, result);
        JxTcpPeer peer;
        const int port = m_emulator->port(m_tcp);
        const int r = local.isEmpty() ? peer.Connect(remote.toStdString(), port, 2)
                                      : peer.Connect(local.toStdString(), remote.toStdString(), port, 2);
        QCOMPARE(r, result);
        QCOMPARE(peer.RemoteAddress(), remote.toStdString());
        QCOMPARE(peer.IsOpen(), result == RC_OK);
        if (result == RC_OK) {
            const Exchange e = exchange(peer, hex(kRequest), 65536, 1);
            QCOMPARE(e.result, RC_OK);
        }
    }

    // The connect gives up waiting before the processor takes the
    // connection; the first exchange waits for it and goes through.
    void tcpLateAcceptStillConnects()
    {
        LateAcceptRelay relay(m_emulator->port(m_tcp), 300);
        JxTcpPeer peer;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(peer.Connect("127.0.0.1", relay.port(), 0), RC_OK);
        QVERIFY(timer.elapsed() < 500);
        const Exchange e = exchange(peer, hex(kRequest), 65536, 2);
        QCOMPARE(e.result, RC_OK);
        QCOMPARE(toHex(received(e)), toHex(hex(kReply)));
        // Only the SYN sent again after about a second got through.
        qInfo("late connection served after %lld ms", timer.elapsed());
        QVERIFY2(timer.elapsed() >= 500 && timer.elapsed() < 3500, qPrintable(QString::number(timer.elapsed())));
    }

    void tcpDroppedConnection()
    {
        device().addFault(emu::Fault::dropConnection());
        auto peer = openPeer("tcp");
        QVERIFY(peer);
        Exchange e = exchange(*peer, hex(kRequest), 65536, 1);
        QCOMPARE(e.result, RC_TRANSPORT_ERROR);
        QVERIFY(e.elapsedMs < 1000);
        // The connection stays gone for the rest of the operation.
        e = exchange(*peer, hex(kRequest), 65536, 1);
        QCOMPARE(e.result, RC_TRANSPORT_ERROR);
    }

    // One connection per device operation, one after the other.
    void tcpSequentialConnections()
    {
        for (int i = 0; i < 3; ++i) {
            auto peer = openPeer("tcp");
            QVERIFY(peer);
            QCOMPARE(exchange(*peer, hex(kRequest), 65536, 1).result, RC_OK);
        }
        QCOMPARE(m_emulator->acceptedConnections(m_tcp), size_t(3));
        QTRY_COMPARE(m_emulator->openConnections(m_tcp), size_t(0));
    }

    // The broadcast leaves with the adapter's address as its sender, so the
    // processor sees which adapter asked.
    void udpSendsFromAdapterAddress()
    {
        const int listener = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        socklen_t len = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);

        const uint16_t localPort = freeUdpPort();
        JxUdpPeer peer(ntohs(addr.sin_port), "127.0.0.5", localPort);
        const Exchange e = exchange(peer, hex(kRequest), 65536, 1); // nobody answers
        QCOMPARE(e.result, RC_TRANSPORT_ERROR);

        uint8_t datagram[256];
        sockaddr_in from {};
        socklen_t fromLength = sizeof from;
        const ssize_t n = ::recvfrom(listener, datagram, sizeof datagram, MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr *>(&from), &fromLength);
        ::close(listener);
        QCOMPARE(toHex(datagram, size_t(std::max<ssize_t>(n, 0))), toHex(hex(kRequest)));
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        QCOMPARE(QString(text), QString("127.0.0.5"));
        QCOMPARE(ntohs(from.sin_port), localPort);
    }

    // A stored adapter address that this machine no longer has (the PC moved
    // to another network) must not stop the broadcast: like an adapter that
    // cannot be bound, it is passed over and the system picks the way out.
    void udpAdapterNotOnThisMachine()
    {
        JxUdpPeer peer(m_emulator->port(m_udp), "10.254.254.254", freeUdpPort());
        const Exchange e = exchange(peer, hex(kRequest), 65536, 1);
        QCOMPARE(e.result, RC_OK);
        QCOMPARE(toHex(received(e)), toHex(hex(kReply)));
        QCOMPARE(device().requestCount(), size_t(1));
    }

    // A transport deleted with its socket already closed by an error does
    // nothing more; cleanup() counts the descriptors.
    void deletingAfterErrors()
    {
        device().addFault(emu::Fault::dropConnection());
        auto tcp = openPeer("tcp");
        QVERIFY(tcp);
        exchange(*tcp, hex(kRequest), 65536, 1);
        tcp.reset();
        JxTcpPeer refused;
        refused.Connect("127.0.0.1", closedTcpPort(), 1);
    }
};

QTEST_GUILESS_MAIN(TransportTest)
#include "transport_test.moc"
