// Whose the program folder is, as the kernel says: the real program holds a
// kernel lock on its lock file for its whole run, and a start judges a lock
// only by whether some process holds one. A running program keeps its
// folder whatever happened to its executable, its lock's mode or the
// second start's runtime folder; a lock nobody holds - a killed program's,
// one copied with the folder, another user's, one naming another machine
// on this local folder - is taken over; of starts racing for a stale lock
// exactly one owns the folder. The programs run as a plain user where a
// file's mode must bind (as root, through setpriv), and their boxes are
// read from the program that prints them (PrintedBoxesProgram.cpp).

#include "ui/program/ProgramInstance.h"   // kInstanceLockName
#include "ui/support/LockFiles.h"
#include "ui/support/ProgramProcess.h"
#include "ui/support/StartedWindowTest.h"
#include "ui/texts/OperationTexts.h"

#include <QDirIterator>
#include <QLockFile>
#include <QtTest>

#include <csignal>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace uitest;

namespace {

const char kOwned[] = "program folder owned:";

// A lock file as a running program has it: which file it is, what it says,
// and that a process holds it.
struct LockState
{
    quint64 inode = 0;
    QByteArray content;
    bool held = false;
    bool operator==(const LockState &other) const
    {
        return inode == other.inode && content == other.content && held == other.held;
    }
};

LockState StateOf(const QString &path)
{
    LockState state;
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        state.inode = quint64(st.st_ino);
    state.content = testsupport::readFile(path);
    state.held = KernelHolds(path);
    return state;
}

qint64 LockPid(const QString &path)
{
    qint64 pid = 0;
    QString host, app;
    return QLockFile(path).getLockInfo(&pid, &host, &app) ? pid : 0;
}

// A folder shared by all users: everything below it readable and writable
// by all (folders searchable) - but for a file linked from elsewhere (the
// installed program, a link to the build's), which stays as it is.
bool MakeWritableForAll(const QString &path)
{
    QStringList paths{path};
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    bool ok = true;
    for (const QString &entry : paths) {
        const QByteArray name = QFile::encodeName(entry);
        struct stat st{};
        if (::lstat(name.constData(), &st) != 0)
            return false;
        if (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1))
            continue;
        const bool searchable = S_ISDIR(st.st_mode) || (st.st_mode & 0111) != 0;
        ok = ::chmod(name.constData(), (st.st_mode & 07777) | 0666 | (searchable ? 0111 : 0)) == 0 && ok;
    }
    return ok;
}

} // namespace

class LockHolderTest : public StartedWindowTest
{
    Q_OBJECT

    // The runtime folder a second start is given: the user's own (the
    // first's), none at all, or one that is not the user's own (as after
    // su without "-").
    QString runtimeFor(const ScratchUser &user, const QString &which, QMap<QString, QString> &changed)
    {
        if (which == QLatin1String("unset")) {
            changed.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
            changed.insert(QStringLiteral("TMPDIR"), user.root.path() + QStringLiteral("/tmp"));
            return QString();
        }
        if (which == QLatin1String("not the user's")) {
            const QString foreign = user.root.path() + QStringLiteral("/foreign");
            return foreign;
        }
        return QString();
    }

    // The scratch user's folders, for the plain user; a scratch folder for
    // a runtime folder not the user's own (root's as root; open to others
    // otherwise); a temporary folder for a start without a runtime folder.
    bool prepare(const ScratchUser &user, const PlainUser &plain)
    {
        const QString tmp = user.root.path() + QStringLiteral("/tmp");
        const QString foreign = user.root.path() + QStringLiteral("/foreign");
        if (!QDir().mkpath(tmp) || !plain.give(user.root.path()) || !QDir().mkpath(foreign))
            return false;
        return QFile::setPermissions(user.root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                           QFile::ExeGroup | QFile::ExeOther) &&
               QFile::setPermissions(foreign, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  (plain.asRoot() ? QFile::Permissions()
                                                                  : QFile::ReadOther | QFile::ExeOther));
    }

private slots:
    void initTestCase()
    {
        enterTestNetworkOrSkip();
    }

