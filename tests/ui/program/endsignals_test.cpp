// The real program, started as a process on a scratch folder in a network of
// the test's own, told to end by a signal as a desktop or a terminal does:
// SIGTERM, SIGHUP and SIGINT save what the processor reported since the
// start and end with status 0; a connect still reading is stopped first; a
// SIGKILL in the middle of that save leaves each file whole, old or new.
#include "JxCore/JxKYRProject.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "JxCore/Records/JxKYRParameter.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/program/AppStartup.h"
#include "ui/program/EndSignals.h"
#include "ui/program/ProgramInstance.h"
#include "ui/support/HeldAnswer.h"

#include "emulator/Emulator.h"
#include "support/PrivateNetwork.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// The program's diagnostic line as it takes an end signal, written just
// before it asks every operation to stop.
const char kEnding[] = "kyr.shell: ending: stopping every operation";
// Its line once every operation has stopped and the project was saved.
const char kEndedSaved[] = "kyr.shell: ended: operations stopped, the project saved\n";
// Its line as it has taken its folder's lock, before it makes its window.
const char kOwned[] = "kyr.shell: program folder owned";

// A socket of a socket pair: local, with no name, connected to another.
bool IsUnnamedPairSocket(int fd)
{
    sockaddr_un address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0 || address.sun_family != AF_UNIX ||
        length != sizeof(sa_family_t))
        return false;
    length = sizeof address;
    return ::getpeername(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0 && length == sizeof(sa_family_t);
}

bool Readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// Waits (polling every millisecond, up to guardMs) until the kernel reports
// that process pid has a handler for signal; false when it ended first or
// the guard ran out.
bool CatchesSignal(pid_t pid, int signal, int guardMs)
{
    const QString status = QStringLiteral("/proc/%1/status").arg(pid);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < guardMs) {
        QFile file(status);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (line.startsWith("SigCgt:") && (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1)
                return true;
        }
        QThread::msleep(1);
    }
    return false;
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Kills pid with SIGKILL the moment a file whose name holds ".tmp-" appears
// in one of the folders (a save has begun writing), or never.
class KillAtFirstTemporary
{
public:
    KillAtFirstTemporary(const QStringList &folders, qint64 pid) : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        for (const QString &folder : folders)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
        m_thread = std::thread([this, pid] { watch(pid); });
    }
    ~KillAtFirstTemporary()
    {
        m_done = true;
        m_thread.join();
        ::close(m_fd);
    }
    bool killed() const { return m_killed; }

private:
    void watch(qint64 pid)
    {
        alignas(inotify_event) char buffer[4096];
        while (!m_done) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && std::strstr(event->name, ".tmp-") && !m_killed) {
                    ::kill(pid_t(pid), SIGKILL);
                    m_killed = true;
                }
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    int m_fd;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_killed{false};
    std::thread m_thread;
};

} // namespace

class EndSignalsTest : public QObject
{
    Q_OBJECT

    bool m_private = false;
    std::string m_why;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<emu::Emulator> m_emu;
    int m_tcp = -1;
    QString m_appDir;
    QString m_controllerFile;
    QByteArray m_oldController;
    QByteArray m_oldProject;
    std::unique_ptr<QProcess> m_program;
    QByteArray m_output;

    QString projectFile() const { return m_appDir + QStringLiteral("/project/default.jxvppr"); }

