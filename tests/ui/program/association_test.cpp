// The project files' association in the user's data folder: what it
// writes (MIME type, icons, desktop entry), that it writes a file only when
// it would hold something new and updates the MIME database only then, its
// refusals, the MIME database update it spawns, and the real program's two
// starts and its window's class on an X server.
#include "Protocol/Common/FileReplace.h"
#include "ui/common/ResourcePaths.h"
#include "ui/program/AppStartup.h"
#include "ui/support/ProgramProcess.h"

#include "support/PrivateNetwork.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <vector>

#include <pthread.h>
#include <sys/stat.h>

using namespace uitest;

namespace {

// The association as start-up writes it; waits for the MIME database update
// it starts, which would otherwise still write into the scratch folder.
void Register(const QString &progId, const QString &program, const QString &extension)
{
    qint64 updater = 0;
    RegisterFileRelation(progId, program, extension, kDescription, &updater);
    if (updater > 0)
        QTRY_VERIFY_WITH_TIMEOUT(ProcessEnded(updater), 10000);
}

// An update-mime-database of the test's own, the only program on the PATH
// it is given: it makes the database know the project files' type (globs2,
// as the real one would) and counts its runs.
class CountingUpdater
{
public:
    explicit CountingUpdater(const QString &folder) : m_folder(folder)
    {
        QDir().mkpath(folder);
        QFile script(folder + QStringLiteral("/update-mime-database"));
        if (script.open(QIODevice::WriteOnly)) {
            // Built-ins of the shell only.
            script.write("#!/bin/sh\n"
                         "printf '50:application/x-kyr-vureziv-project:*.jxvppr\\n' > \"$1/globs2\"\n"
                         "echo ran >> \"${0%/*}/runs\"\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    QString folder() const { return m_folder; }
    int runs() const { return ReadAll(m_folder + QStringLiteral("/runs")).count(QLatin1Char('\n')); }

private:
    QString m_folder;
};

// Puts a folder in front of nothing else on the PATH for its lifetime.
class OnlyOnPath
{
public:
    explicit OnlyOnPath(const QString &folder) : m_oldPath(qgetenv("PATH")) { qputenv("PATH", folder.toUtf8()); }
    ~OnlyOnPath() { qputenv("PATH", m_oldPath); }

private:
    QByteArray m_oldPath;
};


// Forks of this process, counted by the hook that fork() runs; posix_spawn
// runs none.
std::atomic<int> g_forks{0};
void CountFork()
{
    ++g_forks;
}

const char kAssociationChecked[] = "file association:";
const char kNothingWritten[] = "file association: 0 files written, 0 failed; MIME database refresh not started";

} // namespace

class AssociationTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dataHome();
    void associationFiles();
    void associationFilesFollowTheUmask_data();
    void associationFilesFollowTheUmask();
    void associationIsWrittenOnlyWhenItDiffers();
    void associationRefusesUnsafeNames();
    void execValue_data();
    void execValue();
    void mimeRefreshIsSpawnedWithoutFork();
    void secondStartWithNothingChangedWritesNoAssociation();
    void desktopEntryNamesTheWindowClass();
};

void AssociationTest::initTestCase()
{
    // The programs these tests start inherit the namespace: nothing they
    // send leaves the machine.
    std::string why;
    testsupport::enterPrivateNetwork({}, &why);
}

void AssociationTest::dataHome()
{
    ScratchUser user;
    QCOMPARE(UserDataHome(), user.xdg());
    qputenv("XDG_DATA_HOME", "relative/share");   // not absolute: ignored
    QCOMPARE(UserDataHome(), user.home() + QStringLiteral("/.local/share"));
    qputenv("XDG_DATA_HOME", "");
    QCOMPARE(UserDataHome(), user.home() + QStringLiteral("/.local/share"));
}


void AssociationTest::associationFiles()
{
    ScratchUser user;
    Register(QStringLiteral("kyr-vureziv-project"), QStringLiteral("/opt/kyr/KYRVurezivPro"), QStringLiteral(".jxvppr"));

    const QString mime = ReadAll(user.xdg() + QStringLiteral("/mime/packages/kyr-vureziv-project.xml"));
    QVERIFY2(mime.contains(QStringLiteral("<mime-type type=\"application/x-kyr-vureziv-project\">")), qPrintable(mime));
    QVERIFY(mime.contains(QStringLiteral("<comment>xx 工程文件</comment>")));
    QVERIFY(mime.contains(QStringLiteral("<glob pattern=\"*.jxvppr\"/>")));

    const QString desktop = ReadAll(user.xdg() + QStringLiteral("/applications/kyr-vureziv-project.desktop"));
    QVERIFY2(desktop.startsWith(QStringLiteral("[Desktop Entry]\n")), qPrintable(desktop));
    QVERIFY(desktop.contains(QStringLiteral("\nType=Application\n")));
    QVERIFY(desktop.contains(QStringLiteral("\nExec=\"/opt/kyr/KYRVurezivPro\" %f\n")));
    QVERIFY(desktop.contains(QStringLiteral("\nMimeType=application/x-kyr-vureziv-project;\n")));
    QVERIFY(desktop.contains(QStringLiteral("\nComment=xx 工程文件\n")));
    QVERIFY(desktop.contains(QStringLiteral("\nName=KYR Vureziv pro\n")));
    QVERIFY(desktop.contains(QStringLiteral("\nName[zh_CN]=KYR Vureziv pro 视频处理器\n")));
    QVERIFY(desktop.contains(QStringLiteral("\nCategories=AudioVideo;Video;\n")));
    // The class of this program's windows (the test program's own name here).
    QCOMPARE(WindowClassName(), QCoreApplication::applicationName());
    QVERIFY(desktop.contains(QStringLiteral("\nStartupWMClass=") + QCoreApplication::applicationName() +
                             QStringLiteral("\n")));
    // The icon it names, in every size the program's own icon has, as PNG
    // pictures of that size in the user's icon theme folder.
    QVERIFY(desktop.contains(QStringLiteral("\nIcon=kyr-vureziv-project\n")));
    const std::vector<int> sizes = ProgramIconSizes();
    QCOMPARE(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
    QCOMPARE(QIcon(QString::fromUtf8(ResourcePaths::AppIcon)).availableSizes().size(), int(sizes.size()));
    for (int size : sizes) {
        const QString path = user.xdg() + QStringLiteral("/icons/hicolor/%1x%1/apps/kyr-vureziv-project.png").arg(size);
        QCOMPARE(IconPath(QStringLiteral("kyr-vureziv-project"), size), path);
        QImageReader icon(path);
        QCOMPARE(icon.format(), QByteArray("png"));
        QCOMPARE(icon.size(), QSize(size, size));
    }

    if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) {
        const QString globs = ReadAll(user.xdg() + QStringLiteral("/mime/globs2"));
        QVERIFY2(globs.contains(QStringLiteral("application/x-kyr-vureziv-project:*.jxvppr")), qPrintable(globs));
    }
    QVERIFY(EntriesOf(user.cwd()).isEmpty());
    QVERIFY(EntriesOf(user.home()).isEmpty());
    // Only the two files, readable like any desktop data (no temporary left).
    QCOMPARE(EntriesOf(user.xdg() + QStringLiteral("/applications")), QStringList{"kyr-vureziv-project.desktop"});
    QVERIFY(QFileInfo(DesktopEntryPath(QStringLiteral("kyr-vureziv-project"))).permissions() & QFileDevice::ReadOther);
}


// The files are the user's desktop data: their mode is what the umask
// gives (0666 less the umask) whenever they are written, whatever they had
// before. A umask of 002 leaves group write, as on desktops that give each
// user a group of their own.
void AssociationTest::associationFilesFollowTheUmask_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("mode");
    QTest::newRow("077") << 077 << 0600;
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("002") << 002 << 0664;
}


void AssociationTest::associationFilesFollowTheUmask()
{
    QFETCH(int, umask);
    QFETCH(int, mode);
    ScratchUser user;
    const QString desktop = DesktopEntryPath(QStringLiteral("kyr-vureziv-project"));
    const QString mime = MimePackagePath(QStringLiteral("kyr-vureziv-project"));
    // In octal, as a failure shows it.
    auto modeOf = [](const QString &path) {
        struct stat st{};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? QString::number(st.st_mode & 0777, 8)
                                                                      : QString("none");
    };
    // Written new, then again (the program moved, the MIME type's file
    // edited) over files of another mode.
    const mode_t before = ::umask(mode_t(umask));
    Register(QStringLiteral("kyr-vureziv-project"), QStringLiteral("/a/KYRVurezivPro"), QStringLiteral(".jxvppr"));
    const QString freshDesktop = modeOf(desktop), freshMime = modeOf(mime);
    QFile edited(mime);
    const bool changed = ::chmod(QFile::encodeName(desktop).constData(), 0640) == 0 &&
                         ::chmod(QFile::encodeName(mime).constData(), 0640) == 0 &&
                         edited.open(QIODevice::Append) && edited.write("<!-- -->\n") > 0;
    edited.close();
    Register(QStringLiteral("kyr-vureziv-project"), QStringLiteral("/b/KYRVurezivPro"), QStringLiteral(".jxvppr"));
    const QString rewrittenDesktop = modeOf(desktop), rewrittenMime = modeOf(mime);
    ::umask(before);
    QVERIFY(changed);
    const QString expected = QString::number(mode, 8);
    QCOMPARE(freshDesktop, expected);
    QCOMPARE(freshMime, expected);
    QCOMPARE(rewrittenDesktop, expected);
    QCOMPARE(rewrittenMime, expected);
}


// Each file is written only when it would hold something else than it does,
// and the MIME database is updated only when the MIME type was written or
// the database does not know it: a start with nothing changed writes
// nothing and starts nothing.
void AssociationTest::associationIsWrittenOnlyWhenItDiffers()
{
    ScratchUser user;
    CountingUpdater updater(user.root.path() + QStringLiteral("/bin"));
    OnlyOnPath path(updater.folder());
    const QString progId = QStringLiteral("kyr-vureziv-project");
    const QString desktopPath = DesktopEntryPath(progId);
    auto registerFor = [&](const char *program) {
        Register(progId, QString::fromLatin1(program), QStringLiteral(".jxvppr"));
    };
    auto replaced = [] { return FileReplaceTotals().replaced; };

    const std::uint64_t atFirst = replaced();
    registerFor("/a/KYRVurezivPro");
    const int files = int(ProgramIconSizes().size()) + 2;
    QCOMPARE(replaced() - atFirst, std::uint64_t(files));
    QCOMPARE(updater.runs(), 1);
    QVERIFY(MimeDatabaseKnows(progId, QStringLiteral(".jxvppr")));
    const QString first = ReadAll(desktopPath);

    // Nothing changed: nothing written, no update.
    const QStringList unchanged = Snapshot(user.xdg());
    const std::uint64_t atSecond = replaced();
    qint64 pid = -1;
    RegisterFileRelation(progId, QStringLiteral("/a/KYRVurezivPro"), QStringLiteral(".jxvppr"), kDescription, &pid);
    QCOMPARE(pid, qint64(0));
    QCOMPARE(replaced(), atSecond);
    QCOMPARE(Snapshot(user.xdg()), unchanged);
    QCOMPARE(updater.runs(), 1);

    // A desktop entry edited by hand is put back, alone; the MIME type did
    // not change, so the database is left alone.
    QFile tampered(desktopPath);
    QVERIFY(tampered.open(QIODevice::WriteOnly | QIODevice::Truncate));
    tampered.write("[Desktop Entry]\nExec=somethingelse\n");
    tampered.close();
    const std::uint64_t atTampered = replaced();
    registerFor("/a/KYRVurezivPro");
    QCOMPARE(ReadAll(desktopPath), first);
    QCOMPARE(replaced() - atTampered, std::uint64_t(1));
    QCOMPARE(updater.runs(), 1);

    // A lost icon comes back alone.
    QVERIFY(QFile::remove(IconPath(progId, 48)));
    const std::uint64_t atIcon = replaced();
    registerFor("/a/KYRVurezivPro");
    QVERIFY(QFile::exists(IconPath(progId, 48)));
    QCOMPARE(replaced() - atIcon, std::uint64_t(1));
    QCOMPARE(updater.runs(), 1);

    // A removed MIME type is written again and the database updated.
    QVERIFY(QFile::remove(MimePackagePath(progId)));
    registerFor("/a/KYRVurezivPro");
    QVERIFY(ReadAll(MimePackagePath(progId)).contains(kDescription));
    QCOMPARE(updater.runs(), 2);

    // A database that does not know the type is updated, though the files
    // hold what they should.
    QVERIFY(QFile::remove(user.xdg() + QStringLiteral("/mime/globs2")));
    QVERIFY(!MimeDatabaseKnows(progId, QStringLiteral(".jxvppr")));
    const std::uint64_t atDatabase = replaced();
    registerFor("/a/KYRVurezivPro");
    QCOMPARE(replaced(), atDatabase);
    QCOMPARE(updater.runs(), 3);

    // A moved program is found at its new place: the desktop entry changes.
    const std::uint64_t atMoved = replaced();
    registerFor("/b/KYRVurezivPro");
    QVERIFY(ReadAll(desktopPath).contains(QStringLiteral("Exec=\"/b/KYRVurezivPro\" %f")));
    QCOMPARE(replaced() - atMoved, std::uint64_t(1));
    QCOMPARE(updater.runs(), 3);
}


void AssociationTest::associationRefusesUnsafeNames()
{
    ScratchUser user;
    Register(QStringLiteral("../escape"), QStringLiteral("/a/p"), QStringLiteral(".jxvppr"));
    Register(QStringLiteral("ok-id"), QStringLiteral("/a/p"), QStringLiteral(".jx/../x"));
    Register(QStringLiteral("ok-id"), QStringLiteral("/a/p\nX-Injected=1"), QStringLiteral(".jxvppr"));
    QVERIFY(EntriesOf(user.xdg()).isEmpty());
    QCOMPARE(EntriesOf(user.root.path()).size(), 4);   // the scratch user's own folders only
}


// The Exec value: the program quoted as one argument, whatever its path.
void AssociationTest::execValue_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/opt/kyr/KYRVurezivPro" << "\"/opt/kyr/KYRVurezivPro\" %f";
    QTest::newRow("blank and Chinese") << "/home/操作员/KYR pro/KYRVurezivPro"
                                       << "\"/home/操作员/KYR pro/KYRVurezivPro\" %f";
    QTest::newRow("quote") << "/opt/a\"b" << "\"/opt/a\\\\\"b\" %f";
    QTest::newRow("dollar and backtick") << "/opt/$x`y" << "\"/opt/\\\\$x\\\\`y\" %f";
    QTest::newRow("backslash") << "/opt/a\\b" << "\"/opt/a\\\\\\\\b\" %f";
    QTest::newRow("percent") << "/opt/100%/p" << "\"/opt/100%%/p\" %f";
    QTest::newRow("line break refused") << "/opt/a\nb" << "";
    QTest::newRow("empty refused") << "" << "";
}


