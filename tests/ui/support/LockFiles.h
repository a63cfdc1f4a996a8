#pragma once
// The program folder's lock as the lock tests look at it: where it is, which
// processes the machine's lock table shows holding it, a user's name as a
// box names it, the process a lock file records, lock files as programs of this and another machine write
// them, the box of a start refused the folder (by this program or by
// another that holds it), a killed program's lock, another process holding
// a lock, and a box saved for a look.

#include "ui/common/UiServices.h"         // kNoticeTitle
#include "ui/program/ProgramInstance.h"   // kInstanceLockName
#include "ui/support/Artifacts.h"
#include "ui/support/ProcessGroup.h"
#include "ui/support/ProgramProcess.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QSysInfo>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace uitest {

inline QString LockOf(const QString &appDir)
{
    return appDir + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName);
}

// The process ids the machine's lock table shows holding a lock on the file
// at path (its device as "major:minor" in hex, then its inode); a process
// waiting for one holds nothing.
inline QList<qint64> KernelHolders(const QString &path)
{
    QList<qint64> pids;
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return pids;
    const QByteArray id = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                          QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                          QByteArray::number(quint64(st.st_ino));
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly))
        return pids;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields.at(1) != "->" && fields.at(5) == id)
            pids << fields.at(4).toLongLong();
    }
    return pids;
}

inline bool KernelHolds(const QString &path)
{
    return !KernelHolders(path).isEmpty();
}

// A user's name, as the system knows it; the number where it knows none.
inline QString UserNameOf(uint uid)
{
    QProcess id;
    id.start(QStringLiteral("/usr/bin/id"), {QStringLiteral("-nu"), QString::number(uid)});
    id.waitForFinished(10000);
    const QString name = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
    return name.isEmpty() ? QString::number(uid) : name;
}

// The process a lock file's record names (its first line); 0 when the file
// cannot be read.
inline qint64 RecordedPid(const QString &lock)
{
    QFile file(lock);
    return file.open(QIODevice::ReadOnly) ? file.readLine().trimmed().toLongLong() : 0;
}

// A lock file as another machine's program writes one.
inline QByteArray OtherMachinesLock(qint64 pid)
{
    return QByteArray::number(pid) + "\nKYRVurezivPro\nelsewhere\n" + QByteArray(32, 'e') + '\n' +
           QByteArray(36, 'b') + '\n';
}

// A lock file as a program of this machine writes one (program: the name it
// runs under).
inline QByteArray ThisMachinesLock(qint64 pid, const QString &program = QStringLiteral("KYRVurezivPro"))
{
    return QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() + '\n' +
           QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
}

// The box of a start refused a held folder, in the words the operator reads
// - written out here, not put together by the program's own texts: the
// folder, the lines of who uses it, and why that program cannot be asked to
// come to the front.
inline QString FolderInUseBox(const QString &appDir, const QStringList &who, const QString &why)
{
    QStringList lines{QStringLiteral("程序文件夹正被另一个程序使用：") + appDir};
    lines << who << QStringLiteral("无法请它显示窗口（%1），本次启动将退出。").arg(why);
    // Another user's program: what the operator can do about it.
    if (why == QStringLiteral("它属于另一个用户"))
        lines << QStringLiteral("请该用户或管理员关闭该程序后再启动本程序。");
    return lines.join(QLatin1Char('\n'));
}

// How the box of a start says that what holds the folder is not this
// program: a process running another program, a lock whose taker handed it
// on and ended, an open-file lock.
enum class NotThisProgram { Process, HandedOn, OpenFile };

// How it says the folder is freed: the user's own process ended by its pid,
// another user's by that user or an administrator, one the system does not
// name found by an administrator with fuser.
inline QString EndItAdvice(qint64 pid)
{
    return QStringLiteral("请结束该进程（kill %1）后再启动本程序。").arg(pid);
}
inline QString OtherUserAdvice()
{
    return QStringLiteral("请该用户或管理员关闭该程序后再启动本程序。");
}
inline QString FindItAdvice(const QString &lock)
{
    return QStringLiteral("请管理员以 root 身份运行 fuser -v %1 找出持有锁的进程，结束它后再启动本程序。").arg(lock);
}

// The box of a start refused a held folder whose holder is not this
// program, in the words the operator reads: the folder, the lines of who
// uses it, that it is not this program (with how that is known for a lock
// handed on or an open-file lock), and how to free the folder.
inline QString NotThisProgramBox(const QString &appDir, const QStringList &who, NotThisProgram what,
                                 const QString &advice)
{
    QStringList lines{QStringLiteral("程序文件夹正被另一个程序使用：") + appDir};
    lines << who;
    switch (what) {
    case NotThisProgram::Process:
        lines << QStringLiteral("持有锁的不是本程序，本次启动将退出。");
        break;
    case NotThisProgram::HandedOn:
        lines << QStringLiteral("持有锁的不是本程序（本程序不会把锁交给其他进程），本次启动将退出。");
        break;
    case NotThisProgram::OpenFile:
        lines << QStringLiteral(
            "持有锁的不是本程序（这是打开的文件持有的锁，本程序不使用这种锁），本次启动将退出。");
        break;
    }
    lines << advice;
    return lines.join(QLatin1Char('\n'));
}