    // A program owns its folder and runs; something happens to it; a second
    // start on the folder brings it to the front, or, where it cannot reach
    // it, says so in its box and ends with 1. Either way it writes nothing
    // and the first program keeps its lock (the same file, held):
    // - its executable renamed and replaced while it runs (an update);
    // - its lock made mode 000, the second start with no runtime folder, or
    //   one that is not the user's own, or the same;
    // - another user's program, its lock mode 000.
    void runningProgramKeepsItsFolder_data()
    {
        QTest::addColumn<QString>("change");    // "renamed", "mode 000"
        QTest::addColumn<QString>("runtime");   // the second start's: "own", "unset", "not the user's"
        QTest::addColumn<bool>("otherUser");    // the first program another user's
        QTest::addColumn<QString>("why");       // the second start's box; empty: raised
        QTest::newRow("executable renamed and replaced: raised") << "renamed" << "own" << false << QString();
        QTest::newRow("own lock mode 000, no runtime folder: box")
            << "mode 000" << "unset" << false << QString::fromUtf8(kFolderOwnerNotFound);
        QTest::newRow("own lock mode 000, runtime folder not the user's: box")
            << "mode 000" << "not the user's" << false << QString::fromUtf8(kFolderOwnerNoSocket);
        QTest::newRow("own lock mode 000, same runtime folder: raised") << "mode 000" << "own" << false << QString();
        QTest::newRow("another user's program, lock mode 000: box")
            << "mode 000" << "own" << true << QString::fromUtf8(kFolderOwnerOtherUser);
    }
    void runningProgramKeepsItsFolder()
    {
        QFETCH(QString, change);
        QFETCH(QString, runtime);
        QFETCH(bool, otherUser);
        QFETCH(QString, why);
        ScratchUser user;
        ScratchUser stranger;   // the other user's own folders
        PlainUser plain;
        const PlainUser other(65533);
        QString unavailable;
        if (!plain.available(&unavailable))
            QSKIP(qPrintable(unavailable));
        if (otherUser && !plain.asRoot())
            QSKIP("a program of another user needs a test that may run programs as two users (root)");
        const QString appDir = user.root.path() + QStringLiteral("/app");
        QVERIFY(InstallProgram(appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES)));
        QVERIFY(prepare(user, plain));
        if (otherUser)
            QVERIFY(prepare(stranger, other) && MakeWritableForAll(appDir));

        ProgramRun first(otherUser ? stranger : user, appDir, otherUser ? other.prefix() : plain.prefix());
        QVERIFY2(first.waitForLine(kStarted), first.output.constData());
        QVERIFY2(first.said(kOwned), first.output.constData());
        QVERIFY2(first.waitForLine(kWorkerResult), first.output.constData());
        const QString lock = LockOf(appDir);
        const qint64 pid = first.process.processId();
        if (change == QLatin1String("renamed")) {
            const QString program = appDir + QStringLiteral("/KYRVurezivPro");
            QVERIFY(QFile::rename(program, program + QStringLiteral(".old")));
            QVERIFY(QFile::copy(QStringLiteral(KYR_PROGRAM_PRINTING_BOXES), program));
            QVERIFY(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().endsWith(QStringLiteral(".old")));
        } else {
            QVERIFY(QFile::setPermissions(lock, QFileDevice::Permissions()));
        }
        const LockState held = StateOf(lock);
        QVERIFY2(held.held, "the running program holds no kernel lock on its lock file");
        QCOMPARE(LockPid(lock), pid);
        const QStringList before = Snapshot(appDir);

