#pragma once
// Loopback peers for the benchmarks, measured beside our own transfers in
// the same run:
//  - RawPeer: what the socket alone does with given sizes (the baseline);
//  - CannedPeer: answers each request frame of ours with a reply prepared
//    beforehand, doing no work of its own, so the figures show the client.
// Each counts the exchanges it completed: the figures per exchange divide
// by what was counted, not by what was meant to happen. Each serves its far
// end on a thread started by the thread that makes it, which takes that
// thread's processors: a SameProcessor made before the peers holds ours and
// the baseline on one processor, and each peer notes where it runs on
// every exchange (NoteProcessor) for its check.
// Header only: every .cpp of this folder becomes a program of its own.

#include "Protocol/JxBackendPacket.h"
#include "bench/SameProcessor.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

// Standard output goes to /dev/null while one lives: the MD5 line of every
// device file transfer would drown the table.
struct QuietStdout
{
    int saved;
    QuietStdout()
    {
        std::fflush(stdout);
        saved = ::dup(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
    }
    QuietStdout(const QuietStdout &) = delete;
    QuietStdout &operator=(const QuietStdout &) = delete;
};

inline bool readFull(int fd, uint8_t *buffer, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::recv(fd, buffer + got, size - got, 0);
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

inline bool writeFull(int fd, const uint8_t *buffer, size_t size)
{
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, buffer + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

// CPU seconds a thread has used so far.
inline double threadCpuSeconds(pthread_t thread)
{
    clockid_t clock;
    timespec ts {};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &ts) != 0)
        return 0;
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

inline double ownCpuSeconds()
{
    return threadCpuSeconds(pthread_self());
}

// A connected loopback pair: client() is ours, the far end is served by a
// thread of the derived peer.
class LoopbackPair
{
public:
    LoopbackPair()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_listener, 1);
        socklen_t len = sizeof addr;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    virtual ~LoopbackPair()
    {
        stop();
        ::close(m_listener);
    }
    LoopbackPair(const LoopbackPair &) = delete;
    LoopbackPair &operator=(const LoopbackPair &) = delete;

    uint16_t port() const { return m_port; }
    // Peer thread CPU seconds so far.
    double peerCpuSeconds() { return m_thread.joinable() ? threadCpuSeconds(m_thread.native_handle()) : 0; }

protected:
    // Starts the far end: accepts one connection (ours or the transport's)
    // and serves it on a thread, which runs where the calling thread may.
    void start(std::function<void(int)> serve)
    {
        m_thread = std::thread([this, serve] {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            m_server = fd;
            serve(fd);
        });
    }
    // Ends the far end's thread; derived peers call it first in their
    // destructors, as the thread uses their members.
    void stop()
    {
        if (m_client >= 0) {
            ::shutdown(m_client, SHUT_RDWR);
            ::close(m_client);
            m_client = -1;
        }
        ::shutdown(m_listener, SHUT_RDWR);
        const int server = m_server.exchange(-1);
        if (server >= 0)
            ::shutdown(server, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        if (server >= 0)
            ::close(server);
    }
    // Connects a plain client socket of our own.
    bool connectClient()
    {
        m_client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(m_port);
        return ::connect(m_client, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    }

    int m_client = -1;

private:
    int m_listener = -1;
    std::atomic<int> m_server{-1};
    uint16_t m_port = 0;
    std::thread m_thread;
};

// The baseline: a plain loopback connection whose far end reads requests of
// the given sizes and answers each with the given number of bytes, in the
// order of `exchanges` (then again from the start). No framing, no checks.
class RawPeer : public LoopbackPair
{
public:
    using Sizes = std::vector<std::pair<size_t, size_t>>; // request, answer

    RawPeer(size_t piece, size_t answer) : RawPeer(Sizes{{piece, answer}}) {}
    explicit RawPeer(Sizes exchanges) : m_sizes(std::move(exchanges))
    {
        size_t largest = 0;
        for (const auto &s : m_sizes)
            largest = std::max({largest, s.first, s.second});
        m_out.assign(largest, 0x5A);
        m_in.assign(largest, 0);
        start([this](int fd) {
            std::vector<uint8_t> in(m_in.size());
            for (size_t k = 0;; k = (k + 1) % m_sizes.size()) {
                if (!readFull(fd, in.data(), m_sizes[k].first))
                    return;
                bench::NoteProcessor();
                if (!writeFull(fd, m_out.data(), m_sizes[k].second))
                    return;
            }
        });
        m_ok = connectClient();
    }
    ~RawPeer() override { stop(); }

    bool ok() const { return m_ok; }
    // Sends the next request (of data) and reads its answer back.
    bool exchange(const uint8_t *data, uint8_t *answer)
    {
        const auto &s = m_sizes[m_next];
        m_next = (m_next + 1) % m_sizes.size();
        const bool done = writeFull(m_client, data, s.first) && readFull(m_client, answer, s.second);
        m_exchanges += done ? 1 : 0;
        return done;
    }
    // Exchanges whose answer came back whole, so far.
    long long exchanges() const { return m_exchanges; }
    // The exchanges of one round.
    size_t roundLength() const { return m_sizes.size(); }
    // One round over every size, data and answer buffers as large as the
    // largest size; after(i) runs after exchange i.
    template <class After>
    bool round(const uint8_t *data, uint8_t *answer, After &&after)
    {
        for (size_t i = 0; i < m_sizes.size(); ++i) {
            if (!exchange(data, answer))
                return false;
            after(i);
        }
        return true;
    }
    bool round(const uint8_t *data, uint8_t *answer)
    {
        return round(data, answer, [](size_t) {});
    }
    size_t largest() const { return m_out.size(); }

private:
    Sizes m_sizes;
    std::vector<uint8_t> m_out, m_in;
    size_t m_next = 0;
    long long m_exchanges = 0;
    bool m_ok = false;
};

// Stuffs bytes with the program's own framing; the peers use it only to
// prepare their replies beforehand.
inline std::vector<uint8_t> stuffed(const uint8_t *bytes, size_t length)
{
    std::vector<uint8_t> out(2 * length + 8);
    uint32_t n = 0;
    StuffBytes(bytes, uint32_t(length), out.data(), n);
    out.resize(n);
    return out;
}

// A reply packet framed: eight start bytes, the packet stuffed, the end byte.
inline std::vector<uint8_t> framed(const std::vector<uint8_t> &packet)
{
    std::vector<uint8_t> out(kFrameStartCount, g_ucFrameStart);
    const std::vector<uint8_t> body = stuffed(packet.data(), packet.size());
    out.insert(out.end(), body.begin(), body.end());
    out.push_back(g_ucFrameEnd);
    return out;
}

// The first bytes of a request packet, unstuffed from its frame: enough to
// pick a prepared reply (sequence number, command, sub-request, lengths).
inline size_t requestHead(const uint8_t *frame, size_t length, uint8_t *out, size_t want)
{
    size_t i = 0;
    while (i < length && frame[i] == 0xA5)
        ++i;
    size_t n = 0;
    for (; i < length && n < want; ++i) {
        const uint8_t b = frame[i];
        if ((b == 0x5B || b == 0xA6) && i + 1 < length && (frame[i + 1] == 1 || frame[i + 1] == 2)) {
            out[n++] = frame[i + 1] == 2 ? uint8_t(b - 1) : b;
            ++i;
        } else {
            out[n++] = b;
        }
    }
    return n;
}

// Writes the segments whole (one call when the socket takes them).
inline bool writeSegments(int fd, iovec *segments, size_t count)
{
    msghdr msg {};
    msg.msg_iov = segments;
    msg.msg_iovlen = count;
    while (msg.msg_iovlen > 0) {
        ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        while (msg.msg_iovlen > 0 && size_t(n) >= msg.msg_iov->iov_len) {
            n -= ssize_t(msg.msg_iov->iov_len);
            ++msg.msg_iov;
            --msg.msg_iovlen;
        }
        if (msg.msg_iovlen > 0) {
            msg.msg_iov->iov_base = static_cast<uint8_t *>(msg.msg_iov->iov_base) + n;
            msg.msg_iov->iov_len -= size_t(n);
        }
    }
    return true;
}

// A peer that replays prepared replies: it reads a request frame up to its
// end byte, lets `pick` choose the reply from the request's first packet
// bytes (as up to four prepared pieces written together), and writes it. It
// records the sizes it saw, so a RawPeer can repeat the same exchanges.
class CannedPeer : public LoopbackPair
{
public:
    using Pick = std::function<size_t(const uint8_t *head, size_t headLength, iovec *segments)>;

    explicit CannedPeer(Pick pick) : m_pick(std::move(pick))
    {
        start([this](int fd) {
            std::vector<uint8_t> buffer(4 * 65536);
            size_t have = 0;
            for (;;) {
                const ssize_t n = ::recv(fd, buffer.data() + have, buffer.size() - have, 0);
                if (n <= 0)
                    return;
                const size_t scanFrom = have;
                have += size_t(n);
                const void *end = std::memchr(buffer.data() + scanFrom, 0x5A, have - scanFrom);
                if (end == nullptr)
                    continue;
                const size_t frameLength = size_t(static_cast<const uint8_t *>(end) - buffer.data()) + 1;
                uint8_t head[32];
                const size_t headLength = requestHead(buffer.data(), frameLength, head, sizeof head);
                iovec segments[4];
                const size_t count = m_pick(head, headLength, segments);
                size_t replyLength = 0;
                for (size_t k = 0; k < count; ++k)
                    replyLength += segments[k].iov_len;
                if (m_recording)
                    m_seen.emplace_back(frameLength, replyLength);
                bench::NoteProcessor();
                // Counted before it goes: the client may take the reply and
                // look at the count before this thread runs again.
                ++m_answered;
                if (!writeSegments(fd, segments, count))
                    return;
                std::memmove(buffer.data(), buffer.data() + frameLength, have - frameLength);
                have -= frameLength;
            }
        });
    }

    ~CannedPeer() override { stop(); }

    // Sizes of the exchanges while recording was on (read it only when the
    // client is idle).
    void record(bool on)
    {
        if (on)
            m_seen.clear();
        m_recording = on;
    }
    const RawPeer::Sizes &seen() const { return m_seen; }
    // Request frames answered (their replies written or being written), so
    // far (any thread).
    long long answered() const { return m_answered; }

private:
    Pick m_pick;
    std::atomic<long long> m_answered{0};
    std::atomic<bool> m_recording{false};
    RawPeer::Sizes m_seen;
};
