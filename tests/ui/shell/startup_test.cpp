// Start-up: the project-file association in the user's data folder, the
// locale codec, fonts, style sheet, the application folder and the program
// itself started as a user would.
#include "JxCore/JxKYRProject.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "ui/shell/AppStartup.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/OperationTexts.h"
#include "ui/shell/ProgramInstance.h"
#include "ui/support/Artifacts.h"
#include "ui/support/ProgramProcess.h"
#include "ui/support/ServiceDoubles.h"

#include "support/PrivateNetwork.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QFont>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTreeView>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

using uitest::InstallProgram;
using uitest::ProgramRun;
using uitest::ScratchUser;
using uitest::Snapshot;

namespace {

QString ReadAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QStringList EntriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
}

const QString kDescription = QStringLiteral("xx 工程文件");

// A detached process has ended once it is gone or a zombie (it is not ours
// to reap).
bool ProcessEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) == 'Z' || line.at(close + 2) == 'X';
}

// The association as start-up writes it; waits for the MIME database update
// it starts, which would otherwise still write into the scratch folder.
void Register(const QString &progId, const QString &program, const QString &extension)
{
    qint64 updater = 0;
    RegisterFileRelation(progId, program, extension, kDescription, &updater);
    if (updater > 0)
        QTRY_VERIFY_WITH_TIMEOUT(ProcessEnded(updater), 10000);
}

// Hides update-mime-database (and every other program) from a start-up that
// cannot say when its update ends.
class NoUpdater
{
public:
    NoUpdater() : m_oldPath(qgetenv("PATH")) { qputenv("PATH", "/nonexistent"); }
    ~NoUpdater() { qputenv("PATH", m_oldPath); }

private:
    QByteArray m_oldPath;
};

const char kOwned[] = "program folder owned";
const char kAskedToRaise[] = "asked it to come to the front";
const char kRaised[] = "brought to the front for a second start";

// Forks of this process, counted by the hook that fork() runs; posix_spawn
// runs none.
std::atomic<int> g_forks{0};
void CountFork()
{
    ++g_forks;
}

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dataHome();
    void associationFiles();
    void associationFilesFollowTheUmask_data();
    void associationFilesFollowTheUmask();
    void associationIsRewrittenAtEveryStart();
    void associationRefusesUnsafeNames();
    void execValue_data();
    void execValue();
    void textConversions();
    void codecFontsAndStyleSheet();
    void qtTextsInChinese();
    void brokenPipeDoesNotEndTheProgram();   // and no GL integration by default
    void startInProcess();
    void programStartsAndLeavesTheWorkingDirectoryAlone();
    void mimeRefreshIsSpawnedWithoutFork();
    void socketPathOfAFolder();
    void secondClaimRaisesTheFirst();
    void unwrittenLockIsTakenOver();
    void strangerOnTheSocketIsIgnored();
    void folderThatCannotBeLockedIsReported();
    void secondStartRaisesTheFirstAndWritesNothing();
    void startsOnTwoFoldersBothRun();
    void lockOfAKilledStartIsTakenOver();

private:
    bool m_private = false;
};

void StartupTest::initTestCase()
{
    // The programs these tests start inherit the namespace: nothing they
    // send leaves the machine.
    std::string why;
    m_private = testsupport::enterPrivateNetwork({}, &why);
}

void StartupTest::dataHome()
{
    ScratchUser user;
    QCOMPARE(UserDataHome(), user.xdg());
    qputenv("XDG_DATA_HOME", "relative/share");   // not absolute: ignored
    QCOMPARE(UserDataHome(), user.home() + QStringLiteral("/.local/share"));
    qputenv("XDG_DATA_HOME", "");
    QCOMPARE(UserDataHome(), user.home() + QStringLiteral("/.local/share"));
}

void StartupTest::associationFiles()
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

