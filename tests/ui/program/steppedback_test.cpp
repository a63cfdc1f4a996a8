// A program that may not write its folder says what it will do and names
// what it would leave unsaved. An owner whose lock file was replaced under
// it while another program took the folder says, in its box, that it saves
// nothing there while that program holds it, what its close does (saves
// where the folder is free again, the other's files kept aside and named;
// asks where it is still held) and what to do; the close that asks names
// the project file and each processor a save would write, by the name the
// operator gave it. Through the real program started as a process: after
// the other program's close, this one's close saves into the folder and
// names the file it kept; a lock file put back into a "project/" that
// became read-only leaves the program unguarded with its box, writing
// nothing, and its close says so; a run that changed nothing closes
// without a word and writes nothing, an owner that stepped back too. In the
// test's own process, the window's close of an owner that stepped back and
// of an unguarded program lists what it leaves unsaved.

#include "JxCore/JxKYRProject.h"
#include "ui/program/ProgramInstance.h"
#include "ui/support/LockFiles.h"
#include "ui/support/ProgramProcess.h"
#include "ui/support/PutBack.h"
#include "ui/support/StartedWindowTest.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QtTest>

#include <csignal>
#include <memory>

#include <unistd.h>

using namespace uitest;

namespace {

const char kOwned[] = "program folder owned:";
const char kConnected[] = "kyr.worker: result 0";
constexpr int kCheckMs = 50;

// A file put at path in place of what stands there: a copy of it made
// beside and renamed over it, as tar or a sync tool does.
bool ReplaceWithCopy(const QString &path)
{
    const QString copy = path + QStringLiteral(".copy");
    return QFile::copy(path, copy) &&
           ::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()) == 0;
}

// The files below folder whose names hold ".changed-".
QStringList KeptAside(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.changed-*")}, QDir::Files);
}

} // namespace

