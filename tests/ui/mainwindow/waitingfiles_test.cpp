// What a start of the real program makes of the files a save leaves under
// its waiting name (<file>.swap-<why>-<pid>-<inode>), run as a plain user
// so that a file's rights bind (root reads a file of mode 000; as root the
// test runs the program through setpriv), its boxes read from the program
// that prints them (PrintedBoxesProgram.cpp).
//
// A save's own file, whole and the user's, whose pid is another user's
// process now (after a power cut and a reboot pids are taken again) is no
// save still running: the start puts it in place, keeps the older file as
// <file>.changed-<time> and says so; a later start finds nothing. Anything
// else under such a name - torn, another user's, a link, a named pipe, a
// folder, a file the user may not read, one too large to read, a second
// name of the very file at the path - stays as it is, with the file at the
// path; every start names it with why and says what the operator may do
// with it.

#include "ui/common/UiServices.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ProgramProcess.h"

#include "support/PrivateNetwork.h"

#include <QMessageBox>
#include <QRegularExpression>
#include <QtTest>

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

// Gives the file at made the waiting name a save of path gives its own
// file as it keeps a file changed by someone else.
QString NameAsWaiting(const QString &made, const QString &path, qint64 pid)
{
    return testsupport::nameAsWaiting(made, path, QStringLiteral("changed"), pid);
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

    // The scratch user's program folder with the printing program and one
    // processor, for the plain user; its controller file. Skips where no
    // plain user can be had.
    static QString install(const PlainUser &plain, const QString &appDir)
    {
        QStringList ids;
        if (!InstallForPlainUser(plain, appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES), {QStringLiteral("甲")},
                                 &ids))
            return QString();
        return appDir + QStringLiteral("/project/kyrcontroller/") + ids.front() + QStringLiteral(".jxvpct");
    }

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
        const QString path = install(plain, appDir);
        if (QTest::currentTestFailed() || path.isEmpty())
            return;
        struct stat first{};
        if (::stat("/proc/1", &first) != 0 || first.st_uid == plain.id())
            QSKIP("the first process is the plain user's own");
        const QByteArray older = testsupport::readFile(path);
        // The newer file: the same processor at another port.
        QByteArray newer = older;
        const QRegularExpression port(QStringLiteral("<port>(\\d+)</port>"));
        const QRegularExpressionMatch match = port.match(QString::fromUtf8(older));
        QVERIFY2(match.hasMatch(), older.constData());
        newer.replace(match.captured(0).toUtf8(),
                      QStringLiteral("<port>%1</port>").arg(match.captured(1).toInt() ^ 1).toUtf8());
        QVERIFY(newer != older);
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
        const QStringList kept =
            QDir(folder).entryList({QFileInfo(path).fileName() + QStringLiteral(".changed-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        const QString keptPath = folder + QLatin1Char('/') + kept.front();
        QCOMPARE(testsupport::readFile(path), newer);
        struct stat atPath{};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &atPath), 0);
        QCOMPARE(quint64(atPath.st_ino), quint64(made.st_ino));
        QCOMPARE(testsupport::readFile(keptPath), older);
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.swap-*")}, QDir::AllEntries | QDir::System),
                 QStringList());
        QCOMPARE(boxes, QStringList{Text("以下文件在程序运行期间被其他程序修改，其内容已改名保留，"
                                         "原文件名已写入本程序的内容：\n") +
                                    path + Text("（文件已被其他程序修改）\n改名为：") + keptPath});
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
    }
    void waitingFileNotTakenIsNamed()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        ScratchUser user;
        PlainUser plain;
        const PlainUser other(65533);
        const QString appDir = user.root.path() + QStringLiteral("/app");
        const QString path = install(plain, appDir);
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
};

QTEST_MAIN(WaitingFilesTest)
#include "waitingfiles_test.moc"