// The two files are the user's desktop data: their mode is what the umask
// gives (0666 less the umask), at every start, whatever they had before. A
// umask of 002 leaves group write, as on desktops that give each user a
// group of their own.
void StartupTest::associationFilesFollowTheUmask_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("mode");
    QTest::newRow("077") << 077 << 0600;
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("002") << 002 << 0664;
}

void StartupTest::associationFilesFollowTheUmask()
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
    // Written new, then again over files of another mode.
    const mode_t before = ::umask(mode_t(umask));
    Register(QStringLiteral("kyr-vureziv-project"), QStringLiteral("/a/KYRVurezivPro"), QStringLiteral(".jxvppr"));
    const QString freshDesktop = modeOf(desktop), freshMime = modeOf(mime);
    const bool changed = ::chmod(QFile::encodeName(desktop).constData(), 0640) == 0 &&
                         ::chmod(QFile::encodeName(mime).constData(), 0640) == 0;
    Register(QStringLiteral("kyr-vureziv-project"), QStringLiteral("/a/KYRVurezivPro"), QStringLiteral(".jxvppr"));
    const QString rewrittenDesktop = modeOf(desktop), rewrittenMime = modeOf(mime);
    ::umask(before);
    QVERIFY(changed);
    const QString expected = QString::number(mode, 8);
    QCOMPARE(freshDesktop, expected);
    QCOMPARE(freshMime, expected);
    QCOMPARE(rewrittenDesktop, expected);
    QCOMPARE(rewrittenMime, expected);
}

void StartupTest::associationIsRewrittenAtEveryStart()
{
    ScratchUser user;
    const QString desktopPath = DesktopEntryPath(QStringLiteral("kyr-vureziv-project"));
    Register(QStringLiteral("kyr-vureziv-project"), QStringLiteral("/a/KYRVurezivPro"), QStringLiteral(".jxvppr"));
    const QString first = ReadAll(desktopPath);

    QFile tampered(desktopPath);
    QVERIFY(tampered.open(QIODevice::WriteOnly | QIODevice::Truncate));
    tampered.write("[Desktop Entry]\nExec=somethingelse\n");
    tampered.close();
    QFile::remove(MimePackagePath(QStringLiteral("kyr-vureziv-project")));

    Register(QStringLiteral("kyr-vureziv-project"), QStringLiteral("/a/KYRVurezivPro"), QStringLiteral(".jxvppr"));
    QCOMPARE(ReadAll(desktopPath), first);
    QVERIFY(ReadAll(MimePackagePath(QStringLiteral("kyr-vureziv-project"))).contains(kDescription));

    // A moved program is found at its new place after the next start.
    Register(QStringLiteral("kyr-vureziv-project"), QStringLiteral("/b/KYRVurezivPro"), QStringLiteral(".jxvppr"));
    QVERIFY(ReadAll(desktopPath).contains(QStringLiteral("Exec=\"/b/KYRVurezivPro\" %f")));
}

void StartupTest::associationRefusesUnsafeNames()
{
    ScratchUser user;
    Register(QStringLiteral("../escape"), QStringLiteral("/a/p"), QStringLiteral(".jxvppr"));
    Register(QStringLiteral("ok-id"), QStringLiteral("/a/p"), QStringLiteral(".jx/../x"));
    Register(QStringLiteral("ok-id"), QStringLiteral("/a/p\nX-Injected=1"), QStringLiteral(".jxvppr"));
    QVERIFY(EntriesOf(user.xdg()).isEmpty());
    QCOMPARE(EntriesOf(user.root.path()).size(), 4);   // the scratch user's own folders only
}

// The Exec value: the program quoted as one argument, whatever its path.
void StartupTest::execValue_data()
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

void StartupTest::execValue()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    QCOMPARE(DesktopExecValue(path), exec);
}

