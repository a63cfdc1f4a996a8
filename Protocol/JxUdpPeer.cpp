#include "Protocol/JxUdpPeer.h"

#include "Protocol/Common/Ipv4.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr const char *kBroadcastAddress = "255.255.255.255";

int lastError()
{
    return errno != 0 ? errno : EIO;
}

} // namespace

JxUdpPeer::JxUdpPeer(int remotePort, const std::string &localAddress, int localPort)
    : m_strRemoteAddress(kBroadcastAddress)
    , m_nRemotePort(remotePort)
    , m_strLocalAddress(localAddress)
    , m_nLocalPort(localPort)
{
}

JxUdpPeer::~JxUdpPeer()
{
    if (m_nSocket >= 0)
        closeSocket();
}

void JxUdpPeer::closeSocket()
{
    ::shutdown(m_nSocket, SHUT_RDWR);
    ::close(m_nSocket);
    SleepMs(10);
    m_nSocket = -1;
}

int JxUdpPeer::SendRecv(const uint8_t *sendBuffer, uint32_t sendLength, uint8_t *recvBuffer,
                        uint32_t &recvLength, int timeoutSeconds)
{
    const uint32_t capacity = recvLength;
    recvLength = 0;
    // The last exchange's socket, and whatever came to it after its reply.
    if (m_nSocket >= 0)
        closeSocket();
    dropTail();

    m_nSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_nSocket < 0) {
        const int err = lastError();
        m_nSocket = -1;
        return err;
    }

    const int on = 1;
    setsockopt(m_nSocket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    setsockopt(m_nSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(static_cast<uint16_t>(m_nLocalPort));
    // A bind failure is not fatal: the request still goes out, only replies
    // to the local port may then miss us.
    (void)::bind(m_nSocket, reinterpret_cast<const sockaddr *>(&local), sizeof local);
    // Bound to a fixed local port, the socket can catch a late answer to an
    // earlier exchange before our request is even out: let it come when
    // asked to, then read off everything that is there.
    waitOut();
    for (uint8_t scratch[2048];;) {
        const ssize_t n = ::recv(m_nSocket, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
    }

    sockaddr_in remote {};
    remote.sin_family = AF_INET;
    remote.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    remote.sin_port = htons(static_cast<uint16_t>(m_nRemotePort));

    iovec iov {const_cast<uint8_t *>(sendBuffer), sendLength};
    msghdr msg {};
    msg.msg_name = &remote;
    msg.msg_namelen = sizeof remote;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // The adapter address goes along as the sender: with it the system sends
    // the broadcast out of that adapter.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    std::array<uint8_t, 4> adapter{};
    if (ParseIPv4(m_strLocalAddress, adapter)) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr *c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = IPPROTO_IP;
        c->cmsg_type = IP_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info {};
        std::memcpy(&info.ipi_spec_dst, adapter.data(), 4);
        std::memcpy(CMSG_DATA(c), &info, sizeof info);
    }
    ssize_t sent;
    do {
        sent = ::sendmsg(m_nSocket, &msg, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // An adapter address this machine does not have (any more) is passed
    // over like an adapter that cannot be bound: the request still goes out,
    // the way the system chooses.
    if (sent < 0 && msg.msg_control != nullptr) {
        msg.msg_control = nullptr;
        msg.msg_controllen = 0;
        do {
            sent = ::sendmsg(m_nSocket, &msg, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
    }
    if (sent < 0) {
        const int err = lastError();
        closeSocket();
        return err;
    }

    // Bounds a stray blocking receive; the receives here never block, the
    // deadline decides the time-out.
    timeval tv {};
    tv.tv_sec = 0;
    tv.tv_usec = timeoutSeconds > 0 ? timeoutSeconds * 1000 : 0;
    setsockopt(m_nSocket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);

    // The socket stays for Receive until the next exchange.
    return awaitReply(recvBuffer, capacity, recvLength, JxDeadline::InSeconds(timeoutSeconds));
}

int JxUdpPeer::Receive(uint8_t *recvBuffer, uint32_t &recvLength, int timeoutMs)
{
    uint32_t capacity = 0;
    uint32_t count = 0;
    const int begun = beginReceive(m_nSocket >= 0, recvBuffer, recvLength, capacity, count, false);
    if (begun != kReadOn)
        return begun;
    return awaitReply(recvBuffer, capacity, recvLength, JxDeadline::InMilliseconds(timeoutMs));
}

bool JxUdpPeer::fromProcessor(const sockaddr_in &sender) const
{
    // The request is a broadcast: the processor may answer from any address,
    // by unicast or broadcast, but always from its port.
    return sender.sin_family == AF_INET && ntohs(sender.sin_port) == static_cast<uint16_t>(m_nRemotePort);
}

int JxUdpPeer::awaitReply(uint8_t *recvBuffer, uint32_t capacity, uint32_t &recvLength, const JxDeadline &deadline)
{
    recvLength = 0;
    while (capacity != 0) {
        // Datagrams that are no reply (one byte each, strays) do not earn
        // more time: every wait is for what is left of the one deadline.
        const int left = deadline.LeftMs();
        if (left <= 0)
            break;
        pollfd p {m_nSocket, POLLIN, 0};
        const int ready = ::poll(&p, 1, left);
        if (ready > 0 && !(p.revents & POLLIN)) {
            // A pending socket error and no datagram: clear it, wait on.
            int error = 0;
            socklen_t errorLength = sizeof error;
            (void)getsockopt(m_nSocket, SOL_SOCKET, SO_ERROR, &error, &errorLength);
            continue;
        }
        if (ready <= 0)
            continue; // a signal, or the deadline: looked at again above
        sockaddr_in sender {};
        socklen_t senderLength = sizeof sender;
        ssize_t n;
        if (recvLength == 0) {
            // Nothing kept: the datagram goes straight into the buffer, and
            // one from elsewhere leaves nothing behind that counts.
            n = ::recvfrom(m_nSocket, recvBuffer, capacity, MSG_DONTWAIT | MSG_TRUNC,
                           reinterpret_cast<sockaddr *>(&sender), &senderLength);
            if (n < 0 || !fromProcessor(sender))
                continue;
        } else {
            // A datagram without an end byte is kept (a text answer): the
            // next one takes its place only when it comes from the processor.
            n = ::recvfrom(m_nSocket, nullptr, 0, MSG_DONTWAIT | MSG_PEEK, reinterpret_cast<sockaddr *>(&sender),
                           &senderLength);
            if (n < 0)
                continue;
            if (!fromProcessor(sender)) {
                (void)::recv(m_nSocket, nullptr, 0, MSG_DONTWAIT);
                continue;
            }
            n = ::recv(m_nSocket, recvBuffer, capacity, MSG_DONTWAIT | MSG_TRUNC);
            if (n < 0)
                continue;
        }
        // MSG_TRUNC gives the datagram's whole length; only capacity bytes
        // of it are in the buffer.
        const uint32_t got = uint32_t(std::min<uint64_t>(uint64_t(n), capacity));
        // The reply ends at the last end byte of the datagram; what follows
        // it belongs to no reply.
        if (const void *end = ::memrchr(recvBuffer, kReplyEndByte, got)) {
            recvLength = uint32_t(static_cast<const uint8_t *>(end) - recvBuffer) + 1;
            return RC_OK;
        }
        recvLength = got;
        if (uint64_t(n) >= capacity)
            break; // a full buffer without an end byte
    }
    closeSocket();
    return RC_TRANSPORT_ERROR;
}