        QMap<QString, QString> changed;
        const QString runtimeFolder = runtimeFor(user, runtime, changed);
        ProgramRun second(user, appDir, plain.prefix(), runtimeFolder, changed);
        QCOMPARE(second.ended(), why.isEmpty() ? 0 : 1);
        QVERIFY2(!second.output.contains(kOwned) && !second.output.contains(kStarted), second.output.constData());
        if (why.isEmpty()) {
            QVERIFY2(first.waitForLine(kRaised), first.output.constData());
        } else {
            // The lock cannot be read, but the kernel tells who holds it.
            const QByteArray box =
                BoxLine(FolderInUseBox(appDir, {HolderLine(pid, UserNameOf(otherUser ? other.id() : plain.id()))},
                                       why));
            QVERIFY2(second.output.contains(box), (second.output + "\n--- expected\n" + box).constData());
        }
        QCOMPARE(StateOf(lock), held);
        QCOMPARE(Snapshot(appDir), before);
        QCOMPARE(first.process.state(), QProcess::Running);
        QVERIFY(QFile::setPermissions(lock, QFile::ReadOwner | QFile::WriteOwner));
        first.process.write("close\n");
        QCOMPARE(first.ended(), 0);
        QVERIFY(!QFileInfo::exists(lock));
    }

    // A lock that no process holds is stale, whatever it says and whatever
    // its mode, and the start owns the folder (its own lock, held): the
    // user's own of a program that was killed, made mode 000, the start
    // with no runtime folder or one not the user's own; a copy (cp -r, cp
    // -a) of a running program's folder, whose lock names that program -
    // which keeps its own lock; another user's lock, mode 000, its program
    // killed, in a folder shared by all; one naming another machine, on a
    // local folder, where no other machine can hold a lock.
    void lockNobodyHolds_data()
    {
        QTest::addColumn<QString>("lock");      // "killed", "cp -r", "cp -a", "other user's, killed", "other machine"
        QTest::addColumn<QString>("runtime");   // the second start's runtime folder, as above
        QTest::newRow("own, mode 000, killed; runtime folder not the user's") << "killed" << "not the user's";
        QTest::newRow("own, mode 000, killed; no runtime folder") << "killed" << "unset";
        QTest::newRow("copy by cp -r of a running program's folder") << "cp -r" << "own";
        QTest::newRow("copy by cp -a of a running program's folder") << "cp -a" << "own";
        QTest::newRow("another user's, mode 000, killed, shared folder") << "other user's, killed" << "own";
        QTest::newRow("names another machine, local folder") << "other machine" << "own";
    }
    void lockNobodyHolds()
    {
        QFETCH(QString, lock);
        QFETCH(QString, runtime);
        ScratchUser user;
        ScratchUser stranger;
        PlainUser plain;
        const PlainUser other(65533);
        QString unavailable;
        if (!plain.available(&unavailable))
            QSKIP(qPrintable(unavailable));
        const bool otherUser = lock.startsWith(QLatin1String("other user's"));
        if (otherUser && !plain.asRoot())
            QSKIP("a lock of another user needs a test that may run programs as two users (root)");
        const QString original = user.root.path() + QStringLiteral("/app");
        QVERIFY(InstallProgram(original, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES)));
        QVERIFY(prepare(user, plain));
        if (otherUser)
            QVERIFY(prepare(stranger, other) && MakeWritableForAll(original));
        const bool copy = lock.startsWith(QLatin1String("cp "));
        const QString appDir = copy ? user.root.path() + QStringLiteral("/copy") : original;

        std::unique_ptr<ProgramRun> first;
        LockState originalLock;
        if (lock == QLatin1String("other machine")) {
            QVERIFY(testsupport::writeFile(LockOf(appDir), OtherMachinesLock(::getpid())));
            QVERIFY(plain.give(LockOf(appDir)));
        } else {
            first = std::make_unique<ProgramRun>(otherUser ? stranger : user, original,
                                                 otherUser ? other.prefix() : plain.prefix());
            QVERIFY2(first->waitForLine(kStarted), first->output.constData());
            QVERIFY2(first->said(kOwned), first->output.constData());
            QVERIFY2(first->waitForLine(kWorkerResult), first->output.constData());
            originalLock = StateOf(LockOf(original));
            QVERIFY2(originalLock.held, "the running program holds no kernel lock on its lock file");
            if (copy) {
                QProcess cp;
                cp.start(QStringLiteral("/bin/cp"), {lock.mid(3), original, appDir});
                QVERIFY(cp.waitForFinished(60000) && cp.exitCode() == 0);
                QVERIFY(plain.give(appDir));
                QCOMPARE(LockPid(LockOf(appDir)), first->process.processId());
            } else {
                QVERIFY(QFile::setPermissions(LockOf(appDir), QFileDevice::Permissions()));
                first->process.kill();   // SIGKILL: no code of the program runs
                QVERIFY(first->process.waitForFinished(60000));
                first.reset();
                QVERIFY(QFileInfo::exists(LockOf(appDir)));
            }
        }
        QVERIFY(!KernelHolds(LockOf(appDir)));

        QMap<QString, QString> changed;
        const QString runtimeFolder = runtimeFor(user, runtime, changed);
        ProgramRun second(user, appDir, plain.prefix(), runtimeFolder, changed);
        QVERIFY2(second.waitForLine(kStarted), second.output.constData());
        QVERIFY2(second.said(kOwned), second.output.constData());
        QCOMPARE(LockPid(LockOf(appDir)), second.process.processId());
        QVERIFY(KernelHolds(LockOf(appDir)));
        if (first) {
            // The original runs on, its lock as it was.
            QCOMPARE(StateOf(LockOf(original)), originalLock);
            QCOMPARE(first->process.state(), QProcess::Running);
            QVERIFY2(!first->said(kRaised), first->output.constData());
        }
        QVERIFY2(second.waitForLine(kWorkerResult), second.output.constData());
        second.process.write("close\n");
        QCOMPARE(second.ended(), 0);
        QVERIFY(!QFileInfo::exists(LockOf(appDir)));
        if (first) {
            first->process.write("close\n");
            QCOMPARE(first->ended(), 0);
        }
    }

    // Twenty starts at once on a folder whose program was killed (its
    // lock, its user lock and its socket left behind): exactly one owns the
    // folder. With one runtime folder the others bring it to the front and
    // end with 0; each with a runtime folder of its own, they meet only at
    // the folder's lock, and each says in its box that the folder is the
    // one owner's, and ends with 1.
    void startsRacingForAStaleLock_data()
    {
        QTest::addColumn<bool>("oneRuntime");
        QTest::newRow("one runtime folder") << true;
        QTest::newRow("a runtime folder each") << false;
    }
    void startsRacingForAStaleLock()
    {
        QFETCH(bool, oneRuntime);
        constexpr int kStarts = 20;
        ScratchUser user;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        QVERIFY(InstallProgram(appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES)));
        {
            ProgramRun killed(user, appDir);
            QVERIFY2(killed.waitForLine(kOwned), killed.output.constData());
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ProgramInstance::SocketPath(appDir)), 60000);
            killed.process.kill();
            QVERIFY(killed.process.waitForFinished(60000));
        }
        QVERIFY(QFileInfo::exists(LockOf(appDir)));

        std::vector<std::unique_ptr<ProgramRun>> starts;
        for (int i = 0; i < kStarts; ++i) {
            QString runtime;
            if (!oneRuntime) {
                runtime = user.root.path() + QStringLiteral("/runtime-%1").arg(i);
                QVERIFY(QDir().mkpath(runtime));
                QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            }
            starts.push_back(std::make_unique<ProgramRun>(user, appDir, QStringList(), runtime));
        }
        // Every start but the owner ends by itself.
        auto running = [&starts] {
            int count = 0;
            for (auto &start : starts)
                count += start->process.state() == QProcess::NotRunning ? 0 : 1;
            return count;
        };
        auto owners = [&starts] {
            int count = 0;
            for (auto &start : starts)
                count += start->said(kOwned) ? 1 : 0;
            return count;
        };
        QTRY_VERIFY_WITH_TIMEOUT(running() <= 1 || owners() > 1, 300000);
        QCOMPARE(owners(), 1);
        QCOMPARE(running(), 1);
        ProgramRun *owner = nullptr;
        for (auto &start : starts) {
            start->said("");
            if (start->process.state() != QProcess::NotRunning)
                owner = start.get();
        }
        QVERIFY2(owner->said(kOwned), owner->output.constData());
        const qint64 pid = owner->process.processId();
        QCOMPARE(LockPid(LockOf(appDir)), pid);
        QVERIFY(KernelHolds(LockOf(appDir)));
        const QByteArray box = BoxLine(FolderInUseBox(appDir, {HolderLine(pid, UserNameOf(::geteuid()))},
                                                      QString::fromUtf8(kFolderOwnerNotFound)));
        for (auto &start : starts) {
            if (start.get() == owner)
                continue;
            QVERIFY2(!start->output.contains(kOwned), start->output.constData());
            QCOMPARE(start->process.exitCode(), oneRuntime ? 0 : 1);
            if (!oneRuntime)
                QVERIFY2(start->output.contains(box), (start->output + "\n--- expected\n" + box).constData());
        }
        if (oneRuntime)
            QTRY_COMPARE_WITH_TIMEOUT((owner->said(""), owner->output.count(kRaised)), kStarts - 1, 60000);
        QVERIFY2(owner->waitForLine(kWorkerResult), owner->output.constData());
        owner->process.write("close\n");
        QCOMPARE(owner->ended(), 0);
    }
};

QTEST_MAIN(LockHolderTest)
#include "lockholder_test.moc"
