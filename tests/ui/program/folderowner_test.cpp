// Who owns the program folder, found through the real program started as a
// plain user, so that a folder's rights bind (root writes into a read-only
// folder; as root the test runs the program through setpriv): a lock whose
// program is gone - left in a "project/" that became read-only, of mode
// 000, naming a process id another process has now - is taken over, or
// starts the window unguarded with its box, and that program writes nothing
// at its end but says what it leaves unsaved, or saves once the folder can
// be locked; two unguarded starts meet at the user's own lock; a second
// start that cannot reach the owner says so and ends; a burst of
// connections to the program's socket does not end it. The program's boxes
// are read from the program that prints them (PrintedBoxesProgram.cpp). In
// the test's own process, the window of an unguarded program asks at its
// close and tells at its dialogs' close what it leaves unsaved.

#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/UiServices.h"
#include "ui/common/UiText.h"
#include "ui/connection/Frm_connectpara.h"
#include "ui/program/KernelLockFile.h"
#include "ui/program/ProgramInstance.h"   // kInstanceLockName
#include "ui/support/Artifacts.h"
#include "ui/support/LockFiles.h"
#include "ui/support/ProgramProcess.h"
#include "ui/support/PutBack.h"
#include "ui/support/StartedWindowTest.h"
#include "ui/texts/OperationTexts.h"

#include "support/PrivateNetwork.h"

#include "ui_Frm_connectpara.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardPaths>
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

// A lock file as QLockFile writes one: process id, program name, host name,
// machine id and boot id; empty content when pid is 0 (a start that crashed
// before writing it).
bool WriteLock(const QString &path, qint64 pid, const QString &program, const QDateTime &written)
{
    const QByteArray content = pid != 0 ? ThisMachinesLock(pid, program) : QByteArray();
    QFile file(path);
    return testsupport::writeFile(path, content) && file.open(QIODevice::ReadWrite) &&
           file.setFileTime(written, QFileDevice::FileModificationTime);
}

