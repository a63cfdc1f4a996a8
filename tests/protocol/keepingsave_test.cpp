// A save that keeps the file standing at its path (ReplaceKeepingFile): the
// other file's bytes end under <file>.<why>-<time>, the save's at the path,
// and a kill at any step of it leaves the path holding one whole file and
// the other bytes under some name, which the next start
// (FinishInterruptedSaves) sorts out: the save's file in place once it was
// whole and named, the other file under its kept name, nothing waiting -
// whenever the process named can no longer be that save (gone, a zombie,
// another user's, or started after the file last changed); one that may
// still be is left and named with its pid, and so is its temporary file
// left. Anything under the save's waiting name that no save wrote (torn,
// another user's, a link, a pipe, a folder, the path's own file, a copy)
// stays as it is, named with why, and so does the file at the path.

#include "Protocol/Common/FileReplace.h"

#include "support/TestSupport.h"
#include "support/WaitingFiles.h"
#include "support/WriterProcess.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(KeepStep)
Q_DECLARE_METATYPE(UnusedWaitingFile::Why)

namespace {

using testsupport::endedPid;
using testsupport::folderSnapshot;
using testsupport::inodeOf;
using testsupport::kOurs;
using testsupport::kTheirs;
using testsupport::modeOf;
using testsupport::nameAsWaiting;
using testsupport::readFile;
using testsupport::readsWhole;
using testsupport::WriterProcess;
using testsupport::writeFile;

QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

KeepStep g_killAt = KeepStep::Written;

void killAtStep(KeepStep step)
{
    if (step == g_killAt)
        ::raise(SIGKILL);
}

// Waits for child to end, at most a hang guard's time; its wait status, or
// -1 (the child killed) when it did not end.
int waitForChild(pid_t child)
{
    return testsupport::waitForChild(child, testsupport::hangGuardMs());
}

// What the save's step hook saw: the flushes done so far, by step.
std::map<KeepStep, std::uint64_t> g_syncedAt;

void noteSynced(KeepStep step)
{
    g_syncedAt[step] = FileReplaceTotals().synced;
}

// Runs the save in a child process that a kill ends at step; true when it
// ended so.
bool saveKilledAt(KeepStep step, bool exchange, const QString &path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        g_killAt = step;
        SetKeepStepHook(killAtStep);
        SetKeepWithoutExchange(!exchange);
        std::string keptAs;
        ReplaceKeepingFile(path.toStdString(), kOurs.constData(), size_t(kOurs.size()), FileReplaceOptions(),
                           "changed", keptAs);
        ::_exit(3);
    }
    if (child < 0)
        return false;
    const int status = waitForChild(child);
    return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace

class KeepingSaveTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        SetKeepStepHook(nullptr);
        SetKeepWithoutExchange(false);
    }

    // The other file keeps its bytes and mode under <file>.changed-<time>;
    // the save's file, new and owner-only, stands at the path; nothing else
    // is left - with the exchanging rename and without it, at a file reached
    // directly and through a symbolic link (replaced where the link points
    // and kept beside it there; the link stays a link).
    void keepsTheOtherFile_data()
    {
        QTest::addColumn<bool>("exchange");
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("exchange") << true << false;
        QTest::newRow("exchange, through a link") << true << true;
        QTest::newRow("no exchange") << false << false;
        QTest::newRow("no exchange, through a link") << false << true;
    }
    void keepsTheOtherFile()
    {
        QFETCH(bool, exchange);
        QFETCH(bool, throughLink);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("real"));
        const QString real = dir.path() + "/real/c.jxvpct";
        const QString path = throughLink ? dir.path() + "/c.jxvpct" : real;
        QVERIFY(writeFile(real, kTheirs));
        QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0644), 0);
        if (throughLink)
            QVERIFY(QFile::link(real, path));
        SetKeepWithoutExchange(!exchange);

        FileReplaceOptions options;
        options.mode = FileModeRule::OwnerOnly;
        std::string keptAs;
        FileFingerprint written;
        QVERIFY(ReplaceKeepingFile(path.toStdString(), kOurs.constData(), size_t(kOurs.size()), options, "changed",
                                   keptAs, &written) == FileReplaceResult::Done);
        const QString kept = QString::fromStdString(keptAs);
        QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(real) + "\\.changed-\\d{8}-\\d{6}$")
                     .match(kept).hasMatch(), qPrintable(kept));
        QCOMPARE(readFile(kept), kTheirs);
        QCOMPARE(modeOf(kept), 0644);
        QCOMPARE(readFile(real), kOurs);
        QCOMPARE(modeOf(real), 0600);
        QVERIFY(FileStillHolds(written, path.toStdString(), kOurs.constData(), size_t(kOurs.size())));
        QCOMPARE(filesIn(dir.path() + "/real"), (QStringList{"c.jxvpct", QFileInfo(kept).fileName()}));
        if (throughLink) {
            QVERIFY(QFileInfo(path).isSymLink());
            QCOMPARE(filesIn(dir.path()), QStringList{"c.jxvpct"});
        }
    }

    // Nothing at the path by the time of the save: a plain replace, nothing
    // kept, nothing named.
    void nothingThereIsAPlainReplace()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/c.jxvpct";
        std::string keptAs = "stale";
        QVERIFY(ReplaceKeepingFile(path.toStdString(), kOurs.constData(), size_t(kOurs.size()), FileReplaceOptions(),
                                   "changed", keptAs) == FileReplaceResult::Done);
        QVERIFY(keptAs.empty());
        QCOMPARE(readFile(path), kOurs);
        QCOMPARE(filesIn(dir.path()), QStringList{"c.jxvpct"});
    }

    // A real process killed at each step of the save. Right after the kill
    // the path holds one whole file (the other one or the save's) and the
    // other bytes are in the folder; a later save's clean-up of leftovers
    // removes neither file. The next start leaves the save's file at the
    // path once it had its waiting name (the other file's until then), the
    // other bytes under <file>.changed-<time> and nothing waiting; it names
    // the file it kept itself.
    void killedAtEachStep_data()
    {
        QTest::addColumn<bool>("exchange");
        QTest::addColumn<KeepStep>("step");
        QTest::addColumn<bool>("oursInPlace");   // after the next start
        QTest::addColumn<bool>("keptByStart");   // the next start gives the other file its kept name
        QTest::newRow("exchange, whole") << true << KeepStep::Written << false << false;
        QTest::newRow("exchange, named") << true << KeepStep::Named << true << true;
        QTest::newRow("exchange, swapped") << true << KeepStep::Swapped << true << true;
        QTest::newRow("exchange, kept aside") << true << KeepStep::KeptAside << true << false;
        QTest::newRow("no exchange, whole") << false << KeepStep::Written << false << false;
        QTest::newRow("no exchange, named") << false << KeepStep::Named << true << true;
        QTest::newRow("no exchange, linked") << false << KeepStep::Linked << true << true;
        QTest::newRow("no exchange, in place") << false << KeepStep::Swapped << true << false;
    }
    void killedAtEachStep()
    {
        QFETCH(bool, exchange);
        QFETCH(KeepStep, step);
        QFETCH(bool, oursInPlace);
        QFETCH(bool, keptByStart);
        QTemporaryDir dir;
        const QString path = dir.path() + "/c.jxvpct";
        QVERIFY(writeFile(path, kTheirs));

        QVERIFY2(saveKilledAt(step, exchange, path), "the save did not end, or was not killed at its step");
        const QByteArray atPath = readFile(path);
        QVERIFY2(atPath == kOurs || atPath == kTheirs, atPath.constData());
        RemoveReplaceLeftovers(path.toStdString());
        bool theirsKept = false;
        for (const QString &name : filesIn(dir.path()))
            theirsKept = theirsKept || readFile(dir.filePath(name)) == kTheirs;
        QVERIFY(theirsKept);

        SetKeepWithoutExchange(!exchange);
        const std::vector<KeptFile> kept = FinishInterruptedSaves(path.toStdString(), readsWhole);
        QCOMPARE(readFile(path), oursInPlace ? kOurs : kTheirs);
        QCOMPARE(int(kept.size()), keptByStart ? 1 : 0);
        const QRegularExpression keptName("^c\\.jxvpct\\.changed-\\d{8}-\\d{6}(-2)?$");
        QStringList keptNames;
        for (const QString &name : filesIn(dir.path())) {
            if (name == "c.jxvpct")
                continue;
            QVERIFY2(keptName.match(name).hasMatch(), qPrintable(name));
            QCOMPARE(readFile(dir.filePath(name)), kTheirs);
            keptNames << name;
        }
        QCOMPARE(keptNames.isEmpty(), !oursInPlace);
        for (const KeptFile &file : kept) {
            QCOMPARE(file.why, std::string("changed"));
            QVERIFY(keptNames.contains(QFileInfo(QString::fromStdString(file.keptAs)).fileName()));
        }
        // Finished: a second start finds nothing more.
        QCOMPARE(int(FinishInterruptedSaves(path.toStdString(), readsWhole).size()), 0);
    }

    // The save's own file is flushed before it gets its waiting name: a
    // power cut after the swap cannot leave the path naming a file whose
    // bytes never reached the disk. One flush by the time it is named and
    // swapped - its own - and the folder's after it.
    void flushesItsOwnFileBeforeTheSwap_data()
    {
        QTest::addColumn<bool>("exchange");
        QTest::newRow("exchange") << true;
        QTest::newRow("no exchange") << false;
    }
    void flushesItsOwnFileBeforeTheSwap()
    {
        QFETCH(bool, exchange);
        QTemporaryDir dir;
        const QString path = dir.path() + "/c.jxvpct";
        QVERIFY(writeFile(path, kTheirs));
        SetKeepWithoutExchange(!exchange);
        g_syncedAt.clear();
        SetKeepStepHook(noteSynced);
        const std::uint64_t before = FileReplaceTotals().synced;
        std::string keptAs;
        QVERIFY(ReplaceKeepingFile(path.toStdString(), kOurs.constData(), size_t(kOurs.size()), FileReplaceOptions(),
                                   "changed", keptAs) == FileReplaceResult::Done);
        QCOMPARE(readFile(path), kOurs);
        QVERIFY(g_syncedAt.count(KeepStep::Named) && g_syncedAt.count(KeepStep::Swapped));
        QCOMPARE(g_syncedAt[KeepStep::Named], before + 1);
        QCOMPARE(g_syncedAt[KeepStep::Swapped], before + 1);
        QCOMPARE(FileReplaceTotals().synced, before + 2);
    }

    // Something under the waiting name of a save - the pid a process that
    // is gone - that no save wrote: a file that does not read whole (a torn
    // file), another user's file, a symbolic link (to a whole file), a named
    // pipe, a folder, a second name of the very file at the path (named
    // with its inode or another), a whole file while the path holds a
    // folder, or a file whose inode is not the one its name carries while
    // the path's file does not have it either (a save's own file copied
    // with its folder; a file that gave way, the path's file replaced
    // since). The start puts none in place nor renames it, follows no link,
    // opens no pipe, and leaves the path as it is; it lists each as unused,
    // with why - whatever word the name holds, and at every start.
    void waitingFileNoSaveWroteStays_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<UnusedWaitingFile::Why>("why");
        using Why = UnusedWaitingFile::Why;
        for (const char *word : {"changed", "unreadable"}) {
            QTest::newRow(qPrintable(QString("torn, %1").arg(word))) << QString(word) << "torn" << Why::NotWhole;
            QTest::newRow(qPrintable(QString("another user's, %1").arg(word)))
                << QString(word) << "another user's" << Why::OtherUser;
        }
        QTest::newRow("link to a whole file") << "changed" << "link" << Why::NotPlainFile;
        QTest::newRow("named pipe") << "changed" << "pipe" << Why::NotPlainFile;
        QTest::newRow("folder") << "unreadable" << "folder" << Why::NotPlainFile;
        QTest::newRow("the path's file, its inode named") << "changed" << "hard link" << Why::PathsOwnFile;
        QTest::newRow("the path's file, another inode named")
            << "changed" << "hard link, another inode" << Why::PathsOwnFile;
        QTest::newRow("whole, a folder at the path") << "changed" << "folder at the path" << Why::PathNotPlainFile;
        QTest::newRow("copied with its folder") << "changed" << "copy" << Why::NamesAnotherFile;
        QTest::newRow("gave way, the path's file replaced since")
            << "unreadable" << "another file's inode" << Why::NamesAnotherFile;
    }
    void waitingFileNoSaveWroteStays()
    {
        QFETCH(QString, word);
        QFETCH(QString, kind);
        QFETCH(UnusedWaitingFile::Why, why);
        if (kind == "another user's" && ::geteuid() != 0)
            QSKIP("a file of another user needs a test that may give files to another user (root)");
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString path = dir.path() + "/c.jxvpct";
        const QByteArray pathName = QFile::encodeName(path);
        if (kind == "folder at the path") {
            QVERIFY(QDir(dir.path()).mkdir("c.jxvpct"));
        } else {
            QVERIFY(writeFile(path, kTheirs));
            QCOMPARE(::chmod(pathName.constData(), 0640), 0);
        }
        const long pid = endedPid();
        QVERIFY(pid > 0);
        const QString made = dir.path() + "/made";
        const QByteArray madeName = QFile::encodeName(made);
        QString waiting;
        if (kind.startsWith("hard link")) {
            QCOMPARE(::link(pathName.constData(), madeName.constData()), 0);
            // Named as the save names its own file, or as the file that gave
            // way: the inode another one.
            waiting = kind == "hard link" ? nameAsWaiting(made, path, word, pid)
                                          : QString("%1.swap-%2-%3-%4").arg(path, word).arg(pid).arg(1);
            if (kind != "hard link")
                QCOMPARE(::rename(madeName.constData(), QFile::encodeName(waiting).constData()), 0);
        } else {
            if (kind == "link") {
                QVERIFY(writeFile(elsewhere.path() + "/whole", kOurs));
                QVERIFY(QFile::link(elsewhere.path() + "/whole", made));
            } else if (kind == "pipe") {
                QCOMPARE(::mkfifo(madeName.constData(), 0600), 0);
            } else if (kind == "folder") {
                QVERIFY(QDir(dir.path()).mkdir("made"));
                QVERIFY(writeFile(made + "/inside", kOurs));
            } else if (kind == "another file's inode") {
                // The save's own file, which took the path, replaced since.
                QVERIFY(writeFile(made, kTheirs));
                QVERIFY(writeFile(dir.path() + "/saved", kOurs));
                waiting = QString("%1.swap-%2-%3-%4").arg(path, word).arg(pid).arg(inodeOf(dir.path() + "/saved"));
                QCOMPARE(::rename(madeName.constData(), QFile::encodeName(waiting).constData()), 0);
                QVERIFY(ReplaceFileContents(path.toStdString(), kOurs.constData(), size_t(kOurs.size()), false) ==
                        FileReplaceResult::Done);
                QVERIFY(QFile::remove(dir.path() + "/saved"));
            } else {
                QVERIFY(writeFile(made, kind == "torn" ? kOurs.left(kOurs.size() / 2) : kOurs));
                if (kind == "another user's")
                    QCOMPARE(::chown(madeName.constData(), 65533, 65533), 0);
            }
            if (waiting.isEmpty())
                waiting = nameAsWaiting(made, path, word, pid);
            if (kind == "copy") {
                // As a copy of the folder has it: the name, and a new inode.
                QVERIFY(QFile::copy(waiting, dir.path() + "/copied"));
                QVERIFY(QFile::remove(waiting));
                QVERIFY(QFile::rename(dir.path() + "/copied", waiting));
            }
        }
        QVERIFY(!waiting.isEmpty());
        // The path, the waiting entry and what a link leads to.
        const auto state = [&] { return folderSnapshot(dir.path()) + folderSnapshot(elsewhere.path()); };
        const QStringList before = state();

        // Looked at twice, as two starts look: the same each time.
        for (int start = 0; start < 2; ++start) {
            std::vector<UnusedWaitingFile> unused{UnusedWaitingFile{"stale", UnusedWaitingFile::Why::OtherUser}};
            QCOMPARE(int(FinishInterruptedSaves(path.toStdString(), readsWhole, &unused).size()), 0);
            QCOMPARE(int(unused.size()), 1);
            QCOMPARE(QString::fromStdString(unused.front().path), waiting);
            QCOMPARE(unused.front().why, why);
            QCOMPARE(state(), before);
        }
    }

    // A save's own file, whole and the user's own, and a temporary file,
    // both named with one pid, judged by the process that holds that pid
    // now. Its writer has given them up when the process is gone, a zombie
    // (ended, and its parent has not reaped it), runs as another user than
    // the files', or started after the files last changed (the pid taken
    // again by a later process) - whatever program it runs and whether its
    // executable may be looked at: the start puts the waiting file in place
    // and keeps the other file, and a save removes the temporary one. One
    // that started before the files changed and runs as their user may still
    // be writing them, whatever program it runs: the waiting file is left
    // as it is and named with its pid, the temporary file left, the path's
    // file as it was.
    void writerOfAWaitingFile_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("startedAfter");   // the process started after the files last changed
        QTest::addColumn<bool>("givenUp");
        QTest::newRow("process gone") << "gone" << false << true;
        QTest::newRow("zombie") << "zombie" << false << true;
        QTest::newRow("process of another user") << "other user" << false << true;
        QTest::newRow("this program, started before") << "this program" << false << false;
        QTest::newRow("this program, started after") << "this program" << true << true;
        QTest::newRow("another program, started before") << "other program" << false << false;
        QTest::newRow("another program, started after") << "other program" << true << true;
        QTest::newRow("non-dumpable, started before") << "non-dumpable" << false << false;
        QTest::newRow("non-dumpable, started after") << "non-dumpable" << true << true;
    }
    void writerOfAWaitingFile()
    {
        QFETCH(QString, writer);
        QFETCH(bool, startedAfter);
        QFETCH(bool, givenUp);
        const WriterProcess::Kind kind = writer == "zombie"          ? WriterProcess::Zombie
                                         : writer == "other program" ? WriterProcess::RunsProgram
                                         : writer == "non-dumpable"  ? WriterProcess::NotDumpable
                                                                     : WriterProcess::Runs;
        const uid_t user = writer == "other user" ? 65534 : uid_t(-1);
        std::unique_ptr<WriterProcess> live;
        long pid = 0;
        if (writer == "gone" || startedAfter) {
            // A pid nobody holds: the process takes it after the files.
            pid = endedPid();
        } else if (writer == "other user" && ::geteuid() != 0) {
            // The machine's first process: root's, where the test is not.
            pid = 1;
            struct stat first{};
            if (::stat("/proc/1", &first) != 0 || first.st_uid == ::geteuid())
                QSKIP("the first process is this user's own, and no process of another user can be started");
        } else {
            live = std::make_unique<WriterProcess>(kind, 0, user);
            QVERIFY2(live->pid() > 0, qPrintable(live->why()));
            pid = live->pid();
        }
        QVERIFY(pid > 0);
        QTemporaryDir dir;
        const QString path = dir.path() + "/c.jxvpct";
        QVERIFY(writeFile(path, kTheirs));
        QVERIFY(writeFile(dir.path() + "/made", kOurs));
        const QString waiting = nameAsWaiting(dir.path() + "/made", path, "changed", pid);
        QVERIFY(!waiting.isEmpty());
        const QString temporary = path + ".tmp-" + QString::number(pid) + "-7";
        QVERIFY(writeFile(temporary, kOurs));
        if (startedAfter) {
            QVERIFY(testsupport::waitPastChangeOf(waiting) && testsupport::waitPastChangeOf(temporary));
            live = std::make_unique<WriterProcess>(kind, pid_t(pid), user);
            if (live->cannotChoosePid())
                QSKIP(qPrintable("a process cannot be given the pid of a file made before it here: " + live->why()));
            QVERIFY2(live->pid() == pid, qPrintable(live->why()));
        }
        const QStringList before = folderSnapshot(dir.path());
        const quint64 inode = inodeOf(waiting);

        std::vector<UnusedWaitingFile> unused;
        const std::vector<KeptFile> kept = FinishInterruptedSaves(path.toStdString(), readsWhole, &unused);
        RemoveReplaceLeftovers(path.toStdString());
        if (!givenUp) {
            QCOMPARE(int(kept.size()), 0);
            QCOMPARE(int(unused.size()), 1);
            QCOMPARE(QString::fromStdString(unused.front().path), waiting);
            QCOMPARE(unused.front().why, UnusedWaitingFile::Why::MayStillBeWritten);
            QCOMPARE(unused.front().pid, pid);
            QCOMPARE(readFile(path), kTheirs);
            QCOMPARE(folderSnapshot(dir.path()), before);
            QCOMPARE(filesIn(dir.path()),
                     (QStringList{"c.jxvpct", QFileInfo(waiting).fileName(), QFileInfo(temporary).fileName()}));
            return;
        }
        QCOMPARE(int(unused.size()), 0);
        QCOMPARE(int(kept.size()), 1);
        QCOMPARE(readFile(path), kOurs);
        QCOMPARE(inodeOf(path), inode);
        QCOMPARE(readFile(QString::fromStdString(kept.front().keptAs)), kTheirs);
        QCOMPARE(filesIn(dir.path()), (QStringList{"c.jxvpct", QFileInfo(QString::fromStdString(kept.front().keptAs))
                                                                   .fileName()}));
    }

    // A waiting file this process's save still has in flight, or one of a
    // form no save gives, is no leftover: the start leaves it alone.
    void waitingFileOfALiveSaveStays()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/c.jxvpct";
        QVERIFY(writeFile(path, kTheirs));
        static QString s_path;
        static std::vector<KeptFile> s_seen;
        s_path = path;
        s_seen.clear();
        // Looked at from inside the save, once its file waits under its name.
        SetKeepStepHook([](KeepStep step) {
            if (step == KeepStep::Named)
                s_seen = FinishInterruptedSaves(s_path.toStdString(), readsWhole);
        });
        const QString otherForm = path + ".swap-Changed-1-2";
        QVERIFY(writeFile(otherForm, kOurs));
        std::string keptAs;
        QVERIFY(ReplaceKeepingFile(path.toStdString(), kOurs.constData(), size_t(kOurs.size()), FileReplaceOptions(),
                                   "changed", keptAs) == FileReplaceResult::Done);
        QCOMPARE(int(s_seen.size()), 0);
        QCOMPARE(readFile(path), kOurs);
        QCOMPARE(readFile(QString::fromStdString(keptAs)), kTheirs);
        QCOMPARE(int(FinishInterruptedSaves(path.toStdString(), readsWhole).size()), 0);
        QVERIFY(QFileInfo::exists(otherForm));
    }
};

QTEST_GUILESS_MAIN(KeepingSaveTest)
#include "keepingsave_test.moc"
