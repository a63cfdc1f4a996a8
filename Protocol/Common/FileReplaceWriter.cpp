// Who may still write a save's temporary or waiting file: the process whose
// pid the file's name carries, judged by when it started (FileReplace.h).

#include "Protocol/Common/FileReplaceDetail.h"
#include "Protocol/Common/FileSystemKind.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

std::int64_t nanoseconds(const timespec &t)
{
    return std::int64_t(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// A file system stamps a change with the time of the last timer tick, not
// the instant itself: up to a tick (10 ms at the slowest rate a kernel
// runs) before it, and a little more for the reading of the clocks.
constexpr std::int64_t kTickSlackNs = 20000000LL;
// FAT and exFAT keep modification times in steps of two seconds.
constexpr std::int64_t kFatSlackNs = 2000000000LL + kTickSlackNs;

bool coarseTimes(unsigned long type)
{
    return type == 0x4d44UL         // FAT (msdos, vfat)
           || type == 0x2011BAB0UL; // exFAT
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

// Reads a small /proc file whole into buf (NUL-terminated); its length, or
// -1 with errno when it cannot be opened or read.
ssize_t readProcFile(const char *path, char *buf, size_t size)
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

// What /proc/<pid>/stat says of a process: its state and when it started,
// in clock ticks since the boot (the 22nd field).
struct ProcessStat
{
    char state = '?';
    bool startKnown = false;
    unsigned long long startTicks = 0;
};

// One read of /proc/<pid>/stat; false (errno set) when it cannot be read.
bool readProcessStat(long pid, ProcessStat &out)
{
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    char line[1024];
    const ssize_t n = readProcFile(path, line, sizeof line);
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
    // The state is the 3rd field; the start the 22nd.
    const char *field = close + 2;
    for (int skip = 0; skip < 19 && field; ++skip) {
        field = std::strchr(field, ' ');
        if (field)
            ++field;
    }
    if (field && *field >= '0' && *field <= '9') {
        char *end = nullptr;
        out.startTicks = std::strtoull(field, &end, 10);
        out.startKnown = *end == ' ' || *end == '\n' || *end == '\0';
    }
    return true;
}

// The user whose files process pid makes (its file-system uid, the last of
// the "Uid:" line of its status); false when that cannot be read.
bool fileUserOf(long pid, uid_t &uid)
{
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%ld/status", pid);
    char status[4096];
    if (readProcFile(path, status, sizeof status) <= 0)
        return false;
    const char *line = std::strstr(status, "\nUid:");
    unsigned long real = 0, effective = 0, saved = 0, files = 0;
    if (!line || std::sscanf(line + 1, "Uid: %lu %lu %lu %lu", &real, &effective, &saved, &files) != 4)
        return false;
    uid = uid_t(files);
    return true;
}

// Where /proc does not show process pid: gone, or another user's that a
// /proc mounted to hide them keeps out of sight. A signal says which: a
// process that is not this user's refuses it (EPERM), and a save makes its
// files as its own user, so it wrote no file of this user's.
FileReplaceDetail::Writer unseenWriter(long pid, const struct stat &st)
{
    const int refused = ::kill(pid_t(pid), 0) == 0 ? 0 : errno;
    if (refused == ESRCH || (refused == EPERM && st.st_uid == ::geteuid()))
        return FileReplaceDetail::Writer::Gone;
    return FileReplaceDetail::Writer::MayWrite;
}

} // namespace

namespace FileReplaceDetail {

WriterClock writerClock(const std::string &folder)
{
    WriterClock clock;
    struct statfs fs{};
    const unsigned long type =
        ::statfs(folder.c_str(), &fs) == 0 ? static_cast<unsigned long>(fs.f_type) : 0UL;
    // Times from a clock this machine does not keep (a file server's, or
    // whatever a FUSE file system reports) cannot be held against when a
    // process here started.
    if (OtherMachinesMayReach(type))
        return clock;
    clock.slackNs = coarseTimes(type) ? kFatSlackNs : kTickSlackNs;
    // /proc/stat's btime is the wall clock less the time since the boot (the
    // clock that also counts a process's start), in whole seconds: the two
    // clocks give it to the nanosecond, and follow the wall clock when it
    // is set. The wall clock is read first, so the boot comes out no later
    // than it was.
    timespec wall{}, sinceBoot{};
    if (::clock_gettime(CLOCK_REALTIME, &wall) == 0 && ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) == 0) {
        clock.bootNs = nanoseconds(wall) - nanoseconds(sinceBoot);
        clock.known = true;
        return clock;
    }
    // Whole seconds, cut short: the boot again no later than it was.
    const std::int64_t booted = bootSecondsFromProc();
    clock.known = booted > 0;
    clock.bootNs = booted * 1000000000LL;
    return clock;
}

Writer writerOf(long pid, const std::string &path, const struct stat &st, const WriterClock &clock)
{
    if (pid == long(::getpid()))
        return isInFlight(path) ? Writer::Saving : Writer::Gone;
    ProcessStat process;
    if (!readProcessStat(pid, process))
        return unseenWriter(pid, st);
    if (process.state == 'Z' || process.state == 'X')
        return Writer::Gone;
    // Started after the file last changed: not the process that wrote it,
    // however it looks - the pid taken again, in this boot or a later one.
    // Last changed: the later of its change and modification times (a file
    // system that keeps no true change time still moves the other).
    static const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (clock.known && process.startKnown && ticksPerSecond > 0) {
        const std::int64_t changed = std::max(nanoseconds(st.st_ctim), nanoseconds(st.st_mtim));
        // The tick count is cut short too: the start no earlier than this.
        const std::int64_t started =
            clock.bootNs + std::int64_t(process.startTicks) * (1000000000LL / ticksPerSecond);
        if (started > changed + clock.slackNs)
            return Writer::Gone;
    }
    uid_t writer = 0;
    if (!fileUserOf(pid, writer))
        return unseenWriter(pid, st);
    // A save makes its files as its own user: another user's process has
    // taken the pid since.
    return writer == st.st_uid ? Writer::MayWrite : Writer::Gone;
}

} // namespace FileReplaceDetail
