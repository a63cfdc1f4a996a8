#include "support/WriterProcess.h"

#include "support/TestSupport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <linux/sched.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

namespace {

// A child as fork makes one, with the pid wanted where one is given.
pid_t spawn(pid_t wanted)
{
    if (wanted == 0)
        return ::fork();
    struct clone_args args;
    std::memset(&args, 0, sizeof args);
    args.exit_signal = SIGCHLD;
    args.set_tid = static_cast<__u64>(reinterpret_cast<uintptr_t>(&wanted));
    args.set_tid_size = 1;
    return pid_t(::syscall(SYS_clone3, &args, sizeof args));
}

// The state letter /proc gives process pid ('?' when it cannot be read).
char stateOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() ? line.at(close + 2) : '?';
}

} // namespace

WriterProcess::WriterProcess(Kind kind, pid_t wanted, uid_t user)
{
    // Found and laid out before the child exists: between its start and
    // its exec the child calls nothing that may allocate.
    const QByteArray sleep = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("sleep")));
    if (kind == RunsProgram && sleep.isEmpty()) {
        m_why = QStringLiteral("sleep is not installed");
        return;
    }
    const char *argv[] = {sleep.constData(), "600", nullptr};
    // Closed on exec: the parent reads its end to the end once the child
    // runs what it is to run; a byte in it is the child's failure.
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        m_why = QStringLiteral("no pipe");
        return;
    }
    const pid_t child = spawn(wanted);
    if (child == 0) {
        ::close(ready[0]);
        bool ok = user == uid_t(-1) || becomeUser(user);
        if (ok && kind == NotDumpable)
            ok = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
        if (ok && kind == Zombie)
            ::_exit(0);
        if (ok && kind == RunsProgram)
            ::execv(argv[0], const_cast<char *const *>(argv));
        if (kind == RunsProgram || !ok) {
            const char failed = 1;
            (void)!::write(ready[1], &failed, 1);
            ::_exit(127);
        }
        ::close(ready[1]);
        for (;;)
            ::pause();
    }
    const int spawnError = errno;
    ::close(ready[1]);
    if (child < 0) {
        ::close(ready[0]);
        m_cannotChoose = wanted != 0 && (spawnError == EPERM || spawnError == ENOSYS || spawnError == EINVAL);
        m_why = QStringLiteral("the process could not be started: ") + QString::fromLocal8Bit(std::strerror(spawnError));
        return;
    }
    m_pid = child;
    pollfd fd{ready[0], POLLIN, 0};
    char failed = 0;
    const bool answered = ::poll(&fd, 1, int(hangGuardMs())) == 1;
    const bool started = answered && ::read(ready[0], &failed, 1) == 0;
    ::close(ready[0]);
    if (!started) {
        m_why = QStringLiteral("the process did not get ready");
        return;
    }
    if (kind != Zombie)
        return;
    // Ended, not reaped: a zombie once the system says so.
    QElapsedTimer waited;
    waited.start();
    while (stateOf(child) != 'Z' && waited.elapsed() < hangGuardMs())
        QThread::msleep(1);
    if (stateOf(child) != 'Z')
        m_why = QStringLiteral("the child did not become a zombie");
}

WriterProcess::~WriterProcess()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    waitForChild(m_pid, hangGuardMs());
}

bool waitPastChangeOf(const QString &path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // Well past the steps of a file's times and of a process's start (a
    // tick each, 10 ms at the slowest).
    const qint64 changed = qint64(st.st_ctim.tv_sec) * 1000 + st.st_ctim.tv_nsec / 1000000;
    const qint64 until = std::max(changed, qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000) + 200;
    QElapsedTimer guard;
    guard.start();
    for (;;) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        if (qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 > until)
            return true;
        if (guard.elapsed() > hangGuardMs())
            return false;
        QThread::msleep(10);
    }
}

} // namespace testsupport
