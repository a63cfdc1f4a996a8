// What decides whether a lock nobody here holds still locks a start out:
// the folder's file system, never what the lock file says. On a local
// folder the kernel's "nobody" is the whole answer - a lock naming another
// machine, junk, a link to another file are taken over; only on a folder
// another machine may reach (here the folder's real type, as statfs gives
// it, counted as FUSE through the test hook) does a lock naming another
// machine, or a live process of this one, keep its box, which then says
// what the file records, and how to free the folder only where that
// program is on another machine. A box about a held folder names the
// process the kernel says holds the lock, beside what the file says; a
// start reads the machine's lock table at most once, and not at
// all where a lock attempt settles it; and a lock a process takes between a
// start's judgement and its removal (a start without its turn) is left
// where it is.

#include "ui/program/KernelLockFile.h"
#include "ui/program/ProgramInstance.h"   // kInstanceLockName
#include "ui/support/FuseView.h"   // kFuseType, FileSystemOf
#include "ui/support/LockFiles.h"
#include "ui/support/ProcessGroup.h"
#include "ui/support/ProgramProcess.h"
#include "ui/support/StartedWindowTest.h"

#include <QLockFile>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QtTest>

#include <csignal>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace uitest;

namespace {

using testsupport::inodeOf;

const char kOwned[] = "program folder owned:";
const char kTableRead[] = "lock table read";

// Whether the process is stopped (by a signal).
bool Stopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line.at(close + 2) == 'T';
}

} // namespace

