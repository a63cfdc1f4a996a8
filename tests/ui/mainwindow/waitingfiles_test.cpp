// What a start of the real program makes of the files a save leaves under
// its waiting name (<file>.swap-<why>-<pid>-<inode>), run as a plain user
// so that a file's rights bind (root reads a file of mode 000; as root the
// test runs the program through setpriv), its boxes read from the program
// that prints them (PrintedBoxesProgram.cpp).
//
// A save's own file, whole and the user's, whose pid is another user's
// process now (after a power cut and a reboot pids are taken again), a
// zombie, or a process that started after the file, is no save still
// running: the start puts it in place, keeps the older file as
// <file>.changed-<time> and says so; a later start finds nothing. One whose
// process of the user started before it may still be written: it stays,
// named with that process, and so does that process's temporary file -
// also in another folder that a symbolic link leads to. Anything else under
// such a name - torn, another user's, a link, a named pipe, a folder, a
// file the user may not read, one too large to read, a second name of the
// very file at the path, a copy - stays as it is, with the file at the
// path; every start names it with why and says what the operator may do
// with it.

#include "ui/common/UiServices.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ProgramProcess.h"

#include "support/PrivateNetwork.h"
#include "support/WriterProcess.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace uitest;

namespace {

QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The last line of the box that names the waiting files not used.
const char kWhatToDo[] = "本程序不会使用或删除这些文件。检查之后可以将它们删除；若其中某个文件正是需要的内容，"
                         "可在关闭本程序后将它改名为原文件名（去掉名称中“.swap-”及其后的部分）。";

// The last line of the box that names the waiting files a process may
// still be writing.
const char kWhileItRuns[] = "在该进程结束之前，请不要删除或改名这些文件；本程序每次启动都会再检查它们。";

// Gives the file at made the waiting name a save of path gives its own
// file as it keeps a file changed by someone else.
QString NameAsWaiting(const QString &made, const QString &path, qint64 pid)
{
    return testsupport::nameAsWaiting(made, path, QStringLiteral("changed"), pid);
}

// The controller file older, with the processor at another port: a file the
// program could have written later.
QByteArray NewerOf(const QByteArray &older)
{
    QByteArray newer = older;
    const QRegularExpression port(QStringLiteral("<port>(\\d+)</port>"));
    const QRegularExpressionMatch match = port.match(QString::fromUtf8(older));
    if (!match.hasMatch())
        return QByteArray();
    newer.replace(match.captured(0).toUtf8(),
                  QStringLiteral("<port>%1</port>").arg(match.captured(1).toInt() ^ 1).toUtf8());
    return newer;
}

// The one file of folder whose name matches pattern; empty unless there is
// exactly one.
QString OnlyFile(const QString &folder, const QString &pattern)
{
    const QStringList found = QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden);
    return found.size() == 1 ? folder + QLatin1Char('/') + found.front() : QString();
}

// The box of a start that took in the waiting file of path, the file that
// stood there kept under kept.
QString TakenInBox(const QString &path, const QString &kept)
{
    return Text("以下文件在程序运行期间被其他程序修改，其内容已改名保留，"
                "原文件名已写入本程序的内容：\n") +
           path + Text("（文件已被其他程序修改）\n改名为：") + kept;
}

// The box of a start that left a waiting file process pid may still be
// writing.
QString StillWrittenBox(const QString &waiting, qint64 pid)
{
    return Text("以下文件可能属于一次仍在进行的保存，已原样保留：\n") + waiting +
           Text("（可能仍在被进程 %1 写入）\n").arg(pid) + Text(kWhileItRuns);
}

// The boxes a run printed, as their texts.
QStringList BoxesOf(const QByteArray &output)
{
    QStringList boxes;
    for (const QByteArray &line : output.split('\n'))
        if (line.startsWith("box: "))
            boxes << QString::fromUtf8(line.mid(5)).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return boxes;
}

