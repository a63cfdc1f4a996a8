// Where the boxes a start shows stand, and that they fit the screen: the
// start shows its window maximised (as StartKYRApplication does), and a box
// it shows - about the project's files (the files a save cut short left and
// the start did not use, a thousand a live writer may still be writing, the
// files it could not read), or about a folder it cannot lock - stands
// centred over that window, as every other box of the program does; so
// does a box shown later, and one at the close that names 300 files kept
// aside. Each lies inside the screen, and a click at its button's place
// answers it. Qt's own message box, as the program shows it.
//
// Offscreen the screen is 800 x 600 and the window maximised at once; the
// suite runs this once more on X servers (tests/CMakeLists.txt): of a
// 1366 x 768 laptop's screen without a window manager, where nothing ever
// maximises the window (a box stands over the room it is maximised to),
// and under openbox at 1366 x 768, 1920 x 1080 and 1024 x 600, which
// maximises the window after the start asked and frames every window;
// there the click is the X server's pointer's, and a box's centre stands
// within 30 px of the maximised window's. The boxes are grabbed as
// start_box_<row>_<screen>, with the whole screen as ..._screen.

#include "ui/common/ResourcePaths.h"
#include "ui/common/ScreenFit.h"
#include "ui/common/UiServices.h"
#include "ui/dialogs/DialogBehaviour.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"
#include "ui/program/ProgramInstance.h"
#include "ui/support/AppFolder.h"
#include "ui/support/BoundedWait.h"
#include "ui/support/BoxOnScreen.h"
#include "ui/support/ProgramProcess.h"
#include "ui/workers/WorkerOwner.h"

#include "support/PrivateNetwork.h"
#include "support/TestSupport.h"
#include "support/WriterProcess.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <memory>

using namespace uitest;

namespace {

QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// How far a box's centre may stand from the window's where a window manager
// frames it: the frame of a box not yet shown is a guess.
constexpr int kManagedSlack = 30;

// Where the maximised window stands once the window system made it so: on
// a window manager, its frame once the manager maximised it (a hang guard
// where it never does); offscreen it is maximised at once; on an X server
// without one nothing maximises it: the room it is maximised to.
QRect MaximisedWindow(const QWidget *window)
{
    if (OnXServer() && WindowManager().isEmpty())
        return UsableArea(window);
    if (!WindowManager().isEmpty())
        WaitUntil([window] { return FrameOnScreen(window).size() == UsableArea(window).size(); }, 20000);
    return FrameOnScreen(window);
}

// Where box stands from over's centre, and whether within what the screen
// allows; empty where it does.
QString OffCentre(const SeenBox &box, const QRect &over)
{
    const QPoint off = box.frame.center() - over.center();
    const QString where = QStringLiteral("box %1,%2 %3x%4 over window %5,%6 %7x%8")
                              .arg(box.frame.x())
                              .arg(box.frame.y())
                              .arg(box.frame.width())
                              .arg(box.frame.height())
                              .arg(over.x())
                              .arg(over.y())
                              .arg(over.width())
                              .arg(over.height());
    // Without a window manager a common title bar was reckoned with where
    // none came; under one, the frame a box not shown yet will get.
    const bool managed = !WindowManager().isEmpty();
    const int slackX = managed ? kManagedSlack : 2;
    const int slackY = managed ? kManagedSlack : kTitleBarAllowance / 2 + 2;
    if (qAbs(off.x()) > slackX)
        return where;
    // A box as tall as the room goes as high as it can.
    if (qAbs(off.y()) > slackY && !(box.frame.height() + slackY > box.area.height() && box.frame.top() - box.area.top() <= slackY))
        return where;
    qInfo("%s", qPrintable(where));
    return QString();
}

} // namespace

class StartBoxesTest : public QObject
{
    Q_OBJECT

    bool m_private = false;
    std::string m_why;
    std::unique_ptr<TestAppFolder> m_app;

