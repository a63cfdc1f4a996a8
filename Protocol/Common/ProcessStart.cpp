#include "Protocol/Common/ProcessStart.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::int64_t nanoseconds(const timespec &t)
{
    return std::int64_t(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// When the machine started, in seconds since the epoch (the "btime" line
// of /proc/stat, whole seconds and never later than the boot itself); 0
// when that cannot be read.
std::int64_t bootSecondsFromProc()
{
    std::FILE *file = std::fopen("/proc/stat", "re");
    if (!file)
        return 0;
    long long booted = 0;
    char line[512];
    // Lines longer than the buffer come in pieces; none of them starts so.
    while (std::fgets(line, sizeof line, file))
        if (std::sscanf(line, "btime %lld", &booted) == 1)
            break;
    std::fclose(file);
    return booted > 0 ? std::int64_t(booted) : 0;
}

} // namespace

ssize_t ReadProcFile(const char *path, char *buf, size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t done = 0;
    while (done + 1 < size) {
        const ssize_t n = ::read(fd, buf + done, size - 1 - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int why = errno;
            ::close(fd);
            errno = why;
            return -1;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
    buf[done] = '\0';
    return ssize_t(done);
}

std::int64_t BootTimeNs()
{
    // /proc/stat's btime is the wall clock less the time since the boot, in
    // whole seconds: the two clocks give it to the nanosecond. The wall
    // clock is read first, so the boot comes out no later than it was.
    timespec wall{}, sinceBoot{};
    if (::clock_gettime(CLOCK_REALTIME, &wall) == 0 && ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) == 0)
        return nanoseconds(wall) - nanoseconds(sinceBoot);
    // Whole seconds, cut short: the boot again no later than it was.
    return bootSecondsFromProc() * 1000000000LL;
}

bool ReadProcessStart(long pid, ProcessStart &out, std::int64_t bootNs)
{
    out = ProcessStart();
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    char line[1024];
    const ssize_t n = ReadProcFile(path, line, sizeof line);
    if (n <= 0) {
        if (n == 0)
            errno = ESRCH;
        return false;
    }
    // The name in parentheses may hold anything, a ")" too: the fields
    // follow the last one.
    const char *close = std::strrchr(line, ')');
    if (!close || close[1] != ' ' || close[2] == '\0')
        return true;
    out.state = close[2];
    // The state is the 3rd field; the start the 22nd, in clock ticks since
    // the boot.
    const char *field = close + 2;
    for (int skip = 0; skip < 19 && field; ++skip) {
        field = std::strchr(field, ' ');
        if (field)
            ++field;
    }
    static const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (bootNs > 0 && ticksPerSecond > 0 && field && *field >= '0' && *field <= '9') {
        char *end = nullptr;
        const unsigned long long ticks = std::strtoull(field, &end, 10);
        out.startKnown = *end == ' ' || *end == '\n' || *end == '\0';
        // The tick count is cut short too: the start no earlier than this.
        out.startNs = bootNs + std::int64_t(ticks) * (1000000000LL / ticksPerSecond);
    }
    return true;
}