void AssociationTest::execValue()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QCOMPARE(DesktopExecValue(path), exec);
}


// The real program started twice for one user, the second start after the
// first has ended: the first writes the association (icons, MIME type,
// desktop entry) and updates the MIME database; the second finds all of it
// as it would write it, writes none of it and starts no update.
void AssociationTest::secondStartWithNothingChangedWritesNoAssociation()
{
    ScratchUser user;
    const QString appDir = user.root.path() + QStringLiteral("/app");
    QVERIFY(InstallProgram(appDir));
    CountingUpdater updater(user.root.path() + QStringLiteral("/bin"));
    const QMap<QString, QString> withUpdater{{QStringLiteral("PATH"), updater.folder()}};
    {
        ProgramRun first(user, appDir, {}, QString(), withUpdater);
        QVERIFY2(first.waitForLine(kAssociationChecked), first.output.constData());
        QTRY_COMPARE_WITH_TIMEOUT(updater.runs(), 1, 60000);
        QVERIFY2(!first.said(kNothingWritten), first.output.constData());
        first.process.terminate();
        QVERIFY(first.process.waitForFinished(60000));   // it saves as it ends: a hang guard
    }
    const QString desktop = ReadAll(DesktopEntryPath(QString::fromLatin1(kProjectProgId)));
    QVERIFY2(desktop.contains(QStringLiteral("\nIcon=kyr-vureziv-project\n")), qPrintable(desktop));
    QVERIFY2(desktop.contains(QStringLiteral("\nStartupWMClass=KYRVurezivPro\n")), qPrintable(desktop));
    for (int size : ProgramIconSizes())
        QVERIFY(QFile::exists(IconPath(QString::fromLatin1(kProjectProgId), size)));
    const QStringList written = Snapshot(user.xdg());

    ProgramRun second(user, appDir, {}, QString(), withUpdater);
    QVERIFY2(second.waitForLine(kAssociationChecked), second.output.constData());
    QVERIFY2(second.said(kNothingWritten), second.output.constData());
    second.process.terminate();
    QVERIFY(second.process.waitForFinished(60000));
    QCOMPARE(Snapshot(user.xdg()), written);
    QCOMPARE(updater.runs(), 1);
}