// The box as the operator sees it, saved as a picture.
void SaveBoxPicture(const QString &text, const QString &name)
{
    QMessageBox shown(QMessageBox::Information, QString::fromUtf8(kNoticeTitle), text, QMessageBox::Ok);
    shown.show();
    if (QTest::qWaitForWindowExposed(&shown))
        SaveArtifact(&shown, name);
}

} // namespace

class WaitingFilesTest : public QObject
{
    Q_OBJECT

    bool m_private = false;
    std::string m_why;

    // One start to its end, closed as the operator closes it once its
    // start-up connect is over (nothing answers: it changes nothing); the
    // boxes it showed.
    static QStringList startAndClose(const ScratchUser &user, const QString &appDir, const PlainUser &plain,
                                     bool *ended)
    {
        ProgramRun run(user, appDir, plain.prefix());
        *ended = run.waitForLine(kStarted) && run.waitForLine(kWorkerResult);
        run.process.write("close\n");
        *ended = run.ended() == 0 && *ended;
        if (!*ended)
            qWarning("%s", run.output.constData());
        return BoxesOf(run.output);
    }

private slots:
    void initTestCase()
    {
        // The start-up connect of the programs stays in this namespace.
        m_private = testsupport::enterPrivateNetwork({}, &m_why);
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
    }

