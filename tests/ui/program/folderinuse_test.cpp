// What the box of a start refused a held folder says, each line of it read
// as the operator reads it, from the real program (PrintedBoxesProgram.cpp):
// "使用它的程序" only for the process the kernel shows holding the lock -
// one holding a POSIX or open-file lock (a file server's kind) on a killed
// program's lock, the heir of a locker that handed its open file on and
// ended - and, where that process cannot be found, that the table names
// none or that the one it names has ended; "锁文件记录的程序" for what the
// file records, with whether a process of this machine still runs. On a
// real FUSE mount (bindfs): a start through a view of a running program's
// folder is told that program runs and was started through another path,
// never to remove its lock; another machine's lock on a FUSE "project/" is
// that machine's program's record, with how to free the folder, and freed
// so, the next start owns it.

#include "ui/program/ProgramInstance.h"   // kInstanceLockName
#include "ui/support/FuseView.h"
#include "ui/support/LockFiles.h"
#include "ui/support/ProgramProcess.h"
#include "ui/support/StartedWindowTest.h"

#include <QSysInfo>
#include <QtTest>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace uitest;

namespace {

const char kOwned[] = "program folder owned:";
// How often a start asked the holder's socket, as it says in its log.
const char kAsked[] = "asked the running program to come to the front: ";
const char kAskedOnce[] = "asked the running program to come to the front: 1 try\n";
const char kTableRead[] = "lock table read";

// A process of the test's user holding a lock of one kind on a file until
// the holder goes: a POSIX record lock (fcntl F_SETLK) or an open-file lock
// (F_OFD_SETLK), whose table line names no process; or a lock (flock) whose
// locker handed its open file on to a child and ended, as
// `flock FILE sh -c 'sleep 600 &'` does. Made by fork, the child making
// only system calls.
class HeldLock
{
public:
    enum class Kind { Posix, OpenFile, HandedOn };

    HeldLock(const QString &path, Kind kind)
    {
        const QByteArray name = QFile::encodeName(path);
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            const int fd = ::open(name.constData(), O_RDONLY);
            struct flock range{};
            range.l_type = F_RDLCK;
            range.l_whence = SEEK_SET;
            const int locked = fd < 0                  ? -1
                               : kind == Kind::Posix    ? ::fcntl(fd, F_SETLK, &range)
                               : kind == Kind::OpenFile ? ::fcntl(fd, F_OFD_SETLK, &range)
                                                        : ::flock(fd, LOCK_SH);
            if (locked != 0)
                ::_exit(2);
            pid_t pids[2] = {::getpid(), ::getpid()};
            if (kind == Kind::HandedOn) {
                const pid_t heir = ::fork();
                if (heir < 0)
                    ::_exit(3);
                if (heir > 0) {
                    pids[1] = heir;
                    ::_exit(::write(ready[1], pids, sizeof pids) == ssize_t(sizeof pids) ? 0 : 4);
                }
            } else if (::write(ready[1], pids, sizeof pids) != ssize_t(sizeof pids)) {
                ::_exit(4);
            }
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        pid_t pids[2] = {0, 0};
        const bool told = child > 0 && ::read(ready[0], pids, sizeof pids) == ssize_t(sizeof pids);
        ::close(ready[0]);
        m_child = child;
        if (!told)
            return;
        locker = pids[0];
        holder = pids[1];
        if (kind == Kind::HandedOn) {
            // The locker ends once it handed the lock on; gone, not a zombie.
            int status = 0;
            ::waitpid(child, &status, 0);
            m_child = 0;
        }
    }
    ~HeldLock()
    {
        if (holder > 0)
            ::kill(pid_t(holder), SIGKILL);
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            int status = 0;
            ::waitpid(m_child, &status, 0);
        }
    }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

    qint64 locker = 0;   // the process that took the lock
    qint64 holder = 0;   // the process that holds it now

private:
    pid_t m_child = 0;
};

} // namespace

