#include "emulator/Link.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace emu {

Link::Link(Device &device, int id, std::string name, Payload payload)
    : m_device(device), m_id(id), m_name(std::move(name)), m_payload(payload)
{
}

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

void Link::startThread()
{
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

void Link::stopThread()
{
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
    if (m_wake >= 0) {
        ::close(m_wake);
        m_wake = -1;
    }
}

bool Link::pause(int ms) const
{
    if (m_stop)
        return false;
    if (ms <= 0)
        return true;
    pollfd p{m_wake, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, ms);
    } while (rc < 0 && errno == EINTR);
    return !m_stop;
}

ReplyPlan Link::handleText(const uint8_t *data, size_t size)
{
    return m_device.handleText(m_id, m_name, data, size);
}

ReplyPlan Link::handleFrame(const std::vector<uint8_t> &frame)
{
    return m_device.handleFrame(m_id, m_name, frame.data(), frame.size());
}

} // namespace emu
