#include "Protocol/JxTcpPeer.h"

#include "Protocol/Common/DebugLog.h"
#include "Protocol/Common/Ipv4.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// The first exchange waits this long for a connection still pending.
constexpr int kWritableWaitMs = 3000;

bool makeAddress(const std::string &text, int port, sockaddr_in &out)
{
    std::array<uint8_t, 4> bytes{};
    if (!ParseIPv4(text, bytes))
        return false;
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<uint16_t>(port));
    std::memcpy(&out.sin_addr, bytes.data(), 4); // dotted order is network order
    return true;
}

bool setNonBlocking(int fd, bool on)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    return fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0;
}

// Linux reports a refused or reset connect as writable; the pending error
// tells it apart from a connection that is up.
int pendingError(int fd)
{
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return errno;
    return err;
}

int pollFor(int fd, short events, int timeoutMs, short &revents)
{
    pollfd p {fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    revents = p.revents;
    return r;
}

} // namespace

JxTcpPeer::~JxTcpPeer()
{
    if (m_nSocket >= 0)
        closeSocket();
}

void JxTcpPeer::closeSocket()
{
    ::shutdown(m_nSocket, SHUT_RDWR);
    ::close(m_nSocket);
    SleepMs(10);
    m_nSocket = -1;
    m_bConnectPending = false;
    m_bUnsettled = false;
    m_nReceiveTimeoutMs = -1;
    dropTail();
}

int JxTcpPeer::Connect(const std::string &localAddress, const std::string &remoteAddress, int port, int seconds)
{
    return connectFrom(&localAddress, remoteAddress, port, seconds);
}

int JxTcpPeer::Connect(const std::string &remoteAddress, int port, int seconds)
{
    return connectFrom(nullptr, remoteAddress, port, seconds);
}

int JxTcpPeer::connectFrom(const std::string *localAddress, const std::string &remoteAddress, int port,
                           int seconds)
{
    m_strRemoteAddress = remoteAddress;
    if (m_nSocket >= 0)
        closeSocket();

    sockaddr_in remote {};
    sockaddr_in local {};
    if (!makeAddress(remoteAddress, port, remote))
        return RC_TRANSPORT_ERROR;
    if (localAddress) {
        if (!makeAddress(*localAddress, 0, local))
            return RC_TRANSPORT_ERROR;
    } else {
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = 0;
    }

    m_nSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_nSocket < 0) {
        m_nSocket = -1;
        return RC_TRANSPORT_ERROR;
    }
    if (::bind(m_nSocket, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0 ||
        !setNonBlocking(m_nSocket, true)) {
        closeSocket();
        return RC_TRANSPORT_ERROR;
    }

    if (::connect(m_nSocket, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) {
            closeSocket();
            return RC_TRANSPORT_ERROR;
        }
        short revents = 0;
        const int ready = pollFor(m_nSocket, POLLOUT, seconds > 0 ? seconds * 1000 : 0, revents);
        // A wait that runs out is no failure: the connection may still come
        // up, and the first exchange waits for it.
        if (ready > 0 && ((revents & POLLERR) || pendingError(m_nSocket) != 0)) {
            DebugLine("TCP connect to select to FD_ISSET failed");
            closeSocket();
            return RC_TRANSPORT_ERROR;
        }
        m_bConnectPending = ready <= 0;
    }

    setNonBlocking(m_nSocket, false);
    SleepMs(5);
    return RC_OK;
}

