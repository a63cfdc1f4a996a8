// The operator's terminal stays quiet: the program's diagnostic messages go
// through logging categories whose debug output is off unless a developer
// turns it on, the core's lines (transfers, a refused TCP connect) join them,
// and the program itself, started on the demo processor, prints nothing.
#include "Protocol/Common/DebugLog.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/JxTcpPeer.h"
#include "ui/common/Logging.h"
#include "ui/support/DemoProcessor.h"

#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <string>

namespace {

// Every message Qt hands out while a capture lives: "category|text".
QStringList *g_captured = nullptr;

void Capture(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (g_captured)
        *g_captured << QString::fromLatin1(context.category ? context.category : "") + QLatin1Char('|') + text;
}

class MessageCapture
{
public:
    MessageCapture()
    {
        g_captured = &messages;
        m_previous = qInstallMessageHandler(Capture);
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(m_previous);
        g_captured = nullptr;
    }
    QStringList messages;

private:
    QtMessageHandler m_previous = nullptr;
};

// One message of every level a developer might leave, in every category, and
// a line of the core.
void SayEverything()
{
    for (const QLoggingCategory *category : {&lcShell(), &lcWorker(), &lcCanvas(), &lcDialogs(), &lcCore()}) {
        qCDebug((*category)) << "debug";
        qCInfo((*category)) << "info";
    }
    DebugLine("core line");
}

} // namespace

class QuietTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
            QSKIP("QT_LOGGING_RULES is set: the default rules are not what this test runs under");
        InstallCoreLogging();
    }

    void cleanup() { QLoggingCategory::setFilterRules(QString()); }

    void silentByDefault()
    {
        MessageCapture capture;
        SayEverything();
        QCOMPARE(capture.messages, QStringList());
        // Warnings still reach the terminal.
        qCWarning(lcWorker) << "a worker failed";
        QCOMPARE(capture.messages, QStringList({"kyr.worker|a worker failed"}));
    }

    // A developer's rule turns the categories on, the core's lines included.
    void turnedOnByRules_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all") << "kyr.*.debug=true"
                             << QStringList({"kyr.shell|debug", "kyr.worker|debug", "kyr.canvas|debug",
                                             "kyr.dialogs|debug", "kyr.core|debug", "kyr.core|core line"});
        QTest::newRow("canvas only") << "kyr.canvas.debug=true" << QStringList({"kyr.canvas|debug"});
        QTest::newRow("core info and debug") << "kyr.core.info=true\nkyr.core.debug=true"
                                             << QStringList({"kyr.core|debug", "kyr.core|info", "kyr.core|core line"});
    }
    void turnedOnByRules()
    {
        QFETCH(QString, rules);
        QFETCH(QStringList, expected);
        QLoggingCategory::setFilterRules(rules);
        MessageCapture capture;
        SayEverything();
        QCOMPARE(capture.messages, expected);
    }

    // A refused TCP connect says so only in the core's category.
    void refusedConnectIsACoreLine()
    {
        std::string why;
        if (!uitest::enterOwnNetwork(&why))
            QSKIP(why.c_str());
        uitest::EmulatedProcessor processor;
        QVERIFY(processor.startFile(std::string(KYR_SOURCE_DIR) + "/tools/demo/demo-processor.txt"));
        const uint16_t closed = testsupport::closedTcpPort(processor.emulator());
        QLoggingCategory::setFilterRules(QStringLiteral("kyr.core.debug=true"));
        MessageCapture capture;
        JxTcpPeer peer;
        QCOMPARE(peer.Connect("127.0.0.1", closed, 2), RC_TRANSPORT_ERROR);
        QCOMPARE(capture.messages, QStringList({"kyr.core|TCP connect to select to FD_ISSET failed"}));
    }

    // The program on the demo run's processor: it starts, connects, reads
    // everything, shows its window and prints nothing at all.
    void programPrintsNothing()
    {
        std::string why;
        if (!uitest::enterOwnNetwork(&why))
            QSKIP(why.c_str());
        uitest::DemoProcessor demo;
        QVERIFY2(demo.start(&why), why.c_str());
        const QString program = demo.app->file(QStringLiteral("KYRVurezivPro"));
        QVERIFY(QFile::copy(QStringLiteral(KYR_PROGRAM), program));

        QTemporaryDir user;
        QVERIFY(QDir(user.path()).mkpath(QStringLiteral("runtime")));
        QFile::setPermissions(user.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), user.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), user.filePath(QStringLiteral("share")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), user.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("PATH"), QStringLiteral("/nonexistent"));   // no MIME update left running
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(user.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, QStringList());
        QVERIFY(process.waitForStarted(10000));

        // The connect at start reads the custom names last.
        QTRY_VERIFY_WITH_TIMEOUT(demo.processor.dev().requests().size() > 10, 30000);
        QTest::qWait(2000);
        QCOMPARE(process.state(), QProcess::Running);
        const QByteArray printed = process.readAll();
        process.terminate();
        // The end waits for the connect's exchange under way and saves: a
        // hang guard that fits a busy machine.
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(printed.isEmpty(), printed.constData());
        demo.stop();
    }
};

QTEST_MAIN(QuietTest)
#include "quiet_test.moc"
