// The transports' receive side in front of the command engine: while a
// request waits for its reply, the fuzzer's bytes reach the program through
// real sockets and a real pseudo-terminal - datagrams on the UDP port (from
// the processor's port, from another port, from another address on the
// processor's port), pieces of a TCP connection, bytes on a serial line -
// and then the processor's own reply follows. The WiFi module's text
// dialogue gets the same treatment over UDP.
//
// Everything runs in a network namespace of the process's own, with only a
// loopback (the broadcasts go nowhere else); 127.0.0.9 stands in for
// another host.
//
// Input: a head byte (transport kind, operation, retries), a detail byte
// (memory length, serial read chunk), then for each request the processor
// receives, in order: a count byte (0 to 3 pieces) and the pieces, each a
// source byte and a length-prefixed run of bytes. Every request is answered,
// after its pieces, by the processor's correct reply (twice on a stream, so
// a reply swallowed into a broken frame is never waited for), so no input
// waits for a time-out.
//
// Properties: the result is one the engine can give; no more requests go
// out than the attempts allow; and over UDP, stray datagrams that come from
// another port than the processor's, or that hold nothing that could pass
// for an answer, change nothing - the result, the data and the number of
// requests are those of a clean exchange.

#include "FuzzSupport.h"

#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "Protocol/JxKYRCommand.h"
#include "Protocol/JxRs232Peer.h"
#include "Protocol/JxTcpPeer.h"
#include "Protocol/JxUdpPeer.h"
#include "emulator/Wire.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

using namespace fuzz;

namespace {

enum Kind : uint8_t { KindUdp, KindTcp, KindSerial, KindUdpText };
enum Operation : uint8_t { OpDeviceInfo, OpReadMemory, OpWriteMemory, OpReadChunked };
enum Source : uint8_t { FromProcessorPort, FromOtherPort, FromOtherAddress };

constexpr const char kOtherHost[] = "127.0.0.9";
constexpr uint16_t kDeviceAddress = 1;
constexpr uint16_t kMainUnit = 0xF101;
constexpr uint32_t kChunkedTotal = 200;
constexpr uint32_t kChunk = 64;
constexpr size_t kMaxPiece = 1024;
constexpr size_t kMaxScriptedRequests = 4;

[[noreturn]] void giveUp(const char *what)
{
    std::fprintf(stderr, "receive harness: %s: %s\n", what, std::strerror(errno));
    std::abort();
}

// The whole process gets a network of its own: lo up and the broadcast
// route on it, so the program's broadcasts reach the stand-in processor and
// nothing else.
void enterOwnNetwork()
{
    if (::unshare(CLONE_NEWNET) != 0)
        giveUp("no network namespace of its own (run as root, or under unshare -rn)");
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr {};
    std::strcpy(ifr.ifr_name, "lo");
    if (fd < 0 || ::ioctl(fd, SIOCGIFFLAGS, &ifr) != 0)
        giveUp("lo");
    ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
    if (::ioctl(fd, SIOCSIFFLAGS, &ifr) != 0)
        giveUp("lo up");
    rtentry route {};
    auto *dst = reinterpret_cast<sockaddr_in *>(&route.rt_dst);
    dst->sin_family = AF_INET;
    dst->sin_addr.s_addr = htonl(INADDR_BROADCAST);
    auto *mask = reinterpret_cast<sockaddr_in *>(&route.rt_genmask);
    mask->sin_family = AF_INET;
    mask->sin_addr.s_addr = htonl(INADDR_BROADCAST);
    route.rt_flags = RTF_UP | RTF_HOST;
    char lo[] = "lo";
    route.rt_dev = lo;
    if (::ioctl(fd, SIOCADDRT, &route) != 0)
        giveUp("broadcast route");
    ::close(fd);
}

uint16_t boundPort(int fd)
{
    sockaddr_in a {};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

int udpSocket(const char *address, uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &a.sin_addr);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        giveUp("udp socket");
    return fd;
}

// The processor's side of every link, made once.
struct World
{
    int udpProcessor = -1;      // 0.0.0.0 on the processor port: gets the broadcasts
    int udpOtherPort = -1;      // another host, another port
    int udpOtherAddress = -1;   // another host on the processor port
    uint16_t udpPort = 0;
    uint16_t localPort = 0;     // the program's fixed local port
    int tcpListener = -1;
    uint16_t tcpPort = 0;
    int ptyMaster = -1;
    int ptySlave = -1;          // kept open, so the line never hangs up between runs
    std::wstring ptyPath;