void StartupTest::textConversions()
{
    const QString text = QStringLiteral("HDMI 源 \U0001F600 ü");
    const std::wstring wide = QStringToWString(text);
    QCOMPARE(wide, std::wstring(L"HDMI 源 \U0001F600 ü"));
    QCOMPARE(WStringToQString(wide), text);
    QCOMPARE(WStringToQString(std::wstring()), QString());
}

void StartupTest::codecFontsAndStyleSheet()
{
    SetLocaleCodecUtf8();
    QCOMPARE(QTextCodec::codecForLocale()->name(), QByteArray("UTF-8"));
    QCOMPARE(QString::fromLocal8Bit("视频处理器"), QStringLiteral("视频处理器"));

    ApplyFontSubstitutions();
    for (const QString &family : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"), QStringLiteral("黑体"),
                                  QStringLiteral("Agency FB")})
    {
        QCOMPARE(QFont::substitute(family).toLower(), QString::fromLatin1(kSubstituteFontFamily).toLower());
        // The installed CJK font is what a label asking for the family gets.
        QCOMPARE(QFontInfo(QFont(family)).family(), QString::fromLatin1(kSubstituteFontFamily));
    }

    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // The debug line is there for a developer who turns the category on.
    QLoggingCategory::setFilterRules(QStringLiteral("kyr.shell.debug=true"));
    QTest::ignoreMessage(QtDebugMsg, "无法打开文件");
    QVERIFY(!ApplyStyleSheet(*app, QStringLiteral(":/no/such.qss")));
    QLoggingCategory::setFilterRules(QString());

    QTemporaryDir dir;
    const QString sheet = QStringLiteral("QWidget{font: 13px \"微软雅黑\";}");
    QFile file(dir.filePath(QStringLiteral("style.qss")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(sheet.toUtf8());
    file.close();
    QVERIFY(ApplyStyleSheet(*app, file.fileName()));
    QCOMPARE(app->styleSheet(), sheet);
    app->setStyleSheet(QString());
}

// Qt's own texts follow the interface into Chinese: the standard buttons of
// a message box, a file dialog's buttons and column headers.
void StartupTest::qtTextsInChinese()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    QVERIFY2(InstallQtTranslation(*app), "Qt's Chinese translation (qttranslations5-l10n) is not installed");

    QMessageBox box(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("是否继续？"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
    QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Save | QDialogButtonBox::Yes |
                             QDialogButtonBox::No);
    QCOMPARE(buttons.button(QDialogButtonBox::Open)->text(), QStringLiteral("打开"));
    QCOMPARE(buttons.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
    QCOMPARE(buttons.button(QDialogButtonBox::Yes)->text(), QStringLiteral("是(&Y)"));
    QCOMPARE(buttons.button(QDialogButtonBox::No)->text(), QStringLiteral("否(&N)"));

    QTemporaryDir dir;
    QFileDialog dialog(nullptr, QStringLiteral("Open Project"), dir.path(), QStringLiteral("Project File (*.jxvpct)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(view);
    QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("名称"));
    auto *box2 = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(box2);
    QCOMPARE(box2->button(QDialogButtonBox::Open)->text(), QStringLiteral("打开(&O)"));
    QCOMPARE(box2->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    SaveArtifact(&dialog, QStringLiteral("file_dialog_chinese"));
}

void StartupTest::brokenPipeDoesNotEndTheProgram()
{
    const bool wasSet = qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION");
    const QByteArray chosen = qgetenv("QT_XCB_GL_INTEGRATION");
    qputenv("QT_XCB_GL_INTEGRATION", "xcb_egl");
    PrepareProcess();   // an integration the environment names stays
    QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("xcb_egl"));
    qunsetenv("QT_XCB_GL_INTEGRATION");
    PrepareProcess();
    QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), QByteArray("none"));
    if (wasSet)
        qputenv("QT_XCB_GL_INTEGRATION", chosen);
    else
        qunsetenv("QT_XCB_GL_INTEGRATION");

    int fds[2];
    QCOMPARE(::pipe(fds), 0);
    ::close(fds[0]);
    errno = 0;
    QCOMPARE(::write(fds[1], "x", 1), ssize_t(-1));
    QCOMPARE(errno, EPIPE);
    ::close(fds[1]);
}

void StartupTest::startInProcess()
{
    ScratchUser user;
    NoUpdater noUpdater;
    QDir(user.root.path()).mkpath(QStringLiteral("app"));
    MainWindowOptions options;
    options.appDir = user.root.path() + QStringLiteral("/app");
    options.connectAtStart = false;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());

    std::unique_ptr<MainWindow> window = StartKYRApplication(*app, options);
    QCOMPARE(g_strAppDir, options.appDir);
    QVERIFY(window->isVisible());
    QVERIFY(window->windowState() & Qt::WindowMaximized);
    QCOMPARE(window->defaultProjectPath(), options.appDir + QStringLiteral("/project/default.jxvppr"));
    QVERIFY(QFile::exists(DesktopEntryPath(QString::fromLatin1(kProjectProgId))));
    QVERIFY(ReadAll(DesktopEntryPath(QString::fromLatin1(kProjectProgId)))
                .contains(QStringLiteral("Exec=\"") + QCoreApplication::applicationFilePath() + QStringLiteral("\" %f")));
    QVERIFY(EntriesOf(user.cwd()).isEmpty());
    // The MIME database refresh waits for the event loop; let it find no
    // updater here, so nothing runs after this test in whatever folder.
    QTest::qWait(20);
    // Styled, with the compiled-in pictures; at its minimum size, as the
    // offscreen screen is smaller than that.
    window->showNormal();
    window->resize(window->minimumSize());
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    SaveArtifact(window.get(), QStringLiteral("mainwindow_started"));
    window.reset();
    app->setStyleSheet(QString());
}