class FolderInUseTest : public StartedWindowTest
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        enterTestNetworkOrSkip();
    }

    // A killed program's lock, held now by a lock the start's attempt does
    // not meet (POSIX, open-file) or by the heir of a locker that ended:
    // the start is refused, its box says who holds the lock as far as this
    // user can see - the process holding it now, found among the processes
    // this user may look into; else that the table names no process, or
    // that the process it names has ended - then the killed program's
    // record, no longer running. It reads the lock table once (the
    // judgement's reading serves the box), writes nothing and leaves the
    // lock held. Another user's holder is seen by a plain user's start (as
    // root, through setpriv).
    void boxSaysWhoHoldsTheLockNow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("otherUser");   // the start a plain user's, the holder root's
        QTest::newRow("POSIX lock, the user's own process") << int(HeldLock::Kind::Posix) << false;
        QTest::newRow("POSIX lock, another user's process") << int(HeldLock::Kind::Posix) << true;
        QTest::newRow("open-file lock, the user's own process: found") << int(HeldLock::Kind::OpenFile) << false;
        QTest::newRow("open-file lock, another user's: the table names none")
            << int(HeldLock::Kind::OpenFile) << true;
        QTest::newRow("handed on, the heir the user's own: found") << int(HeldLock::Kind::HandedOn) << false;
        QTest::newRow("handed on, the heir another user's: the locker ended")
            << int(HeldLock::Kind::HandedOn) << true;
    }
    void boxSaysWhoHoldsTheLockNow()
    {
        QFETCH(int, kind);
        QFETCH(bool, otherUser);
        ScratchUser user;
        PlainUser plain;
        QString unavailable;
        if (otherUser && !plain.asRoot())
            QSKIP("a holder another user's needs a test that may run programs as two users (root)");
        if (otherUser && !plain.available(&unavailable))
            QSKIP(qPrintable(unavailable));
        const QStringList prefix = otherUser ? plain.prefix() : QStringList();
        const QString appDir = user.root.path() + QStringLiteral("/app");
        QVERIFY(InstallProgram(appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES)));
        if (otherUser)
            QVERIFY(plain.give(user.root.path()));
        QVERIFY(LeaveKilledProgramsLock(user, appDir, prefix));
        const QString path = LockOf(appDir);
        const QByteArray content = testsupport::readFile(path);
        const qint64 killed = content.left(content.indexOf('\n')).toLongLong();
        QVERIFY(killed > 0);
        RemoveSockets(user.runtime());
        const HeldLock held(path, HeldLock::Kind(kind));
        QVERIFY(held.holder > 0);
        QVERIFY(!KernelHolders(path).isEmpty());
        const QStringList before = Snapshot(appDir);

        ProgramRun start(user, appDir, prefix);
        QCOMPARE(start.ended(), 1);
        const QString startUser = UserNameOf(otherUser ? plain.id() : ::geteuid());
        QString who = HolderLine(held.holder, UserNameOf(::geteuid()));
        QString why = QStringLiteral("在本会话的运行目录中找不到它");
        QString name = QStringLiteral("folder_in_use_found_holder");
        if (otherUser && kind == int(HeldLock::Kind::Posix)) {
            why = QStringLiteral("它属于另一个用户");
            name = QStringLiteral("folder_in_use_posix_lock");
        } else if (otherUser && kind == int(HeldLock::Kind::OpenFile)) {
            who = QStringLiteral("使用它的程序：锁表未记录持有锁的进程");
            name = QStringLiteral("folder_in_use_unnamed_holder");
        } else if (otherUser) {
            who = QStringLiteral("使用它的程序：锁表记录的进程 %1 已结束，现持有锁的进程未能查明").arg(held.locker);
            name = QStringLiteral("folder_in_use_locker_ended");
        }
        const QString box = FolderInUseBox(appDir, {who, EndedRecordLine(killed, startUser)}, why);
        QVERIFY2(start.output.contains(BoxLine(box)), (start.output + "\n--- expected\n" + BoxLine(box)).constData());
        QCOMPARE(int(start.output.count(kTableRead)), 1);
        // No holder here is a start of this program yet to listen: its
        // socket is asked once, not waited for.
        QVERIFY2(start.output.contains(kAskedOnce), start.output.constData());
        QCOMPARE(int(start.output.count(kAsked)), 1);
        QVERIFY2(!start.output.contains(kOwned), start.output.constData());
        QCOMPARE(Snapshot(appDir), before);
        QVERIFY(!KernelHolders(path).isEmpty());
        if (otherUser || kind == int(HeldLock::Kind::HandedOn))
            SaveBox(box, name);
    }

    // A program runs through its folder; a start of the same user, in the
    // same session, through a FUSE view of that folder (bindfs, which
    // passes no locks on) does not meet its lock there, and the lock file
    // names that running process: the start is refused, and its box says
    // the file records a program that still runs, reached through another
    // path, and how to reach it - never that its lock may be removed. The
    // program keeps its folder; nothing is written.
    void startThroughAnotherMountOfARunningProgramsFolder()
    {
        ScratchUser user;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        QVERIFY(InstallProgram(appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES)));
        const QString viewDir = user.root.path() + QStringLiteral("/view");
        FuseView view(appDir, viewDir);
        if (!view.mounted())
            QSKIP(qPrintable(view.why()));

        ProgramRun first(user, appDir);
        QVERIFY2(first.waitForLine(kOwned), first.output.constData());
        QVERIFY2(first.waitForLine(kWorkerResult), first.output.constData());
        const qint64 pid = first.process.processId();
        const QString lock = LockOf(appDir);
        QCOMPARE(KernelHolders(lock), QList<qint64>{pid});
        const QStringList before = Snapshot(appDir);

        ProgramRun second(user, viewDir);
        QCOMPARE(second.ended(), 1);
        const QString box =
            QStringLiteral("程序文件夹正被另一个程序使用：%1\n"
                           "锁文件记录的程序：进程 %2，用户 %3，计算机 %4（仍在运行）\n"
                           "无法请它显示窗口（它通过另一路径或挂载点使用该文件夹），本次启动将退出。\n"
                           "请按该程序启动时的路径启动本程序。")
                .arg(viewDir, QString::number(pid), UserNameOf(::geteuid()), QSysInfo::machineHostName());
        QVERIFY2(second.output.contains(BoxLine(box)),
                 (second.output + "\n--- expected\n" + BoxLine(box)).constData());
        QVERIFY2(!second.output.contains(kOwned), second.output.constData());
        QVERIFY2(second.output.contains(kAskedOnce), second.output.constData());
        QCOMPARE(int(second.output.count(kAsked)), 1);
        SaveBox(box, QStringLiteral("folder_in_use_through_another_mount"));
        QCOMPARE(KernelHolders(lock), QList<qint64>{pid});
        QCOMPARE(Snapshot(appDir), before);
        QCOMPARE(first.process.state(), QProcess::Running);
        first.process.write("close\n");
        QCOMPARE(first.ended(), 0);
    }

    // "project/" on a real FUSE mount (a bindfs view of the folder that
    // holds the project, as a network share would be), holding another
    // machine's lock: the start asks statfs of "project/" - not of the
    // program folder, a local one - and keeps the lock out: its box gives
    // the file's record, no process of this machine named as using the
    // folder, and how to free it; it reads the lock table once and writes
    // nothing. Freed as the box says, the next start owns the folder.
    void otherMachinesLockOnAFuseProjectFolder()
    {
        ScratchUser user;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        QVERIFY(InstallProgram(appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES)));
        const QString store = user.root.path() + QStringLiteral("/share");
        const QString project = appDir + QStringLiteral("/project");
        QVERIFY(QDir().rename(project, store));
        FuseView view(store, project);
        if (!view.mounted())
            QSKIP(qPrintable(view.why()));
        QVERIFY(FileSystemOf(appDir) != kFuseType);
        const QString lock = LockOf(appDir);
        QVERIFY(testsupport::writeFile(lock, OtherMachinesLock(4242)));
        const QStringList before = Snapshot(appDir);

        ProgramRun start(user, appDir);
        QCOMPARE(start.ended(), 1);
        const QString box = QStringLiteral("程序文件夹正被另一个程序使用：%1\n"
                                           "锁文件记录的程序：进程 4242，用户 %2，计算机 elsewhere\n"
                                           "无法请它显示窗口（它在另一台计算机上运行），本次启动将退出。\n"
                                           "若该程序已不再运行，请删除锁文件 %3 后再启动。")
                                .arg(appDir, UserNameOf(::geteuid()), lock);
        QVERIFY2(start.output.contains(BoxLine(box)), (start.output + "\n--- expected\n" + BoxLine(box)).constData());
        QCOMPARE(int(start.output.count(kTableRead)), 1);
        QCOMPARE(Snapshot(appDir), before);

        QVERIFY(QFile::remove(lock));
        ProgramRun next(user, appDir);
        QVERIFY2(next.waitForLine(kOwned), next.output.constData());
        QCOMPARE(KernelHolders(lock), QList<qint64>{next.process.processId()});
        QVERIFY2(next.waitForLine(kWorkerResult), next.output.constData());
        next.process.write("close\n");
        QCOMPARE(next.ended(), 0);
        QVERIFY(!QFileInfo::exists(lock));
    }
};

QTEST_MAIN(FolderInUseTest)
#include "folderinuse_test.moc"
