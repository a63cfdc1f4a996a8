// A damaged file of an ordinary project, through the real start and close of
// the main window: the project file, one controller file or the model
// capability file of the processors, each cut in half, overwritten with
// random bytes, emptied, re-encoded as UTF-16 or grown to 20 MiB.
//
// The project holds three KYR-T32 processors reached over TCP at an address
// where nothing listens (the start-up connect fails at once and changes
// nothing). What must hold: the operator is told, in one box at start and
// in the status line, which file could not be read and why; after the close
// the damaged bytes are still on disk (in place, or renamed aside with a
// box that says so); every processor is still in the project file; and the
// other controller files still hold their windows, crops, outputs and user
// modes - byte for byte. A good project file someone restores over the
// damaged one while the window is open is kept aside at the close, as
// changed by someone else. A save that kept such a file and was killed
// before its own file took its place is finished at the next start - by a
// program that owns its folder only, and only with a file the save wrote: a
// file put under its waiting name that is torn or another user's stays, and
// is named.

#include "JxCore/JxKYRProject.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"
#include "ui/support/AppFolder.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ProgramProcess.h"
#include "ui/support/ServiceDoubles.h"
#include "ui/support/ShownMainWindow.h"
#include "ui/workers/WorkerOwner.h"

#include "support/PrivateNetwork.h"
#include "support/TestSupport.h"

#include "ui_MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

constexpr uint16_t kT32 = 27730;
const QStringList kNames = {QString::fromUtf8("左屏"), QString::fromUtf8("中屏"), QString::fromUtf8("右屏")};

QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ids a project file on disk lists, in its order.
QStringList ListedIds(const QString &projectPath)
{
    QStringList ids;
    const QRegularExpression entry(QStringLiteral("<kyrdevice [^>]*id=\"([0-9a-f-]{36})\""));
    auto it = entry.globalMatch(QString::fromUtf8(ReadFile(projectPath)));
    while (it.hasNext())
        ids << it.next().captured(1);
    return ids;
}

} // namespace

class DamagedFilesTest : public QObject
{
    Q_OBJECT

    bool m_private = false;
    std::string m_why;
    std::unique_ptr<TestAppFolder> m_app;

    QString controllerFile(const QString &id) const
    {
        return m_app->file(QStringLiteral("project/kyrcontroller/") + id + QStringLiteral(".jxvpct"));
    }

    // Three KYR-T32 processors as the program leaves them after a close,
    // each with a window of its own open; their ids in list order.
    QStringList saveThreeProcessors()
    {
        const uint16_t port = uitest::ClosedPort();
        const QStringList ids = testsupport::saveProcessors(m_app->projectPath(), kNames, kT32,
                                                            [port](JxKYRController &c, int i) {
            c.net->ip = L"127.0.0.1";
            c.net->port = port;
            JxKYRWindow &window = *c.CurrentMode->m_vecWindow.at(size_t(i) + 1);
            window.Window_Status = 1;
            window.Window_X = uint16_t(100 * (i + 1));
            window.Window_W = 320;
            window.Window_H = 200;
        });
        delete g_pProject;
        return ids;
    }

    // The window on the saved project, its start-up connect over (nothing
    // answers: it changes nothing).
    void startWindow(std::unique_ptr<MainWindow> &window)
    {
        window = uitest::ShowMainWindow(m_app->path(), true);
        QTRY_VERIFY_WITH_TIMEOUT(!window->workerRunning(), 10000);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        m_private = testsupport::enterPrivateNetwork({}, &m_why);
    }

    void init()
    {
        m_app = std::make_unique<TestAppFolder>();
        QVERIFY(m_app->ok());
    }

    void cleanup()
    {
        for (QWidget *top : QApplication::topLevelWidgets())
            top->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_COMPARE(KYRThread::LiveCount(), 0);
        delete g_pProject;
        m_app.reset();
    }

