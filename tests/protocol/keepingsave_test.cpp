// A save that keeps the file standing at its path (ReplaceKeepingFile): the
// other file's bytes end under <file>.<why>-<time>, the save's at the path,
// and a kill at any step of it leaves the path holding one whole file and
// the other bytes under some name, which the next start
// (FinishInterruptedSaves) sorts out: the save's file in place once it was
// whole and named, the other file under its kept name, nothing waiting. A
// file under the save's waiting name that no save wrote (torn, another
// user's) stays as it is, and so does the file at the path.

#include "Protocol/Common/FileReplace.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <map>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(KeepStep)
Q_DECLARE_METATYPE(UnusedWaitingFile::Why)

namespace {

using testsupport::modeOf;
using testsupport::readFile;
using testsupport::writeFile;

const QByteArray kOurs = "<jxkyr><Address>1</Address></jxkyr>\n";
const QByteArray kTheirs = "<jxkyr><Address>2</Address><!-- edited by hand --></jxkyr>\n";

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

// Waits for child to end, at most a minute (times the build's hang
// factor); its wait status, or -1 (the child killed) when it did not end.
int waitForChild(pid_t child)
{
    return testsupport::waitForChild(child, 60000LL * std::max(1, qEnvironmentVariableIntValue("KYR_HANG_FACTOR")));
}

// What the caller tells FinishInterruptedSaves of a waiting file: whether
// it reads as a whole file of its kind - here, one element from start to
// end.
bool readsWhole(const std::string &file)
{
    const QByteArray bytes = readFile(QString::fromStdString(file));
    return bytes.startsWith("<jxkyr>") && bytes.endsWith("</jxkyr>\n");
}

// The pid of a process that has ended and been reaped; 0 when none could
// be made.
long endedPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    return child > 0 && waitForChild(child) == 0 ? long(child) : 0;
}

// Identity and bytes: what tells a file left as it is from one replaced,
// renamed into place or written again.
struct Untouched
{
    QByteArray bytes;
    quint64 inode = 0;
    int mode = -1;
    uint owner = 0;
    bool operator==(const Untouched &o) const
    {
        return bytes == o.bytes && inode == o.inode && mode == o.mode && owner == o.owner;
    }
};
Untouched stateOf(const QString &path)
{
    Untouched s;
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.bytes = readFile(path);
    s.inode = quint64(st.st_ino);
    s.mode = int(st.st_mode & 07777);
    s.owner = uint(st.st_uid);
    return s;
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

    // A file under the waiting name of a save's own file - the inode it
    // names its own, the pid a process that is gone - that no save wrote:
    // one that does not read whole (a torn file), or one of another user.
    // The start puts neither in place, nor touches it, nor the file at the
    // path; it lists it as unused, with why - whatever word the name holds.
    void waitingFileNoSaveWroteStays_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QByteArray>("planted");
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<UnusedWaitingFile::Why>("why");
        const QByteArray torn = kOurs.left(kOurs.size() / 2);
        for (const char *word : {"changed", "unreadable"}) {
            QTest::newRow(qPrintable(QString("torn, %1").arg(word)))
                << QString(word) << torn << false << UnusedWaitingFile::Why::NotWhole;
            QTest::newRow(qPrintable(QString("another user's, %1").arg(word)))
                << QString(word) << kOurs << true << UnusedWaitingFile::Why::OtherUser;
        }
    }
    void waitingFileNoSaveWroteStays()
    {
        QFETCH(QString, word);
        QFETCH(QByteArray, planted);
        QFETCH(bool, otherUser);
        QFETCH(UnusedWaitingFile::Why, why);
        if (otherUser && ::geteuid() != 0)
            QSKIP("a file of another user needs a test that may give files to another user (root)");
        QTemporaryDir dir;
        const QString path = dir.path() + "/c.jxvpct";
        QVERIFY(writeFile(path, kTheirs));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0640), 0);
        const QString made = dir.path() + "/made";
        QVERIFY(writeFile(made, planted));
        if (otherUser)
            QCOMPARE(::chown(QFile::encodeName(made).constData(), 65533, 65533), 0);
        const long pid = endedPid();
        QVERIFY(pid > 0);
        struct stat st{};
        QCOMPARE(::stat(QFile::encodeName(made).constData(), &st), 0);
        const QString waiting = QString("%1.swap-%2-%3-%4").arg(path, word).arg(pid).arg(quint64(st.st_ino));
        QVERIFY(QFile::rename(made, waiting));
        const Untouched atPath = stateOf(path);
        const Untouched waitingBefore = stateOf(waiting);

        std::vector<UnusedWaitingFile> unused{UnusedWaitingFile{"stale", UnusedWaitingFile::Why::OtherUser}};
        QCOMPARE(int(FinishInterruptedSaves(path.toStdString(), readsWhole, &unused).size()), 0);
        QCOMPARE(int(unused.size()), 1);
        QCOMPARE(QString::fromStdString(unused.front().path), waiting);
        QCOMPARE(unused.front().why, why);
        QVERIFY(stateOf(path) == atPath);
        QVERIFY(stateOf(waiting) == waitingBefore);
        QCOMPARE(filesIn(dir.path()), (QStringList{"c.jxvpct", QFileInfo(waiting).fileName()}));
        // Nor does a later start take it: it is named again.
        QCOMPARE(int(FinishInterruptedSaves(path.toStdString(), readsWhole, &unused).size()), 0);
        QCOMPARE(int(unused.size()), 1);
        QVERIFY(stateOf(path) == atPath);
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