    World()
    {
        enterOwnNetwork();
        udpProcessor = udpSocket("0.0.0.0", 0);
        udpPort = boundPort(udpProcessor);
        udpOtherPort = udpSocket(kOtherHost, 0);
        udpOtherAddress = udpSocket(kOtherHost, udpPort);
        const int probe = udpSocket("0.0.0.0", 0);
        localPort = boundPort(probe);
        ::close(probe);

        tcpListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (tcpListener < 0 || ::bind(tcpListener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(tcpListener, 4) != 0)
            giveUp("tcp listener");
        ::fcntl(tcpListener, F_SETFL, ::fcntl(tcpListener, F_GETFL) | O_NONBLOCK);
        tcpPort = boundPort(tcpListener);

        ptyMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (ptyMaster < 0 || ::grantpt(ptyMaster) != 0 || ::unlockpt(ptyMaster) != 0)
            giveUp("pseudo-terminal");
        const std::string path = ::ptsname(ptyMaster);
        ptyPath.assign(path.begin(), path.end());
        ptySlave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios tio {};
        if (ptySlave < 0 || ::tcgetattr(ptySlave, &tio) != 0)
            giveUp("pseudo-terminal line");
        ::cfmakeraw(&tio);
        ::tcsetattr(ptySlave, TCSANOW, &tio);
        ::fcntl(ptyMaster, F_SETFL, ::fcntl(ptyMaster, F_GETFL) | O_NONBLOCK);
    }
};

World &world()
{
    static World w;
    return w;
}

// What an earlier run may have left: datagrams on the processor port,
// bytes on the line, connections never taken.
void clearLeftovers(World &w)
{
    uint8_t scratch[4096];
    while (::recv(w.udpProcessor, scratch, sizeof scratch, MSG_DONTWAIT) >= 0) {
    }
    while (::read(w.ptyMaster, scratch, sizeof scratch) > 0) {
    }
    for (int fd; (fd = ::accept4(w.tcpListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;)
        ::close(fd);
}

struct Piece
{
    uint8_t source = FromProcessorPort;
    std::vector<uint8_t> bytes;
};
using Script = std::vector<std::vector<Piece>>;

// The register bytes the stand-in processor holds: a pattern of the address.
uint8_t memoryByte(uint32_t address)
{
    return uint8_t(address * 7 + 3);
}

const uint8_t kRecord[16] = {0, 0, 0x34, 0x12, 1, 5, 0x15, 6, 0x22, 3, 0, 0, 0, 0, 0, 0};
const char kTextAnswer[] = "OK+GETVER=1Z";

// The processor's correct reply to one request frame, as the emulator's own
// wire code builds it; empty when the request is no frame.
std::vector<uint8_t> correctReply(const std::vector<uint8_t> &request)
{
    size_t start = 0;
    while (start < request.size() && request[start] == emu::wire::kFrameStart)
        ++start;
    if (start == 0 || request.empty() || request.back() != emu::wire::kFrameEnd)
        return {};
    std::vector<uint8_t> packet;
    if (!emu::wire::unstuff(request.data() + start, request.size() - 1 - start, packet) ||
        packet.size() < emu::wire::kHeaderSize + 1)
        return {};
    const uint8_t *p = packet.data();
    std::vector<uint8_t> data;
    const uint8_t command = p[9];
    if (command == KYR_CMD_DEVICE_INFO) {
        data.assign(kRecord, kRecord + sizeof kRecord);
    } else if (command == KYR_CMD_READ_MEMORY && packet.size() >= emu::wire::kHeaderSize + 8 + 1) {
        const uint32_t address = emu::wire::le32(p + 10);
        const uint16_t length = emu::wire::le16(p + 14);
        for (uint32_t i = 0; i < length; ++i)
            data.push_back(memoryByte(address + i));
    }
    std::vector<uint8_t> reply;
    emu::wire::putLe16(reply, 0xF010);
    reply.insert(reply.end(), p, p + 2);   // the request's destination is the source
    reply.push_back(0x10);
    reply.push_back(p[5]);
    reply.push_back(p[6]);
    reply.push_back(p[7]);
    reply.push_back(0);
    reply.push_back(command);
    reply.push_back(0);   // status
    reply.insert(reply.end(), data.begin(), data.end());
    reply.push_back(emu::wire::xorOf(reply.data(), reply.size()));
    return emu::wire::frame(reply);
}

// The stand-in processor, on a thread of its own for the whole process
// (a thread per run would cost more than the run): between begin() and
// end() it answers each request with the run's scripted pieces and then
// the correct reply.
class Responder
{
public:
    Responder()
    {
        m_stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        std::thread([this] { loop(); }).detach();   // lives as long as the process
    }

    void begin(Kind kind, const Script &script)
    {
        uint64_t count = 0;
        (void)!::read(m_stop, &count, sizeof count);
        std::lock_guard<std::mutex> guard(m_mutex);
        m_kind = kind;
        m_script = &script;
        m_requests = 0;
        m_serving = true;
        m_changed.notify_all();
    }

    // Stops serving; the run's connection is gone when it returns.
    void end()
    {
        const uint64_t one = 1;
        (void)!::write(m_stop, &one, sizeof one);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_serving; });
    }

    unsigned requests() const { return m_requests.load(); }

private:
    void loop()
    {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [this] { return m_serving; });
            }
            serve();
            if (m_connection >= 0) {
                // A reset instead of a close handshake: a million runs leave
                // no connections waiting out their time.
                const linger off {1, 0};
                ::setsockopt(m_connection, SOL_SOCKET, SO_LINGER, &off, sizeof off);
                ::close(m_connection);
                m_connection = -1;
            }
            std::lock_guard<std::mutex> guard(m_mutex);
            m_serving = false;
            m_changed.notify_all();
        }
    }

    // Waits for fd to be ready for events; false when the run is over.
    bool wait(int fd, short events = POLLIN)
    {
        pollfd fds[2] = {{m_stop, POLLIN, 0}, {fd, events, 0}};
        for (;;) {
            const int r = ::poll(fds, 2, -1);
            if (r < 0 && errno == EINTR)
                continue;
            return r > 0 && !(fds[0].revents & POLLIN) && (fds[1].revents & (events | POLLHUP | POLLERR));
        }
    }

    // Writes all of bytes to a non-blocking stream, unless the run ends.
    void writeAll(int fd, const std::vector<uint8_t> &bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t k = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (k > 0)
                done += size_t(k);
            else if (k < 0 && errno == EINTR)
                continue;
            else if (k == 0 || errno != EAGAIN || !wait(fd, POLLOUT))
                return;
        }
    }

    void serve()
    {
        World &w = world();
        std::vector<uint8_t> buffer(65536);
        if (m_kind == KindUdp || m_kind == KindUdpText) {
            while (wait(w.udpProcessor)) {
                sockaddr_in from {};
                socklen_t len = sizeof from;
                const ssize_t n = ::recvfrom(w.udpProcessor, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                             reinterpret_cast<sockaddr *>(&from), &len);
                if (n < 0)
                    continue;
                answer(std::vector<uint8_t>(buffer.begin(), buffer.begin() + n), [&](uint8_t source, const std::vector<uint8_t> &b) {
                    const int fd = source % 3 == FromOtherPort      ? w.udpOtherPort
                                   : source % 3 == FromOtherAddress ? w.udpOtherAddress
                                                                    : w.udpProcessor;
                    (void)::sendto(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr *>(&from), sizeof from);
                });
            }
            return;
        }
        int fd = w.ptyMaster;
        if (m_kind == KindTcp) {
            if (!wait(w.tcpListener))
                return;
            m_connection = ::accept4(w.tcpListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (m_connection < 0)
                return;
            // Each piece goes out as it is written, as a processor sends it.
            const int on = 1;
            ::setsockopt(m_connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            fd = m_connection;
        }
        emu::wire::FrameSplitter splitter;
        while (wait(fd)) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n <= 0) {
                if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    return;
                continue;
            }
            for (const std::vector<uint8_t> &request : splitter.feed(buffer.data(), size_t(n)))
                answer(request, [this, fd](uint8_t, const std::vector<uint8_t> &b) { writeAll(fd, b); });
        }
    }

    template <typename Send>
    void answer(const std::vector<uint8_t> &request, Send send)
    {
        const unsigned k = m_requests.fetch_add(1);
        if (k < m_script->size())
            for (const Piece &piece : (*m_script)[k])
                send(piece.source, piece.bytes);
        if (m_kind == KindUdpText) {
            send(FromProcessorPort, std::vector<uint8_t>(kTextAnswer, kTextAnswer + std::strlen(kTextAnswer)));
            return;
        }
        const std::vector<uint8_t> reply = correctReply(request);
        if (reply.empty())
            return;
        send(FromProcessorPort, reply);
        if (m_kind != KindUdp)
            send(FromProcessorPort, reply);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_serving = false;
    Kind m_kind = KindUdp;
    const Script *m_script = nullptr;
    int m_stop = -1;
    int m_connection = -1;
    std::atomic<unsigned> m_requests{0};
};