// The real program, copied into a folder of its own: started as the file
// association would start it, it writes the association into the user's data
// folder and nothing into the working directory, and it ignores the path.
void StartupTest::programStartsAndLeavesTheWorkingDirectoryAlone()
{
    ScratchUser user;
    const QString appDir = user.root.path() + QStringLiteral("/app");
    QVERIFY(QDir().mkpath(appDir + QStringLiteral("/Configuration")));
    const QString program = appDir + QStringLiteral("/KYRVurezivPro");
    QVERIFY(QFile::copy(QStringLiteral(KYR_PROGRAM), program));
    for (const QString &xml : QDir(QStringLiteral(KYR_CONFIGURATION_DIR)).entryList({QStringLiteral("*.xml")}))
        QVERIFY(QFile::copy(QStringLiteral(KYR_CONFIGURATION_DIR "/") + xml, appDir + QStringLiteral("/Configuration/") + xml));

    const QString opened = user.root.path() + QStringLiteral("/show.jxvppr");
    QFile openedFile(opened);
    QVERIFY(openedFile.open(QIODevice::WriteOnly));
    openedFile.write("not a project");
    openedFile.close();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), user.xdg());
    env.insert(QStringLiteral("HOME"), user.home());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PATH"), QStringLiteral("/nonexistent"));   // no MIME update left running
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(user.cwd());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {opened});
    QVERIFY(process.waitForStarted(10000));

    const QString desktop = user.xdg() + QStringLiteral("/applications/kyr-vureziv-project.desktop");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(desktop), 20000);
    // Give it time to build and show its window; it must still be running.
    QTest::qWait(1500);
    QCOMPARE(process.state(), QProcess::Running);
    process.terminate();
    QVERIFY(process.waitForFinished(60000));   // it saves as it ends: a hang guard for a busy machine

    QVERIFY(ReadAll(desktop).contains(QStringLiteral("Exec=\"") + program + QStringLiteral("\" %f")));
    QVERIFY(ReadAll(user.xdg() + QStringLiteral("/mime/packages/kyr-vureziv-project.xml")).contains(kDescription));
    QVERIFY2(EntriesOf(user.cwd()).isEmpty(), qPrintable(EntriesOf(user.cwd()).join(QLatin1Char(' '))));
    QCOMPARE(ReadAll(opened), QStringLiteral("not a project"));
}

