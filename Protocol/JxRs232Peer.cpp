#include "Protocol/JxRs232Peer.h"

#include "Protocol/Common/ResultCodes.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A frame write that cannot finish at once gets this long before the
// exchange goes on to wait for the reply.
constexpr int kWriteWaitMs = 500;
// Poll interval of the receive loop and the settling pause after the write.
constexpr int kPollMs = 10;

// Device paths go to the system as UTF-8.
std::string toUtf8Path(const std::wstring &name)
{
    std::string out;
    for (wchar_t wc : name) {
        auto c = static_cast<uint32_t>(wc);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool baudConstant(uint32_t rate, speed_t &out)
{
    static const struct {
        uint32_t rate;
        speed_t constant;
    } kRates[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},
        {150, B150},         {200, B200},         {300, B300},         {600, B600},
        {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
        {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
        {3500000, B3500000}, {4000000, B4000000},
    };
    for (const auto &r : kRates) {
        if (r.rate == rate) {
            out = r.constant;
            return true;
        }
    }
    return false;
}

int elapsedMs(Clock::time_point since)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

} // namespace

JxRs232Peer::JxRs232Peer(uint32_t readChunk, uint8_t mode)
    : m_uReadChunk(readChunk)
    , m_ucMode(mode)
{
}

JxRs232Peer::~JxRs232Peer()
{
    if (m_hPort >= 0) {
        tcflush(m_hPort, TCIOFLUSH);
    dropTail();
        ::close(m_hPort); // also releases the flock
        m_hPort = -1;
    }
}

bool JxRs232Peer::Open(const std::wstring &portName)
{
    m_strPortName = portName;
    if (m_hPort >= 0)
        return false;
    const std::string path = toUtf8Path(portName);
    if (path.empty() || path[0] != '/')
        return false;

    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only a character device is a port: a stored name that points at a
    // regular file must not have frames written into it.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_hPort = fd;
    return true;
}

bool JxRs232Peer::SetBaudRate(uint32_t baudRate)
{
    if (m_hPort < 0)
        return false;
    speed_t speed;
    if (!baudConstant(baudRate, speed))
        return false;
    termios tio {};
    if (tcgetattr(m_hPort, &tio) != 0)
        return false;
    // Binary frames: no line editing, no translation of CR/LF, no software
    // flow control eating bytes of the frame.
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0)
        return false;
    return tcsetattr(m_hPort, TCSANOW, &tio) == 0;
}

bool JxRs232Peer::SetTimeouts(uint32_t /*milliseconds*/)
{
    if (m_hPort < 0)
        return false;
    termios tio {};
    if (tcgetattr(m_hPort, &tio) != 0)
        return false;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return tcsetattr(m_hPort, TCSANOW, &tio) == 0;
}

int JxRs232Peer::SendRecv(const uint8_t *sendBuffer, uint32_t sendLength, uint8_t *recvBuffer,
                          uint32_t &recvLength, int timeoutSeconds)
{
    const uint32_t capacity = recvLength;
    recvLength = 0;
    if (m_hPort < 0)
        return RC_TRANSPORT_ERROR;

    // The purge also takes what arrived during a wait asked for.
    waitOut();
    tcflush(m_hPort, TCIOFLUSH);
    dropTail();

    // Write the frame; what the port cannot take at once gets a short wait.
    const auto writeStart = Clock::now();
    uint32_t written = 0;
    while (written < sendLength) {
        const ssize_t n = ::write(m_hPort, sendBuffer + written, sendLength - written);
        if (n > 0) {
            written += static_cast<uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return errno;
        const int left = kWriteWaitMs - elapsedMs(writeStart);
        if (left <= 0)
            break;
        pollfd p {m_hPort, POLLOUT, 0};
        ::poll(&p, 1, left);
    }

    // The reply's time-out counts from the request, the settling pause
    // included.
    const JxDeadline deadline = JxDeadline::InSeconds(timeoutSeconds);
    SleepMs(kPollMs);
    return collect(recvBuffer, capacity, 0, recvLength, deadline);
}

int JxRs232Peer::Receive(uint8_t *recvBuffer, uint32_t &recvLength, int timeoutMs)
{
    uint32_t capacity = 0;
    uint32_t count = 0;
    const int begun = beginReceive(m_hPort >= 0, recvBuffer, recvLength, capacity, count, true);
    if (begun != kReadOn)
        return begun;
    return collect(recvBuffer, capacity, count, recvLength, JxDeadline::InMilliseconds(timeoutMs));
}

int JxRs232Peer::collect(uint8_t *recvBuffer, uint32_t capacity, uint32_t count, uint32_t &recvLength,
                         const JxDeadline &deadline)
{
    const uint32_t chunk = std::max<uint32_t>(m_uReadChunk, 1);
    recvLength = count;
    if (count >= capacity)
        return RC_TRANSPORT_ERROR; // no room for any reply
    for (;;) {
        // Wait for input at most one poll interval; a port that has hung up
        // (a pseudo-terminal without its master) reports at once, so it gets
        // the plain interval instead of a busy loop.
        pollfd p {m_hPort, POLLIN, 0};
        const auto pollStart = Clock::now();
        const int ready = ::poll(&p, 1, kPollMs);
        if (ready > 0 && (p.revents & POLLIN)) {
            const uint32_t room = capacity - count;
            const ssize_t n = ::read(m_hPort, recvBuffer + count, std::min(chunk, room));
            if (n > 0) {
                const uint32_t got = static_cast<uint32_t>(n);
                // The reply ends at the first end byte of the piece; the
                // bytes behind it are not counted, but kept for Receive.
                if (const void *end = std::memchr(recvBuffer + count, kReplyEndByte, got)) {
                    recvLength = uint32_t(static_cast<const uint8_t *>(end) - recvBuffer) + 1;
                    keepTail(recvBuffer + recvLength, count + got - recvLength);
                    return RC_OK;
                }
                count += got;
                recvLength = count;
                if (count >= capacity)
                    return RC_TRANSPORT_ERROR; // full buffer without an end byte
            }
        } else if (ready > 0) {
            const int left = kPollMs - elapsedMs(pollStart);
            if (left > 0)
                ::poll(nullptr, 0, left);
        }
        // However the bytes come, the reply ends with its one deadline.
        if (deadline.Passed())
            return RC_TRANSPORT_ERROR;
    }
}
