/*
 * Shared machinery of the links: a nonblocking eventfd that wakes the link's thread, IPv4 socket
 * setup, waits that end early on stop, and playback of the device's reply plans piece by piece
 * with their delays. A derived link opens its descriptors, starting with createWake or
 * openBoundSocket, and then calls startThread. Its run loop uses waitEvents with the wake in
 * fds[0], handleChunk to get plans and play to send them. stopThread sets the flag, signals the
 * eventfd so any poll returns, then joins.
 */
#include "emulator/Link.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace emu {

Link::Link(Device &device, int id, std::string name, Payload payload)
    : m_device(device), m_id(id), m_name(std::move(name)), m_payload(payload)
{
}

// stopThread comes before closeWake because the wake must still be open to interrupt the thread's
// poll.
Link::~Link()
{
    // Derived classes stop the thread in their close(); this is the last guard.
    stopThread();
    closeWake();
}

bool Link::createWake(std::string *error)
{
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0) {
        if (error)
            *error = std::string("eventfd: ") + std::strerror(errno);
        return false;
    }
    return true;
}

int Link::openBoundSocket(int type, const std::string &bindAddress, uint16_t port, uint16_t &boundPort,
                          std::string *error)
{
    int fd = -1;
    // Every failure after the address check closes the socket and the wake again, so the link
    // holds no descriptor after a -1.
    auto fail = [&](const char *what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        closeWake();
        return -1;
    };
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (::inet_pton(AF_INET, bindAddress.c_str(), &addr.sin_addr) != 1) {
        // inet_pton does not set errno for a malformed address, so EINVAL gives fail a meaningful
        // text.
        errno = EINVAL;
        return fail("bind address");
    }
    if (!createWake(error))
        return -1;
    fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail("socket");
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (type == SOCK_DGRAM)
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        return fail("bind");
    if (type == SOCK_STREAM && ::listen(fd, 16) != 0)
        return fail("listen");
    socklen_t len = sizeof addr;
    // Reads back the bound address, so port 0 reports the port the system chose.
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return fail("getsockname");
    boundPort = ntohs(addr.sin_port);
    return fd;
}

void Link::startThread()
{
    // Cleared before the thread starts, so a link stopped once can be started again.
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

void Link::stopThread()
{
    // The flag is set before the eventfd write, so the woken thread sees it. The joinable check
    // makes a second call a no-op.
    m_stop = true;
    if (m_wake >= 0) {
        const uint64_t one = 1;
        ssize_t n = ::write(m_wake, &one, sizeof one);
        (void)n;
    }
    if (m_thread.joinable())
        m_thread.join();
}

void Link::closeWake()
{
    closeDescriptor(m_wake);
}

void Link::closeDescriptor(int &fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

bool Link::pause(int ms) const
{
    if (m_stop)
        return false;
    if (ms <= 0)
        return true;
    // The eventfd is polled but never read, so once stopped every later wait returns at once. A
    // signal restarts poll with the full ms. The result is !m_stop whether the time ran out or the
    // wake fired.
    pollfd p{m_wake, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, ms);
    } while (rc < 0 && errno == EINTR);
    return !m_stop;
}

Link::Played Link::play(const ReplyPlan &plan, int inputFd, const PieceSender &send) const
{
    // Waits ms unless the link stops or, for a dribble, the host has
    // something to say: Sent then means "stop here, serve the input".
    enum { Elapsed, Input, Stop };
    // A non-dribble plan waits with pause. A dribble also watches inputFd and treats any event
    // there, hang-up or error included, as Input. Negative delays are clamped to 0, which poll
    // does not read as an endless wait.
    auto wait = [this, &plan, inputFd](int ms) {
        if (!plan.untilInput)
            return pause(ms) ? Elapsed : Stop;
        if (m_stop)
            return Stop;
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {inputFd, POLLIN, 0}};
        int rc;
        do {
            rc = ::poll(fds, 2, std::max(ms, 0));
        } while (rc < 0 && errno == EINTR);
        if (m_stop)
            return Stop;
        return fds[1].revents ? Input : Elapsed;
    };
    for (const ReplyPlan::Piece &piece : plan.pieces) {
        const int waited = wait(piece.delayMs);
        if (waited == Stop)
            return Played::Stopping;
        if (waited == Input)
            return Played::Sent;
        if (!send(piece.bytes, piece.stray))
            return Played::Failed;
    }
    // The endless part repeats in a cycle. The first wait is endlessDelayMs and later ones are
    // endlessGapMs, while i % size picks entries 0, 1, 2, 0, 1... for three entries. It ends only
    // on stop, on input for a dribble, or on a failed send; an empty endless part skips the loop.
    for (size_t i = 0; !plan.endless.empty(); ++i) {
        const int waited = wait(i == 0 ? plan.endlessDelayMs : plan.endlessGapMs);
        if (waited == Stop)
            return Played::Stopping;
        if (waited == Input)
            return Played::Sent;
        if (!send({plan.endless[i % plan.endless.size()]}, false))
            return Played::Failed;
    }
    return Played::Sent;
}

ReplyPlan Link::handleText(const uint8_t *data, size_t size, const Sender &sender)
{
    return m_device.handleText(m_id, m_name, data, size, sender);
}

ReplyPlan Link::handleFrame(const std::vector<uint8_t> &frame, const Sender &sender)
{
    return m_device.handleFrame(m_id, m_name, frame.data(), frame.size(), sender);
}

// A framed link's splitter keeps partial frames between calls. A chunk with no complete frame
// yields no plan, and a chunk with two frames yields two.
std::vector<ReplyPlan> Link::handleChunk(wire::FrameSplitter &splitter, const uint8_t *data, size_t size,
                                         const Sender &sender)
{
    std::vector<ReplyPlan> plans;
    if (m_payload == Payload::Text) {
        plans.push_back(handleText(data, size, sender));
    } else {
        for (const std::vector<uint8_t> &frame : splitter.feed(data, size))
            plans.push_back(handleFrame(frame, sender));
    }
    return plans;
}

Sender Link::senderOf(const sockaddr_in &address)
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return Sender{text, ntohs(address.sin_port)};
}

// Stop is checked before each poll and after it. A fired wake in fds[0] returns false even when
// other descriptors are ready too.
bool Link::waitEvents(pollfd *fds, size_t count)
{
    for (;;) {
        if (stopping())
            return false;
        if (::poll(fds, nfds_t(count), -1) >= 0)
            break;
        if (errno != EINTR)
            return false;
    }
    return !fds[0].revents && !stopping();
}

} // namespace emu