// The MIME database refresh is spawned, not forked: no code of ours runs in
// the child before the updater does, so a lock another thread held at that
// moment cannot hold the child. The updater runs with its own signal
// dispositions (SIGPIPE, ignored here, is not passed on) and is collected
// once it ends.
void StartupTest::mimeRefreshIsSpawnedWithoutFork()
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

// The socket of a program folder: in the user's private runtime folder,
// one name however the folder is written, another for another folder;
// none where the runtime folder is not the user's alone or the name would
// not fit a local socket.
void StartupTest::socketPathOfAFolder()
{
    ScratchUser user;
    const QString a = user.root.path() + QStringLiteral("/a");
    const QString b = user.root.path() + QStringLiteral("/b");
    QVERIFY(QDir().mkpath(a) && QDir().mkpath(b));
    QVERIFY(QFile::link(a, user.root.path() + QStringLiteral("/to-a")));

    const QString path = ProgramInstance::SocketPath(a);
    QVERIFY2(path.startsWith(user.runtime() + QLatin1Char('/')), qPrintable(path));
    QCOMPARE(ProgramInstance::SocketPath(a + QStringLiteral("/")), path);
    QCOMPARE(ProgramInstance::SocketPath(user.root.path() + QStringLiteral("/to-a")), path);
    QCOMPARE(ProgramInstance::SocketPath(b + QStringLiteral("/../a")), path);
    QVERIFY(ProgramInstance::SocketPath(b) != path);

    // Group and others may enter: no socket there.
    QVERIFY(QFile::setPermissions(user.runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                      QFile::ReadGroup | QFile::ExeGroup));
    QCOMPARE(ProgramInstance::SocketPath(a), QString());
    // A runtime folder too deep for a socket's name.
    QString deep = user.root.path() + QStringLiteral("/") + QString(60, QLatin1Char('d'));
    deep += QStringLiteral("/") + QString(60, QLatin1Char('e'));
    QVERIFY(QDir().mkpath(deep));
    QVERIFY(QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", deep.toUtf8());
    QCOMPARE(ProgramInstance::SocketPath(a), QString());
    // No runtime folder at all: one of the user's own below TMPDIR, made private.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", user.root.path().toUtf8());
    const QString own = ProgramInstance::SocketPath(a);
    qputenv("TMPDIR", oldTmp);
    QVERIFY2(own.startsWith(user.root.path() + QStringLiteral("/kyr-vureziv-")), qPrintable(own));
    QCOMPARE(QFileInfo(QFileInfo(own).path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

// In one process, as two starts on one folder: the first owns it, the
// second finds it taken, asks the first to come to the front and writes
// nothing. Once the first lets go, the folder can be owned again.
void StartupTest::secondClaimRaisesTheFirst()
{
    ScratchUser user;
    const QString folder = user.root.path() + QStringLiteral("/app");
    QVERIFY(QDir().mkpath(folder));
    QWidget window;
    window.showMinimized();
    {
        ProgramInstance first(folder);
        QCOMPARE(first.claim(), ProgramInstance::Claim::Owner);
        first.serve(&window);
        QSignalSpy raised(&first, &ProgramInstance::raiseRequested);
        const QStringList before = Snapshot(folder);
        QVERIFY(QFileInfo::exists(folder + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName)));

        ProgramInstance second(folder);
        QCOMPARE(second.claim(), ProgramInstance::Claim::OtherRunning);
        QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 20000);
        QVERIFY(!window.isMinimized());
        QCOMPARE(Snapshot(folder), before);
    }
    // Let go: the lock file is gone, and the next start owns the folder.
    QVERIFY(!QFileInfo::exists(folder + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName)));
    ProgramInstance again(folder);
    QCOMPARE(again.claim(), ProgramInstance::Claim::Owner);
}

// A lock file that names no program - a crash between making it and
// writing it - does not keep the folder for ever: once older than a start
// takes to write one, the next start takes it over.
void StartupTest::unwrittenLockIsTakenOver()
{
    ScratchUser user;
    const QString folder = user.root.path() + QStringLiteral("/app");
    const QString lock = folder + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName);
    QVERIFY(QDir().mkpath(QFileInfo(lock).path()));
    QFile empty(lock);
    QVERIFY(empty.open(QIODevice::WriteOnly));
    QVERIFY(empty.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    empty.close();

    ProgramInstance instance(folder);
    QCOMPARE(instance.claim(), ProgramInstance::Claim::Owner);
    qint64 owner = 0;
    QString host, app;
    QVERIFY(QLockFile(lock).getLockInfo(&owner, &host, &app));
    QCOMPARE(owner, QCoreApplication::applicationPid());
}

// The socket answers one request, to come to the front, and nothing else:
// a peer that sends anything else is cut off and nothing happens.
void StartupTest::strangerOnTheSocketIsIgnored()
{
    ScratchUser user;
    const QString folder = user.root.path() + QStringLiteral("/app");
    QVERIFY(QDir().mkpath(folder));
    ProgramInstance owner(folder);
    QCOMPARE(owner.claim(), ProgramInstance::Claim::Owner);
    QSignalSpy raised(&owner, &ProgramInstance::raiseRequested);
    for (const QByteArray &request : {QByteArrayLiteral("open /etc/passwd\n"), QByteArrayLiteral("raisE\n"),
                                      QByteArray(70000, 'r')}) {
        QLocalSocket peer;
        peer.connectToServer(ProgramInstance::SocketPath(folder));
        QVERIFY(peer.waitForConnected(10000));
        peer.write(request);
        peer.flush();
        QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QLocalSocket::UnconnectedState, 20000);
    }
    QCOMPARE(raised.count(), 0);
    // Sent in pieces, the one request still counts.
    QLocalSocket peer;
    peer.connectToServer(ProgramInstance::SocketPath(folder));
    QVERIFY(peer.waitForConnected(10000));
    peer.write("rai");
    peer.flush();
    QTest::qWait(50);
    peer.write("se\n");
    peer.flush();

    QTRY_COMPARE_WITH_TIMEOUT(raised.count(), 1, 20000);
}

