// Start-up: the project-file association in the user's data folder, the
// locale codec, fonts, style sheet, the application folder and the program
// itself started as a user would.
#include "ui/shell/AppStartup.h"
#include "ui/shell/MainWindow.h"
#include "ui/support/Artifacts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFont>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTreeView>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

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

// Points XDG_DATA_HOME and HOME at fresh folders and the working directory
// at an empty one for one test, and puts everything back afterwards.
class ScratchUser
{
public:
    ScratchUser()
        : m_oldXdg(qgetenv("XDG_DATA_HOME")), m_oldHome(qgetenv("HOME")), m_hadXdg(qEnvironmentVariableIsSet("XDG_DATA_HOME")),
          m_oldCwd(QDir::currentPath())
    {
        QDir(root.path()).mkpath(QStringLiteral("xdg"));
        QDir(root.path()).mkpath(QStringLiteral("home"));
        QDir(root.path()).mkpath(QStringLiteral("cwd"));
        qputenv("XDG_DATA_HOME", xdg().toUtf8());
        qputenv("HOME", home().toUtf8());
        QDir::setCurrent(cwd());
    }
    ~ScratchUser()
    {
        QDir::setCurrent(m_oldCwd);
        if (m_hadXdg)
            qputenv("XDG_DATA_HOME", m_oldXdg);
        else
            qunsetenv("XDG_DATA_HOME");
        qputenv("HOME", m_oldHome);
    }
    QString xdg() const { return root.path() + QStringLiteral("/xdg"); }
    QString home() const { return root.path() + QStringLiteral("/home"); }
    QString cwd() const { return root.path() + QStringLiteral("/cwd"); }

    QTemporaryDir root;

private:
    QByteArray m_oldXdg;
    QByteArray m_oldHome;
    bool m_hadXdg;
    QString m_oldCwd;
};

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

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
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
};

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
    QVERIFY(EntriesOf(user.root.path()).size() == 3);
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
    QVERIFY(process.waitForFinished(10000));

    QVERIFY(ReadAll(desktop).contains(QStringLiteral("Exec=\"") + program + QStringLiteral("\" %f")));
    QVERIFY(ReadAll(user.xdg() + QStringLiteral("/mime/packages/kyr-vureziv-project.xml")).contains(kDescription));
    QVERIFY2(EntriesOf(user.cwd()).isEmpty(), qPrintable(EntriesOf(user.cwd()).join(QLatin1Char(' '))));
    QCOMPARE(ReadAll(opened), QStringLiteral("not a project"));
}

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
