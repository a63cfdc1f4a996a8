// An owner stays the only owner while it runs, through the real program
// started as a process: a backup put back over its folder (tar unpacking
// over it, the lock file removed or renamed over) leaves a lock file no
// process locks. The running program sees it at its next check - every
// KYR_FOLDER_CHECK_MS here, a minute otherwise, and before every save -
// and takes the lock again where nobody holds it, so a start from another
// session later is refused and the program saves at its end; where a start
// of another session took the folder first, the running one saves nothing
// into it while that one holds it, and its box names that program. On a
// FUSE view and on tmpfs,
// checks every 50 ms never make a program step back from a folder only it
// holds.

#include "ui/support/FuseView.h"
#include "ui/support/LockFiles.h"
#include "ui/support/ProgramProcess.h"
#include "ui/support/PutBack.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

#include <linux/magic.h>   // TMPFS_MAGIC
#include <unistd.h>

using namespace uitest;

namespace {

using testsupport::inodeOf;

const char kOwned[] = "program folder owned:";
const char kTakenAgain[] = "program folder lock replaced or removed, taken again:";
const char kTakenByAnother[] = "program folder taken by another program";
// The lines a check writes where the file at the path is not the one held.
const char *const kRecheckLines[] = {"numbered anew", "taken again", "taken by another", "cannot be taken again"};

constexpr int kCheckMs = 50;

} // namespace