// A program folder where no lock can be made (here "project" is a file,
// as a folder that cannot be written would be): the program runs, and once
// its window is up the operator is told that the project cannot be saved
// there. Nothing of the folder is changed.
void StartupTest::folderThatCannotBeLockedIsReported()
{
    ScratchUser user;
    const QString folder = user.root.path() + QStringLiteral("/app");
    QVERIFY(QDir().mkpath(folder));
    QFile blocker(folder + QStringLiteral("/project"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();
    const QStringList before = Snapshot(folder);

    RecordingInformation boxes;
    ProgramInstance instance(folder);
    QCOMPARE(instance.claim(), ProgramInstance::Claim::Unguarded);
    QCOMPARE(instance.unguardedFolder(), folder + QStringLiteral("/project"));
    QWidget window;
    window.show();
    instance.serve(&window);
    QTRY_COMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.front().text, UnlockedFolderNotice(folder + QStringLiteral("/project")));
    QCOMPARE(boxes.shown.front().text, QStringLiteral("程序文件夹无法写入，关闭时将无法保存工程：") + folder +
                                           QStringLiteral("/project（文件无法写入）"));
    QCOMPARE(Snapshot(folder), before);
}

// The real program started twice on one folder, as an operator's double
// click twice would: the second start ends by itself with status 0, the
// first keeps running and is brought to the front (it says so in its debug
// lines), and the second wrote nothing - neither in the program folder nor
// in the user's association files.
void StartupTest::secondStartRaisesTheFirstAndWritesNothing()
{
    ScratchUser user;
    const QString appDir = user.root.path() + QStringLiteral("/app");
    QVERIFY(InstallProgram(appDir));
    ProgramRun first(user, appDir);
    QVERIFY2(first.waitForLine(kOwned), first.output.constData());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(DesktopEntryPath(QString::fromLatin1(kProjectProgId))), 60000);
    const QStringList folderBefore = Snapshot(appDir);
    const QStringList userBefore = Snapshot(user.xdg());

    ProgramRun second(user, appDir);
    QVERIFY2(second.process.waitForFinished(60000), second.output.constData());   // a hang guard only
    second.said("");
    QVERIFY2(second.process.exitStatus() == QProcess::NormalExit && second.process.exitCode() == 0,
             second.output.constData());
    QVERIFY2(second.output.contains(kAskedToRaise), second.output.constData());
    QVERIFY2(first.waitForLine(kRaised), first.output.constData());
    QCOMPARE(first.process.state(), QProcess::Running);
    QCOMPARE(Snapshot(appDir), folderBefore);
    QCOMPARE(Snapshot(user.xdg()), userBefore);
    QCOMPARE(EntriesOf(user.cwd()), QStringList());
}

