// Who may still write a save's temporary or waiting file: the process whose
// pid the file's name carries, judged by when it started (FileReplace.h).

#include "Protocol/Common/FileReplaceDetail.h"
#include "Protocol/Common/FileSystemKind.h"
#include "Protocol/Common/ProcessStart.h"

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

// The user whose files process pid makes (its file-system uid, the last of
// the "Uid:" line of its status); false when that cannot be read.
bool fileUserOf(long pid, uid_t &uid)
{
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%ld/status", pid);
    char status[4096];
    if (ReadProcFile(path, status, sizeof status) <= 0)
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
    clock.bootNs = BootTimeNs();
    clock.known = clock.bootNs > 0;
    return clock;
}

Writer writerOf(long pid, const std::string &path, const struct stat &st, const WriterClock &clock)
{
    if (pid == long(::getpid()))
        return isInFlight(path) ? Writer::Saving : Writer::Gone;
    ProcessStart process;
    if (!ReadProcessStart(pid, process, clock.known ? clock.bootNs : 0))
        return unseenWriter(pid, st);
    if (process.state == 'Z' || process.state == 'X')
        return Writer::Gone;
    // Started after the file last changed: not the process that wrote it,
    // however it looks - the pid taken again, in this boot or a later one.
    // Last changed: the later of its change and modification times (a file
    // system that keeps no true change time still moves the other).
    if (process.startKnown) {
        const std::int64_t changed = std::max(nanoseconds(st.st_ctim), nanoseconds(st.st_mtim));
        // The start read is never later than the true one.
        if (process.startNs > changed + clock.slackNs)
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