class SteppedBackTest : public StartedWindowTest
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The emulated processor, and the start-up connects of the programs,
        // stay in this namespace.
        enterTestNetworkOrSkip();
    }
    void cleanup() { closeEverything(); }

    // The window's close of a program that may not write its folder, whose
    // records this run changed, names what it leaves unsaved: the project
    // file where the list of processors or a name changed, then each
    // processor whose file a save would write, by its name, or by its
    // model and file where it has none. An owner whose lock file was
    // replaced and taken by another process first says so in its box
    // (naming that process), and its close names the program folder as the
    // box did; an unguarded program's close names "project/" as its start
    // did. 取消 keeps the window; 关闭 ends it, nothing written.
    void closeNamesWhatItLeavesUnsaved_data()
    {
        QTest::addColumn<bool>("steppedBack");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("owner stepped back, 甲 and 乙 changed") << true << false;
        QTest::newRow("unguarded, 甲 and 乙 changed") << false << false;
        QTest::newRow("unguarded, 甲 renamed and the unnamed one changed") << false << true;
    }
    void closeNamesWhatItLeavesUnsaved()
    {
        QFETCH(bool, steppedBack);
        QFETCH(bool, renamed);
        ScratchUser user;   // the runtime folder of this user's lock and socket
        openAppFolder();
        const QStringList ids = testsupport::saveProcessors(
            m_app->projectPath(), {QStringLiteral("甲"), QStringLiteral("乙"), QString()}, 27730);
        QCOMPARE(ids.size(), 3);
        const QString lock = LockOf(m_app->path());
        if (!steppedBack)
            QVERIFY(QDir().mkpath(lock + QStringLiteral("/kept")));   // a lock that cannot be removed
        ProgramInstance instance(m_app->path());
        QCOMPARE(instance.claim(), steppedBack ? ProgramInstance::Claim::Owner : ProgramInstance::Claim::Unguarded);

        MainWindowOptions options;
        options.appDir = m_app->path();
        options.connectAtStart = false;
        options.saveProject = steppedBack;
        options.folder = &instance;
        m_window = ShowMainWindow(options);
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // The operator's edits, as the records keep them.
        auto items = g_pProject->GetItems().begin();
        KYRItem &first = **items++;
        KYRItem &second = **items++;
        KYRItem &unnamed = **items;
        if (renamed) {
            first.custname = L"前厅";
            unnamed.controller->net->port = 45290;
        } else {
            first.controller->net->port = 45290;
            second.controller->net->port = 45291;
        }

        std::unique_ptr<OtherHolder> other;
        if (steppedBack) {
            // Checked as often as the programs of the tests check.
            qputenv("KYR_FOLDER_CHECK_MS", QByteArray::number(kCheckMs));
            instance.serve(m_window.get());
            qunsetenv("KYR_FOLDER_CHECK_MS");
            QVERIFY(ReplaceWithCopy(lock));
            other = std::make_unique<OtherHolder>(lock);
            QVERIFY(other->held());
            // The copy put there records this process, which runs.
            const QString user = UserNameOf(::geteuid());
            const QString box = FolderTakenBox(
                m_app->path(), HolderLine(other->pid(), user) +
                                   QStringLiteral("\n锁文件记录的程序：进程 %1，用户 %2，计算机 %3（仍在运行）")
                                       .arg(QCoreApplication::applicationPid())
                                       .arg(user, QSysInfo::machineHostName()));
            QTRY_COMPARE_WITH_TIMEOUT(m_boxes->texts(), QStringList{box}, 60000);
            SaveBox(box, QStringLiteral("folder_taken_box"));
        }
        const QStringList before = Snapshot(m_app->path());

        QStringList records{UnsavedLine(QStringLiteral("甲")), UnsavedLine(QStringLiteral("乙"))};
        if (renamed)
            records = QStringList{UnsavedProjectFileLine(),
                                  QStringLiteral("未命名的视频处理器（型号 %1，文件 %2.jxvpct）的参数")
                                      .arg(QString::fromStdWString(unnamed.controller->Controller_Name), ids.at(2))};
        const QString notice =
            steppedBack ? UnsavedBox(m_app->path(), QStringLiteral("它正被另一个程序使用"), records)
                        : UnsavedBox(m_app->path() + QStringLiteral("/project"),
                                     QStringLiteral("锁文件无人持有，但无法删除"), records);
        RecordingChoice choice({1});
        QVERIFY(!m_window->close());
        QCOMPARE(choice.asked.size(), 1);
        QCOMPARE(choice.asked.front().text, notice);
        QVERIFY(m_window->isVisible());
        QMessageBox shown(QMessageBox::Information, QString::fromUtf8(kNoticeTitle), notice);
        shown.addButton(QStringLiteral("关闭"), QMessageBox::AcceptRole);
        shown.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        SaveArtifact(&shown, steppedBack ? QStringLiteral("folder_taken_close") : QStringLiteral("folder_unguarded_close_list"));
        choice.answers = {0};
        QVERIFY(m_window->close());
        QCOMPARE(choice.asked.size(), 2);
        QCOMPARE(m_boxes->texts().size(), steppedBack ? 1 : 0);
        QCOMPARE(Snapshot(m_app->path()), before);
        m_window.reset();
    }

    // The real program, as a plain user where a folder's rights must bind,
    // owns its folder and has read its processor (甲, emulated) at start: a
    // run that changed a record. A backup of the folder is put back over
    // it while it is held still, and before it runs on:
    // - another program (a start of another session) takes the folder: the
    //   first says so in its box, naming that program, and saves nothing
    //   while that one runs; once that one has closed (and saved its own
    //   read of 甲), the first one's close - the window's or a signal's -
    //   takes the folder, saves, and keeps the other program's file under a
    //   ".changed-" name, named in a box (the log at a signal). None of its
    //   boxes says it would save no more;
    // - "project/" is made read-only with the lock file put back in it: no
    //   lock can be had there, and the program goes unguarded with its box,
    //   writes nothing, and its close asks, naming 甲 (取消 keeps it), and a
    //   signal then logs it.
    void putBackUnderARunningOwner_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("taken, the other closed first, closed: saved, its file kept") << false << false;
        QTest::newRow("taken, the other closed first, SIGTERM: saved, its file kept") << false << true;
        QTest::newRow("project/ read-only with a lock put back: unguarded, nothing saved") << true << false;
    }
    void putBackUnderARunningOwner()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, bySignal);
        ScratchUser user;
        PlainUser plain;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        const QString backup = user.root.path() + QStringLiteral("/bak");
        startProcessor();
        const int tcp = m_emu->openTcp();
        QVERIFY(tcp >= 0);
        const QString controller = InstallOneProcessorForPlainUser(plain, appDir, m_emu->port(tcp));
        if (controller.isEmpty())
            return;
        QVERIFY(GiveScratchFolders(user, plain));
        const QString project = appDir + QStringLiteral("/project");
        const QString controllers = project + QStringLiteral("/kyrcontroller");

        ProgramRun first(user, appDir, plain.prefix(), QString(), Checking(kCheckMs));
        QVERIFY2(first.waitForLine(kOwned), first.output.constData());
        QVERIFY2(first.waitForLine(kConnected), first.output.constData());
        const qint64 pid = first.process.processId();
        // Held still while the folder is put back (and taken).
        QVERIFY(PutBackWhileHeldStill(pid, appDir, backup));

        if (readOnly) {
            ReadOnlyFolder readOnlyProject(project);
            QVERIFY(readOnlyProject.ok);
            const QStringList before = Snapshot(appDir);
            QVERIFY(::kill(pid_t(pid), SIGCONT) == 0);
            const QString box = QStringLiteral("程序文件夹无法锁定，在能锁定之前不会保存工程：%1（锁文件无人持有，但无法删除）")
                                    .arg(project);
            QVERIFY2(first.waitForLine(BoxLine(box).constData()), first.output.constData());
            const QString notice = UnsavedBox(project, QStringLiteral("锁文件无人持有，但无法删除"),
                                              {UnsavedLine(QStringLiteral("甲"))});
            first.process.write("close\n");
            QVERIFY2(first.waitForLine(ChoiceLine(notice).constData()), first.output.constData());
            // Answered 取消: still running, nothing written.
            QCOMPARE(first.process.state(), QProcess::Running);
            QVERIFY(::kill(pid_t(pid), SIGTERM) == 0);
            QCOMPARE(first.ended(), 0);
            QVERIFY2(first.output.contains(NothingSavedLine(notice)), first.output.constData());
            QVERIFY2(first.output.contains("ended: operations stopped, the project not saved"),
                     first.output.constData());
            QCOMPARE(Snapshot(appDir), before);
            QVERIFY2(!first.output.contains("不再"), first.output.constData());
            return;
        }

        const QString otherSession = OtherSession(user);
        QVERIFY(!otherSession.isEmpty());
        ProgramRun second(user, appDir, plain.prefix(), otherSession);
        QVERIFY2(second.waitForLine(kOwned), second.output.constData());
        QVERIFY2(second.waitForLine(kConnected), second.output.constData());
        const qint64 secondPid = second.process.processId();
        const QStringList files = ProjectFiles(appDir);
        QVERIFY(::kill(pid_t(pid), SIGCONT) == 0);
        const QString box = FolderTakenBox(appDir, HolderLine(secondPid, UserNameOf(plain.id())));
        QVERIFY2(first.waitForLine(BoxLine(box).constData()), first.output.constData());
        // Nothing written while the other program holds the folder.
        QCOMPARE(ProjectFiles(appDir), files);

        second.process.write("close\n");
        QCOMPARE(second.ended(), 0);
        const QByteArray others = testsupport::readFile(controller);
        QVERIFY(!others.isEmpty());
        QCOMPARE(KeptAside(controllers), QStringList());

        if (bySignal)
            QVERIFY(::kill(pid_t(pid), SIGTERM) == 0);
        else
            first.process.write("close\n");
        QCOMPARE(first.ended(), 0);
        QVERIFY2(first.output.contains("program folder owned at last"), first.output.constData());
        const QStringList kept = KeptAside(controllers);
        QCOMPARE(kept.size(), 1);
        const QString keptPath = controllers + QLatin1Char('/') + kept.front();
        QVERIFY(kept.front().startsWith(QFileInfo(controller).fileName() + QStringLiteral(".changed-")));
        QCOMPARE(testsupport::readFile(keptPath), others);
        QVERIFY(!testsupport::readFile(controller).isEmpty());
        if (bySignal) {
            QVERIFY2(first.output.contains(QStringLiteral("kept aside: \"%1\" -> \"%2\"").arg(controller, keptPath).toUtf8()),
                     first.output.constData());
            QVERIFY2(first.output.contains("ended: operations stopped, the project saved"), first.output.constData());
        } else {
            const QString named = QStringLiteral("以下文件在程序运行期间被其他程序修改，其内容已改名保留，原文件名已写入本程序的内容：\n"
                                                 "%1（文件已被其他程序修改）\n改名为：%2")
                                      .arg(controller, keptPath);
            QVERIFY2(first.output.contains(BoxLine(named)), first.output.constData());
        }
        QVERIFY2(!first.output.contains("choice: ") && !first.output.contains("nothing saved"),
                 first.output.constData());
        // No box of it said it would save nothing more.
        QVERIFY2(!first.output.contains("不再"), first.output.constData());
        QVERIFY(!QFileInfo::exists(LockOf(appDir)));
    }

    // A run that changed nothing - the start-up connect finds no processor
    // - closes without a question and writes nothing: an owner, an owner
    // that stepped back from its folder (a backup put back, another program
    // holding it), on a folder with a project and on one where none was yet.
    void runThatChangedNothingSaysNothing_data()
    {
        QTest::addColumn<bool>("steppedBack");
        QTest::addColumn<bool>("firstStart");
        QTest::newRow("owner") << false << false;
        QTest::newRow("owner that stepped back") << true << false;
        QTest::newRow("owner that stepped back, first start on an empty folder") << true << true;
    }
    void runThatChangedNothingSaysNothing()
    {
        QFETCH(bool, steppedBack);
        QFETCH(bool, firstStart);
        ScratchUser user;
        const QString appDir = user.root.path() + QStringLiteral("/app");
        const QString backup = user.root.path() + QStringLiteral("/bak");
        QVERIFY(InstallProgram(appDir, QStringLiteral(KYR_PROGRAM_PRINTING_BOXES)));
        if (firstStart)
            QVERIFY(QDir(appDir + QStringLiteral("/project")).removeRecursively());

        ProgramRun first(user, appDir, {}, QString(), Checking(kCheckMs));
        QVERIFY2(first.waitForLine(kOwned), first.output.constData());
        QVERIFY2(first.waitForLine(kWorkerResult), first.output.constData());
        std::unique_ptr<ProgramRun> second;
        if (steppedBack) {
            QVERIFY(PutBackWhileHeldStill(first.process.processId(), appDir, backup));
            const QString otherSession = OtherSession(user);
            QVERIFY(!otherSession.isEmpty());
            second = std::make_unique<ProgramRun>(user, appDir, QStringList(), otherSession);
            QVERIFY2(second->waitForLine(kOwned), second->output.constData());
            QVERIFY2(second->waitForLine(kWorkerResult), second->output.constData());
            QVERIFY(::kill(pid_t(first.process.processId()), SIGCONT) == 0);
            QVERIFY2(first.waitForLine("box: "), first.output.constData());
        }
        const QStringList files = ProjectFiles(appDir);
        first.process.write("close\n");
        QCOMPARE(first.ended(), 0);
        QVERIFY2(!first.output.contains("choice: ") && !first.output.contains("question: "), first.output.constData());
        QCOMPARE(int(first.output.count("box: ")), steppedBack ? 1 : 0);
        QCOMPARE(ProjectFiles(appDir), files);
        if (second) {
            second->process.write("close\n");
            QCOMPARE(second->ended(), 0);
        }
    }
};

QTEST_MAIN(SteppedBackTest)
#include "steppedback_test.moc"