    // The user's own whole controller file under the waiting name of a
    // save's own file, the pid in its name now the machine's first process
    // (another user's, whose program the user cannot see). The start puts it
    // in place - the path holds its bytes, under its inode - keeps the older
    // file as <file>.changed-<time> and names both in its box; nothing
    // waits any more, and the next start has nothing to say.
    void savedFileOfAPidNowAnotherUsersIsTakenIn()
    {
        ScratchUser user;
        PlainUser plain;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        const QString path = InstallOneProcessorForPlainUser(plain, appDir);
        if (QTest::currentTestFailed() || path.isEmpty())
            return;
        struct stat first{};
        if (::stat("/proc/1", &first) != 0 || first.st_uid == plain.id())
            QSKIP("the first process is the plain user's own");
        const QByteArray older = testsupport::readFile(path);
        // The newer file: the same processor at another port.
        const QByteArray newer = NewerOf(older);
        QVERIFY2(!newer.isEmpty() && newer != older, older.constData());
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY(testsupport::writeFile(folder + QStringLiteral("/made"), newer));
        const QString waiting = NameAsWaiting(folder + QStringLiteral("/made"), path, 1);
        QVERIFY(!waiting.isEmpty());
        struct stat made{};
        QCOMPARE(::stat(QFile::encodeName(waiting).constData(), &made), 0);
        QVERIFY(GiveScratchFolders(user, plain));

        bool ended = false;
        const QStringList boxes = startAndClose(user, appDir, plain, &ended);
        QVERIFY(ended);
        const QString keptPath = OnlyFile(folder, QFileInfo(path).fileName() + QStringLiteral(".changed-*"));
        QVERIFY(!keptPath.isEmpty());
        QCOMPARE(testsupport::readFile(path), newer);
        struct stat atPath{};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &atPath), 0);
        QCOMPARE(quint64(atPath.st_ino), quint64(made.st_ino));
        QCOMPARE(testsupport::readFile(keptPath), older);
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.swap-*")}, QDir::AllEntries | QDir::System),
                 QStringList());
        QCOMPARE(boxes, QStringList{TakenInBox(path, keptPath)});
        SaveBoxPicture(boxes.front(), QStringLiteral("waiting_file_taken_in"));

        const QStringList before = Snapshot(appDir + QStringLiteral("/project"));
        QCOMPARE(startAndClose(user, appDir, plain, &ended), QStringList());
        QVERIFY(ended);
        QCOMPARE(Snapshot(appDir + QStringLiteral("/project")), before);
    }

    // Something under the waiting name of a save's own file, its pid a
    // process that is gone, that is not the user's own whole file: the
    // start takes none of it in, follows no link and opens no pipe (it
    // does not hang), and leaves everything in the project folder as it
    // was - the planted entry, what a link leads to, and the operator's
    // file at the path. Its box names the entry with why, written out here,
    // and what the operator may do; a second start says the same again.
    void waitingFileNotTakenIsNamed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("torn") << "torn" << Text("文件不完整或已损坏");
        QTest::newRow("another user's") << "another user's" << Text("文件属于另一个用户");
        QTest::newRow("link to a whole file") << "link" << Text("不是普通文件");
        QTest::newRow("named pipe") << "pipe" << Text("不是普通文件");
        QTest::newRow("folder") << "folder" << Text("不是普通文件");
        QTest::newRow("own, mode 000") << "unreadable" << Text("没有读取此文件的权限");
        QTest::newRow("200 MiB") << "large" << Text("文件超过16MB");
        QTest::newRow("second name of the file at the path") << "hard link" << Text("是原文件本身的另一个名称");
        QTest::newRow("second name of the file at the path, another inode named")
            << "hard link, another inode" << Text("是原文件本身的另一个名称");
        QTest::newRow("copied with its folder")
            << "copy" << Text("文件名中的编号与文件本身不符，可能是随文件夹复制而来，无法判断是哪次保存的文件");
    }
    void waitingFileNotTakenIsNamed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        ScratchUser user;
        PlainUser plain;
        const PlainUser other(65533);
        const QString appDir = user.root.path() + QStringLiteral("/app");
        const QString path = InstallOneProcessorForPlainUser(plain, appDir);
        if (QTest::currentTestFailed() || path.isEmpty())
            return;
        if (kind == QLatin1String("another user's") && !plain.asRoot())
            QSKIP("a file of another user needs a test that may give files to two users (root)");
        const QByteArray ours = testsupport::readFile(path);
        const QString folder = QFileInfo(path).absolutePath();
        const QString made = folder + QStringLiteral("/made");
        const QByteArray madeName = QFile::encodeName(made);
        const qint64 pid = EndedPid();
        QVERIFY(pid > 0);
        QString waiting;
        if (kind.startsWith(QLatin1String("hard link"))) {
            QCOMPARE(::link(QFile::encodeName(path).constData(), madeName.constData()), 0);
            waiting = kind == QLatin1String("hard link") ? NameAsWaiting(made, path, pid)
                                                         : QStringLiteral("%1.swap-changed-%2-1").arg(path).arg(pid);
            if (kind != QLatin1String("hard link"))
                QCOMPARE(::rename(madeName.constData(), QFile::encodeName(waiting).constData()), 0);
        } else {
            if (kind == QLatin1String("link")) {
                QVERIFY(QDir().mkpath(user.root.path() + QStringLiteral("/elsewhere")));
                const QString target = user.root.path() + QStringLiteral("/elsewhere/whole.jxvpct");
                QVERIFY(testsupport::writeFile(target, ours));
                QVERIFY(QFile::link(target, made));
            } else if (kind == QLatin1String("pipe")) {
                QCOMPARE(::mkfifo(madeName.constData(), 0600), 0);
            } else if (kind == QLatin1String("folder")) {
                QVERIFY(QDir(folder).mkdir(QStringLiteral("made")));
                QVERIFY(testsupport::writeFile(made + QStringLiteral("/inside"), ours));
            } else if (kind == QLatin1String("large")) {
                // Sparse: it costs no disk.
                QVERIFY(testsupport::writeFile(made, QByteArray()));
                QCOMPARE(::truncate(madeName.constData(), off_t(200) * 1024 * 1024), 0);
            } else {
                const bool torn = kind == QLatin1String("torn");
                QVERIFY(testsupport::writeFile(made, torn ? ours.left(ours.size() / 2) : ours));
            }
            waiting = NameAsWaiting(made, path, pid);
        }
        QVERIFY(!waiting.isEmpty());
        if (kind == QLatin1String("copy")) {
            // A whole file of the user's, as a copy of the folder has it:
            // under its name, at a new inode.
            QVERIFY(QFile::copy(waiting, folder + QStringLiteral("/copied")));
            QVERIFY(QFile::remove(waiting));
            QVERIFY(QFile::rename(folder + QStringLiteral("/copied"), waiting));
        }
        QVERIFY(GiveScratchFolders(user, plain));
        const QByteArray waitingName = QFile::encodeName(waiting);
        // A file with a second name is not the plain user's by give().
        if (kind.startsWith(QLatin1String("hard link")))
            QCOMPARE(::lchown(waitingName.constData(), plain.id(), plain.id()), 0);
        if (kind == QLatin1String("another user's"))
            QCOMPARE(::chown(waitingName.constData(), other.id(), other.id()), 0);
        if (kind == QLatin1String("unreadable"))
            QCOMPARE(::chmod(waitingName.constData(), 0), 0);
        // The project folder, and where a link leads.
        const auto state = [&] {
            return Snapshot(appDir + QStringLiteral("/project")) +
                   Snapshot(user.root.path() + QStringLiteral("/elsewhere"));
        };
        const QStringList before = state();

        const QString box = Text("以下文件像是一次中断的保存留下的，但未被采用，已原样保留：\n") + waiting + Text("（") +
                            why + Text("）\n") + Text(kWhatToDo);
        for (int start = 0; start < 2; ++start) {
            bool ended = false;
            const QStringList boxes = startAndClose(user, appDir, plain, &ended);
            QVERIFY(ended);
            QCOMPARE(boxes, QStringList{box});
            // Everything as it was: the entry, where a link leads, the
            // operator's file (which the window read and did not write).
            QCOMPARE(state(), before);
            QCOMPARE(testsupport::readFile(path), ours);
        }
        if (kind == QLatin1String("torn"))
            SaveBoxPicture(box, QStringLiteral("waiting_file_not_used"));
    }

    // The user's own whole controller file under the waiting name of a
    // save's own file, the pid in its name a process of the plain user:
    // one that has ended and that its parent has not reaped (a zombie, as a
    // launcher that never waits leaves the program), or one that may not
    // be looked into (non-dumpable) - which started after the file last
    // changed (the pid taken again), or before it. Only the last may still
    // be writing it: the start leaves it and every file as they were and
    // names it with that process; the others it takes in, keeping the older
    // file, as for any save cut short.
    void waitingFileByItsWritersStart_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("startedAfter");
        QTest::addColumn<bool>("takenIn");
        QTest::newRow("zombie") << "zombie" << false << true;
        QTest::newRow("non-dumpable, started after the file") << "non-dumpable" << true << true;
        QTest::newRow("non-dumpable, started before the file") << "non-dumpable" << false << false;
    }
    void waitingFileByItsWritersStart()
    {
        QFETCH(QString, writer);
        QFETCH(bool, startedAfter);
        QFETCH(bool, takenIn);
        ScratchUser user;
        PlainUser plain;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        const QString path = InstallOneProcessorForPlainUser(plain, appDir);
        if (QTest::currentTestFailed() || path.isEmpty())
            return;
        using testsupport::WriterProcess;
        const WriterProcess::Kind kind =
            writer == QLatin1String("zombie") ? WriterProcess::Zombie : WriterProcess::NotDumpable;
        const uid_t as = plain.asRoot() ? uid_t(plain.id()) : uid_t(-1);
        std::unique_ptr<WriterProcess> process;
        if (!startedAfter) {
            process = std::make_unique<WriterProcess>(kind, 0, as);
            QVERIFY2(process->pid() > 0, qPrintable(process->why()));
        }
        const qint64 pid = startedAfter ? EndedPid() : process->pid();
        QVERIFY(pid > 0);
        const QByteArray older = testsupport::readFile(path);
        const QByteArray newer = NewerOf(older);
        QVERIFY2(!newer.isEmpty() && newer != older, older.constData());
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY(testsupport::writeFile(folder + QStringLiteral("/made"), newer));
        const QString waiting = NameAsWaiting(folder + QStringLiteral("/made"), path, pid);
        QVERIFY(!waiting.isEmpty());
        QVERIFY(GiveScratchFolders(user, plain));
        if (startedAfter) {
            QVERIFY(testsupport::waitPastChangeOf(waiting));
            process = std::make_unique<WriterProcess>(kind, pid_t(pid), as);
            if (process->cannotChoosePid())
                QSKIP(qPrintable(QStringLiteral("a process cannot be given the pid of a file made before it here: ") +
                                 process->why()));
            QVERIFY2(process->pid() == pid, qPrintable(process->why()));
        }
        const QStringList before = Snapshot(appDir + QStringLiteral("/project"));

        bool ended = false;
        const QStringList boxes = startAndClose(user, appDir, plain, &ended);
        QVERIFY(ended);
        if (!takenIn) {
            QCOMPARE(boxes, QStringList{StillWrittenBox(waiting, pid)});
            QCOMPARE(Snapshot(appDir + QStringLiteral("/project")), before);
            return;
        }
        const QString kept = OnlyFile(folder, QFileInfo(path).fileName() + QStringLiteral(".changed-*"));
        QVERIFY(!kept.isEmpty());
        QCOMPARE(testsupport::readFile(path), newer);
        QCOMPARE(testsupport::readFile(kept), older);
        QVERIFY(!QFileInfo::exists(waiting));
        QCOMPARE(boxes, QStringList{TakenInBox(path, kept)});
    }

    // The controller file of the program's folder a symbolic link into
    // another folder, where a program of the user (started before its
    // files) is saving that file: its waiting file and its temporary file
    // there. A start through the link takes in neither: it names the
    // waiting file, where it is, with that process, and its close (which
    // finds nothing to write) leaves the temporary file; nothing in the
    // other folder changes.
    void liveWriterInAnotherFolderKeepsItsFiles()
    {
        ScratchUser user;
        PlainUser plain;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        const QString path = InstallOneProcessorForPlainUser(plain, appDir);
        if (QTest::currentTestFailed() || path.isEmpty())
            return;
        using testsupport::WriterProcess;
        WriterProcess writer(WriterProcess::RunsProgram, 0, plain.asRoot() ? uid_t(plain.id()) : uid_t(-1));
        QVERIFY2(writer.pid() > 0, qPrintable(writer.why()));
        const QString other = user.root.path() + QStringLiteral("/other");
        QVERIFY(QDir().mkpath(other));
        const QString real = other + QLatin1Char('/') + QFileInfo(path).fileName();
        QVERIFY(QFile::rename(path, real));
        QVERIFY(QFile::link(real, path));
        const QByteArray newer = NewerOf(testsupport::readFile(real));
        QVERIFY(!newer.isEmpty());
        QVERIFY(testsupport::writeFile(other + QStringLiteral("/made"), newer));
        const QString waiting = NameAsWaiting(other + QStringLiteral("/made"), real, writer.pid());
        QVERIFY(!waiting.isEmpty());
        const QString temporary = real + QStringLiteral(".tmp-%1-0").arg(writer.pid());
        QVERIFY(testsupport::writeFile(temporary, newer));
        QVERIFY(GiveScratchFolders(user, plain));
        const QStringList before = Snapshot(other);

        bool ended = false;
        const QStringList boxes = startAndClose(user, appDir, plain, &ended);
        QVERIFY(ended);
        QCOMPARE(boxes, QStringList{StillWrittenBox(waiting, writer.pid())});
        QCOMPARE(Snapshot(other), before);
        QVERIFY(QFileInfo(path).isSymLink());
        SaveBoxPicture(boxes.front(), QStringLiteral("waiting_file_still_written"));
    }

    // A waiting file that is the user's own and whole, its process gone,
    // while what stands at the path is a folder: no file the save could
    // have kept. The start leaves both, and its box names the folder as a
    // file it cannot read and the waiting file with that reason, written
    // out here.
    void waitingFileForAFolderAtThePath()
    {
        ScratchUser user;
        PlainUser plain;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        const QString path = InstallOneProcessorForPlainUser(plain, appDir);
        if (QTest::currentTestFailed() || path.isEmpty())
            return;
        const QByteArray ours = testsupport::readFile(path);
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        QVERIFY(testsupport::writeFile(folder + QStringLiteral("/made"), ours));
        const QString waiting = NameAsWaiting(folder + QStringLiteral("/made"), path, EndedPid());
        QVERIFY(!waiting.isEmpty());
        QVERIFY(GiveScratchFolders(user, plain));
        const QStringList before = Snapshot(appDir + QStringLiteral("/project"));

        bool ended = false;
        const QStringList boxes = startAndClose(user, appDir, plain, &ended);
        QVERIFY(ended);
        QCOMPARE(boxes, QStringList{Text("以下文件无法读取，已原样保留，未作任何修改：\n视频处理器配置文件：") + path +
                                    Text("（文件无法打开）\n以下文件像是一次中断的保存留下的，但未被采用，已原样保留：\n") +
                                    waiting + Text("（原文件名处不是普通文件，无法替换）\n") + Text(kWhatToDo)});
        QCOMPARE(Snapshot(appDir + QStringLiteral("/project")), before);
    }

    // A save that was to keep a controller file it could not read, cut
    // short with its own file whole under its waiting name (the pid gone).
    // The start finishes it: the save's file takes the path, the file that
    // stood there is kept as <file>.unreadable-<time>, and the box says why
    // as it is now - where that file reads now, that it did not when the
    // save ran and does now, never that it cannot be opened; where it still
    // does not read, why not.
    void unreadableFileKeptByAStart_data()
    {
        QTest::addColumn<bool>("readsNow");
        QTest::newRow("the kept file reads now") << true;
        QTest::newRow("the kept file still torn") << false;
    }
    void unreadableFileKeptByAStart()
    {
        QFETCH(bool, readsNow);
        ScratchUser user;
        PlainUser plain;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        const QString path = InstallOneProcessorForPlainUser(plain, appDir);
        if (QTest::currentTestFailed() || path.isEmpty())
            return;
        const QByteArray installed = testsupport::readFile(path);
        const QByteArray older = readsNow ? installed : installed.left(installed.size() / 2);
        const QByteArray newer = NewerOf(installed);
        QVERIFY(!newer.isEmpty());
        QVERIFY(testsupport::writeFile(path, older));
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY(testsupport::writeFile(folder + QStringLiteral("/made"), newer));
        const QString waiting = testsupport::nameAsWaiting(folder + QStringLiteral("/made"), path,
                                                           QStringLiteral("unreadable"), EndedPid());
        QVERIFY(!waiting.isEmpty());
        QVERIFY(GiveScratchFolders(user, plain));

        bool ended = false;
        const QStringList boxes = startAndClose(user, appDir, plain, &ended);
        QVERIFY(ended);
        const QString kept = OnlyFile(folder, QFileInfo(path).fileName() + QStringLiteral(".unreadable-*"));
        QVERIFY(!kept.isEmpty());
        QCOMPARE(testsupport::readFile(path), newer);
        QCOMPARE(testsupport::readFile(kept), older);
        QVERIFY(!QFileInfo::exists(waiting));
        const QString box =
            readsNow ? Text("以下文件名处的文件在一次中断的保存时无法读取，该次保存现已完成，原来的文件已改名保留：\n") +
                           path + Text("（保存时无法读取，现在可以读取）\n改名为：") + kept
                     : Text("无法读取的文件已改名保留：\n") + path + Text("（文件内容不完整或已损坏）\n改名为：") + kept;
        QCOMPARE(boxes, QStringList{box});
        QVERIFY2(!boxes.front().contains(Text("无法打开")), qPrintable(boxes.front()));
    }
};

QTEST_MAIN(WaitingFilesTest)
#include "waitingfiles_test.moc"