namespace {

// An X server of the test's own (Xvfb), on a display number no other X
// server of the machine has; ended with the object.
class XServer
{
public:
    XServer()
    {
        // It writes the display number to its output once it takes
        // connections.
        m_process.start(QStringLiteral(KYR_SOURCE_DIR "/tests/ui/xvfb.sh"), {QStringLiteral("1280x800")});
        QElapsedTimer clock;
        clock.start();
        while (!m_output.contains('\n') && clock.elapsed() < 60000 && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
            m_output += m_process.readAllStandardOutput();
        }
    }
    ~XServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    // ":n", or empty when the server did not start.
    QString display() const
    {
        const QByteArray number = m_output.trimmed();
        return number.isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(number);
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// What an X client tool prints, run against a display; empty when it fails.
QString XTool(const QString &display, const QString &program, const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(env);
    tool.start(program, arguments);
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace


// The desktop entry the real program writes names the class its windows
// have, as the window system reports it: the program runs on an X server,
// and its main window's WM_CLASS (read with xprop) is what the entry's
// StartupWMClass says, so a dock ties the window to the entry.
void AssociationTest::desktopEntryNamesTheWindowClass()
{
    for (const char *tool : {"Xvfb", "xprop", "xwininfo"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    ScratchUser user;
    const QString appDir = user.root.path() + QStringLiteral("/app");
    QVERIFY(InstallProgram(appDir));
    XServer server;
    QVERIFY2(!server.display().isEmpty(), "the X server did not start");
    // Leaks are looked for in the offscreen runs: the X platform's D-Bus
    // libraries keep a few blocks to the end.
    ProgramRun run(user, appDir, {}, QString(),
                   {{QStringLiteral("DISPLAY"), server.display()}, {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                    {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0")}});
    QVERIFY2(run.waitForLine(kAssociationChecked), run.output.constData());

    // The main window, by its title.
    const QRegularExpression titled(QStringLiteral("^\\s*(0x[0-9a-f]+) \"KYR Vureziv pro\""),
                                    QRegularExpression::MultilineOption);
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(window = titled.match(XTool(server.display(), QStringLiteral("xwininfo"), {"-root", "-tree"})).captured(1))
             .isEmpty(),
        60000);
    // WM_CLASS(STRING) = "instance", "class"
    const QString property = XTool(server.display(), QStringLiteral("xprop"), {"-id", window, "WM_CLASS"});
    const QRegularExpressionMatch names =
        QRegularExpression(QStringLiteral("WM_CLASS\\(STRING\\) = \"([^\"]*)\", \"([^\"]*)\"")).match(property);
    QVERIFY2(names.hasMatch(), qPrintable(property));
    const QString windowClass = names.captured(2);
    QCOMPARE(windowClass, QStringLiteral("KYRVurezivPro"));
    const QString desktop = ReadAll(DesktopEntryPath(QString::fromLatin1(kProjectProgId)));
    QVERIFY2(desktop.contains(QStringLiteral("\nStartupWMClass=") + windowClass + QStringLiteral("\n")),
             qPrintable(desktop));
    QVERIFY(desktop.contains(QStringLiteral("\nIcon=kyr-vureziv-project\n")));
    run.process.terminate();
    QVERIFY(run.process.waitForFinished(60000));
}


// The MIME database refresh is spawned, not forked: no code of ours runs in
// the child before the updater does, so a lock another thread held at that
// moment cannot hold the child. The updater runs with its own signal
// dispositions (SIGPIPE, ignored here, is not passed on) and is collected
// once it ends.
void AssociationTest::mimeRefreshIsSpawnedWithoutFork()
{
    ScratchUser user;
    const QString bin = user.root.path() + QStringLiteral("/bin");
    QVERIFY(QDir().mkpath(bin));
    // Built-ins of the shell only: PATH holds nothing else.
    const QString updater = bin + QStringLiteral("/update-mime-database");
    QFile script(updater);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "while read key value; do [ \"$key\" = SigIgn: ] && echo \"$value\" > \"${0%/*}/ignored\"; done "
                 "< /proc/$$/status\n"
                 "echo \"$1\" > \"${0%/*}/ran\"\n");
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8());

    IgnoreBrokenPipes();   // as the program does: the updater must not inherit it
    static bool hooked = false;
    if (!hooked)
        hooked = ::pthread_atfork(CountFork, nullptr, nullptr) == 0;
    QVERIFY(hooked);
    const int forks = g_forks;
    const qint64 pid = RefreshMimeDatabase();
    qputenv("PATH", oldPath);
    QVERIFY(pid > 0);
    QCOMPARE(g_forks.load(), forks);
    QTRY_VERIFY_WITH_TIMEOUT(ProcessEnded(pid), 10000);
    QCOMPARE(ReadAll(bin + QStringLiteral("/ran")).trimmed(), user.xdg() + QStringLiteral("/mime"));
    const qulonglong ignored = ReadAll(bin + QStringLiteral("/ignored")).trimmed().toULongLong(nullptr, 16);
    QCOMPARE(ignored & (1ull << (SIGPIPE - 1)), 0ull);
    // Collected by the program, not left a zombie.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/%1").arg(pid)), 10000);
}

QTEST_MAIN(AssociationTest)
#include "association_test.moc"
