/*
 * Serves the device over a pseudo-terminal. open creates the master, opens the slave and keeps it
 * in raw mode, makes the master nonblocking and only then starts the thread. run waits on the wake
 * and the master, passes each read to handleChunk, and plays every resulting plan back through
 * writeAll on the master. Plans that could not be sent are reported to the device. close stops the
 * thread before closing any descriptor, so run never uses a closed one.
 */
#include "emulator/PtyLink.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace emu {

PtyLink::PtyLink(Device &device, int id, std::string name, Payload payload)
    : Link(device, id, std::move(name), payload)
{
}

PtyLink::~PtyLink()
{
    close();
}

bool PtyLink::open(std::string *error)
{
    // Every failure after the wake exists closes both terminal sides and the wake again, so a
    // failed open leaves the link holding no descriptor.
    auto fail = [&](const char *what) {
        if (error)
            *error = std::string(what) + ": " + std::strerror(errno);
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
        m_slave = m_master = -1;
        closeWake();
        return false;
    };
    if (!createWake(error))
        return false;
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0)
        return fail("posix_openpt");
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail("grantpt/unlockpt");
    char name[128];
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        return fail("ptsname");
    m_path = name;
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        return fail("open slave");
    // Raw in both directions: no echo, no line editing, no CR/LF mapping, so
    // frame bytes pass unchanged whatever the host sets later.
    termios tio{};
    if (::tcgetattr(m_slave, &tio) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    if (::tcsetattr(m_slave, TCSANOW, &tio) != 0)
        return fail("tcsetattr");
    // Nonblocking, so a read with nothing waiting returns instead of hanging the thread, and
    // writeAll can wait with a time limit while still watching the wake.
    const int flags = ::fcntl(m_master, F_GETFL);
    ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
    startThread();
    return true;
}

void PtyLink::close()
{
    stopThread();
    closeDescriptor(m_slave);
    closeDescriptor(m_master);
    closeWake();
}

void PtyLink::run()
{
    // A single read takes at most 64 KiB. A larger burst arrives over several reads, and the
    // splitter joins frames across them.
    std::vector<uint8_t> buffer(65536);
    while (!stopping()) {
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_master, POLLIN, 0}};
        if (!waitEvents(fds, 2))
            break;
        if (!fds[1].revents)
            continue;
        const ssize_t n = ::read(m_master, buffer.data(), buffer.size());
        if (n <= 0) {
            // Nothing to read after all (or a hang-up): do not spin.
            if (!pause(10))
                break;
            continue;
        }
        for (const ReplyPlan &plan : handleChunk(m_splitter, buffer.data(), size_t(n))) {
            const Played played =
                play(plan, m_master, [this](const std::vector<uint8_t> &bytes, bool) { return writeAll(bytes); });
            if (played == Played::Stopping)
                return;
            // Falls back to a fixed text when errno is 0.
            if (played == Played::Failed)
                m_device.noteUnsent(plan, errno != 0 ? std::strerror(errno) : "the host does not read");
        }
    }
}

// Repeats partial writes until every byte is out. EINTR retries at once. EAGAIN, or a zero-byte
// write, waits up to 2 s for room or the wake. A timeout, a stop or any other error returns false
// with the rest unsent.
bool PtyLink::writeAll(const std::vector<uint8_t> &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        // The terminal's queue is full: wait for the host to read, at most 2 s.
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_master, POLLOUT, 0}};
        if (::poll(fds, 2, 2000) <= 0 || fds[0].revents || stopping())
            return false;
    }
    return true;
}

} // namespace emu