Responder &responder()
{
    static Responder *r = new Responder;   // its thread outlives every run
    return *r;
}

std::unique_ptr<JxPeer> openTransport(Kind kind, uint8_t detail)
{
    World &w = world();
    switch (kind) {
    case KindTcp: {
        auto tcp = std::make_unique<JxTcpPeer>();
        if (tcp->Connect("127.0.0.1", w.tcpPort, 1) != RC_OK)
            giveUp("tcp connect");
        return tcp;
    }
    case KindSerial: {
        auto serial = std::make_unique<JxRs232Peer>(1 + detail % 64, 0);
        if (!serial->Open(w.ptyPath) || !serial->SetBaudRate(115200))
            giveUp("serial open");
        return serial;
    }
    default:
        return std::make_unique<JxUdpPeer>(w.udpPort, "127.0.0.1", w.localPort);
    }
}

bool possibleResult(int rc)
{
    return rc == RC_OK || rc == RC_TRANSPORT_ERROR || (rc > 0 && rc < 256) ||
           (rc >= RC_REPLY_TOO_SHORT && rc <= RC_REPLY_COMMAND_MISMATCH) || rc == RC_REPLY_DATA_SHORT;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SetSleepScalePercent(0);
    World &w = world();
    FuzzInput in(data, size);
    const uint8_t head = in.byte();
    const auto kind = Kind(head % 4);
    const auto op = Operation((head >> 2) % 4);
    const uint16_t retries = uint16_t((head >> 4) % 3);
    const uint8_t detail = in.byte();

    Script script;
    // Every stray is harmless: it comes from another port than the
    // processor's, or it cannot pass for an answer - no frame at all (no
    // 0xA5 with a 0x5A behind), or for a text no end byte.
    bool harmless = true;
    for (size_t k = 0; k < kMaxScriptedRequests && !in.empty(); ++k) {
        std::vector<Piece> pieces(in.byte() % 4);
        for (Piece &piece : pieces) {
            piece.source = in.byte();
            piece.bytes = in.bytes(std::min<size_t>(in.u16(), kMaxPiece));
            if (kind != KindUdp && kind != KindUdpText)
                piece.source = FromProcessorPort;
            const auto start = kind == KindUdpText
                                   ? piece.bytes.begin()
                                   : std::find(piece.bytes.begin(), piece.bytes.end(), emu::wire::kFrameStart);
            const bool endless = std::find(start, piece.bytes.end(), emu::wire::kFrameEnd) == piece.bytes.end();
            harmless = harmless && (piece.source % 3 == FromOtherPort || endless);
        }
        script.push_back(std::move(pieces));
    }

    clearLeftovers(w);
    std::unique_ptr<JxPeer> peer = openTransport(kind, detail);
    Responder &processor = responder();
    processor.begin(kind, script);
    JxKYRCommand command(peer.get());
    command.SetAddressing(kMainUnit, kMainUnit, 8, 0, 0, 1, 1, retries);

    if (kind == KindUdpText) {
        std::string value;
        const int rc = note("GetATParam", command.GetATParam("GETVER", value));
        processor.end();
        FUZZ_CHECK(rc == RC_OK || rc == RC_AT_ERROR || rc == RC_AT_UNEXPECTED);
        if (harmless)
            FUZZ_CHECK(rc == RC_OK && value == "1Z");
        return 0;
    }

    int rc = 0;
    std::vector<uint8_t> got;
    std::vector<uint8_t> expected;
    unsigned exchanges = 1;
    switch (op) {
    case OpDeviceInfo: {
        DeviceInfo info {};
        rc = note("ReadDeviceInfo", command.ReadDeviceInfo(info));
        got.assign(info.begin(), info.end());
        expected.assign(kRecord, kRecord + sizeof kRecord);
        break;
    }
    case OpReadMemory:
    case OpReadChunked: {
        const uint32_t length = op == OpReadMemory ? 1 + detail : kChunkedTotal;
        got.assign(length, 0);
        rc = op == OpReadMemory ? note("ReadMemory", command.ReadMemory(0x1000, uint16_t(length), got.data()))
                                : note("ReadMemoryChunked",
                                       command.ReadMemoryChunked(kChunk, 0x1000, length, got.data()));
        for (uint32_t i = 0; i < length; ++i)
            expected.push_back(memoryByte(0x1000 + i));
        exchanges = op == OpReadMemory ? 1 : (length + kChunk - 1) / kChunk;
        break;
    }
    case OpWriteMemory: {
        const uint8_t bytes[4] = {0x5A, 0xA5, detail, 0x5B};
        rc = note("WriteMemory", command.WriteMemory(0x2000, 4, bytes));
        break;
    }
    }
    processor.end();
    FUZZ_CHECK(possibleResult(rc));
    FUZZ_CHECK(processor.requests() <= exchanges * (unsigned(retries) + 1));
    if (kind == KindUdp && harmless) {
        FUZZ_CHECK(rc == RC_OK);
        FUZZ_CHECK(got == expected);
        FUZZ_CHECK(processor.requests() == exchanges);
    }
    return 0;
}
