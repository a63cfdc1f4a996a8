// Who may still be writing a save's waiting or temporary file, where what
// decides it is out of the ordinary: the writer in another folder that a
// symbolic link leads to, a /proc that hides other users' processes, a file
// older than this boot. The common cases - gone, a zombie, another user's,
// started before or after the file - are keepingsave_test's.

#include "Protocol/Common/FileReplace.h"

#include "support/TestSupport.h"
#include "support/WaitingFiles.h"
#include "support/WriterProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(UnusedWaitingFile::Why)

namespace {

using testsupport::folderSnapshot;
using testsupport::hangGuardMs;
using testsupport::kOurs;
using testsupport::kTheirs;
using testsupport::nameAsWaiting;
using testsupport::readFile;
using testsupport::readsWhole;
using testsupport::WriterProcess;
using testsupport::writeFile;

// What a start made of the waiting files of path, in a line a test
// compares: the files it kept, the waiting files it named (why and pid),
// and whose bytes the path holds.
QByteArray startOutcome(const QString &path)
{
    std::vector<UnusedWaitingFile> unused;
    const std::vector<KeptFile> kept = FinishInterruptedSaves(path.toStdString(), readsWhole, &unused);
    QByteArray said = "kept " + QByteArray::number(int(kept.size())) + ", named";
    for (const UnusedWaitingFile &file : unused)
        said += " " + QFileInfo(QString::fromStdString(file.path)).fileName().toUtf8() + " (" +
                QByteArray::number(int(file.why)) + " " + QByteArray::number(qlonglong(file.pid)) + ")";
    const QByteArray bytes = readFile(path);
    return said + ", the path holds " + (bytes == kOurs ? "ours" : bytes == kTheirs ? "theirs" : "something else");
}

// Runs work in a child process with a mount namespace of its own, so what
// it mounts (a /proc that hides processes, a file system image) is gone
// with it whatever happens; the line work returns, or one that starts with
// "skip: " where the child cannot have a namespace of its own (not root).
QByteArray inPrivateMounts(const std::function<QByteArray()> &work)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        QByteArray said;
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            said = QByteArray("skip: no mount namespace of its own: ") + QByteArray(std::strerror(errno));
        else
            said = work();
        for (qint64 done = 0; done < said.size();) {
            const ssize_t n = ::write(out[1], said.constData() + done, size_t(said.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::_exit(0);
    }
    ::close(out[1]);
    QByteArray said;
    pollfd fd{out[0], POLLIN, 0};
    char buf[4096];
    ssize_t n = 0;
    while (::poll(&fd, 1, int(hangGuardMs())) == 1 && (n = ::read(out[0], buf, sizeof buf)) > 0)
        said.append(buf, int(n));
    ::close(out[0]);
    if (child < 0)
        return "no child";
    return testsupport::waitForChild(child, hangGuardMs()) == 0 ? said : "the child did not end well: " + said;
}

// Runs program with its arguments from a child of the calling process
// (itself a forked child: nothing that allocates between fork and exec);
// true when it ended with 0.
bool runQuietly(const QByteArray &program, const QList<QByteArray> &arguments)
{
    std::vector<const char *> argv{program.constData()};
    for (const QByteArray &argument : arguments)
        argv.push_back(argument.constData());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[0], const_cast<char *const *>(argv.data()));
        ::_exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

class SaveWriterTest : public QObject
{
    Q_OBJECT

private slots:
    // The controller file of one folder a symbolic link into another, where
    // a program (here a process started before its files) is saving the
    // file: its waiting file and its temporary file there. A start that
    // reaches them through the link takes in neither - it names the waiting
    // file with that process - and its saves through the link, with a file
    // to keep and without, leave both as they are.
    void liveWriterBehindALinkKeepsItsFiles()
    {
        WriterProcess writer(WriterProcess::RunsProgram);
        QVERIFY2(writer.pid() > 0, qPrintable(writer.why()));
        QTemporaryDir saving;
        QTemporaryDir linking;
        const QString real = saving.path() + "/c.jxvpct";
        const QString link = linking.path() + "/c.jxvpct";
        QVERIFY(writeFile(real, kTheirs));
        QVERIFY(QFile::link(real, link));
        QVERIFY(writeFile(saving.path() + "/made", kOurs));
        const QString waiting = nameAsWaiting(saving.path() + "/made", real, "changed", writer.pid());
        QVERIFY(!waiting.isEmpty());
        const QString temporary = real + ".tmp-" + QString::number(writer.pid()) + "-0";
        QVERIFY(writeFile(temporary, kOurs));
        const auto state = [&] {
            return folderSnapshot(saving.path()).filter(QRegularExpression("\\.(swap|tmp)-"));
        };
        const QStringList before = state();
        QCOMPARE(before.size(), 2);

        std::vector<UnusedWaitingFile> unused;
        QCOMPARE(int(FinishInterruptedSaves(link.toStdString(), readsWhole, &unused).size()), 0);
        QCOMPARE(int(unused.size()), 1);
        QCOMPARE(QString::fromStdString(unused.front().path), waiting);
        QCOMPARE(unused.front().why, UnusedWaitingFile::Why::MayStillBeWritten);
        QCOMPARE(unused.front().pid, long(writer.pid()));
        QCOMPARE(state(), before);
        QCOMPARE(readFile(real), kTheirs);

        QVERIFY(ReplaceFileContents(link.toStdString(), kOurs.constData(), size_t(kOurs.size()), false) ==
                FileReplaceResult::Done);
        QCOMPARE(state(), before);
        std::string keptAs;
        QVERIFY(ReplaceKeepingFile(link.toStdString(), kTheirs.constData(), size_t(kTheirs.size()),
                                   FileReplaceOptions(), "changed", keptAs) == FileReplaceResult::Done);
        QCOMPARE(state(), before);
        QCOMPARE(readFile(real), kTheirs);
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // Where /proc hides other users' processes from a user (mounted with
    // hidepid: 2 leaves them out, 1 refuses their files), a process the
    // user cannot see and that refuses the user's signal is another user's:
    // no save of a file of the user's, which the start takes in. The user's
    // own process, seen, may still be writing it: named. Run as a plain
    // user in a mount namespace of its own with such a /proc (root only).
    void writerHiddenByProc_data()
    {
        QTest::addColumn<QByteArray>("hidepid");
        QTest::addColumn<bool>("othersProcess");
        QTest::newRow("hidepid=2, another user's process") << QByteArray("2") << true;
        QTest::newRow("hidepid=1, another user's process") << QByteArray("1") << true;
        QTest::newRow("hidepid=2, the user's own process") << QByteArray("2") << false;
    }
    void writerHiddenByProc()
    {
        QFETCH(QByteArray, hidepid);
        QFETCH(bool, othersProcess);
        if (::geteuid() != 0)
            QSKIP("a /proc that hides processes is mounted by root, who sees them all: the test needs root");
        const uid_t user = 65534;
        // Root's, or the user's own (another program: it may be looked at).
        WriterProcess writer(othersProcess ? WriterProcess::Runs : WriterProcess::RunsProgram, 0,
                             othersProcess ? uid_t(-1) : user);
        QVERIFY2(writer.pid() > 0, qPrintable(writer.why()));
        QTemporaryDir dir;
        QCOMPARE(::chown(QFile::encodeName(dir.path()).constData(), user, user), 0);
        const QString path = dir.path() + "/c.jxvpct";
        const pid_t pid = writer.pid();
        const QByteArray said = inPrivateMounts([&]() -> QByteArray {
            const QByteArray options = "hidepid=" + hidepid;
            if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, options.constData()) != 0)
                return QByteArray("skip: no /proc with ") + options + ": " + QByteArray(std::strerror(errno));
            if (!testsupport::becomeUser(user))
                return "cannot become the plain user";
            if (QFileInfo::exists(QString("/proc/%1/stat").arg(pid)) == othersProcess)
                return "the /proc mounted does not hide what it should";
            if (!writeFile(path, kTheirs) || !writeFile(dir.path() + "/made", kOurs) ||
                nameAsWaiting(dir.path() + "/made", path, "changed", pid).isEmpty())
                return "cannot make the files";
            return startOutcome(path);
        });
        if (said.startsWith("skip: "))
            QSKIP(said.constData());
        const QByteArray waiting = "c.jxvpct.swap-changed-" + QByteArray::number(pid) + "-";
        if (othersProcess) {
            QCOMPARE(said, QByteArray("kept 1, named, the path holds ours"));
        } else {
            const QRegularExpression named("^kept 0, named " + QRegularExpression::escape(waiting) + "\\d+ \\(" +
                                           QString::number(int(UnusedWaitingFile::Why::MayStillBeWritten)) + " " +
                                           QString::number(pid) + "\\), the path holds theirs$");
            QVERIFY2(named.match(QString::fromUtf8(said)).hasMatch(), said.constData());
        }
    }

    // A save's own waiting file last changed before this boot, its pid now
    // a live process of this program and this user (on a file changed in
    // this boot it would be left, as above): every process running now
    // started after it, so the start takes it in. The file comes from a
    // file system image whose times were set back, mounted in a namespace
    // of its own (root only, with the ext4 tools).
    void waitingFileOlderThanThisBoot()
    {
        // Root's tools, wherever the search path leaves them out.
        const auto tool = [](const char *name) {
            QString found = QStandardPaths::findExecutable(name);
            if (found.isEmpty())
                found = QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
            return QFile::encodeName(found);
        };
        const QByteArray mkfs = tool("mkfs.ext4");
        const QByteArray debugfs = tool("debugfs");
        const QByteArray mount = tool("mount");
        if (::geteuid() != 0 || mkfs.isEmpty() || debugfs.isEmpty() || mount.isEmpty())
            QSKIP("a file system image is made with mkfs.ext4 and debugfs, and mounted by root");
        WriterProcess writer(WriterProcess::Runs);
        QVERIFY2(writer.pid() > 0, qPrintable(writer.why()));
        QTemporaryDir dir;
        const QString files = dir.path() + "/files";
        QVERIFY(QDir(dir.path()).mkpath("files") && QDir(dir.path()).mkpath("mounted"));
        QVERIFY(writeFile(files + "/c.jxvpct", kTheirs) && writeFile(files + "/made", kOurs));
        const QByteArray image = QFile::encodeName(dir.path() + "/image");
        QVERIFY(writeFile(dir.path() + "/image", QByteArray()));
        QCOMPARE(::truncate(image.constData(), 8 * 1024 * 1024), 0);
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QString::fromLocal8Bit(mkfs), {"-q", "-F", "-d", files, QString::fromLocal8Bit(image)});
        QVERIFY(run.waitForFinished(int(hangGuardMs())));
        QVERIFY2(run.exitCode() == 0, run.readAll().constData());
        run.start(QString::fromLocal8Bit(debugfs), {"-R", "stat /made", QString::fromLocal8Bit(image)});
        QVERIFY(run.waitForFinished(int(hangGuardMs())));
        const QByteArray stat = run.readAll();
        const QRegularExpressionMatch inode = QRegularExpression("Inode: (\\d+)").match(QString::fromUtf8(stat));
        QVERIFY2(inode.hasMatch(), stat.constData());
        const QString waiting = QString("c.jxvpct.swap-changed-%1-%2").arg(writer.pid()).arg(inode.captured(1));
        QVERIFY(writeFile(dir.path() + "/commands",
                          QString("ln /made /%1\nunlink /made\nsif /%1 ctime 20000101000000\n"
                                  "sif /%1 mtime 20000101000000\n")
                              .arg(waiting)
                              .toUtf8()));
        run.start(QString::fromLocal8Bit(debugfs), {"-w", "-f", dir.path() + "/commands", QString::fromLocal8Bit(image)});
        QVERIFY(run.waitForFinished(int(hangGuardMs())));
        QVERIFY2(run.exitCode() == 0, run.readAll().constData());

        const QString mounted = dir.path() + "/mounted";
        const QByteArray said = inPrivateMounts([&]() -> QByteArray {
            if (!runQuietly(mount, {"-o", "loop", image, QFile::encodeName(mounted)}))
                return "skip: the image cannot be mounted here";
            struct stat st{};
            const QByteArray name = QFile::encodeName(mounted + "/" + waiting);
            if (::stat(name.constData(), &st) != 0 || st.st_ctim.tv_sec > 1000000000)
                return "the waiting file in the image is not as made";
            return startOutcome(mounted + "/c.jxvpct");
        });
        if (said.startsWith("skip: "))
            QSKIP(said.constData());
        QCOMPARE(said, QByteArray("kept 1, named, the path holds ours"));
    }
};

QTEST_GUILESS_MAIN(SaveWriterTest)
#include "savewriter_test.moc"
