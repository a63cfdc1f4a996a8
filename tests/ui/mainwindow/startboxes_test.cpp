// Where the boxes a start shows stand: the start shows its window maximised
// (as StartKYRApplication does), and a box it shows about the project's
// files - the files a save cut short left and the start did not use, the
// files it could not read - stands centred over that window, as every other
// box of the program does. Qt's own message box, as the program shows it:
// its lines are long, so it wraps them and takes another size as it shows.
//
// Offscreen the screen is 800 x 600; the suite runs this once more on an X
// server of a 1366 x 768 laptop's screen (tests/CMakeLists.txt), where the
// boxes are grabbed as start_box_<row>_1366x768, and with the window
// behind as start_box_<row>_1366x768_screen.

#include "ui/common/ResourcePaths.h"
#include "ui/common/ScreenFit.h"
#include "ui/dialogs/DialogBehaviour.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"
#include "ui/support/AppFolder.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ProgramProcess.h"
#include "ui/workers/WorkerOwner.h"

#include "support/PrivateNetwork.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Watches, while the start's event loop runs, for Qt's own message box (the
// program's information service, not a double): where it stands once the
// window system shows it, its text, a grab of it; then answers it with OK.
class BoxWatch : public QObject
{
public:
    explicit BoxWatch(const QString &artifact) : m_artifact(artifact)
    {
        connect(&m_poll, &QTimer::timeout, this, [this] { look(); });
        m_poll.start(5);
    }

    int seen = 0;
    QRect frame;
    QString text;

private:
    void look()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(top);
            if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed())
                continue;
            if (++seen == 1) {
                frame = box->frameGeometry();
                text = box->text();
                SaveArtifact(box, m_artifact);
                // On an X server, the box over the window as the screen shows them.
                if (QGuiApplication::platformName() == QLatin1String("xcb"))
                    QGuiApplication::primaryScreen()->grabWindow(0).save(ArtifactPath(m_artifact + "_screen"));
            }
            box->done(QMessageBox::Ok);
        }
    }

    QString m_artifact;
    QTimer m_poll;
};

} // namespace

class StartBoxesTest : public QObject
{
    Q_OBJECT

    bool m_private = false;
    std::string m_why;
    std::unique_ptr<TestAppFolder> m_app;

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
        if (kind == "waiting file not used") {
            // A torn copy under the waiting name of a save's own file, the
            // pid in its name a process that has ended: no save wrote it.
            const QString made = m_app->file("project/kyrcontroller/made");
            QFile file(controller);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(testsupport::writeFile(made, file.readAll().left(int(file.size() / 2))));
            QVERIFY(!testsupport::nameAsWaiting(made, controller, "changed", uitest::EndedPid()).isEmpty());
        } else {
            QVERIFY(testsupport::damageFile(controller, "cut in half"));
        }

        const QString artifact = QStringLiteral("start_box_%1%2")
                                     .arg(QString::fromLatin1(QTest::currentDataTag()),
                                          QGuiApplication::platformName() == QLatin1String("xcb")
                                              ? QStringLiteral("_%1x%2")
                                                    .arg(QGuiApplication::primaryScreen()->size().width())
                                                    .arg(QGuiApplication::primaryScreen()->size().height())
                                              : QString());
        BoxWatch watch(artifact);
        MainWindowOptions options;
        options.appDir = m_app->path();
        // As the program's start shows its window.
        auto window = std::make_unique<MainWindow>(nullptr, options);
        window->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(watch.seen > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!window->workerRunning(), 20000);
        QCoreApplication::processEvents();
        QCOMPARE(watch.seen, 1);
        QVERIFY2(watch.text.startsWith(opening), qPrintable(watch.text));

        // Centred over the window as it stands, as far as the screen's room
        // allows; a common title bar reckoned with where the window system
        // had told no frame.
        const QRect area = UsableArea(window.get());
        const QRect over = window->frameGeometry();
        QVERIFY2(window->windowState() & Qt::WindowMaximized, "the window is not maximised");
        const QPoint offCentre = watch.frame.center() - over.center();
        const int slack = kTitleBarAllowance / 2 + 2;
        const QString where = QStringLiteral("box %1,%2 %3x%4 over window %5,%6 %7x%8")
                                  .arg(watch.frame.x())
                                  .arg(watch.frame.y())
                                  .arg(watch.frame.width())
                                  .arg(watch.frame.height())
                                  .arg(over.x())
                                  .arg(over.y())
                                  .arg(over.width())
                                  .arg(over.height());
        QVERIFY2(watch.frame.width() <= area.width(), qPrintable(where));
        QVERIFY2(qAbs(offCentre.x()) <= 2, qPrintable(where));
        if (watch.frame.height() + slack <= area.height())
            QVERIFY2(qAbs(offCentre.y()) <= slack || watch.frame.top() == area.top(), qPrintable(where));
        else
            QVERIFY2(qAbs(watch.frame.top() - area.top()) <= slack, qPrintable(where));
        qInfo("%s", qPrintable(where));
    }
};

QTEST_MAIN(StartBoxesTest)
#include "startboxes_test.moc"
