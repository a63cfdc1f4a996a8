// What the box of a start refused a held folder says, each line of it read
// as the operator reads it, from the real program (PrintedBoxesProgram.cpp):
// "使用它的程序" only for the process the kernel shows holding the lock -
// a script's POSIX or open-file lock (a file server's kind) on a killed
// program's lock, a tool's flock, the heir of a locker that handed its open
// file on and ended - and, where that process cannot be found, that the
// table names none or that the one it names has ended; where that is not
// this program, what it is and how to free the folder, and nothing of this
// program's session. "锁文件记录的程序" for what the file records, with
// whether a process of this machine still runs. A start waits for a
// holder's socket only where it may be this program just starting. On a
// real FUSE mount (bindfs): a start through a view of a running program's
// folder is told that program runs and was started through another path,
// never to remove its lock; another machine's lock on a FUSE "project/" is
// that machine's program's record, with how to free the folder, and freed
// so, the next start owns it.

#include "ui/program/HolderProcess.h"    // kCommandShownChars
#include "ui/program/ProgramInstance.h"   // kInstanceLockName
#include "ui/support/FuseView.h"
#include "ui/support/LockFiles.h"
#include "ui/support/ProcessGroup.h"
#include "ui/support/ProgramProcess.h"
#include "ui/support/StartedWindowTest.h"

#include <QStandardPaths>
#include <QSysInfo>
#include <QtTest>

#include <memory>

#include <unistd.h>

using namespace uitest;

namespace {

const char kOwned[] = "program folder owned:";
// How often a start asked the holder's socket, as it says in its log.
const char kAsked[] = "asked the running program to come to the front: ";
const char kAskedOnce[] = "asked the running program to come to the front: 1 try\n";
const char kTableRead[] = "lock table read";

// A holder of a lock on a killed program's lock file, as an operator meets
// one: a script's POSIX record lock (perl's fcntl F_SETLK, in every Debian)
// or its open-file lock (F_OFD_SETLK), whose table line names no process; a
// tool's flock (flock(1)); a flock whose locker handed its open file on to
// a child and ended, as `flock FILE sh -c 'sleep 600 &'` does.
enum class Holding { Script, OpenFile, Tool, HandedOn };

// The script: F_OFD_SETLK is 37 on every Linux (Fcntl does not name it);
// struct flock fits in 32 bytes, type and whence first, the range 0 to the
// end (all zero). Its first line, a comment, carries what a command line
// may carry to disguise a box's line: an escape sequence, a tab, a change
// of writing direction, a line break.
const char kLockScript[] = "# \x1b[31m\t\u202e\n"
                           "use Fcntl; open(my $f, '<', $ARGV[0]) or exit 2; "
                           "fcntl($f, $ARGV[1] eq 'ofd' ? 37 : F_SETLK, pack('s s x28', F_RDLCK, SEEK_SET)) "
                           "or exit 3; sleep 600";

// A command line as `ps -o args` shows it (written out here): its words
// with spaces between them, each control, format or separator character
// as "?", cut after the characters a box shows of it with "…".
QString AsPsShows(const QStringList &words)
{
    QVector<uint> characters = words.join(QLatin1Char(' ')).toUcs4();
    const bool cut = characters.size() > kCommandShownChars;
    characters.resize(qMin(characters.size(), kCommandShownChars));
    for (uint &c : characters) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            c = '?';
    }
    return QString::fromUcs4(characters.constData(), characters.size()) + (cut ? QStringLiteral("…") : QString());
}

// What holds the lock: the process holding it now (the heir, for a lock
// handed on), the one that took it, and the command the holder runs.
struct Held
{
    qint64 holder = 0;
    qint64 locker = 0;
    QString command;
};

// Starts how as a holder of a lock on path, in its own process group (ended
// with it); false when the table does not show the lock.
bool Hold(GroupProcess &process, Holding how, const QString &path, Held &held)
{
    const QString perl = QStandardPaths::findExecutable(QStringLiteral("perl"));
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QStringList command;
    switch (how) {
    case Holding::Script:
    case Holding::OpenFile:
        command = QStringList{perl, QStringLiteral("-e"), QString::fromUtf8(kLockScript), path,
                              how == Holding::OpenFile ? QStringLiteral("ofd") : QStringLiteral("posix")};
        break;
    case Holding::Tool:
        command = QStringList{flock, QStringLiteral("-s"), path, sleep, QStringLiteral("600")};
        break;
    case Holding::HandedOn:
        // The heir says its pid; the shell and flock end.
        command = QStringList{flock, QStringLiteral("-s"), path, QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                              QStringLiteral("sleep 600 & echo $!")};
        break;
    }
    if (perl.isEmpty() || flock.isEmpty() || sleep.isEmpty() || !StartHolding(process, command, path))
        return false;
    held.locker = process.leader();
    held.holder = held.locker;
    held.command = AsPsShows(command);
    if (how == Holding::HandedOn) {
        // It may have ended while the table was read (waitForFinished
        // answers false for a process already ended).
        if (process.state() != QProcess::NotRunning && !process.waitForFinished(60000))
            return false;
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return false;
        held.holder = process.readAllStandardOutput().trimmed().toLongLong();
        held.command = QStringLiteral("sleep 600");
        return held.holder > 0 && !KernelHolders(path).isEmpty();
    }
    return true;
}

} // namespace

