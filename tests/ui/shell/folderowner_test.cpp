// Who owns the program folder, found through the real program started as a
// plain user, so that a folder's rights bind (root writes into a read-only
// folder; as root the test runs the program through setpriv): a lock whose
// program is gone, left in a "project/" that became read-only, starts the
// window unguarded with its box, and that program writes nothing at the
// close; two unguarded starts meet at the user's own lock; a second start
// that cannot reach the owner says so and ends; a burst of connections to
// the program's socket does not end it. The program's boxes are read from
// the program that prints them (PrintedBoxesProgram.cpp). In the test's own
// process, the window of an unguarded program saves nothing when its
// dialogs and it close.

#include "ui/connection/Frm_connectpara.h"
#include "ui/shell/OperationTexts.h"
#include "ui/shell/ProgramInstance.h"   // kInstanceLockName
#include "ui/shell/UiServices.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ProgramProcess.h"
#include "ui/support/StartedWindowTest.h"

#include "support/PrivateNetwork.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QStandardPaths>
#include <QSysInfo>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace uitest;

namespace {

const char kStarted[] = "started";
const char kWorkerResult[] = "kyr.worker: result";
const char kRaised[] = "brought to the front for a second start";

// A box as the printing program writes it.
QByteArray BoxLine(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return "box: " + text.toUtf8() + "\n";
}

// A lock file as QLockFile writes one: process id, program name, host name,
// machine id and boot id; empty content when pid is 0 (a start that crashed
// before writing it).
bool WriteLock(const QString &path, qint64 pid, const QString &program, const QDateTime &written)
{
    QByteArray content;
    if (pid != 0)
        content = QByteArray::number(pid) + '\n' + program.toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() +
                  '\n' + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n';
    QFile file(path);
    return testsupport::writeFile(path, content) && file.open(QIODevice::ReadWrite) &&
           file.setFileTime(written, QFileDevice::FileModificationTime);
}

// The sockets a process holds, by inode.
QStringList SocketsOf(qint64 pid)
{
    QStringList sockets;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(folder).entryList(QDir::Files | QDir::System)) {
        char target[256];
        const ssize_t n = ::readlink(QFile::encodeName(folder + QLatin1Char('/') + fd).constData(), target,
                                     sizeof target - 1);
        if (n > 0 && std::strncmp(target, "socket:", 7) == 0)
            sockets << QString::fromLatin1(target, int(n));
    }
    sockets.sort();
    return sockets;
}

// count connections at once to the socket at path, as the user uid (the
// program's own, so each is taken): a third ask to come to the front, a
// third send something else, a third say nothing; all stay open until the
// last is made, then all close. The number that connected, or -1. Done in a
// child process: only system calls run there.
int Burst(const QString &path, uint uid, int count)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.size() >= int(sizeof address.sun_path) || count > 1000)
        return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    int result[2];
    if (::pipe(result) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        int made = 0;
        if (::geteuid() == 0 && (::syscall(SYS_setgroups, 0, nullptr) != 0 ||
                                 ::syscall(SYS_setresgid, uid, uid, uid) != 0 ||
                                 ::syscall(SYS_setresuid, uid, uid, uid) != 0))
            ::_exit(2);
        int held[1000];
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                continue;
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
                ::close(fd);
                continue;
            }
            const bool sent = i % 3 == 0   ? ::write(fd, "raise\n", 6) == 6
                              : i % 3 == 1 ? ::write(fd, "\x0f\x01\x02", 3) == 3   // the end signals' numbers
                                           : true;
            held[made] = fd;
            made += sent ? 1 : 0;
        }
        for (int i = 0; i < made; ++i)
            ::close(held[i]);
        ::_exit(::write(result[1], &made, sizeof made) == ssize_t(sizeof made) ? 0 : 3);
    }
    ::close(result[1]);
    int made = -1;
    if (child < 0 || ::read(result[0], &made, sizeof made) != ssize_t(sizeof made))
        made = -1;
    ::close(result[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    return made;
}

} // namespace

class FolderOwnerTest : public StartedWindowTest
{
    Q_OBJECT

    // The scratch user's program folder with the printing program, for the
    // plain user; skips when there is no plain user to run it.
    bool install(const PlainUser &plain, const QString &appDir,
                 const QString &program = QStringLiteral(KYR_PROGRAM_PRINTING_BOXES),
                 const QStringList &processors = {QStringLiteral("甲")}, QStringList *ids = nullptr)
    {
        QString why;
        if (!plain.available(&why)) {
            QTest::qSkip(qPrintable(why), __FILE__, __LINE__);
            return false;
        }
        return InstallProgram(appDir, program, processors, ids);
    }

