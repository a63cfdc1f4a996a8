/*
 * Serves requests over UDP. open binds one socket and starts the thread, whose run loop waits on
 * the wake descriptor and that socket, reads a datagram, turns it into reply plans with a fresh
 * FrameSplitter and plays each plan back to the sender. Replies leave from the link's socket or
 * from the socket set by setReplySource, and stray pieces from the stray socket when one is set.
 * m_replyMutex guards those two sockets, so the setters can swap them while the thread is sending.
 */
#include "emulator/UdpLink.h"
#include "emulator/Wire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace emu {

UdpLink::UdpLink(Device &device, int id, std::string name, Payload payload)
    : Link(device, id, std::move(name), payload)
{
}

UdpLink::~UdpLink()
{
    close();
}

bool UdpLink::open(const std::string &bindAddress, uint16_t port, std::string *error)
{
    m_socket = openBoundSocket(SOCK_DGRAM, bindAddress, port, m_port, error);
    if (m_socket < 0)
        return false;
    startThread();
    return true;
}

int UdpLink::openSender(const std::string &address, uint16_t port, std::string *error) const
{
    // The address is parsed before any socket is opened; on any failure error gets a message, a
    // socket already opened is closed, and -1 is returned.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        if (error)
            *error = "source address: " + address;
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd >= 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        // The link's own socket holds the port on 0.0.0.0; both allow reuse.
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    // Either no socket or a failed bind ends here; errno names the cause.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        if (error)
            *error = std::string("source: ") + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

bool UdpLink::setReplySource(const std::string &address, std::string *error)
{
    std::lock_guard<std::mutex> guard(m_replyMutex);
    // The old socket is closed first, so a failed open leaves m_replySocket at -1 and replies go
    // out from the link's socket.
    closeDescriptor(m_replySocket);
    if (address.empty())
        return true;
    // Bound to m_port, which open fills in, so setReplySource only works after open.
    m_replySocket = openSender(address, m_port, error);
    return m_replySocket >= 0;
}

bool UdpLink::setStraySource(const std::string &address, bool fromLinkPort, std::string *error)
{
    std::lock_guard<std::mutex> guard(m_replyMutex);
    closeDescriptor(m_straySocket);
    if (address.empty())
        return true;
    // Port 0 lets the system pick a free port.
    m_straySocket = openSender(address, fromLinkPort ? m_port : 0, error);
    return m_straySocket >= 0;
}

void UdpLink::close()
{
    stopThread();
    {
        std::lock_guard<std::mutex> guard(m_replyMutex);
        closeDescriptor(m_replySocket);
        closeDescriptor(m_straySocket);
    }
    closeDescriptor(m_socket);
    closeWake();
}

void UdpLink::run()
{
    std::vector<uint8_t> buffer(65536);
    while (!stopping()) {
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_socket, POLLIN, 0}};
        if (!waitEvents(fds, 2))
            break;
        // Only the wake descriptor fired; the loop re-checks stopping().
        if (!(fds[1].revents & POLLIN))
            continue;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(m_socket, buffer.data(), buffer.size(), 0,
                                     reinterpret_cast<sockaddr *>(&from), &fromLen);
        if (n <= 0)
            continue;

        // A datagram is read on its own; bytes after its last 0x5A are noise.
        wire::FrameSplitter splitter;
        const std::vector<ReplyPlan> plans = handleChunk(splitter, buffer.data(), size_t(n), senderOf(from));

        sockaddr_in to = from;
        // A broadcast reply keeps the sender's port and changes only the address.
        if (m_broadcast)
            to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        for (const ReplyPlan &plan : plans) {
            // The lock is taken per piece, so a source swapped by a setter applies from the next
            // piece on.
            const Played played = play(plan, m_socket, [this, &to](const std::vector<uint8_t> &bytes, bool stray) {
                std::lock_guard<std::mutex> guard(m_replyMutex);
                // Stray pieces use the stray socket if one is set; all others use the reply socket
                // if set, else the link's socket.
                int from = m_replySocket >= 0 ? m_replySocket : m_socket;
                if (stray && m_straySocket >= 0)
                    from = m_straySocket;
                ssize_t sent;
                do {
                    sent = ::sendto(from, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
                } while (sent < 0 && errno == EINTR);
                // A datagram is sent whole or not at all, so any count that is not negative counts
                // as sent.
                return sent >= 0;
            });
            // Stopping leaves run at once, and the datagram's remaining plans are not played.
            if (played == Played::Stopping)
                return;
            // A datagram the system refuses (too large for one, no route)
            // never reached the host: the log must not call it answered.
            if (played == Played::Failed)
                m_device.noteUnsent(plan, std::strerror(errno));
        }
    }
}

} // namespace emu
