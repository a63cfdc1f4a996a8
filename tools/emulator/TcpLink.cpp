/*
 * Serves requests over TCP. open binds a listening socket and starts the link thread. Its run loop
 * polls the wake descriptor, the listener and every client in one poll set, accepts new
 * connections and reads clients that are ready. serve passes text straight to handleText, while
 * binary streams go through each client's own FrameSplitter, so a frame split across reads is
 * joined. Each reply plan goes back on the same socket through sendAll. A failed read or send, or
 * a plan that drops the connection, closes that client.
 */
#include "emulator/TcpLink.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace emu {

TcpLink::TcpLink(Device &device, int id, std::string name, Payload payload)
    : Link(device, id, std::move(name), payload)
{
}

TcpLink::~TcpLink()
{
    close();
}

bool TcpLink::open(const std::string &bindAddress, uint16_t port, std::string *error)
{
    m_listen = openBoundSocket(SOCK_STREAM, bindAddress, port, m_port, error);
    if (m_listen < 0)
        return false;
    startThread();
    return true;
}

// Also run by the destructor. It stops the thread first, then closes every client, the listener
// and the wake descriptor; m_open goes to 0 so openConnections() reads zero afterwards.
void TcpLink::close()
{
    stopThread();
    for (Client &c : m_clients)
        ::close(c.fd);
    m_clients.clear();
    m_open = 0;
    closeDescriptor(m_listen);
    closeWake();
}

void TcpLink::run()
{
    // One 64 KiB buffer is reused for every recv.
    std::vector<uint8_t> buffer(65536);
    std::vector<pollfd> fds;
    while (!stopping()) {
        // The poll set is rebuilt each round: index 0 is the wake descriptor, 1 the listener, and
        // from 2 on the clients in m_clients order, which the read loop relies on.
        fds.clear();
        fds.push_back(pollfd{m_wake, POLLIN, 0});
        fds.push_back(pollfd{m_listen, POLLIN, 0});
        for (const Client &c : m_clients)
            fds.push_back(pollfd{c.fd, POLLIN, 0});
        if (!waitEvents(fds.data(), fds.size()))
            break;
        if (fds[1].revents & POLLIN) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const int fd = ::accept4(m_listen, reinterpret_cast<sockaddr *>(&from), &fromLength, SOCK_CLOEXEC);
            if (fd >= 0) {
                // TCP_NODELAY sends each small reply at once instead of holding it back to combine
                // with later bytes.
                const int on = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                // A host that stops reading must not hang the link forever.
                timeval tv{2, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
                Client c;
                c.fd = fd;
                c.sender = senderOf(from);
                m_clients.push_back(std::move(c));
                ++m_accepted;
                m_open = m_clients.size();
            }
        }
        // Walk the clients that were polled; accepted ones join next round.
        std::vector<int> toClose;
        // Accepting above only appends to m_clients, so fds[i] still matches m_clients[i - 2] for
        // every client polled this round.
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents)
                continue;
            Client &c = m_clients[i - 2];
            // Any event, POLLHUP or POLLERR included, leads to a recv; 0 (peer closed) or an error
            // marks the client for closing.
            const ssize_t n = ::recv(c.fd, buffer.data(), buffer.size(), 0);
            if (n <= 0 || !serve(c, buffer.data(), size_t(n)))
                toClose.push_back(c.fd);
            if (stopping())
                break;
        }
        // Closing waits until after the walk because erasing inside it would shift the indices
        // that fds[i] maps to; clients are found again by descriptor.
        for (int fd : toClose) {
            for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
                if (it->fd == fd) {
                    ::close(fd);
                    m_clients.erase(it);
                    break;
                }
            }
        }
        m_open = m_clients.size();
    }
}

bool TcpLink::serve(Client &client, const uint8_t *data, size_t size)
{
    // Text: each chunk received is handled as one request. Binary: a chunk may hold many frames,
    // and the first that fails stops the rest and closes the connection.
    if (m_payload == Payload::Text)
        return execute(client, handleText(data, size, client.sender));
    for (const std::vector<uint8_t> &frame : client.splitter.feed(data, size)) {
        if (!execute(client, handleFrame(frame, client.sender)))
            return false;
    }
    return true;
}

bool TcpLink::execute(Client &client, const ReplyPlan &plan)
{
    if (plan.dropConnection)
        return false;
    const int fd = client.fd;
    // The stray flag is ignored: on TCP every piece goes out on the client's own connection.
    const Played played = play(plan, fd, [this, fd](const std::vector<uint8_t> &bytes, bool) { return sendAll(fd, bytes); });
    if (played == Played::Failed)
        m_device.noteUnsent(plan, std::strerror(errno));
    // Any outcome other than Sent closes the connection; only Failed is logged, with errno's text.
    return played == Played::Sent;
}

bool TcpLink::sendAll(int fd, const std::vector<uint8_t> &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL stops a closed peer from raising SIGPIPE; a send blocked past the 2-second
        // SO_SNDTIMEO set at accept returns an error. EINTR is retried, and 0 counts as failure so
        // the loop cannot spin.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace emu