// Its line for the command a holder runs, as `ps -o args` shows it.
inline QString CommandLine(const QString &command)
{
    return QStringLiteral("该进程的命令：") + command;
}

// A command run in a process group of its own (GroupProcess: ended whole
// with it), holding a lock on path: true once the lock table shows a lock
// on it (a hang guard only on the wait).
inline bool StartHolding(GroupProcess &holder, const QStringList &command, const QString &path)
{
    holder.start(command.front(), command.mid(1));
    if (!holder.waitForStarted(60000))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (KernelHolders(path).isEmpty() && clock.elapsed() < 60000)
        QTest::qWait(20);
    return !KernelHolders(path).isEmpty();
}

// flock(1) holding a lock on path for as long as it runs (shared, as a
// reader would), started with prefix (another user's setpriv); its process
// id once the lock table shows it holding, 0 when it does not. flock runs
// sleep as its child, which holds the lock too: the holder's group ends
// with the holder, that child with it. command: what it runs, as `ps`
// shows it.
inline qint64 HoldWithFlock(GroupProcess &holder, const QString &path, const QStringList &prefix = {},
                            QString *command = nullptr)
{
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    if (flock.isEmpty() || sleep.isEmpty())
        return 0;
    const QStringList args{flock, QStringLiteral("-s"), path, sleep, QStringLiteral("600")};
    if (command)
        *command = args.join(QLatin1Char(' '));
    if (!StartHolding(holder, QStringList(prefix) << args, path))
        return 0;
    QElapsedTimer clock;
    clock.start();
    while (!KernelHolders(path).contains(holder.processId()) && clock.elapsed() < 60000)
        QTest::qWait(20);
    return KernelHolders(path).contains(holder.processId()) ? holder.processId() : 0;
}

// Its line for the process of this machine the kernel shows holding the
// lock.
inline QString HolderLine(qint64 pid, const QString &user)
{
    return QStringLiteral("使用它的程序：进程 %1，用户 %2，计算机 %3")
        .arg(pid)
        .arg(user, QSysInfo::machineHostName());
}

// Its line for what the lock file records: a process of this machine that
// no longer runs.
inline QString EndedRecordLine(qint64 pid, const QString &user)
{
    return QStringLiteral("锁文件记录的程序：进程 %1，用户 %2，计算机 %3（已不再运行）")
        .arg(pid)
        .arg(user, QSysInfo::machineHostName());
}

// Removes the sockets a killed program left in a runtime folder: nothing
// answers for it there.
inline void RemoveSockets(const QString &runtime)
{
    for (const QString &name : QDir(runtime).entryList(QDir::System | QDir::Files)) {
        const QString path = runtime + QLatin1Char('/') + name;
        struct stat st{};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode))
            QFile::remove(path);
    }
}

// Another process holding a shared flock on the file at path until the
// holder goes: a child of the test that ends, and is reaped, with it.
class OtherHolder
{
public:
    explicit OtherHolder(const QString &path)
    {
        int ready[2], stop[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(stop, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only the test's end of stop: closed, it lets the child go.
            ::close(stop[1]);
            ::close(ready[0]);
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            const char said = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &said, 1);
            char ignored;
            (void)!::read(stop[0], &ignored, 1);   // until the test closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        m_stop = stop[1];
        char said = 'n';
        m_held = m_pid > 0 && ::read(ready[0], &said, 1) == 1 && said == 'y';
        ::close(ready[0]);
    }
    ~OtherHolder()
    {
        if (m_stop >= 0)
            ::close(m_stop);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    bool held() const { return m_held; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_stop = -1;
    bool m_held = false;
};

// A box as the operator sees it, saved for a look.
inline void SaveBox(const QString &text, const QString &name)
{
    QMessageBox shown(QMessageBox::Information, QString::fromUtf8(kNoticeTitle), text, QMessageBox::Ok);
    shown.show();
    if (QTest::qWaitForWindowExposed(&shown))
        SaveArtifact(&shown, name);
}

// The text of a box line the printing program wrote (BoxLine).
inline QString BoxText(const QByteArray &line)
{
    return QString::fromUtf8(line.mid(5).trimmed().replace("\\n", "\n"));
}

// A program killed on its folder: its lock left behind, held by nobody.
inline bool LeaveKilledProgramsLock(const ScratchUser &user, const QString &appDir, const QStringList &prefix = {})
{
    ProgramRun killed(user, appDir, prefix);
    if (!killed.waitForLine("program folder owned:"))
        return false;
    killed.process.kill();
    return killed.process.waitForFinished(60000) && QFileInfo::exists(LockOf(appDir)) &&
           KernelHolders(LockOf(appDir)).isEmpty();
}

} // namespace uitest