    // The window of a start on the test's folder, as the program's start
    // shows it; for an unguarded start with the folder's claim, whose box
    // it serves.
    std::unique_ptr<MainWindow> start(ProgramInstance *instance = nullptr)
    {
        MainWindowOptions options;
        options.appDir = m_app->path();
        if (instance) {
            options.saveProject = false;
            options.folder = instance;
        }
        auto window = std::make_unique<MainWindow>(nullptr, options);
        window->showMaximized();
        if (instance)
            instance->serve(window.get());
        return window;
    }

    QString artifact() const
    {
        return QStringLiteral("start_box_%1_%2")
            .arg(QString::fromLatin1(QTest::currentDataTag()), ScreenName())
            .replace(QLatin1Char(' '), QLatin1Char('_'));
    }

private slots:
    void initTestCase()
    {
        // The start-up connect stays in this namespace.
        m_private = testsupport::enterPrivateNetwork({}, &m_why);
        // As the program's start: boxes open over the main window, in the
        // program's font.
        InstallDialogBehaviour(*qApp);
        ApplyFontSubstitutions();
        ApplyStyleSheet(*qApp, QString::fromUtf8(ResourcePaths::StyleSheet));
    }

    void init()
    {
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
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
        g_pProject = nullptr;
        m_app.reset();
    }