    // The demo processor, and a scratch program folder whose project (made
    // by our own project code) reaches it over TCP; nothing read from it yet.
    void prepare()
    {
        if (!m_private)
            QSKIP(("needs a network namespace of its own: " + m_why).c_str());
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_appDir = m_root->filePath(QStringLiteral("app"));
        QVERIFY(QDir().mkpath(m_appDir + QStringLiteral("/Configuration")));
        QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("xdg"))));
        QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("cwd"))));
        QVERIFY(QFile::copy(QStringLiteral(KYR_PROGRAM), m_appDir + QStringLiteral("/KYRVurezivPro")));
        for (const QString &xml : QDir(QStringLiteral(KYR_CONFIGURATION_DIR)).entryList({QStringLiteral("*.xml")}))
            QVERIFY(QFile::copy(QStringLiteral(KYR_CONFIGURATION_DIR "/") + xml,
                                m_appDir + QStringLiteral("/Configuration/") + xml));

        m_emu = std::make_unique<emu::Emulator>(1);
        std::string error;
        QVERIFY2(m_emu->device().loadFixture(std::string(KYR_SOURCE_DIR) + "/tools/demo/demo-processor.txt", &error),
                 error.c_str());
        m_tcp = m_emu->openTcp();
        QVERIFY(m_tcp >= 0);
        QProcess tool;
        tool.start(QFileInfo(QStringLiteral(KYR_PROGRAM)).absolutePath() + QStringLiteral("/kyr-demo-project"),
                   {m_appDir, QString::number(m_emu->port(m_tcp))});
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);
        const QStringList controllers = QDir(m_appDir + QStringLiteral("/project/kyrcontroller")).entryList(QDir::Files);
        QCOMPARE(controllers.size(), 1);
        m_controllerFile = m_appDir + QStringLiteral("/project/kyrcontroller/") + controllers.first();
        m_oldController = FileBytes(m_controllerFile);
        m_oldProject = FileBytes(projectFile());
        QVERIFY(!m_oldController.isEmpty() && !m_oldProject.isEmpty());
    }

    // Files below the folder the association is written into.
    QStringList associationFiles() const
    {
        QStringList files;
        QDirIterator it(m_root->filePath(QStringLiteral("xdg")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    // The program started on the folder; with waitForConnect, until its
    // start-up connect has ended (the worker's diagnostic line says so);
    // with pauseAt, stopped at that step of its start until a signal comes.
    void start(bool waitForConnect, const QString &pauseAt = QString())
    {
        m_output.clear();
        m_program = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_root->filePath(QStringLiteral("xdg")));
        env.insert(QStringLiteral("HOME"), m_root->path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PATH"), QStringLiteral("/nonexistent"));   // no MIME update left running
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kyr.worker.debug=true;kyr.shell.debug=true"));
        env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}: %{message}"));
        // The offscreen platform keeps a few blocks to the end; this test
        // judges the exit status.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        if (!pauseAt.isEmpty())
            env.insert(QStringLiteral("KYR_START_PAUSE"), pauseAt);
        m_program->setProcessEnvironment(env);
        m_program->setWorkingDirectory(m_root->filePath(QStringLiteral("cwd")));
        m_program->setProcessChannelMode(QProcess::MergedChannels);
        connect(m_program.get(), &QProcess::readyRead, this, [this] { m_output += m_program->readAll(); });
        m_program->start(m_appDir + QStringLiteral("/KYRVurezivPro"), QStringList());
        QVERIFY(m_program->waitForStarted(10000));
        if (waitForConnect)
            QTRY_VERIFY2_WITH_TIMEOUT(m_output.contains("kyr.worker: result 0"), m_output.constData(), 60000);
    }

    // Ends the program with signal and waits for it; its exit code, or -1
    // when a signal ended it.
    int endWith(int signal)
    {
        ::kill(pid_t(m_program->processId()), signal);
        return ended();
    }
    // Waits for the program to end; its exit code, or -1 when a signal
    // ended it.
    int ended()
    {
        if (!m_program->waitForFinished(60000))
            return -2;
        m_output += m_program->readAll();
        return m_program->exitStatus() == QProcess::NormalExit ? m_program->exitCode() : -1;
    }

    // What the controller file holds of window 1 ("会议室" at 120,90 on the
    // processor; the demo project's file knows nothing of it).
    QString windowOne(const QString &path)
    {
        const std::unique_ptr<JxKYRController> c = JxKYRProject::LoadKYR(QStringToWString(path));
        if (!c || !c->CurrentMode || c->CurrentMode->m_vecWindow.size() < 2)
            return QStringLiteral("<no controller>");
        const JxKYRWindow &w = *c->CurrentMode->m_vecWindow.at(1);
        return QStringLiteral("%1 %2,%3").arg(QString::fromStdWString(w.Window_CustName)).arg(w.Window_X).arg(w.Window_Y);
    }

private slots:
    void initTestCase()
    {
        m_private = testsupport::enterPrivateNetwork({}, &m_why);
        // The catalogue our own LoadKYR reads the saved files with.
        QVERIFY(InitDeviceCatalog(QStringToWString(QStringLiteral(KYR_CONFIGURATION_DIR "/../"))));
    }

    void cleanup()
    {
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->kill();
            m_program->waitForFinished(10000);
        }
        m_program.reset();
        m_emu.reset();
        m_root.reset();
    }

    // What the end-signal notifier takes from its socket pair: only the
    // number of an end signal ends the program. Nothing waiting (a notifier
    // that fires without a byte), other bytes, or a pair whose write end is
    // gone end nothing; the last says so, so the notifier can stop.
    void signalPairEndsOnlyOnASignalByte_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<bool>("closeWriteEnd");
        QTest::addColumn<int>("read");
        QTest::newRow("nothing") << QByteArray() << false << int(SignalPairRead::Nothing);
        QTest::newRow("other bytes") << QByteArray("raise\n\x03\x09") << false << int(SignalPairRead::Nothing);
        QTest::newRow("SIGTERM") << QByteArray(1, char(SIGTERM)) << false << int(SignalPairRead::EndSignal);
        QTest::newRow("SIGHUP after other bytes") << QByteArray("x\x01") << false << int(SignalPairRead::EndSignal);
        QTest::newRow("SIGINT, then the write end closed") << QByteArray(1, char(SIGINT)) << true
                                                          << int(SignalPairRead::EndSignal);
        QTest::newRow("write end closed") << QByteArray() << true << int(SignalPairRead::Closed);
        QTest::newRow("other bytes, then the write end closed") << QByteArray("raise\n") << true
                                                               << int(SignalPairRead::Closed);
    }
    void signalPairEndsOnlyOnASignalByte()
    {
        QFETCH(QByteArray, written);
        QFETCH(bool, closeWriteEnd);
        QFETCH(int, read);
        int pair[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair), 0);
        if (!written.isEmpty())
            QCOMPARE(::write(pair[0], written.constData(), size_t(written.size())), ssize_t(written.size()));
        if (closeWriteEnd)
            ::close(pair[0]);
        QCOMPARE(int(ReadSignalPair(pair[1])), read);
        // All of it was taken: the next look finds nothing more.
        QCOMPARE(int(ReadSignalPair(pair[1])), int(closeWriteEnd ? SignalPairRead::Closed : SignalPairRead::Nothing));
        if (!closeWriteEnd)
            ::close(pair[0]);
        ::close(pair[1]);
    }

    // The notifier of the window's end signals, as the program sets it up,
    // ends the program only on a signal byte: woken with nothing to read,
    // or by bytes that are no end signal's number (written into the pair's
    // other end, where the handler writes), the window stays and nothing
    // ends; a real SIGTERM then ends it as the close does, with status 0.
    void notifierEndsOnlyOnASignalByte()
    {
        static QStringList *said = nullptr;
        QStringList lines;
        said = &lines;
        QLoggingCategory::setFilterRules(QStringLiteral("kyr.shell.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            if (said)
                said->append(text);
        });
        auto ending = [&lines] { return !lines.filter(QStringLiteral("ending: stopping every operation")).isEmpty(); };
        QTemporaryDir folder;
        MainWindowOptions options;
        options.appDir = folder.path();
        options.connectAtStart = false;
        // The program's folder is the temporary one for the core too: a
        // project made where none was found makes its folder there.
        const std::wstring appDirBefore = g_wstrAppDir;
        g_wstrAppDir = QStringToWString(folder.path() + QLatin1Char('/'));
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        QVERIFY(app);
        {
            MainWindow window(nullptr, options);
            EndProgramLikeAClose(*app, window);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));

            // The notifier that watches the pair (a socket of this process
            // with no name, connected to another), and the pair's other end:
            // the socket that receives what is written into the watched one.
            QSocketNotifier *notifier = nullptr;
            QList<QSocketNotifier *> notifiers = app->findChildren<QSocketNotifier *>();
            notifiers += window.findChildren<QSocketNotifier *>();
            for (QSocketNotifier *candidate : notifiers)
                if (candidate->type() == QSocketNotifier::Read && IsUnnamedPairSocket(int(candidate->socket())))
                    notifier = candidate;
            QVERIFY(notifier);
            const int watched = int(notifier->socket());
            const QByteArray marker("the other end of the signal pair");
            QCOMPARE(::write(watched, marker.constData(), size_t(marker.size())), ssize_t(marker.size()));
            int handlerEnd = -1;
            for (const QString &entry : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
                const int fd = entry.toInt();
                QByteArray peeked(marker.size(), '\0');
                if (fd != watched && IsUnnamedPairSocket(fd) &&
                    ::recv(fd, peeked.data(), size_t(peeked.size()), MSG_PEEK | MSG_DONTWAIT) == marker.size() &&
                    peeked == marker)
                    handlerEnd = fd;
            }
            QVERIFY(handlerEnd >= 0);
            QByteArray taken(marker.size(), '\0');
            QCOMPARE(::recv(handlerEnd, taken.data(), size_t(taken.size()), MSG_DONTWAIT), ssize_t(marker.size()));

            // Woken with nothing to read.
            QEvent wake(QEvent::SockAct);
            QCoreApplication::sendEvent(notifier, &wake);
            // Woken by bytes that are no end signal's number: taken, and
            // nothing ends.
            const QByteArray others("raise\n\x03\x09");
            QCOMPARE(::write(handlerEnd, others.constData(), size_t(others.size())), ssize_t(others.size()));
            QTRY_VERIFY_WITH_TIMEOUT(!Readable(watched), 60000);
            QCoreApplication::processEvents();
            QVERIFY2(!ending(), qPrintable(lines.join(QLatin1Char('\n'))));
            QVERIFY(window.isVisible());

            // A real SIGTERM: the program ends as its close does.
            QEventLoop loop;
            QTimer::singleShot(60000, &loop, [&loop] { loop.exit(99); });   // a hang guard
            QTimer::singleShot(0, [] { ::raise(SIGTERM); });
            QCOMPARE(loop.exec(), 0);
            QVERIFY(ending());
        }
        g_wstrAppDir = appDirBefore;
        qInstallMessageHandler(previous);
        said = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }

    // A signal in the program's first steps - as soon as it handles the
    // signal (before its libraries are initialised, while the start
    // prepares, as it takes its folder's lock) - ends the start with status
    // 0 and leaves no lock. The delays are counted from the moment the
    // kernel reports it catches SIGTERM. One sent at once after exec may
    // come while the system still loads the program, before any of its
    // code runs: the signal's default action then ends it, and it has taken
    // no lock and written nothing.
    void signalBeforeTheWindowEndsTheStart_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("at once after exec") << QStringLiteral("exec") << 0;
        for (int delay : {0, 50, 200, 400})
            QTest::addRow("%d ms after it catches the signal", delay) << QStringLiteral("caught") << delay;
    }
    void signalBeforeTheWindowEndsTheStart()
    {
        QFETCH(QString, from);
        QFETCH(int, delayMs);
        prepare();
        const QStringList before = QDir(m_appDir + QStringLiteral("/project")).entryList(QDir::Files);
        start(false);
        if (from == QLatin1String("caught"))
            QVERIFY2(CatchesSignal(pid_t(m_program->processId()), SIGTERM, 60000), m_output.constData());
        if (delayMs > 0)
            QThread::msleep(ulong(delayMs));
        const int status = endWith(SIGTERM);
        if (from == QLatin1String("exec")) {
            QVERIFY2(status == 0 || (status == -1 && m_program->exitCode() == SIGTERM), m_output.constData());
            QCOMPARE(QDir(m_appDir + QStringLiteral("/project")).entryList(QDir::Files), before);
        } else {
            QCOMPARE(status, 0);
        }
        QVERIFY(!QFileInfo::exists(m_appDir + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName)));
    }

    // A signal at a given step of the start, whatever the machine's speed:
    // the start stops there (a stop point only the tests use) until the
    // signal has come - before it claims its folder, right after it took
    // the folder's lock, before it makes its main window. Each ends the
    // start with status 0 and its lock removed, and nothing of the start's
    // later steps follows: no main window takes the signal, no connect
    // reaches the processor, and the association's files are not begun
    // when the signal came before them.
    void signalAtAStepOfTheStartEndsIt_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("associationBegun");
        QTest::newRow("before the claim of the folder") << QStringLiteral("claim") << false;
        QTest::newRow("the folder's lock just taken") << QStringLiteral("owned") << false;
        QTest::newRow("before the main window is made") << QStringLiteral("window") << true;
    }
    void signalAtAStepOfTheStartEndsIt()
    {
        QFETCH(QString, step);
        QFETCH(bool, associationBegun);
        prepare();
        start(false, step);
        const QByteArray paused = "kyr.shell: start paused: " + step.toLatin1();
        QTRY_VERIFY2_WITH_TIMEOUT(m_output.contains(paused) || m_program->state() == QProcess::NotRunning,
                                  ("the start did not stop at its step: " + m_output).constData(), 60000);
        QVERIFY2(m_output.contains(paused), ("the start did not stop at its step: " + m_output).constData());
        if (step != QLatin1String("claim"))
            QVERIFY2(m_output.contains(kOwned), m_output.constData());
        QCOMPARE(endWith(SIGTERM), 0);
        QVERIFY(!QFileInfo::exists(m_appDir + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName)));
        QVERIFY2(m_emu->device().requestCount() == 0,
                 qPrintable(QStringLiteral("the processor heard %1 requests").arg(m_emu->device().requestCount())));
        QVERIFY2(!m_output.contains(kEnding), ("a main window took the signal: " + m_output).constData());
        if (!associationBegun)
            QCOMPARE(associationFiles(), QStringList());
    }

    // After the start-up connect has read the processor, the signal saves it
    // into the controller file and the program ends with status 0.
    void signalSavesAsACloseDoes_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void signalSavesAsACloseDoes()
    {
        QFETCH(int, signal);
        prepare();
        QVERIFY(windowOne(m_controllerFile) != QString::fromUtf8("会议室 120,90"));
        start(true);
        QCOMPARE(endWith(signal), 0);
        // Said as it began, and what it did once done.
        const int began = m_output.indexOf(kEnding);
        QVERIFY2(began >= 0 && m_output.indexOf(kEndedSaved) > began, m_output.constData());
        QCOMPARE(windowOne(m_controllerFile), QString::fromUtf8("会议室 120,90"));
        QVERIFY(FileBytes(projectFile()).contains("演示处理器"));
    }

    // A signal while the start-up connect still reads: the read stops before
    // its next request, the half-read processor is not written into the
    // controller file, and the program ends with status 0. The answer to
    // the fifth request is held until the program has taken the signal, so
    // the connect is surely still reading then, however slow the machine.
    // (Should the program take longer than the exchange's deadline, it sends
    // that request once more before the stop: one more, no further.)
    void signalStopsTheRunningConnect()
    {
        prepare();
        const size_t atTheSignal = 5;
        std::atomic<size_t> seen{0};
        {
            uitest::HeldAnswer hold(m_emu->device(), [&](const emu::RequestRecord &) { return ++seen == atTheSignal; });
            start(false);
            QTRY_VERIFY2_WITH_TIMEOUT(hold.holding(), m_output.constData(), 60000);
            ::kill(pid_t(m_program->processId()), SIGTERM);
            QTRY_VERIFY2_WITH_TIMEOUT(m_output.contains(kEnding), m_output.constData(), 60000);
        }
        QCOMPARE(ended(), 0);
        // The read stopped changed no record: nothing to write.
        QVERIFY2(m_output.contains("ended: operations stopped, the project saved: its files held it already"),
                 m_output.constData());
        QVERIFY2(m_emu->device().requestCount() <= atTheSignal + 1,
                 qPrintable(QStringLiteral("%1 requests at the signal, %2 in all")
                                .arg(atTheSignal)
                                .arg(m_emu->device().requestCount())));
        QCOMPARE(FileBytes(m_controllerFile), m_oldController);
    }

    // SIGKILL the moment the save after a SIGTERM begins to write: each file
    // is the old one or the complete new one, never a part.
    void killDuringTheSaveLeavesWholeFiles()
    {
        prepare();
        start(true);
        QCOMPARE(endWith(SIGTERM), 0);
        const QByteArray newController = FileBytes(m_controllerFile);
        const QByteArray newProject = FileBytes(projectFile());
        QVERIFY(newController != m_oldController);

        int killedBeforeTheEnd = 0;
        for (int run = 0; run < 3; ++run) {
            QVERIFY(WriteBytes(m_controllerFile, m_oldController));
            QVERIFY(WriteBytes(projectFile(), m_oldProject));
            start(true);
            {
                const KillAtFirstTemporary killer(
                    {m_appDir + QStringLiteral("/project"), m_appDir + QStringLiteral("/project/kyrcontroller")},
                    m_program->processId());
                const int status = endWith(SIGTERM);
                killedBeforeTheEnd += status == -1;
                QVERIFY(status == 0 || status == -1);
            }
            const QByteArray controller = FileBytes(m_controllerFile);
            const QByteArray project = FileBytes(projectFile());
            QVERIFY2(controller == m_oldController || controller == newController, controller.left(200).constData());
            QVERIFY2(project == m_oldProject || project == newProject, project.constData());
        }
        qInfo("the kill came before the save's end in %d of 3 runs", killedBeforeTheEnd);
    }
};

QTEST_MAIN(EndSignalsTest)
#include "endsignals_test.moc"