// Starts on two folders are two programs: both own their folder and run.
void StartupTest::startsOnTwoFoldersBothRun()
{
    ScratchUser user;
    const QString one = user.root.path() + QStringLiteral("/one");
    const QString two = user.root.path() + QStringLiteral("/two");
    QVERIFY(InstallProgram(one));
    QVERIFY(InstallProgram(two));
    ProgramRun first(user, one);
    ProgramRun second(user, two);
    QVERIFY2(first.waitForLine(kOwned), first.output.constData());
    QVERIFY2(second.waitForLine(kOwned), second.output.constData());
    // Both went on to their windows (the association comes after the
    // claim) and are still running.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(DesktopEntryPath(QString::fromLatin1(kProjectProgId))), 60000);
    QTest::qWait(500);
    QCOMPARE(first.process.state(), QProcess::Running);
    QCOMPARE(second.process.state(), QProcess::Running);
    QVERIFY(!first.said(kRaised) && !second.said(kRaised));
}

// A program killed outright leaves its lock file and its socket behind; the
// next start on the folder takes both over, and a start after that brings
// it to the front.
void StartupTest::lockOfAKilledStartIsTakenOver()
{
    ScratchUser user;
    const QString appDir = user.root.path() + QStringLiteral("/app");
    QVERIFY(InstallProgram(appDir));
    const QString lock = appDir + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName);
    {
        ProgramRun killed(user, appDir);
        QVERIFY2(killed.waitForLine(kOwned), killed.output.constData());
        // The socket comes right after the lock: killed once both are there.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ProgramInstance::SocketPath(appDir)), 60000);
        killed.process.kill();   // SIGKILL: no code of the program runs
        QVERIFY(killed.process.waitForFinished(60000));
    }
    QVERIFY(QFileInfo::exists(lock));
    QVERIFY(QFileInfo::exists(ProgramInstance::SocketPath(appDir)));

    ProgramRun next(user, appDir);
    QVERIFY2(next.waitForLine(kOwned), next.output.constData());
    qint64 owner = 0;
    QString host, app;
    QVERIFY(QLockFile(lock).getLockInfo(&owner, &host, &app));
    QCOMPARE(owner, next.process.processId());

    ProgramRun third(user, appDir);
    QVERIFY2(third.process.waitForFinished(60000), third.output.constData());
    third.said("");
    QVERIFY2(third.process.exitStatus() == QProcess::NormalExit && third.process.exitCode() == 0,
             third.output.constData());
    QVERIFY2(next.waitForLine(kRaised), next.output.constData());
    QCOMPARE(next.process.state(), QProcess::Running);
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