    void boxStandsOverTheMaximisedWindow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("opening");
        QTest::newRow("waiting_file") << "waiting file not used"
                                      << Text("以下文件像是一次中断的保存留下的，但未被采用，已原样保留：");
        QTest::newRow("unreadable_file") << "unreadable file" << Text("以下文件无法读取，已原样保留，未作任何修改：");
        QTest::newRow("waiting_files_of_a_live_writer")
            << "1000 waiting files of a live writer" << Text("以下文件可能属于一次仍在进行的保存，已原样保留：");
        QTest::newRow("unguarded") << "unguarded" << Text("程序文件夹无法锁定，在能锁定之前不会保存工程：");
    }
    void boxStandsOverTheMaximisedWindow()
    {
        QFETCH(QString, kind);
        QFETCH(QString, opening);
        // Two processors at an address where nothing listens.
        const uint16_t port = uitest::ClosedPort();
        const QStringList ids = testsupport::saveProcessors(
            m_app->projectPath(), {Text("左屏"), Text("右屏")}, 27730, [port](JxKYRController &c, int) {
                c.net->ip = L"127.0.0.1";
                c.net->port = port;
            });
        QCOMPARE(ids.size(), 2);
        delete g_pProject;
        g_pProject = nullptr;
        const QString controller = m_app->file("project/kyrcontroller/" + ids[1] + ".jxvpct");
        std::unique_ptr<testsupport::WriterProcess> writer;
        std::unique_ptr<ProgramInstance> instance;
        int waiting = 0;
        if (kind == "waiting file not used") {
            // A torn copy under the waiting name of a save's own file, the
            // pid in its name a process that has ended: no save wrote it.
            const QString made = m_app->file("project/kyrcontroller/made");
            QFile file(controller);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(testsupport::writeFile(made, file.readAll().left(int(file.size() / 2))));
            QVERIFY(!testsupport::nameAsWaiting(made, controller, "changed", uitest::EndedPid()).isEmpty());
        } else if (kind == "1000 waiting files of a live writer") {
            // A process of this user that started before them may still be
            // writing them: each stays, named with it.
            writer = std::make_unique<testsupport::WriterProcess>(testsupport::WriterProcess::Runs);
            QVERIFY2(writer->pid() > 0, qPrintable(writer->why()));
            const QString made = m_app->file("project/kyrcontroller/made");
            for (waiting = 0; waiting < 1000; ++waiting) {
                QVERIFY(testsupport::writeFile(made, "<jxkyr>"));
                QVERIFY(!testsupport::nameAsWaiting(made, controller, "changed", writer->pid()).isEmpty());
            }
        } else if (kind == "unguarded") {
            // No lock can be made in the folder: "project" is a file.
            QVERIFY(QDir(m_app->file("project")).removeRecursively());
            QVERIFY(testsupport::writeFile(m_app->file("project"), "not a folder"));
            instance = std::make_unique<ProgramInstance>(m_app->path());
            QCOMPARE(instance->claim(), ProgramInstance::Claim::Unguarded);
        } else {
            QVERIFY(testsupport::damageFile(controller, "cut in half"));
        }

        BoxClicker clicker(QString(), artifact());
        auto window = start(instance.get());
        QVERIFY2(WaitUntil([&] { return clicker.seen > 0; }, 60000), "no box came");
        QVERIFY2(WaitUntil([&] { return !window->workerRunning(); }, 60000), "the start-up connect did not end");
        QCoreApplication::processEvents();
        QVERIFY2(clicker.failure.isEmpty(), qPrintable(clicker.failure));
        QCOMPARE(clicker.seen, 1);
        const SeenBox &box = clicker.box;
        QVERIFY2(box.text.startsWith(opening), qPrintable(box.text));
        if (waiting > 0)
            QCOMPARE(box.text.count(Text("（可能仍在被进程 %1 写入）").arg(writer->pid())), waiting);
        QVERIFY2(OffScreen(box).isEmpty(), qPrintable(OffScreen(box)));
        QVERIFY2(window->windowState() & Qt::WindowMaximized, "the window is not maximised");
        const QRect over = MaximisedWindow(window.get());
        QVERIFY2(OffCentre(box, over).isEmpty(), qPrintable(OffCentre(box, over)));

        // A box shown later, over the window as it stands then.
        clicker.stop();
        BoxClicker later(QString(), artifact() + QStringLiteral("_later"));
        QTimer::singleShot(0, window.get(), [&window] {
            ShowInformation(window.get(), Text("正在与视频处理器通讯，是否停止并关闭当前页面？"));
        });
        QVERIFY2(WaitUntil([&] { return later.seen > 0; }, 60000), "the later box did not come");
        QCoreApplication::processEvents();
        QVERIFY2(later.failure.isEmpty(), qPrintable(later.failure));
        QVERIFY2(OffScreen(later.box).isEmpty(), qPrintable(OffScreen(later.box)));
        QVERIFY2(OffCentre(later.box, over).isEmpty(), qPrintable(OffCentre(later.box, over)));
    }

    // A close that keeps 300 controller files aside - another program
    // changed each while the window was open - names them all in one box,
    // which fits the screen and is answered by a click; the window closes.
    void closeKeepingFilesAside()
    {
        const uint16_t port = uitest::ClosedPort();
        QStringList names;
        // 300 and the current processor's (the last), which is left alone.
        for (int i = 0; i < 301; ++i)
            names << Text("屏%1").arg(i);
        const QStringList ids =
            testsupport::saveProcessors(m_app->projectPath(), names, 27730, [port](JxKYRController &c, int) {
                c.net->ip = L"127.0.0.1";
                c.net->port = port;
            });
        QCOMPARE(ids.size(), 301);
        delete g_pProject;
        g_pProject = nullptr;
        auto window = start();
        QVERIFY2(WaitUntil([&] { return !window->workerRunning() && window->isVisible(); }, 60000),
                 "the start-up connect did not end");
        for (const QString &id : ids.mid(0, 300)) {
            QFile file(m_app->file("project/kyrcontroller/" + id + ".jxvpct"));
            QVERIFY(file.open(QIODevice::Append));
            QVERIFY(file.write("<!-- changed by another program -->\n") > 0);
        }
        const QRect over = MaximisedWindow(window.get());
        BoxClicker clicker(QString(), QStringLiteral("close_box_kept_aside_%1").arg(ScreenName()));
        QVERIFY(window->close());
        QVERIFY2(clicker.failure.isEmpty(), qPrintable(clicker.failure));
        QVERIFY2(clicker.seen == 1, qPrintable(QStringLiteral("%1 boxes at the close").arg(clicker.seen)));
        const SeenBox &box = clicker.box;
        QVERIFY2(box.text.startsWith(Text("以下文件在程序运行期间被其他程序修改")), qPrintable(box.text.left(200)));
        QCOMPARE(box.text.count(Text("改名为：")), 300);
        QVERIFY2(OffScreen(box).isEmpty(), qPrintable(OffScreen(box)));
        QVERIFY2(OffCentre(box, over).isEmpty(), qPrintable(OffCentre(box, over)));
        QVERIFY(!window->isVisible());
    }
};

QTEST_MAIN(StartBoxesTest)
#include "startboxes_test.moc"