    void damagedFileCostsNothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        const char *reasons[] = {"文件内容不完整或已损坏", "文件不是UTF-8编码", "文件为空", "文件不是UTF-8编码",
                                 "文件超过16MB"};
        for (const char *file : {"project file", "controller file", "model capability file"}) {
            int i = 0;
            for (const char *kind : testsupport::kDamageKinds)
                QTest::newRow(qPrintable(QString("%1, %2").arg(file, kind)))
                    << QString(file) << QString(kind) << Text(reasons[i++]);
        }
    }
    void damagedFileCostsNothing()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QStringList ids = saveThreeProcessors();
        QCOMPARE(ids.size(), 3);
        QMap<QString, QByteArray> before;
        for (const QString &id : ids)
            before[id] = ReadFile(controllerFile(id));

        const QString damagedPath = file == "project file"      ? m_app->projectPath()
                                    : file == "controller file" ? controllerFile(ids[1])
                                                                : m_app->file("Configuration/KYR-T32.xml");
        QVERIFY(testsupport::damageFile(damagedPath, kind));
        const QByteArray damaged = ReadFile(damagedPath);
        // A model file is read once per run: this run starts now.
        InitDeviceCatalog(QStringToWString(m_app->path() + "/"));

        RecordingInformation boxes;
        auto window = uitest::ShowMainWindow(m_app->path(), true);
        QTRY_COMPARE(boxes.shown.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!window->workerRunning(), 10000);
        QCoreApplication::processEvents();

        // The operator is told which file, and why, once.
        const ShownBox box = boxes.shown.front();
        QCOMPARE(box.title, Text("提示"));
        QVERIFY2(box.text.startsWith(Text("以下文件无法读取，已原样保留，未作任何修改：")), qPrintable(box.text));
        QVERIFY2(box.text.contains(damagedPath + Text("（") + reason + Text("）")), qPrintable(box.text));
        const QString status = window->form()->label_tishi->text();
        QVERIFY2(status.startsWith(Text("文件无法读取：") + QFileInfo(damagedPath).fileName() + Text("（") + reason),
                 qPrintable(status));
        QCOMPARE(boxes.shown.size(), 1);
        if (kind == "cut in half")
            SaveArtifact(window.get(), "damaged-" + QString(file).replace(' ', '-'));

        // Every processor is in the project the window works on.
        QStringList listed;
        for (const auto &item : g_pProject->GetItems())
            listed << WStringToQString(item->id);
        listed.sort();
        QStringList expected = ids;
        expected.sort();
        QCOMPARE(listed, expected);

        // The close, as a window manager asks for it.
        QVERIFY(window->close());
        window.reset();

        // The damaged bytes are still on disk: in place, or renamed aside.
        if (file == "project file") {
            const QStringList aside =
                QDir(m_app->file("project")).entryList({"default.jxvppr.unreadable-*"}, QDir::Files);
            QCOMPARE(aside.size(), 1);
            const QString asidePath = m_app->file("project/" + aside.front());
            QVERIFY(ReadFile(asidePath) == damaged);
            QCOMPARE(boxes.shown.size(), 2);
            QVERIFY2(boxes.shown.at(1).text.contains(damagedPath) && boxes.shown.at(1).text.contains(asidePath),
                     qPrintable(boxes.shown.at(1).text));
        } else {
            QVERIFY(ReadFile(damagedPath) == damaged);
            QCOMPARE(boxes.shown.size(), 1);
        }
        // Every processor is still in the project file.
        QStringList saved = ListedIds(m_app->projectPath());
        saved.sort();
        QCOMPARE(saved, expected);
        // The other controller files keep their windows, crops, outputs and
        // user modes: they are as they were.
        for (const QString &id : ids) {
            if (file == "controller file" && id == ids[1])
                continue;
            QVERIFY2(ReadFile(controllerFile(id)) == before[id], qPrintable(id));
            const std::unique_ptr<JxKYRController> c = JxKYRProject::LoadKYR(QStringToWString(controllerFile(id)));
            QVERIFY(c);
            QCOMPARE(int(c->CurrentMode->m_vecWindow.size()), 16);
            QCOMPARE(int(c->CurrentMode->m_vecCrop.size()), 32);
            QCOMPARE(int(c->CurrentMode->m_vecOutput.size()), 2);
            QCOMPARE(int(c->UserModes.size()), 32);
            QCOMPARE(int(c->CurrentMode->m_vecWindow.at(ids.indexOf(id) + 1)->Window_X), 100 * (ids.indexOf(id) + 1));
        }
    }

    // A controller file gone from the folder: the operator is told, and the
    // processor's entry and name stay in the project through the close
    // (no file is made up for it).
    void missingControllerFileKeepsItsEntry()
    {
        const QStringList ids = saveThreeProcessors();
        QCOMPARE(ids.size(), 3);
        const QString gone = controllerFile(ids[1]);
        QVERIFY(QFile::remove(gone));

        RecordingInformation boxes;
        auto window = uitest::ShowMainWindow(m_app->path(), true);
        QTRY_COMPARE(boxes.shown.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!window->workerRunning(), 10000);
        QCoreApplication::processEvents();
        QVERIFY2(boxes.shown.front().text.contains(Text("视频处理器配置文件：") + gone + Text("（文件不存在）")),
                 qPrintable(boxes.shown.front().text));
        QCOMPARE(int(g_pProject->GetItemCount()), 3);

        QVERIFY(window->close());
        window.reset();
        QCOMPARE(ListedIds(m_app->projectPath()), ids);
        QVERIFY(QString::fromUtf8(ReadFile(m_app->projectPath())).contains(QString("custname=\"%1\"").arg(kNames[1])));
        QVERIFY(!QFile::exists(gone));
    }

    // A controller file another program wrote while the window was open is
    // not overwritten unseen: the close keeps the other program's bytes as
    // <file>.changed-<time>, writes the processor's own file in its place and
    // names both in a box.
    void fileChangedElsewhereIsKeptAtClose()
    {
        const QStringList ids = saveThreeProcessors();
        QCOMPARE(ids.size(), 3);
        RecordingInformation boxes;
        std::unique_ptr<MainWindow> window;
        startWindow(window);
        const QString changed = controllerFile(ids[1]);
        const QByteArray ours = ReadFile(changed);
        const QByteArray theirs = ours + "<!-- edited by another program -->\n";
        {
            QFile file(changed);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(theirs), qint64(theirs.size()));
        }
        const int shown = boxes.shown.size();

        QVERIFY(window->close());
        window.reset();
        QCOMPARE(ReadFile(changed), ours);
        const QStringList aside = QDir(m_app->file("project/kyrcontroller"))
                                      .entryList({ids[1] + ".jxvpct.changed-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        const QString asidePath = m_app->file("project/kyrcontroller/" + aside.front());
        QCOMPARE(ReadFile(asidePath), theirs);
        QCOMPARE(boxes.shown.size(), shown + 1);
        const QString text = boxes.shown.back().text;
        QVERIFY2(text.startsWith(Text("以下文件在程序运行期间被其他程序修改")), qPrintable(text));
        QVERIFY2(text.contains(changed + Text("（文件已被其他程序修改）\n改名为：") + asidePath), qPrintable(text));
        // Only that file was kept aside.
        QCOMPARE(QDir(m_app->file("project/kyrcontroller")).entryList({"*.changed-*"}, QDir::Files).size(), 1);
    }

    // A save that kept a controller file another program wrote, killed once
    // its own file was written whole but before the swap: the next start
    // finishes it before the files are read - the save's file takes the
    // path, the other program's is kept as <file>.changed-<time>, and the
    // start's box names both. A program running unguarded may not write the
    // folder: it leaves every file as it is, the waiting one too, and says
    // nothing of it.
    void saveCutShortIsFinishedAtStart_data()
    {
        QTest::addColumn<bool>("guarded");
        QTest::newRow("guarded: finished and named") << true;
        QTest::newRow("unguarded: left as it is") << false;
    }
    void saveCutShortIsFinishedAtStart()
    {
        QFETCH(bool, guarded);
        const QStringList ids = saveThreeProcessors();
        QCOMPARE(ids.size(), 3);
        const QString folder = m_app->file("project/kyrcontroller");
        const QString path = controllerFile(ids[1]);
        const QByteArray ours = ReadFile(path);
        // The other program's edit: a valid controller file, its window moved.
        QByteArray theirs = ours;
        QCOMPARE(theirs.count("Window_X=\"200\""), 1);
        theirs.replace("Window_X=\"200\"", "Window_X=\"260\"");
        QVERIFY(testsupport::writeFile(path, theirs));
        // The save's own file as the kill left it: named with the pid of a
        // process that is gone and with its own inode.
        const qint64 pid = uitest::EndedPid();
        QVERIFY(pid > 0);
        const QString written = folder + "/written";
        QVERIFY(testsupport::writeFile(written, ours));
        const QString waiting = testsupport::nameAsWaiting(written, path, "changed", pid);
        QVERIFY(!waiting.isEmpty());
        const QStringList before = uitest::Snapshot(m_app->file("project"));

        RecordingInformation boxes;
        RecordingChoice choice;
        MainWindowOptions options;
        options.appDir = m_app->path();
        options.saveProject = guarded;
        auto window = uitest::ShowMainWindow(options);
        QTRY_VERIFY_WITH_TIMEOUT(!window->workerRunning(), 10000);
        QCoreApplication::processEvents();

        if (!guarded) {
            QCOMPARE(ReadFile(waiting), ours);
            QCOMPARE(ReadFile(path), theirs);
            QCOMPARE(uitest::Snapshot(m_app->file("project")), before);
            QVERIFY(boxes.shown.isEmpty());
            QVERIFY(window->close());
            window.reset();
            QCOMPARE(choice.asked.size(), 0);
            QVERIFY(boxes.shown.isEmpty());
            QCOMPARE(uitest::Snapshot(m_app->file("project")), before);
            QCOMPARE(ReadFile(waiting), ours);
            return;
        }

        QTRY_COMPARE(boxes.shown.size(), 1);
        QCOMPARE(ReadFile(path), ours);
        QVERIFY(!QFile::exists(waiting));
        const QStringList aside = QDir(folder).entryList({ids[1] + ".jxvpct.changed-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        const QString asidePath = folder + "/" + aside.front();
        QCOMPARE(ReadFile(asidePath), theirs);
        const ShownBox box = boxes.shown.front();
        QCOMPARE(box.title, Text("提示"));
        QVERIFY2(box.text.startsWith(Text("以下文件在程序运行期间被其他程序修改")), qPrintable(box.text));
        QVERIFY2(box.text.contains(path + Text("（文件已被其他程序修改）\n改名为：") + asidePath), qPrintable(box.text));
        QVERIFY2(!box.text.contains(Text("无法读取")), qPrintable(box.text));
        // The window works on the save's file, not on the one kept aside.
        const JxKYRController *loaded = nullptr;
        for (const auto &item : g_pProject->GetItems())
            if (WStringToQString(item->id) == ids[1])
                loaded = item->controller.get();
        QVERIFY(loaded);
        QCOMPARE(int(loaded->CurrentMode->m_vecWindow.at(2)->Window_X), 200);

        // The close finds the file it read: nothing more is kept or said.
        QVERIFY(window->close());
        window.reset();
        QCOMPARE(choice.asked.size(), 0);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(ReadFile(path), ours);
        QCOMPARE(QDir(folder).entryList({"*.changed-*"}, QDir::Files), aside);
        QCOMPARE(QDir(folder).entryList({"*.swap-*"}, QDir::Files), QStringList());
    }

    // A file under the waiting name of a save's own file (the inode it names
    // its own, the pid a process that is gone) that no save of the operator
    // wrote: one cut in half, or a valid file of another user. The start
    // takes in neither: the path keeps the operator's file as it was (bytes,
    // inode, mode), the planted file stays under its name, and the start's
    // box names it as found and not used, with why, and says what the
    // operator may do with it - the box's only part, it still shows. The
    // close finds nothing to write or to say.
    void waitingFileNoSaveWroteIsLeftAndNamed_data()
    {
        QTest::addColumn<bool>("project");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<QString>("why");
        for (const char *word : {"changed", "unreadable"}) {
            QTest::newRow(qPrintable(QString("controller file, torn, as %1").arg(word)))
                << false << QString(word) << false << Text("文件不完整或已损坏");
            QTest::newRow(qPrintable(QString("controller file, another user's, as %1").arg(word)))
                << false << QString(word) << true << Text("文件属于另一个用户");
        }
        QTest::newRow("project file, torn, as changed") << true << "changed" << false << Text("文件不完整或已损坏");
        QTest::newRow("project file, another user's, as unreadable")
            << true << "unreadable" << true << Text("文件属于另一个用户");
    }
    void waitingFileNoSaveWroteIsLeftAndNamed()
    {
        QFETCH(bool, project);
        QFETCH(QString, word);
        QFETCH(bool, otherUser);
        QFETCH(QString, why);
        if (otherUser && ::geteuid() != 0)
            QSKIP("a file of another user needs a test that may give files to another user (root)");
        const QStringList ids = saveThreeProcessors();
        QCOMPARE(ids.size(), 3);
        const QString path = project ? m_app->projectPath() : controllerFile(ids[1]);
        const QByteArray ours = ReadFile(path);
        QByteArray planted = ours.left(ours.size() / 2);
        if (otherUser) {
            // Whole and of its kind: a window moved, a processor renamed.
            planted = ours;
            const QByteArray from = project ? kNames[1].toUtf8() : QByteArray("Window_X=\"200\"");
            QCOMPARE(planted.count(from), 1);
            planted.replace(from, project ? Text("别人的屏").toUtf8() : QByteArray("Window_X=\"260\""));
        }
        const QString made = QFileInfo(path).absolutePath() + "/made";
        QVERIFY(testsupport::writeFile(made, planted));
        if (otherUser)
            QCOMPARE(::chown(QFile::encodeName(made).constData(), 65533, 65533), 0);
        const qint64 pid = uitest::EndedPid();
        QVERIFY(pid > 0);
        const QString waiting = testsupport::nameAsWaiting(made, path, word, pid);
        QVERIFY(!waiting.isEmpty());
        const QStringList before = uitest::Snapshot(m_app->file("project"));

        RecordingInformation boxes;
        RecordingChoice choice;
        std::unique_ptr<MainWindow> window;
        startWindow(window);
        QTRY_COMPARE(boxes.shown.size(), 1);
        QCOMPARE(uitest::Snapshot(m_app->file("project")), before);
        QCOMPARE(ReadFile(path), ours);
        QCOMPARE(ReadFile(waiting), planted);
        const ShownBox box = boxes.shown.front();
        QCOMPARE(box.title, Text("提示"));
        QCOMPARE(box.text, Text("以下文件像是一次中断的保存留下的，但未被采用，已原样保留：\n") + waiting + Text("（") +
                               why +
                               Text("）\n本程序不会使用或删除这些文件。检查之后可以将它们删除；若其中某个文件正是需要的"
                                    "内容，可在关闭本程序后将它改名为原文件名（去掉名称中“.swap-”及其后的部分）。"));
        // The window works on the operator's files.
        QCOMPARE(int(g_pProject->GetItemCount()), 3);
        QCOMPARE(WStringToQString(std::next(g_pProject->GetItems().begin())->get()->custname), kNames[1]);
        QCOMPARE(int(std::next(g_pProject->GetItems().begin())->get()->controller->CurrentMode->m_vecWindow.at(2)
                         ->Window_X),
                 200);

        QVERIFY(window->close());
        window.reset();
        QCOMPARE(choice.asked.size(), 0);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(uitest::Snapshot(m_app->file("project")), before);
    }

    // The damaged project file restored while the window is open - a good
    // copy renamed into its place (as an editor's or a backup tool's save
    // does) or copied over it - is the operator's restored project, not the
    // damaged file: the close keeps it as default.jxvppr.changed-<time>,
    // writes the rebuilt project in its place and names both in the box;
    // nothing is called unreadable.
    void restoredProjectFileIsKeptAtClose_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::newRow("mv") << true;
        QTest::newRow("cp") << false;
    }
    void restoredProjectFileIsKeptAtClose()
    {
        QFETCH(bool, rename);
        const QStringList ids = saveThreeProcessors();
        QCOMPARE(ids.size(), 3);
        const QString path = m_app->projectPath();
        const QByteArray good = ReadFile(path);
        QVERIFY(QFile(path).resize(40));

        RecordingInformation boxes;
        std::unique_ptr<MainWindow> window;
        startWindow(window);
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY2(boxes.shown.front().text.contains(path), qPrintable(boxes.shown.front().text));
        if (rename) {
            const QString restored = m_app->file("restored.jxvppr");
            QFile copy(restored);
            QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(good) == good.size());
            copy.close();
            QCOMPARE(::rename(QFile::encodeName(restored).constData(), QFile::encodeName(path).constData()), 0);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(good), qint64(good.size()));
        }

        QVERIFY(window->close());
        window.reset();
        const QStringList aside = QDir(m_app->file("project")).entryList({"default.jxvppr.changed-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        const QString asidePath = m_app->file("project/" + aside.front());
        QCOMPARE(ReadFile(asidePath), good);
        QCOMPARE(QDir(m_app->file("project")).entryList({"*.unreadable-*"}, QDir::Files), QStringList());
        QCOMPARE(boxes.shown.size(), 2);
        const QString text = boxes.shown.back().text;
        QVERIFY2(text.startsWith(Text("以下文件在程序运行期间被其他程序修改")), qPrintable(text));
        QVERIFY2(text.contains(path + Text("（文件已被其他程序修改）\n改名为：") + asidePath), qPrintable(text));
        QVERIFY2(!text.contains(Text("无法读取")), qPrintable(text));
        // The rebuilt project took its place, every processor in it.
        QStringList saved = ListedIds(path);
        saved.sort();
        QStringList expected = ids;
        expected.sort();
        QCOMPARE(saved, expected);
    }

    // A controller file that cannot be written at the close is the file the
    // operator is told of, with why - not the project file, which was
    // written, as were the other processors' files.
    void unwritableControllerFileIsNamedAtClose()
    {
        const QStringList ids = saveThreeProcessors();
        QCOMPARE(ids.size(), 3);
        RecordingInformation boxes;
        std::unique_ptr<MainWindow> window;
        startWindow(window);
        // Something that is no file where the middle processor's file belongs.
        const QString blocked = controllerFile(ids[1]);
        QVERIFY(QFile::remove(blocked));
        QVERIFY(QDir().mkdir(blocked));
        QVERIFY(QFile::remove(m_app->projectPath()));

        RecordingChoice choice({1});   // 不保存退出
        QVERIFY(window->close());
        QCOMPARE(choice.asked.size(), 1);
        const QString text = choice.asked.front().text;
        QVERIFY2(text.startsWith(Text("保存工程文件失败！(1004)\n")), qPrintable(text));
        QVERIFY2(text.contains(Text("视频处理器配置文件：") + blocked + Text("（文件无法写入）")), qPrintable(text));
        QVERIFY2(!text.contains(m_app->projectPath()), qPrintable(text));
        QStringList saved = ListedIds(m_app->projectPath());
        QCOMPARE(saved, ids);
    }

    // A named pipe where a file of ours belongs (left by a tool, or a
    // mistake) is no file to read: the start goes on at once and names it,
    // instead of waiting for someone to write to the pipe.
    void namedPipeInsteadOfFile_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *file : {"project file", "controller file", "model capability file"})
            QTest::newRow(file) << QString(file);
    }
    void namedPipeInsteadOfFile()
    {
        QFETCH(QString, file);
        const QStringList ids = saveThreeProcessors();
        QCOMPARE(ids.size(), 3);
        const QString pipePath = file == "project file"      ? m_app->projectPath()
                                 : file == "controller file" ? controllerFile(ids[1])
                                                             : m_app->file("Configuration/KYR-T32.xml");
        QVERIFY(QFile::remove(pipePath));
        // Should the start wait on the pipe after all, a writer lets it go
        // on, late, and the pipe tells: the test fails rather than hangs.
        auto pipe = std::make_unique<testsupport::NamedPipe>(pipePath);
        QVERIFY(pipe->made());
        InitDeviceCatalog(QStringToWString(m_app->path() + "/"));

        RecordingInformation boxes;
        auto window = uitest::ShowMainWindow(m_app->path(), true);
        QTRY_COMPARE_WITH_TIMEOUT(boxes.shown.size(), 1, 30000);
        // Nobody was left waiting to read the pipe, however long the start took.
        const int waited = pipe->readersMet();
        QTRY_VERIFY_WITH_TIMEOUT(!window->workerRunning(), 30000);
        pipe.reset();
        QCOMPARE(waited, 0);
        const QString text = boxes.shown.front().text;
        QVERIFY2(text.contains(pipePath + Text("（文件无法打开）")), qPrintable(text));
        QCOMPARE(int(g_pProject->GetItemCount()), 3);

        QVERIFY(window->close());
        window.reset();
        QStringList saved = ListedIds(m_app->projectPath());
        saved.sort();
        QStringList expected = ids;
        expected.sort();
        QCOMPARE(saved, expected);
        // The pipe is still there, in place or renamed aside.
        const QDir folder = QFileInfo(pipePath).dir();
        const QStringList names = folder.entryList({QFileInfo(pipePath).fileName() + "*"}, QDir::System | QDir::Files);
        int pipes = 0;
        for (const QString &name : names) {
            struct stat st{};
            if (::lstat(QFile::encodeName(folder.filePath(name)).constData(), &st) == 0 && S_ISFIFO(st.st_mode))
                ++pipes;
        }
        QVERIFY2(pipes == 1, qPrintable(names.join(',')));
    }

    // A file out of reach - a symbolic link that leads to itself - is a
    // file that cannot be read, not a missing one: the start names it and
    // keeps every processor; the close leaves the link (in place, or renamed
    // aside when the project file was rebuilt) and every processor in the
    // project file. Rebuilt, each processor is named as its controller file
    // names it.
    void linkLoopInsteadOfFile_data()
    {
        QTest::addColumn<QString>("file");
        for (const char *file : {"project file", "controller file", "model capability file"})
            QTest::newRow(file) << QString(file);
    }
    void linkLoopInsteadOfFile()
    {
        QFETCH(QString, file);
        const QStringList ids = saveThreeProcessors();
        QCOMPARE(ids.size(), 3);
        const QString loopPath = file == "project file"      ? m_app->projectPath()
                                 : file == "controller file" ? controllerFile(ids[1])
                                                             : m_app->file("Configuration/KYR-T32.xml");
        QVERIFY(testsupport::damageFile(loopPath, "link loop"));
        InitDeviceCatalog(QStringToWString(m_app->path() + "/"));

        RecordingInformation boxes;
        auto window = uitest::ShowMainWindow(m_app->path(), true);
        QTRY_COMPARE(boxes.shown.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!window->workerRunning(), 10000);
        const QString text = boxes.shown.front().text;
        QVERIFY2(text.contains(loopPath + Text("（文件无法打开）")), qPrintable(text));
        QCOMPARE(int(g_pProject->GetItemCount()), 3);
        for (const auto &item : g_pProject->GetItems()) {
            const QString name = WStringToQString(item->custname);
            const QString stored = kNames[ids.indexOf(WStringToQString(item->id))];
            QVERIFY2(name == (file == "project file" ? QStringLiteral("KYR-T32") : stored), qPrintable(name));
        }

        QVERIFY(window->close());
        window.reset();
        QStringList saved = ListedIds(m_app->projectPath());
        saved.sort();
        QStringList expected = ids;
        expected.sort();
        QCOMPARE(saved, expected);
        const QDir folder = QFileInfo(loopPath).dir();
        const QStringList links =
            folder.entryList({QFileInfo(loopPath).fileName() + "*"}, QDir::System | QDir::AllEntries);
        int kept = 0;
        for (const QString &name : links)
            if (QFileInfo(folder.filePath(name)).isSymLink())
                ++kept;
        QVERIFY2(kept == 1, qPrintable(links.join(',')));
    }

    // The box that asks what to do when the save at the close fails, as the
    // operator gets it: Escape and the box's own close are 取消. The window
    // stays open with everything it had, and a later close saves it all.
    void saveFailureBoxCancels_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("title bar close") << false;
    }
    void saveFailureBoxCancels()
    {
        QFETCH(bool, escape);
        const QStringList ids = saveThreeProcessors();
        QCOMPARE(ids.size(), 3);
        RecordingInformation boxes;
        auto window = uitest::ShowMainWindow(m_app->path(), true);
        QTRY_VERIFY_WITH_TIMEOUT(!window->workerRunning(), 10000);
        // A file where the project folder belongs: nothing can be saved.
        const QString folder = m_app->file("project");
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        // The real box: answered by a key or a close, as the operator would.
        QString asked, escapeButton;
        bool ignored = false;
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (asked.isEmpty()) {
                asked = box->text();
                escapeButton = box->escapeButton() ? box->escapeButton()->text() : QString();
                SaveArtifact(box, QStringLiteral("save-failure-box"));
                if (escape)
                    QTest::keyClick(box, Qt::Key_Escape);
                else
                    box->close();
                return;
            }
            // Still open: the box did not take the key or the close. Answer
            // 取消 by its button, so the test fails instead of hanging.
            ignored = true;
            for (QAbstractButton *button : box->buttons())
                if (button->text() == Text("取消"))
                    button->click();
        });
        answer.start();
        const bool closed = window->close();
        answer.stop();

        QVERIFY2(asked.startsWith(Text("保存工程文件失败！")), qPrintable(asked));
        QCOMPARE(escapeButton, Text("取消"));
        QVERIFY(!ignored);
        QVERIFY(!closed);
        QVERIFY(window->isVisible());
        QCOMPARE(int(g_pProject->GetItemCount()), 3);

        // The folder is back: the next close saves every processor.
        QVERIFY(QFile::remove(folder));
        QVERIFY(window->close());
        window.reset();
        QStringList saved = ListedIds(m_app->projectPath());
        saved.sort();
        QStringList expected = ids;
        expected.sort();
        QCOMPARE(saved, expected);
        QCOMPARE(boxes.shown.size(), 0);
    }

    // Ordinary files start without a word about files.
    void ordinaryFilesSayNothing()
    {
        const QStringList ids = saveThreeProcessors();
        QCOMPARE(ids.size(), 3);
        RecordingInformation boxes;
        auto window = uitest::ShowMainWindow(m_app->path(), true);
        QTRY_VERIFY_WITH_TIMEOUT(!window->workerRunning(), 10000);
        QCoreApplication::processEvents();
        QVERIFY(boxes.shown.isEmpty());
        QVERIFY(!window->form()->label_tishi->text().contains(Text("无法读取")));
        QVERIFY(window->close());
        QVERIFY(boxes.shown.isEmpty());
    }
};

QTEST_MAIN(DamagedFilesTest)
#include "damagedfiles_test.moc"