class FolderInUseTest : public StartedWindowTest
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        enterTestNetworkOrSkip();
    }

    // A killed program's lock, held now by what is not this program - a
    // script's POSIX or open-file lock (which the start's attempt does not
    // meet), a tool's flock, a lock handed on to a child whose locker ended:
    // the start is refused, and its box says what holds the folder as far
    // as this user can see - the process holding it now, found among the
    // processes this user may look into, its user and its command as `ps`
    // shows it (control characters harmless, cut to length); else that the
    // table names no process, or that the process it names has ended - then
    // the killed program's record, that the holder is not this program, and
    // how to free the folder: `kill PID` for the user's own process, that
    // user or an administrator for another's, fuser as root where no
    // process is named. Nothing of this program's session. It reads the
    // lock table once, asks the socket once, writes nothing and leaves the
    // lock held. Another user's holder is seen by a plain user's start (as
    // root, through setpriv).
    void boxSaysWhatHoldsTheLock_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("otherUser");   // the start a plain user's, the holder root's
        QTest::newRow("a script's POSIX lock, the user's own") << int(Holding::Script) << false;
        QTest::newRow("a script's POSIX lock, another user's") << int(Holding::Script) << true;
        QTest::newRow("a tool's flock, the user's own") << int(Holding::Tool) << false;
        QTest::newRow("a tool's flock, another user's") << int(Holding::Tool) << true;
        QTest::newRow("an open-file lock, the user's own: found") << int(Holding::OpenFile) << false;
        QTest::newRow("an open-file lock, another user's: the table names none")
            << int(Holding::OpenFile) << true;
        QTest::newRow("handed on, the heir the user's own: found") << int(Holding::HandedOn) << false;
        QTest::newRow("handed on, the heir another user's: the locker ended") << int(Holding::HandedOn) << true;
    }
    void boxSaysWhatHoldsTheLock()
    {
        QFETCH(int, how);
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
        const qint64 killed = RecordedPid(path);
        QVERIFY(killed > 0);
        RemoveSockets(user.runtime());
        GroupProcess process;
        Held held;
        QVERIFY(Hold(process, Holding(how), path, held));
        const QStringList before = Snapshot(appDir);

        ProgramRun start(user, appDir, prefix);
        QCOMPARE(start.ended(), 1);
        const QString record = EndedRecordLine(killed, UserNameOf(otherUser ? plain.id() : ::geteuid()));
        const bool named = !otherUser || how == int(Holding::Script) || how == int(Holding::Tool);
        QString box;
        QString name;
        if (named) {
            box = NotThisProgramBox(appDir,
                                    {HolderLine(held.holder, UserNameOf(::geteuid())), CommandLine(held.command),
                                     record},
                                    NotThisProgram::Process, otherUser ? OtherUserAdvice() : EndItAdvice(held.holder));
            name = QStringLiteral("folder_in_use_not_this_program");
        } else if (how == int(Holding::OpenFile)) {
            box = NotThisProgramBox(appDir, {QStringLiteral("使用它的程序：锁表未记录持有锁的进程"), record},
                                    NotThisProgram::OpenFile, FindItAdvice(path));
            name = QStringLiteral("folder_in_use_open_file_lock");
        } else {
            box = NotThisProgramBox(
                appDir,
                {QStringLiteral("使用它的程序：锁表记录的进程 %1 已结束，现持有锁的进程未能查明").arg(held.locker),
                 record},
                NotThisProgram::HandedOn, FindItAdvice(path));
            name = QStringLiteral("folder_in_use_handed_on");
        }
        QVERIFY2(start.output.contains(BoxLine(box)), (start.output + "\n--- expected\n" + BoxLine(box)).constData());
        // Nothing of this program's session, nor what a command line could
        // do to the box: one box line, no control character in it.
        const QByteArray line = start.output.mid(start.output.indexOf("box: ")).split('\n').front();
        QVERIFY2(!line.contains("无法请它显示窗口") && !line.contains("会话"), line.constData());
        QVERIFY2(!line.contains('\x1b') && !line.contains('\t') && !line.contains("\u202e"), line.constData());
        QCOMPARE(int(start.output.count("box: ")), 1);
        QCOMPARE(int(start.output.count(kTableRead)), 1);
        // Its socket is asked once, not waited for.
        QVERIFY2(start.output.contains(kAskedOnce), start.output.constData());
        QCOMPARE(int(start.output.count(kAsked)), 1);
        QVERIFY2(!start.output.contains(kOwned), start.output.constData());
        QCOMPARE(Snapshot(appDir), before);
        QVERIFY(!KernelHolders(path).isEmpty());
        if (otherUser || how == int(Holding::Script))
            SaveBox(box, name + (otherUser ? QStringLiteral("_other_user") : QString()));
    }

    // A holder that may be this program (this user's, its program file or
    // one of its name) is asked to come to the front; a start waits for its
    // socket (tries again, 20 times) only where it started moments before
    // this start, and may not listen yet. One that has run longer than a
    // start takes to listen - this program in another session, whose
    // socket this start cannot reach - is asked once, and the box comes at
    // once. Counted by the start's log, never timed.
    void startWaitsOnlyForAProgramJustStarting_data()
    {
        QTest::addColumn<bool>("program");   // the real program; else flock under this program's name
        QTest::addColumn<bool>("aged");      // it has run longer than a start takes to listen
        QTest::addColumn<QByteArray>("tries");
        QTest::newRow("this program in another session, running a while: asked once") << true << true << QByteArray("1 try");
        QTest::newRow("a process of this program's name, started just now: waited for")
            << false << false << QByteArray("20 tries");
        QTest::newRow("a process of this program's name, running a while: asked once")
            << false << true << QByteArray("1 try");
    }
    void startWaitsOnlyForAProgramJustStarting()
    {
        QFETCH(bool, program);
        QFETCH(bool, aged);
        QFETCH(QByteArray, tries);
        ScratchUser user;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        QVERIFY(InstallProgram(appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES)));
        const QString path = LockOf(appDir);
        const QString me = UserNameOf(::geteuid());
        QStringList who;
        std::unique_ptr<ProgramRun> first;
        GroupProcess holder;
        QString runtime;
        if (program) {
            first = std::make_unique<ProgramRun>(user, appDir);
            QVERIFY2(first->waitForLine(kOwned), first->output.constData());
            who << HolderLine(first->process.processId(), me);
            runtime = OtherSession(user);
            QVERIFY(!runtime.isEmpty());
        } else {
            // flock, named as this program is: a process of this program's
            // name holding the folder, which never listens.
            QVERIFY(LeaveKilledProgramsLock(user, appDir));
            const qint64 killed = RecordedPid(path);
            RemoveSockets(user.runtime());
            const QString named = user.root.path() + QStringLiteral("/bin/KYRVurezivPro");
            QVERIFY(QDir().mkpath(user.root.path() + QStringLiteral("/bin")));
            QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("flock")), named));
            QVERIFY(StartHolding(holder, {named, QStringLiteral("-s"), path, QStringLiteral("sleep"),
                                          QStringLiteral("600")},
                                 path));
            who << HolderLine(holder.processId(), me) << EndedRecordLine(killed, me);
        }
        // Longer than a start takes to listen, counted from the holder's
        // start (which came before this).
        if (aged)
            QTest::qWait(5500);

        ProgramRun start(user, appDir, {}, runtime);
        QCOMPARE(start.ended(), 1);
        const QString box = FolderInUseBox(appDir, who, QStringLiteral("在本会话的运行目录中找不到它"));
        QVERIFY2(start.output.contains(BoxLine(box)), (start.output + "\n--- expected\n" + BoxLine(box)).constData());
        // Asked once at once (what the lock file records may listen
        // already); once more, patiently, only for one just starting.
        QVERIFY2(start.output.contains(QByteArray(kAsked) + tries + '\n'), start.output.constData());
        QCOMPARE(int(start.output.count(kAsked)), aged ? 1 : 2);
        QVERIFY2(!start.output.contains(kOwned), start.output.constData());
        if (first) {
            QVERIFY2(first->waitForLine(kWorkerResult), first->output.constData());
            first->process.write("close\n");
            QCOMPARE(first->ended(), 0);
        }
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