    // Gives the user's folders to the plain user; the scratch folder's
    // owner may enter it (another user's start must, to reach the program
    // folder).
    static bool giveFolders(const ScratchUser &user, const PlainUser &plain)
    {
        return plain.give(user.root.path()) &&
               QFile::setPermissions(user.root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                           QFile::ExeGroup | QFile::ExeOther);
    }

    // A project folder made read-only for the test, writable again at its
    // end (a plain user's scratch folder must be removable).
    struct ReadOnlyFolder
    {
        explicit ReadOnlyFolder(const QString &path) : path(path)
        {
            ok = QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                 QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        }
        ~ReadOnlyFolder() { QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner); }
        QString path;
        bool ok = false;
    };

private slots:
    void initTestCase()
    {
        // The start-up connect of the programs stays in this namespace.
        enterTestNetwork();
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
    }
    void cleanup() { closeEverything(); }

    // The main window of a program that runs unguarded, connected to its
    // processor: neither the connection dialog's close nor the window's
    // writes anything into the folder (a window that owns it would save
    // the project at both).
    void unguardedWindowSavesNothing()
    {
        openAppFolder();
        startProcessor();
        MainWindowOptions options;
        options.appDir = m_app->path();
        options.saveProject = false;
        m_window = ShowMainWindow(options);
        QVERIFY(m_window->currentController() && m_window->currentController()->Connected);
        const QStringList before = Snapshot(m_app->path());

        m_window->configconnect();
        QPointer<Frm_connectpara> dialog = OpenTopLevel<Frm_connectpara>();
        QVERIFY(dialog);
        QVERIFY(dialog->close());
        QTRY_VERIFY(dialog.isNull());
        QVERIFY(m_window->close());
        QCOMPARE(Snapshot(m_app->path()), before);
        QVERIFY(!QFileInfo::exists(m_app->projectPath()));
        QCOMPARE(m_boxes->texts(), QStringList());
    }

    // A program folder whose "project/" holds a lock that names a program
    // that is gone - its process ended; a process that runs, but the lock is
    // older than this boot; no process at all (a start that crashed before
    // writing it) - and became read-only, so the lock cannot be removed: the
    // program starts its window unguarded and says so in the box, and its
    // close (the window's, or a signal's) writes nothing into the folder,
    // though its controller file holds a value the close would put right
    // (Dycontrast 9 of at most 3). A folder it owns is the baseline: the same
    // close writes that file.
    void staleLockInAReadOnlyFolder_data()
    {
        QTest::addColumn<QString>("lock");   // "", "gone", "before boot", "unwritten"
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("owned: the close writes") << "" << false << false;
        QTest::newRow("process gone, closed") << "gone" << true << false;
        QTest::newRow("process gone, SIGTERM") << "gone" << true << true;
        QTest::newRow("older than this boot, closed") << "before boot" << true << false;
        QTest::newRow("names no program, closed") << "unwritten" << true << false;
        QTest::newRow("no lock, read-only, SIGTERM") << "" << true << true;
    }
    void staleLockInAReadOnlyFolder()
    {
        QFETCH(QString, lock);
        QFETCH(bool, readOnly);
        QFETCH(bool, bySignal);
        ScratchUser user;
        PlainUser plain;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        QStringList ids;
        if (!install(plain, appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES),
                     {QStringLiteral("甲"), QStringLiteral("乙")}, &ids))
            return;
        // Not the processor the start connects to, whose file a failed
        // connect keeps as it is.
        const QString controller = appDir + QStringLiteral("/project/kyrcontroller/") + ids.front() +
                                   QStringLiteral(".jxvpct");
        QByteArray bytes = testsupport::readFile(controller);
        QVERIFY(bytes.contains("Dycontrast=\"1\""));
        QVERIFY(testsupport::writeFile(controller, bytes.replace("Dycontrast=\"1\"", "Dycontrast=\"9\"")));

        const QString lockPath = appDir + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName);
        QProcess running;   // a live process for the lock older than this boot
        if (lock == QLatin1String("gone")) {
            QProcess ended;
            qint64 pid = 0;
            connect(&ended, &QProcess::started, [&] { pid = ended.processId(); });
            ended.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
            QVERIFY(ended.waitForFinished(10000) && pid > 0);
            QVERIFY(WriteLock(lockPath, pid, QStringLiteral("KYRVurezivPro"), QDateTime::currentDateTime()));
        } else if (lock == QLatin1String("before boot")) {
            running.start(QStandardPaths::findExecutable(QStringLiteral("sleep")), {QStringLiteral("600")});
            QVERIFY(running.waitForStarted(10000));
            const QString program =
                QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(running.processId())).symLinkTarget())
                    .fileName();
            QVERIFY(!program.isEmpty());
            QVERIFY(WriteLock(lockPath, running.processId(), program, QDateTime::fromSecsSinceEpoch(86400)));
        } else if (lock == QLatin1String("unwritten")) {
            QVERIFY(WriteLock(lockPath, 0, QString(), QDateTime::currentDateTime().addSecs(-3600)));
        }
        QVERIFY(giveFolders(user, plain));
        const QString projectFolder = appDir + QStringLiteral("/project");
        std::unique_ptr<ReadOnlyFolder> readOnlyProject;
        if (readOnly) {
            readOnlyProject = std::make_unique<ReadOnlyFolder>(projectFolder);
            QVERIFY(readOnlyProject->ok);
        }
        const QStringList before = Snapshot(appDir);

        ProgramRun run(user, appDir, plain.prefix());
        QVERIFY2(run.waitForLine(kStarted), run.output.constData());
        // The start-up connect over, the close asks nothing.
        QVERIFY2(run.waitForLine(kWorkerResult), run.output.constData());
        if (readOnly) {
            const QString why = lock.isEmpty() ? QString() : QString::fromUtf8(kStaleLockKept);
            QVERIFY2(run.waitForLine(BoxLine(UnlockedFolderNotice(projectFolder, why)).constData()),
                     run.output.constData());
            QMessageBox shown(QMessageBox::Information, QString::fromUtf8(kNoticeTitle),
                              UnlockedFolderNotice(projectFolder, why), QMessageBox::Ok);
            shown.show();
            QVERIFY(QTest::qWaitForWindowExposed(&shown));
            SaveArtifact(&shown, QStringLiteral("folder_unguarded_") + (lock.isEmpty() ? QStringLiteral("read_only")
                                                                                       : QStringLiteral("stale_lock")));
        }
        if (bySignal)
            ::kill(pid_t(run.process.processId()), SIGTERM);
        else
            run.process.write("close\n");
        QCOMPARE(run.ended(), 0);
        QVERIFY2(!run.output.contains("choice: ") && !run.output.contains("question: "), run.output.constData());
        if (readOnly) {
            QCOMPARE(Snapshot(appDir), before);
        } else {
            QVERIFY2(!run.output.contains("box: "), run.output.constData());
            QVERIFY(testsupport::readFile(controller).contains("Dycontrast=\"3\""));
        }
        running.kill();
        running.waitForFinished(10000);
    }

    // With only "project/" read-only, no start can lock the folder: two
    // starts of one user meet at the user's own lock. The first runs
    // unguarded; the second brings it to the front and ends without a box
    // or a window; neither writes into the folder.
    void unguardedStartsMeetAtTheUserLock()
    {
        ScratchUser user;
        PlainUser plain;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        if (!install(plain, appDir))
            return;
        QVERIFY(giveFolders(user, plain));
        ReadOnlyFolder project(appDir + QStringLiteral("/project"));
        QVERIFY(project.ok);
        const QStringList before = Snapshot(appDir);

        ProgramRun first(user, appDir, plain.prefix());
        QVERIFY2(first.waitForLine(BoxLine(UnlockedFolderNotice(project.path)).constData()), first.output.constData());
        ProgramRun second(user, appDir, plain.prefix());
        QCOMPARE(second.ended(), 0);
        QVERIFY2(!second.output.contains("box: ") && !second.output.contains(kStarted), second.output.constData());
        QVERIFY2(first.waitForLine(kRaised), first.output.constData());
        QVERIFY2(first.waitForLine(kWorkerResult), first.output.constData());
        first.process.write("close\n");
        QCOMPARE(first.ended(), 0);
        QCOMPARE(Snapshot(appDir), before);
    }

    // A second start that finds the folder owned by a program it cannot
    // reach - its runtime folder's path is too long for a socket, or the
    // program is another user's - says so in its box, naming the folder and
    // what the lock tells of that program, and ends with status 1 without a
    // window and without writing anything; the owner runs on.
    void secondStartThatCannotReachTheOwner_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("runtime folder path too long for a socket") << false;
        QTest::newRow("another user's program") << true;
    }
    void secondStartThatCannotReachTheOwner()
    {
        QFETCH(bool, otherUser);
        ScratchUser user;
        PlainUser plain;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        if (!install(plain, appDir))
            return;
        if (otherUser && !plain.asRoot())
            QSKIP("a program of another user needs a test that may run programs as two users (root)");
        // One runtime folder for both starts, too deep for a socket's name.
        QString runtime = user.root.path() + QStringLiteral("/") + QString(60, QLatin1Char('d'));
        runtime += QStringLiteral("/") + QString(60, QLatin1Char('e'));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(giveFolders(user, plain));

        ProgramRun first(user, appDir, plain.prefix(), otherUser ? QString() : runtime);
        QVERIFY2(first.waitForLine(kStarted), first.output.constData());
        const QStringList before = Snapshot(appDir);

        ScratchUser stranger;   // the other user's own folders
        const PlainUser other(65533);
        QVERIFY(!otherUser || giveFolders(stranger, other));
        ProgramRun second(otherUser ? stranger : user, appDir, otherUser ? other.prefix() : plain.prefix(),
                          otherUser ? QString() : runtime);
        QCOMPARE(second.ended(), 1);
        const QString owner = UserNameOf(plain.id());
        const QByteArray box =
            BoxLine(FolderInUseNotice(appDir, QString::number(first.process.processId()), owner,
                                      QSysInfo::machineHostName(),
                                      QString::fromUtf8(otherUser ? kFolderOwnerOtherUser : kFolderOwnerNoSocket)));
        QVERIFY2(second.output.contains(box), (second.output + "\n--- expected\n" + box).constData());
        QVERIFY2(!second.output.contains(kStarted), second.output.constData());
        QCOMPARE(Snapshot(appDir), before);
        // The box as the operator sees it.
        QMessageBox shown(QMessageBox::Information, QString::fromUtf8(kNoticeTitle),
                          box.mid(5).trimmed().replace("\\n", "\n"), QMessageBox::Ok);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        SaveArtifact(&shown, otherUser ? QStringLiteral("folder_in_use_other_user") : QStringLiteral("folder_in_use"));
        QCOMPARE(first.process.state(), QProcess::Running);
        QVERIFY2(first.waitForLine(kWorkerResult), first.output.constData());
        first.process.write("close\n");
        QCOMPARE(first.ended(), 0);
    }

    // 300 connections at once to the socket of the real program, as its own
    // user: a third ask it to come to the front, a third send bytes that
    // are the end signals' numbers, a third say nothing, then all close. The
    // program takes them all and runs on: afterwards it holds the very
    // sockets it held before (none closed twice, none lost - the end
    // signals' socket pair among them), still comes to the front when asked,
    // and ends only on the signal, with status 0.
    void burstOfConnectionsDoesNotEndTheProgram()
    {
        ScratchUser user;
        PlainUser plain;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        if (!install(plain, appDir, QStringLiteral(KYR_PROGRAM)))
            return;
        QVERIFY(giveFolders(user, plain));
        ProgramRun run(user, appDir, plain.prefix());
        QVERIFY2(run.waitForLine("program folder owned"), run.output.constData());
        const qint64 pid = run.process.processId();
        // Settled: the start-up connect (to a port where nothing listens)
        // has ended, and the sockets held stay the same.
        QStringList settled;
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            settled = SocketsOf(pid);
            QTest::qWait(500);
            if (settled == SocketsOf(pid) || clock.elapsed() > 60000)
                break;
        }
        QCOMPARE(SocketsOf(pid), settled);
        QVERIFY(settled.size() >= 3);   // the socket pair and the socket's listener at least

        // The program's socket, in its user's runtime folder.
        const QStringList sockets = QDir(user.runtime()).entryList({QStringLiteral("kyr-*")}, QDir::System);
        QCOMPARE(sockets.size(), 1);
        const QString socket = user.runtime() + QLatin1Char('/') + sockets.front();
        QCOMPARE(Burst(socket, plain.id(), 300), 300);
        QTRY_COMPARE_WITH_TIMEOUT(SocketsOf(pid), settled, 60000);
        QCOMPARE(run.process.state(), QProcess::Running);
        QVERIFY2(!run.said("ending"), run.output.constData());
        // Every request to come to the front was taken.
        QTRY_COMPARE_WITH_TIMEOUT((run.said(""), run.output.count(kRaised)), 100, 60000);
        const int raised = run.output.count(kRaised);
        QCOMPARE(Burst(socket, plain.id(), 1), 1);
        QTRY_VERIFY_WITH_TIMEOUT((run.said(""), run.output.count(kRaised) > raised), 60000);

        ::kill(pid_t(pid), SIGTERM);
        QCOMPARE(run.ended(), 0);
        QVERIFY2(run.output.contains("ending: operations stopped"), run.output.constData());
    }

private:
    static QString UserNameOf(uint uid)
    {
        QProcess id;
        id.start(QStringLiteral("/usr/bin/id"), {QStringLiteral("-nu"), QString::number(uid)});
        id.waitForFinished(10000);
        const QString name = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
        return name.isEmpty() ? QString::number(uid) : name;
    }
};

QTEST_MAIN(FolderOwnerTest)
#include "folderowner_test.moc"