class OwnerStaysTest : public QObject
{
    Q_OBJECT

private slots:
    void putBackThenStartLater_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("tar unpacked over the folder") << int(PutBack::Tar);
        QTest::newRow("lock file removed") << int(PutBack::Removed);
        QTest::newRow("lock file renamed over") << int(PutBack::RenamedOver);
    }

    // The program owns its folder; a backup of it (its lock file naming the
    // program) is put back while it runs. Its next check takes the lock on
    // what stands there, its record written again; a start from another
    // session afterwards is refused, naming the running program as the
    // kernel shows it; the program's end saves into the folder (the
    // project file put back is written anew).
    void putBackThenStartLater()
    {
        QFETCH(int, how);
        ScratchUser user;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        const QString backup = user.root.path() + QStringLiteral("/bak");
        QVERIFY(InstallProgram(appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES)));
        const QString lock = LockOf(appDir);
        const QString projectFile = appDir + QStringLiteral("/project/default.jxvppr");

        ProgramRun first(user, appDir, {}, QString(), Checking(kCheckMs));
        QVERIFY2(first.waitForLine(kOwned), first.output.constData());
        QVERIFY2(first.waitForLine(kWorkerResult), first.output.constData());
        const qint64 pid = first.process.processId();
        QVERIFY(Shell(QStringLiteral("cp -a '%1' '%2'").arg(appDir, backup)));
        const quint64 heldInode = inodeOf(lock);
        QVERIFY(PutBackOver(PutBack(how), appDir, backup));
        QVERIFY(inodeOf(lock) != heldInode);

        QVERIFY2(first.waitForLine(kTakenAgain), first.output.constData());
        QCOMPARE(KernelHolders(lock), QList<qint64>{pid});
        QCOMPARE(RecordedPid(lock), pid);

        const QString otherSession = OtherSession(user);
        QVERIFY(!otherSession.isEmpty());
        ProgramRun second(user, appDir, {}, otherSession);
        QCOMPARE(second.ended(), 1);
        const QString box = FolderInUseBox(appDir, {HolderLine(pid, UserNameOf(::geteuid()))},
                                           QStringLiteral("在本会话的运行目录中找不到它"));
        QVERIFY2(second.output.contains(BoxLine(box)),
                 (second.output + "\n--- expected\n" + BoxLine(box)).constData());
        QVERIFY2(!second.output.contains(kOwned), second.output.constData());
        QCOMPARE(KernelHolders(lock), QList<qint64>{pid});

        const quint64 putBackProject = inodeOf(projectFile);
        QVERIFY(::kill(pid_t(pid), SIGTERM) == 0);
        QCOMPARE(first.ended(), 0);
        QVERIFY2(!first.output.contains("box: "), first.output.constData());
        QVERIFY2(!first.output.contains(kTakenByAnother), first.output.constData());
        QVERIFY2(!first.output.contains("nothing saved"), first.output.constData());
        // Saved as an owner saves: a project file put back is replaced.
        QVERIFY(inodeOf(projectFile) != 0);
        if (PutBack(how) == PutBack::Tar)
            QVERIFY(inodeOf(projectFile) != putBackProject);
        QVERIFY(!QFileInfo::exists(lock));
    }

    void startAtOnceOwnsTheFolder_data()
    {
        QTest::addColumn<bool>("byCheck");
        QTest::newRow("seen at a check") << true;
        QTest::newRow("seen before the save at its end") << false;
    }

    // A backup is put back while the program runs, and a start from another
    // session comes before the program's next check: it finds the lock file
    // nobody holds and owns the folder. The first program, at its check (or,
    // where none came, before its save at the end), finds the folder held by
    // that start: it says so, naming it as the kernel shows it - in a box
    // over its window, or in the log at an end nobody answers - and saves
    // nothing into the folder the second holds. The second keeps it.
    void startAtOnceOwnsTheFolder()
    {
        QFETCH(bool, byCheck);
        ScratchUser user;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        const QString backup = user.root.path() + QStringLiteral("/bak");
        QVERIFY(InstallProgram(appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES)));
        const QString lock = LockOf(appDir);

        // Without checks of its own (a minute apart) unless byCheck; held
        // still (SIGSTOP) while the folder is put back and taken, so the
        // start comes first either way.
        ProgramRun first(user, appDir, {}, QString(), byCheck ? Checking(kCheckMs) : QMap<QString, QString>());
        QVERIFY2(first.waitForLine(kOwned), first.output.constData());
        QVERIFY2(first.waitForLine(kWorkerResult), first.output.constData());
        const qint64 pid = first.process.processId();
        QVERIFY(PutBackWhileHeldStill(pid, appDir, backup));

        const QString otherSession = OtherSession(user);
        QVERIFY(!otherSession.isEmpty());
        ProgramRun second(user, appDir, {}, otherSession);
        QVERIFY2(second.waitForLine(kOwned), second.output.constData());
        QVERIFY2(second.waitForLine(kWorkerResult), second.output.constData());
        const qint64 secondPid = second.process.processId();
        QCOMPARE(KernelHolders(lock), QList<qint64>{secondPid});
        const QStringList files = ProjectFiles(appDir);
        QVERIFY(::kill(pid_t(pid), SIGCONT) == 0);

        const QString box = FolderTakenBox(appDir, HolderLine(secondPid, UserNameOf(::geteuid())));
        if (byCheck) {
            QVERIFY2(first.waitForLine("box: "), first.output.constData());
            QVERIFY2(first.output.contains(BoxLine(box)),
                     (first.output + "\n--- expected\n" + BoxLine(box)).constData());
            SaveBox(box, QStringLiteral("folder_taken_while_running"));
        }
        QVERIFY(::kill(pid_t(pid), SIGTERM) == 0);
        QCOMPARE(first.ended(), 0);
        if (byCheck) {
            // Said once: the end has nothing more to say (nothing changed).
            QCOMPARE(int(first.output.count("box: ")), 1);
            QVERIFY2(!first.output.contains("nothing saved:"), first.output.constData());
        } else {
            QVERIFY2(!first.output.contains("box: "), first.output.constData());
            QVERIFY2(first.output.contains(NothingSavedLine(box)), first.output.constData());
        }
        QVERIFY2(first.output.contains(kTakenByAnother), first.output.constData());
        // Nothing written into the folder the second program owns.
        QCOMPARE(ProjectFiles(appDir), files);
        QCOMPARE(KernelHolders(lock), QList<qint64>{secondPid});
        QCOMPARE(RecordedPid(lock), secondPid);

        QCOMPARE(second.process.state(), QProcess::Running);
        second.process.write("close\n");
        QCOMPARE(second.ended(), 0);
    }

    void checksNeverStepBack_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("FUSE view (bindfs)") << QStringLiteral("fuse");
        QTest::newRow("tmpfs") << QStringLiteral("tmpfs");
    }

    // A program that owns its folder, checking every 50 ms for as long as
    // forty checks take, on a FUSE view of the folder and on tmpfs: the file
    // at its path stays the one it holds throughout - no step back, no box,
    // no second take - and its end saves as an owner's does.
    void checksNeverStepBack()
    {
        QFETCH(QString, where);
        ScratchUser user;
        QString appDir;
        std::unique_ptr<QTemporaryDir> shm;
        std::unique_ptr<FuseView> view;
        if (where == QLatin1String("tmpfs")) {
            if (FileSystemOf(QStringLiteral("/dev/shm")) != TMPFS_MAGIC)
                QSKIP("/dev/shm is not a tmpfs here");
            shm = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/kyr-owner-XXXXXX"));
            QVERIFY(shm->isValid());
            appDir = shm->path() + QStringLiteral("/app");
            QVERIFY(InstallProgram(appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES)));
        } else {
            const QString store = user.root.path() + QStringLiteral("/store");
            QVERIFY(InstallProgram(store, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES)));
            appDir = user.root.path() + QStringLiteral("/view");
            view = std::make_unique<FuseView>(store, appDir);
            if (!view->mounted())
                QSKIP(qPrintable(view->why()));
        }
        const QString lock = LockOf(appDir);

        ProgramRun run(user, appDir, {}, QString(), Checking(kCheckMs));
        QVERIFY2(run.waitForLine(kOwned), run.output.constData());
        QVERIFY2(run.waitForLine(kWorkerResult), run.output.constData());
        const quint64 inode = inodeOf(lock);
        QTest::qWait(40 * kCheckMs);
        QCOMPARE(inodeOf(lock), inode);
        QCOMPARE(RecordedPid(lock), run.process.processId());
        QVERIFY(::kill(pid_t(run.process.processId()), SIGTERM) == 0);
        QCOMPARE(run.ended(), 0);
        QVERIFY2(!run.output.contains("box: "), run.output.constData());
        for (const char *line : kRecheckLines)
            QVERIFY2(!run.output.contains(line), run.output.constData());
        QVERIFY2(!run.output.contains("nothing saved"), run.output.constData());
        // Released at the end as an owner releases it.
        QVERIFY(!QFileInfo::exists(lock));
    }
};

QTEST_MAIN(OwnerStaysTest)
#include "ownerstays_test.moc"