// Snapshot of a program folder but the times of "project/" itself: where it
// can, taking over a stale lock (the start tries it, and an unguarded close
// tries again) makes and removes there the lock that guards such a removal.
QStringList FilesBelow(const QString &appDir)
{
    return Snapshot(appDir).filter(QRegularExpression(QStringLiteral("^(?!project )")));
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

private slots:
    void initTestCase()
    {
        // The start-up connect of the programs stays in this namespace.
        enterTestNetworkOrSkip();
    }
    void cleanup() { closeEverything(); }

    // The window of a program that runs unguarded (its folder holds a lock
    // of a program that is gone, which cannot be removed: here a folder in
    // its place) says at its close what it leaves unsaved, when the run
    // changed a record - the processor read by the start-up connect, a port
    // typed in 连接设置 - and writes nothing: the connection dialog's close,
    // where an owner's saves (connected), tells it in a box; the window's
    // close asks, 取消 keeps the program running and 关闭 ends it. A run
    // that changed nothing has nothing to say. Once the folder can be
    // locked after all (the lock gone by the close), the close takes the
    // lock and saves as an owner's does, without a word. Taken meanwhile by
    // another program (which holds its lock), the folder could be written:
    // the close says it is another program's, not that it cannot be
    // written.
    void unguardedCloseSaysWhatItLeavesUnsaved_data()
    {
        QTest::addColumn<bool>("connect");      // the start-up connect reads the processor
        QTest::addColumn<bool>("typePort");     // a port typed in 连接设置
        QTest::addColumn<bool>("freeFolder");   // the stale lock gone before the closes
        QTest::addColumn<bool>("taken");        // and the folder's lock another program's by then
        QTest::newRow("nothing changed: nothing said") << false << false << false << false;
        QTest::newRow("the processor read: the dialog tells, the close asks") << true << false << false << false;
        QTest::newRow("a port typed: the close asks") << true << true << false << false;
        QTest::newRow("the folder free by the close: saved, lock taken") << true << true << true << false;
        QTest::newRow("another program's by the close: the dialog tells, the close asks")
            << true << false << false << true;
    }
    void unguardedCloseSaysWhatItLeavesUnsaved()
    {
        QFETCH(bool, connect);
        QFETCH(bool, typePort);
        QFETCH(bool, freeFolder);
        QFETCH(bool, taken);
        ScratchUser user;   // the runtime folder of this user's lock and socket
        openAppFolder();
        startProcessor();
        const std::wstring id = saveOneTcpProcessorProject(m_emu->openTcp());
        if (QTest::currentTestFailed())
            return;
        const QString controller =
            QString::fromStdWString(KYRControllerFilePath(QStringToWString(m_app->path() + QStringLiteral("/project/")), id));

        const QString lockPath = m_app->path() + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName);
        QVERIFY(QDir().mkpath(lockPath + QStringLiteral("/kept")));
        ProgramInstance instance(m_app->path());
        QCOMPARE(instance.claim(), ProgramInstance::Claim::Unguarded);
        const QString project = m_app->path() + QStringLiteral("/project");
        const QString notice = UnsavedBox(project, taken ? QStringLiteral("它正被另一个程序使用") : QStringLiteral("锁文件无人持有，但无法删除"),
                                          {UnsavedLine(QStringLiteral("大厅"))});
        QStringList before = FilesBelow(m_app->path());

        MainWindowOptions options;
        options.appDir = m_app->path();
        options.connectAtStart = connect;
        options.saveProject = false;
        options.folder = &instance;
        m_window = ShowMainWindow(options);
        QCOMPARE(m_window->currentController()->Connected, connect);
        if (freeFolder)
            QVERIFY(QDir(lockPath).removeRecursively());
        KernelLockFile other(lockPath);   // another program's lock, held
        if (taken) {
            QVERIFY(QDir(lockPath).removeRecursively());
            QCOMPARE(other.take(), KernelLockFile::Take::Taken);
            before = FilesBelow(m_app->path());
        }

        RecordingChoice choice({1});
        m_window->configconnect();
        QPointer<Frm_connectpara> dialog = OpenTopLevel<Frm_connectpara>();
        QVERIFY(dialog);
        if (typePort) {
            dialog->form()->edt_net_port->setText(QStringLiteral("45290"));
            emit dialog->form()->edt_net_port->editingFinished();
        }
        QVERIFY(dialog->close());
        QTRY_VERIFY(dialog.isNull());
        // Connected, the dialog's close is where an owner's saves.
        const bool told = connect && !typePort && !freeFolder;
        QCOMPARE(m_boxes->texts(), told ? QStringList{notice} : QStringList());

        const bool asked = connect && !freeFolder;
        if (asked) {
            QVERIFY(!m_window->close());
            QCOMPARE(choice.asked.size(), 1);
            QCOMPARE(choice.asked.front().text, notice);
            QCOMPARE(choice.offered.front(), QStringList({Text("关闭"), Text("取消")}));
            QCOMPARE(choice.cancels.front(), 1);   // Escape, the box's close
            QVERIFY(m_window->isVisible());
            QCOMPARE(FilesBelow(m_app->path()), before);
            QMessageBox shown(QMessageBox::Information, QString::fromUtf8(kNoticeTitle), notice);
            shown.addButton(Text("关闭"), QMessageBox::AcceptRole);
            shown.addButton(Text("取消"), QMessageBox::RejectRole);
            shown.show();
            QVERIFY(QTest::qWaitForWindowExposed(&shown));
            SaveArtifact(&shown, taken ? QStringLiteral("folder_unguarded_close_taken")
                                       : QStringLiteral("folder_unguarded_close"));
            choice.answers = {0};
        }
        QVERIFY(m_window->close());
        QCOMPARE(choice.asked.size(), asked ? 2 : 0);
        QCOMPARE(m_boxes->texts(), told ? QStringList{notice} : QStringList());
        if (!freeFolder) {
            QCOMPARE(FilesBelow(m_app->path()), before);
        } else {
            // Saved as an owner saves, the folder's lock this program's.
            const std::unique_ptr<JxKYRController> saved = JxKYRProject::LoadKYR(QStringToWString(controller));
            QVERIFY(saved && saved->net);
            QCOMPARE(int(saved->net->port), 45290);
            qint64 owner = 0;
            QString host, app;
            QVERIFY(QLockFile(lockPath).getLockInfo(&owner, &host, &app));
            QCOMPARE(owner, QCoreApplication::applicationPid());
        }
        m_window.reset();
    }

    // The start's own decision that a program running unguarded writes
    // nothing, held without a plain user: the folder can be written, but
    // its lock cannot be had (a folder stands in its place, which no one
    // removes), so the program starts unguarded with its box; the close
    // writes nothing, though the controller file holds a value an owner's
    // close would put right (Dycontrast 9 of at most 3).
    void unlockableFolderSavesNothing()
    {
        ScratchUser user;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        QStringList ids;
        QVERIFY(InstallProgram(appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES),
                               {QStringLiteral("甲"), QStringLiteral("乙")}, &ids));
        const QString controller = ControllerFile(appDir, ids.front());
        QByteArray bytes = testsupport::readFile(controller);
        QVERIFY(bytes.contains("Dycontrast=\"1\""));
        QVERIFY(testsupport::writeFile(controller, bytes.replace("Dycontrast=\"1\"", "Dycontrast=\"9\"")));
        const QString lockPath = appDir + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName);
        QVERIFY(QDir().mkpath(lockPath + QStringLiteral("/kept")));
        const QStringList before = FilesBelow(appDir);

        ProgramRun run(user, appDir);
        const QString project = appDir + QStringLiteral("/project");
        QVERIFY2(run.waitForLine(BoxLine(UnlockedFolderNotice(project, Text(kStaleLockKept))).constData()),
                 run.output.constData());
        QVERIFY2(run.waitForLine(kWorkerResult), run.output.constData());
        run.process.write("close\n");
        QCOMPARE(run.ended(), 0);
        QVERIFY2(!run.output.contains("choice: ") && !run.output.contains("question: "), run.output.constData());
        QCOMPARE(FilesBelow(appDir), before);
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
        if (!InstallForPlainUser(plain, appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES),
                     {QStringLiteral("甲"), QStringLiteral("乙")}, &ids))
            return;
        // Not the processor the start connects to, whose file a failed
        // connect keeps as it is.
        const QString controller = ControllerFile(appDir, ids.front());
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
        QVERIFY(GiveScratchFolders(user, plain));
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

    // Locks that no program holds do not lock the operator out, whatever
    // they name: a lock of this user's own that cannot be read (mode 000),
    // left by a program that was killed; a lock whose process id is now
    // another user's process, or a process of the user that started after
    // the lock was written (a process id used again); another user's lock
    // that cannot be read, naming a process of that user that runs. No
    // process holds a kernel lock on any of them: each is taken over where
    // "project/" can be written - the start owns the folder - and gives the
    // unguarded start with its box where it cannot.
    void lockThatNoProgramHolds_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("own, mode 000, program gone") << "unreadable" << false;
        QTest::newRow("own, mode 000, program gone, read-only") << "unreadable" << true;
        QTest::newRow("process id now another user's") << "other user's process" << false;
        QTest::newRow("process id now another user's, read-only") << "other user's process" << true;
        QTest::newRow("process id now a later process of the user, read-only") << "later process" << true;
        QTest::newRow("another user's, mode 000, its process running") << "other user's, unreadable" << false;
    }
    void lockThatNoProgramHolds()
    {
        QFETCH(QString, lock);
        QFETCH(bool, readOnly);
        ScratchUser user;
        PlainUser plain;
        const PlainUser other(65533);
        const QString appDir = user.root.path() + QStringLiteral("/app");
        if (!InstallForPlainUser(plain, appDir))
            return;
        if (lock == QLatin1String("other user's, unreadable") && !plain.asRoot())
            QSKIP("a lock of another user needs a test that may give files to two users (root)");
        const QString lockPath = appDir + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName);
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QProcess holder;   // the process that has the lock's process id now
        // Started as that user; its process id once it runs sleep as that
        // user (setpriv changes the user, then runs it); 0 when it does not.
        auto hold = [&](const PlainUser &as) -> qint64 {
            const QStringList command = QStringList(as.prefix()) << sleep << QStringLiteral("600");
            holder.start(command.front(), command.mid(1));
            if (!holder.waitForStarted(60000))
                return 0;
            const QString exe = QStringLiteral("/proc/%1/exe").arg(holder.processId());
            QElapsedTimer clock;
            clock.start();
            while (!QFileInfo(exe).symLinkTarget().endsWith(QStringLiteral("/sleep")) && clock.elapsed() < 60000)
                QTest::qWait(20);
            return QFileInfo(exe).symLinkTarget().endsWith(QStringLiteral("/sleep")) ? holder.processId() : 0;
        };
        if (lock == QLatin1String("unreadable")) {
            QProcess ended;
            qint64 pid = 0;
            connect(&ended, &QProcess::started, [&] { pid = ended.processId(); });
            ended.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")});
            QVERIFY(ended.waitForFinished(10000) && pid > 0);
            QVERIFY(WriteLock(lockPath, pid, QStringLiteral("KYRVurezivPro"), QDateTime::currentDateTime()));
        } else if (lock == QLatin1String("other user's process") || lock == QLatin1String("other user's, unreadable")) {
            qint64 pid = 1;   // the machine's first process: root's
            if (plain.asRoot())
                pid = hold(other);
            else if (QFileInfo(QStringLiteral("/proc/1")).ownerId() == ::geteuid())
                QSKIP("the first process is this user's own, and no process of another user can be started");
            QVERIFY(pid > 0);
            // Written after that process started: only whose it is tells.
            QVERIFY(WriteLock(lockPath, pid, QStringLiteral("KYRVurezivPro"), QDateTime::currentDateTime()));
        } else {
            // Written before that process started, naming the program it runs.
            const QDateTime written = QDateTime::currentDateTime().addSecs(-10);
            const qint64 pid = hold(plain);
            QVERIFY(pid > 0);
            QVERIFY(WriteLock(lockPath, pid, QStringLiteral("sleep"), written));
        }
        QVERIFY(GiveScratchFolders(user, plain));
        if (lock.endsWith(QLatin1String("unreadable")))
            QVERIFY(QFile::setPermissions(lockPath, QFileDevice::Permissions()));
        if (lock == QLatin1String("other user's, unreadable"))
            QCOMPARE(::chown(QFile::encodeName(lockPath).constData(), other.id(), other.id()), 0);
        const QString projectFolder = appDir + QStringLiteral("/project");
        std::unique_ptr<ReadOnlyFolder> readOnlyProject;
        if (readOnly) {
            readOnlyProject = std::make_unique<ReadOnlyFolder>(projectFolder);
            QVERIFY(readOnlyProject->ok);
        }
        const QStringList before = Snapshot(appDir);

        ProgramRun run(user, appDir, plain.prefix());
        QVERIFY2(run.waitForLine(kStarted), run.output.constData());
        if (readOnly) {
            QVERIFY2(run.waitForLine(BoxLine(UnlockedFolderNotice(projectFolder, Text(kStaleLockKept))).constData()),
                     run.output.constData());
        } else {
            QVERIFY2(run.said("program folder owned"), run.output.constData());
            qint64 owner = 0;
            QString host, app;
            QVERIFY(QLockFile(lockPath).getLockInfo(&owner, &host, &app));
            QCOMPARE(owner, run.process.processId());
        }
        QVERIFY2(run.waitForLine(kWorkerResult), run.output.constData());
        run.process.write("close\n");
        QCOMPARE(run.ended(), 0);
        QVERIFY2(!run.output.contains("choice: ") && !run.output.contains("question: "), run.output.constData());
        QVERIFY2(readOnly || !run.output.contains("box: "), run.output.constData());
        if (readOnly)
            QCOMPARE(Snapshot(appDir), before);
        holder.kill();
        holder.waitForFinished(10000);
    }

    // A program that runs unguarded on a read-only "project/" and whose run
    // changed its records (the start-up connect read its processor): a
    // signal ends it with status 0 and the log says what it left unsaved,
    // nothing written; its close asks, and 取消 keeps it running. Once
    // "project/" can be written again, the close or the signal takes the
    // folder's lock and saves.
    void unguardedProgramAtItsEnd_data()
    {
        QTest::addColumn<bool>("bySignal");
        QTest::addColumn<bool>("writableAgain");
        QTest::newRow("SIGTERM: logged, nothing written") << true << false;
        QTest::newRow("closed: asked, 取消 keeps it running") << false << false;
        QTest::newRow("writable again, closed: saved") << false << true;
        QTest::newRow("writable again, SIGTERM: saved") << true << true;
    }
    void unguardedProgramAtItsEnd()
    {
        QFETCH(bool, bySignal);
        QFETCH(bool, writableAgain);
        ScratchUser user;
        PlainUser plain;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        // The one processor the emulated one, over TCP.
        startProcessor();
        const int tcp = m_emu->openTcp();
        QVERIFY(tcp >= 0);
        const QString controller = InstallOneProcessorForPlainUser(plain, appDir, m_emu->port(tcp));
        if (controller.isEmpty())
            return;
        const QByteArray controllerBefore = testsupport::readFile(controller);
        QVERIFY(GiveScratchFolders(user, plain));
        const QString projectFolder = appDir + QStringLiteral("/project");
        auto readOnly = std::make_unique<ReadOnlyFolder>(projectFolder);
        QVERIFY(readOnly->ok);
        const QStringList before = Snapshot(appDir);

        ProgramRun run(user, appDir, plain.prefix());
        QVERIFY2(run.waitForLine(BoxLine(UnlockedFolderNotice(projectFolder)).constData()), run.output.constData());
        QVERIFY2(run.waitForLine("kyr.worker: result 0"), run.output.constData());
        if (writableAgain)
            readOnly.reset();
        const QString notice = UnsavedBox(projectFolder, QStringLiteral("文件夹无法写入"), {UnsavedLine(QStringLiteral("甲"))});
        if (!bySignal) {
            run.process.write("close\n");
            if (!writableAgain) {
                QVERIFY2(run.waitForLine(ChoiceLine(notice).constData()), run.output.constData());
                // Answered 取消: still running, nothing written.
                QCOMPARE(run.process.state(), QProcess::Running);
                QCOMPARE(Snapshot(appDir), before);
            }
        }
        if (bySignal || !writableAgain)
            ::kill(pid_t(run.process.processId()), SIGTERM);
        QCOMPARE(run.ended(), 0);
        const QByteArray logged = NothingSavedLine(notice);
        if (writableAgain) {
            QVERIFY2(run.output.contains("program folder owned at last"), run.output.constData());
            QVERIFY2(!run.output.contains("nothing saved") && !run.output.contains("choice: "), run.output.constData());
            QVERIFY(testsupport::readFile(controller) != controllerBefore);
            QVERIFY(!QFileInfo::exists(appDir + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName)));
        } else {
            QVERIFY2(run.output.contains(logged), run.output.constData());
            QCOMPARE(Snapshot(appDir), before);
        }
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
        if (!InstallForPlainUser(plain, appDir))
            return;
        QVERIFY(GiveScratchFolders(user, plain));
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
        if (!InstallForPlainUser(plain, appDir))
            return;
        if (otherUser && !plain.asRoot())
            QSKIP("a program of another user needs a test that may run programs as two users (root)");
        // One runtime folder for both starts, too deep for a socket's name.
        QString runtime = user.root.path() + QStringLiteral("/") + QString(60, QLatin1Char('d'));
        runtime += QStringLiteral("/") + QString(60, QLatin1Char('e'));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(GiveScratchFolders(user, plain));

        ProgramRun first(user, appDir, plain.prefix(), otherUser ? QString() : runtime);
        QVERIFY2(first.waitForLine(kStarted), first.output.constData());
        const QStringList before = Snapshot(appDir);

        ScratchUser stranger;   // the other user's own folders
        const PlainUser other(65533);
        QVERIFY(!otherUser || GiveScratchFolders(stranger, other));
        ProgramRun second(otherUser ? stranger : user, appDir, otherUser ? other.prefix() : plain.prefix(),
                          otherUser ? QString() : runtime);
        QCOMPARE(second.ended(), 1);
        const QString owner = UserNameOf(plain.id());
        const QByteArray box =
            BoxLine(FolderInUseBox(appDir, {HolderLine(first.process.processId(), owner)},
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
        if (!InstallForPlainUser(plain, appDir, QStringLiteral(KYR_PROGRAM)))
            return;
        QVERIFY(GiveScratchFolders(user, plain));
        ProgramRun run(user, appDir, plain.prefix());
        QVERIFY2(run.waitForLine("program folder owned"), run.output.constData());
        const qint64 pid = run.process.processId();
        // Settled: the start-up connect (to a port where nothing listens)
        // has ended, as the program says once its window has the result;
        // its socket pair and its socket's listener are there long before.
        QVERIFY2(run.waitForLine(kWorkerResult), run.output.constData());
        const QStringList settled = SocketsOf(pid);
        QVERIFY2(settled.size() >= 3, qPrintable(settled.join(QLatin1Char(' '))));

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
        QVERIFY2(run.output.contains("ended: operations stopped, the project saved"), run.output.constData());
    }
};

QTEST_MAIN(FolderOwnerTest)
#include "folderowner_test.moc"