int JxTcpPeer::SendRecv(const uint8_t *sendBuffer, uint32_t sendLength, uint8_t *recvBuffer,
                        uint32_t &recvLength, int timeoutSeconds)
{
    const uint32_t capacity = recvLength;
    recvLength = 0;
    if (m_nSocket < 0)
        return RC_TRANSPORT_ERROR;

    if (m_bConnectPending) {
        short revents = 0;
        const int ready = pollFor(m_nSocket, POLLOUT, kWritableWaitMs, revents);
        if (ready <= 0)
            return RC_TRANSPORT_ERROR; // not writable yet: the socket stays open
        if ((revents & POLLERR) || pendingError(m_nSocket) != 0) {
            closeSocket();
            return RC_TRANSPORT_ERROR;
        }
        m_bConnectPending = false;
    }

    // After a wait asked for, whatever came meanwhile is read off as well.
    const bool waited = waitOut();
    if (waited || m_bUnsettled || hasTail())
        discardWaiting(recvBuffer, capacity);

    uint32_t sent = 0;
    while (sent < sendLength) {
        const ssize_t n = ::send(m_nSocket, sendBuffer + sent, sendLength - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            closeSocket();
            return RC_TRANSPORT_ERROR;
        }
        sent += static_cast<uint32_t>(n);
    }
    // The socket's receive time-out is the exchange's: on an established
    // connection a reply that comes whole takes this one receive.
    const int timeoutMs = timeoutSeconds > 0 ? timeoutSeconds * 1000 : 0;
    if (timeoutMs > 0 && timeoutMs != m_nReceiveTimeoutMs) {
        timeval tv {};
        tv.tv_sec = timeoutMs / 1000;
        tv.tv_usec = (timeoutMs % 1000) * 1000;
        if (setsockopt(m_nSocket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
            return RC_TRANSPORT_ERROR;
        m_nReceiveTimeoutMs = timeoutMs;
    }
    return collect(recvBuffer, capacity, 0, recvLength, JxDeadline::InMilliseconds(timeoutMs));
}

int JxTcpPeer::Receive(uint8_t *recvBuffer, uint32_t &recvLength, int timeoutMs)
{
    uint32_t capacity = 0;
    uint32_t count = 0;
    const int begun = beginReceive(m_nSocket >= 0, recvBuffer, recvLength, capacity, count, false);
    if (begun != kReadOn)
        return begun;
    return collect(recvBuffer, capacity, count, recvLength, JxDeadline::InMilliseconds(timeoutMs));
}

void JxTcpPeer::discardWaiting(uint8_t *scratch, uint32_t size)
{
    dropTail();
    uint8_t local[4096];
    if (scratch == nullptr || size < sizeof local) {
        scratch = local;
        size = sizeof local;
    }
    for (;;) {
        const ssize_t n = ::recv(m_nSocket, scratch, size, MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        break; // nothing more now, or the peer closed (the send shows it)
    }
    m_bUnsettled = false;
}

int JxTcpPeer::collect(uint8_t *recvBuffer, uint32_t capacity, uint32_t count, uint32_t &recvLength,
                       const JxDeadline &deadline)
{
    recvLength = count;
    m_bUnsettled = true; // until a reply ends cleanly
    for (bool first = true;; first = false) {
        if (count >= capacity)
            return RC_TRANSPORT_ERROR; // full buffer without an end byte
        // Every piece waits only for what is left of the exchange's one
        // deadline, so a peer that trickles bytes cannot stretch it.
        const int left = deadline.LeftMs();
        if (left <= 0 && !first)
            return RC_TRANSPORT_ERROR; // time-out: the socket stays open
        int flags = 0;
        if (left <= 0 || m_nReceiveTimeoutMs <= 0 || m_nReceiveTimeoutMs > left) {
            // The socket's own time-out would outlast the deadline (or there
            // is none): wait for what is left, then take what is there.
            short revents = 0;
            const int ready = left > 0 ? pollFor(m_nSocket, POLLIN, left, revents) : 1;
            if (ready < 0)
                return RC_TRANSPORT_ERROR;
            if (ready == 0)
                return RC_TRANSPORT_ERROR; // time-out: the socket stays open
            flags = MSG_DONTWAIT;
        }
        const ssize_t n = ::recv(m_nSocket, recvBuffer + count, capacity - count, flags);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (flags == 0)
                return RC_TRANSPORT_ERROR; // the socket's time-out: the socket stays open
            continue; // nothing after all: the deadline decides
        }
        if (n < 0) {
            closeSocket(); // the connection failed (reset, unreachable ...)
            return RC_TRANSPORT_ERROR;
        }
        if (n == 0)
            return RC_TRANSPORT_ERROR; // the peer closed the connection
        const uint32_t got = static_cast<uint32_t>(n);
        // Pieces are scanned from their end: a piece holding two frames ends
        // at the second one. Bytes behind the last end byte are kept for
        // Receive.
        if (const void *end = ::memrchr(recvBuffer + count, kReplyEndByte, got)) {
            recvLength = uint32_t(static_cast<const uint8_t *>(end) - recvBuffer) + 1;
            if (recvLength < count + got)
                keepTail(recvBuffer + recvLength, count + got - recvLength);
            else
                m_bUnsettled = false;
            return RC_OK;
        }
        count += got;
        recvLength = count;
    }
}