class LockRuleTest : public StartedWindowTest
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        enterTestNetworkOrSkip();
    }
    void cleanup() { SetLockFolderFileSystemForTests(nullptr); }

    // On a local folder a lock nobody holds is stale whatever it holds: the
    // start owns the folder (its own lock, held), having read the lock
    // table once (a link, never), and a file a link pointed to is as it was.
    void localLockNobodyHoldsIsTakenOver_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::newRow("names another machine") << "other machine";
        QTest::newRow("4 KiB of random bytes") << "random";
        QTest::newRow("lines of text") << "text";
        QTest::newRow("empty, long ago") << "empty";
        QTest::newRow("a link to /etc/passwd") << "link";
    }
    void localLockNobodyHoldsIsTakenOver()
    {
        QFETCH(QString, lock);
        ScratchUser user;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        QVERIFY(InstallProgram(appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES)));
        const QString path = LockOf(appDir);
        const QByteArray passwd = testsupport::readFile(QStringLiteral("/etc/passwd"));
        if (lock == QLatin1String("link")) {
            QVERIFY(QFile::link(QStringLiteral("/etc/passwd"), path));
        } else {
            QByteArray content;
            if (lock == QLatin1String("other machine")) {
                content = OtherMachinesLock(::getpid());
            } else if (lock == QLatin1String("random")) {
                content.resize(4096);
                QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(content.data()), 1024);
            } else if (lock == QLatin1String("text")) {
                content = "kyr\nlocked by the night shift\n\xe5\xa4\x96\xe9\x83\xa8\n-17\n";
            }
            QVERIFY(testsupport::writeFile(path, content));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite) &&
                    file.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
        }

        ProgramRun start(user, appDir);
        QVERIFY2(start.waitForLine(kStarted), start.output.constData());
        QVERIFY2(start.said(kOwned), start.output.constData());
        QVERIFY2(!start.output.contains("box: "), start.output.constData());
        // A link is no program's lock: no need to ask the kernel.
        QCOMPARE(int(start.output.count(kTableRead)), lock == QLatin1String("link") ? 0 : 1);
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(KernelHolders(path), QList<qint64>{start.process.processId()});
        QCOMPARE(testsupport::readFile(QStringLiteral("/etc/passwd")), passwd);
        QVERIFY2(start.waitForLine(kWorkerResult), start.output.constData());
        start.process.write("close\n");
        QCOMPARE(start.ended(), 0);
        QVERIFY(!QFileInfo::exists(path));
    }

    // The same locks on a folder another machine may reach ("project/" of
    // the type statfs says it is, counted as FUSE): one naming another
    // machine, or a live process of this one, stays that program's - the
    // start ends with its box and leaves the lock as it is. The box says
    // only what the file records, no process here holding it: another
    // machine's program with how to free the folder; a live process of this
    // machine as running, reached by another path, with no word of removing
    // its lock. One naming a process that is gone, or junk long unwritten,
    // is taken over.
    void lockOnAFolderOtherMachinesReach_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<bool>("kept");
        QTest::newRow("names another machine: its box") << "other machine" << true;
        QTest::newRow("names a live process here: its box") << "live" << true;
        QTest::newRow("names a process that is gone: taken over") << "gone" << false;
        QTest::newRow("lines of text, long ago: taken over") << "text" << false;
    }
    void lockOnAFolderOtherMachinesReach()
    {
        QFETCH(QString, lock);
        QFETCH(bool, kept);
        ScratchUser user;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        QVERIFY(QDir().mkpath(appDir + QStringLiteral("/project")));
        const QString path = LockOf(appDir);
        QProcess live;
        qint64 pid = 0;
        QByteArray content;
        if (lock == QLatin1String("other machine")) {
            pid = 4242;
            content = OtherMachinesLock(pid);
        } else if (lock == QLatin1String("live")) {
            live.start(QStandardPaths::findExecutable(QStringLiteral("sleep")), {QStringLiteral("600")});
            QVERIFY(live.waitForStarted(60000));
            pid = live.processId();
            content = ThisMachinesLock(pid);
        } else if (lock == QLatin1String("gone")) {
            pid = EndedPid();
            QVERIFY(pid > 0);
            content = ThisMachinesLock(pid);
        } else {
            content = "kyr\nlocked by the night shift\n";
        }
        QVERIFY(testsupport::writeFile(path, content));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite) &&
                file.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
        file.close();
        const quint64 inode = inodeOf(path);

        // "project/" alone counts as FUSE, and only where statfs was asked
        // of it and its answer passed on.
        const QString project = appDir + QStringLiteral("/project");
        const unsigned long real = FileSystemOf(project);
        QVERIFY(real != 0 && real != kFuseType);
        SetLockFolderFileSystemForTests([project, real](const QString &folder, unsigned long type) {
            return folder == project && type == real ? kFuseType : type;
        });
        {
            ProgramInstance instance(appDir);
            const ProgramInstance::Claim claim = instance.claim();
            if (!kept) {
                QCOMPARE(claim, ProgramInstance::Claim::Owner);
                QCOMPARE(KernelHolders(path), QList<qint64>{QCoreApplication::applicationPid()});
            } else {
                QCOMPARE(claim, ProgramInstance::Claim::OwnerUnreachable);
                const QString user = UserNameOf(::geteuid());
                const QString expected =
                    lock == QLatin1String("live")
                        ? QStringLiteral("程序文件夹正被另一个程序使用：%1\n"
                                         "锁文件记录的程序：进程 %2，用户 %3，计算机 %4（仍在运行）\n"
                                         "无法请它显示窗口（它通过另一路径或挂载点使用该文件夹），本次启动将退出。\n"
                                         "请按该程序启动时的路径启动本程序。")
                              .arg(appDir, QString::number(pid), user, QSysInfo::machineHostName())
                        : QStringLiteral("程序文件夹正被另一个程序使用：%1\n"
                                         "锁文件记录的程序：进程 %2，用户 %3，计算机 elsewhere\n"
                                         "无法请它显示窗口（它在另一台计算机上运行），本次启动将退出。\n"
                                         "若该程序已不再运行，请删除锁文件 %4 后再启动。")
                              .arg(appDir, QString::number(pid), user, path);
                QCOMPARE(instance.ownerNotice(), expected);
                SaveBox(expected, lock == QLatin1String("live") ? QStringLiteral("folder_in_use_other_path")
                                                                : QStringLiteral("folder_in_use_elsewhere"));
                QCOMPARE(inodeOf(path), inode);
                QCOMPARE(testsupport::readFile(path), content);
            }
        }
        live.kill();
        live.waitForFinished(10000);
    }

    // A killed program's lock (mode 644), held now by another process - a
    // reader's shared lock, another user's or the user's own: the start is
    // refused, and its box names the process and user that hold the lock
    // as the kernel says, its command, then what the file says, and how to
    // free the folder; it ends with 1, leaves the lock as it is and reads
    // the lock table once, for the box.
    void boxNamesTheProcessHoldingTheLock_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("another user's process holds it") << true;
        QTest::newRow("a process of the user's own holds it") << false;
    }
    void boxNamesTheProcessHoldingTheLock()
    {
        QFETCH(bool, otherUser);
        ScratchUser user;
        PlainUser plain;
        QString unavailable;
        if (!plain.available(&unavailable))
            QSKIP(qPrintable(unavailable));
        if (otherUser && !plain.asRoot())
            QSKIP("a process of another user needs a test that may run programs as two users (root)");
        const QString appDir = user.root.path() + QStringLiteral("/app");
        QVERIFY(InstallProgram(appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES)));
        QVERIFY(plain.give(user.root.path()));
        QVERIFY(LeaveKilledProgramsLock(user, appDir, plain.prefix()));
        const QString path = LockOf(appDir);
        qint64 killedPid = 0;
        {
            QString host, app;
            QVERIFY(QLockFile(path).getLockInfo(&killedPid, &host, &app));
        }
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                QFile::ReadOther));
        // Nothing of the killed program answers for it.
        RemoveSockets(user.runtime());
        GroupProcess holder;
        // As root, root is the other user; otherwise the test's own user.
        QString command;
        const qint64 holderPid = HoldWithFlock(holder, path, otherUser ? QStringList() : plain.prefix(), &command);
        QVERIFY(holderPid > 0);
        const QStringList before = Snapshot(appDir);

        ProgramRun second(user, appDir, plain.prefix());
        QCOMPARE(second.ended(), 1);
        // flock is no program to ask to the front: the box says what it is
        // and how to free the folder.
        const QByteArray box = BoxLine(NotThisProgramBox(
            appDir,
            {HolderLine(holderPid, UserNameOf(otherUser ? 0 : plain.id())), CommandLine(command),
             EndedRecordLine(killedPid, UserNameOf(plain.id()))},
            NotThisProgram::Process, otherUser ? OtherUserAdvice() : EndItAdvice(holderPid)));
        QVERIFY2(second.output.contains(box), (second.output + "\n--- expected\n" + box).constData());
        if (otherUser)
            SaveBox(BoxText(box), QStringLiteral("folder_in_use_holder"));
        QCOMPARE(int(second.output.count(kTableRead)), 1);
        QVERIFY2(!second.output.contains(kOwned), second.output.constData());
        QCOMPARE(Snapshot(appDir), before);
        QCOMPARE(KernelHolders(path), QList<qint64>{holderPid});
    }

    // How often a start reads the machine's lock table: not at all on a
    // folder without a lock file, nor where a lock attempt meets the
    // running program's lock and that program is asked to the front, nor for
    // the user's own lock in the runtime folder (a killed program's, the
    // folder's own lock gone), which a lock attempt settles alone; once
    // for a killed program's lock (the attempt finds it free, the table
    // adds what the attempt does not meet), and once for a box that names
    // the holder.
    void lockTableReadsOfAStart_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("reads");
        QTest::newRow("no lock file") << "clean" << 0;
        QTest::newRow("only the user's runtime lock, a killed program's") << "killed, runtime lock only" << 0;
        QTest::newRow("a killed program's lock") << "killed" << 1;
        QTest::newRow("a running program's, asked to the front") << "running" << 0;
        QTest::newRow("a running program's, out of reach: the box") << "running, other runtime" << 1;
    }
    void lockTableReadsOfAStart()
    {
        QFETCH(QString, folder);
        QFETCH(int, reads);
        ScratchUser user;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        QVERIFY(InstallProgram(appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES)));
        std::unique_ptr<ProgramRun> first;
        if (folder.startsWith(QLatin1String("killed"))) {
            QVERIFY(LeaveKilledProgramsLock(user, appDir));
            if (folder.endsWith(QLatin1String("runtime lock only"))) {
                QVERIFY(QFile::remove(LockOf(appDir)));
                QVERIFY(QFileInfo::exists(ProgramInstance::UserLockPath(appDir)));
                RemoveSockets(user.runtime());
            }
        } else if (folder.startsWith(QLatin1String("running"))) {
            first = std::make_unique<ProgramRun>(user, appDir);
            QVERIFY2(first->waitForLine(kOwned), first->output.constData());
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ProgramInstance::SocketPath(appDir)), 60000);
        }
        QString runtime;
        if (folder.endsWith(QLatin1String("other runtime"))) {
            runtime = OtherSession(user);
            QVERIFY(!runtime.isEmpty());
        }

        ProgramRun start(user, appDir, QStringList(), runtime);
        if (first) {
            QCOMPARE(start.ended(), runtime.isEmpty() ? 0 : 1);
            QVERIFY2(!start.output.contains(kOwned), start.output.constData());
        } else {
            QVERIFY2(start.waitForLine(kWorkerResult), start.output.constData());
            QVERIFY2(start.said(kOwned), start.output.constData());
        }
        QCOMPARE(int(start.output.count(kTableRead)), reads);
        for (ProgramRun *run : {first.get(), &start}) {
            if (!run || run->process.state() == QProcess::NotRunning)
                continue;
            QVERIFY2(run->waitForLine(kWorkerResult), run->output.constData());
            run->process.write("close\n");
            QCOMPARE(run->ended(), 0);
        }
    }

    // A start that goes on without its turn (another holds the folder's
    // turn longer than a start waits for it) judges a killed program's lock
    // stale and stops right before it removes it; meanwhile a process takes
    // a lock on that very file. Let go on, the start leaves the lock where
    // it is, that process holding it, and ends with the box naming it.
    void lockTakenBetweenJudgementAndRemovalIsLeft()
    {
        ScratchUser user;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        QVERIFY(InstallProgram(appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES)));
        QVERIFY(LeaveKilledProgramsLock(user, appDir));
        const QString path = LockOf(appDir);
        const quint64 inode = inodeOf(path);
        const QByteArray content = testsupport::readFile(path);
        RemoveSockets(user.runtime());
        // The folder's turn, held for the whole start.
        const int turn = ::open(QFile::encodeName(appDir + QStringLiteral("/project")).constData(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(turn >= 0 && ::flock(turn, LOCK_EX | LOCK_NB) == 0);

        ProgramRun start(user, appDir, QStringList(), QString(),
                         {{QStringLiteral("KYR_START_PAUSE"), QStringLiteral("removal")}});
        QVERIFY2(start.waitForLine("start paused: removal"), start.output.constData());
        QTRY_VERIFY_WITH_TIMEOUT(Stopped(start.process.processId()), 60000);
        QVERIFY(QFileInfo::exists(path));
        GroupProcess holder;
        QString command;
        const qint64 holderPid = HoldWithFlock(holder, path, {}, &command);
        QVERIFY(holderPid > 0);
        QCOMPARE(::kill(pid_t(start.process.processId()), SIGCONT), 0);

        QCOMPARE(start.ended(), 1);
        ::close(turn);
        QVERIFY2(!start.output.contains(kOwned), start.output.constData());
        QCOMPARE(inodeOf(path), inode);
        QCOMPARE(testsupport::readFile(path), content);
        QCOMPARE(KernelHolders(path), QList<qint64>{holderPid});
        const qint64 killedPid = content.left(content.indexOf('\n')).toLongLong();
        const QByteArray box = BoxLine(NotThisProgramBox(appDir,
                                                         {HolderLine(holderPid, UserNameOf(::geteuid())),
                                                          CommandLine(command),
                                                          EndedRecordLine(killedPid, UserNameOf(::geteuid()))},
                                                         NotThisProgram::Process, EndItAdvice(holderPid)));
        QVERIFY2(start.output.contains(box), (start.output + "\n--- expected\n" + box).constData());
    }
};

QTEST_MAIN(LockRuleTest)
#include "lockrule_test.moc"
