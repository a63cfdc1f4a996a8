#include "ui/shell/AppStartup.h"

#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/Common/FileReplace.h"
#include "ui/shell/DialogBehaviour.h"
#include "ui/shell/EndSignals.h"
#include "ui/shell/Logging.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/ProgramInstance.h"
#include "ui/shell/ResourcePaths.h"
#include "ui/shell/UiServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTextCodec>
#include <QTimer>
#include <QTranslator>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

QString g_strAppDir;

const char kProjectDescription[] = "xx 工程文件";

std::wstring QStringToWString(const QString &text)
{
    return text.toStdWString();
}

QString WStringToQString(const std::wstring &text)
{
    return QString::fromStdWString(text);
}

// ---- file association ------------------------------------------------------------

namespace {

// ProgIDs and extensions become file names and a MIME type name.
bool IsPlainName(const QString &text)
{
    if (text.isEmpty() || text.contains(QLatin1String("..")))
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
                           u == '_' || u == '-';
        if (!plain)
            return false;
    }
    return true;
}

bool HasControlCharacter(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

// Written beside the old file and renamed over it, so a reader never sees half
// a file; the mode is the umask's, as for any file the user makes, and a
// leftover of a start that was killed while writing goes. Not synced to
// disk: the next start writes it again anyway.
bool WriteWhole(const QString &path, const QByteArray &content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    FileReplaceOptions options;
    options.mode = FileModeRule::FromUmask;
    options.durable = false;
    return ReplaceFileContents(QFile::encodeName(path).toStdString(), content.constData(), size_t(content.size()),
                               options) == FileReplaceResult::Done;
}

QByteArray MimePackage(const QString &progId, const QString &extension, const QString &description)
{
    QString xml;
    xml += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    xml += QStringLiteral("  <mime-type type=\"%1\">\n").arg(MimeTypeName(progId).toHtmlEscaped());
    xml += QStringLiteral("    <comment>%1</comment>\n").arg(description.toHtmlEscaped());
    xml += QStringLiteral("    <glob pattern=\"*%1\"/>\n").arg(extension.toHtmlEscaped());
    xml += QLatin1String("  </mime-type>\n</mime-info>\n");
    return xml.toUtf8();
}

// A plain string value of a desktop entry: no line breaks, backslashes escaped.
QString DesktopString(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return text;
}

QByteArray DesktopEntry(const QString &progId, const QString &exec, const QString &description)
{
    QString entry;
    entry += QLatin1String("[Desktop Entry]\nType=Application\n");
    entry += QLatin1String("Name=KYR Vureziv pro\n");
    entry += QStringLiteral("Comment=%1\n").arg(DesktopString(description));
    entry += QStringLiteral("Exec=%1\n").arg(exec);
    entry += QStringLiteral("MimeType=%1;\n").arg(MimeTypeName(progId));
    entry += QLatin1String("Terminal=false\n");
    return entry.toUtf8();
}

} // namespace

QString UserDataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::homePath() + QLatin1String("/.local/share");
}

QString MimeTypeName(const QString &progId)
{
    return QLatin1String("application/x-") + progId;
}

QString MimePackagePath(const QString &progId)
{
    return UserDataHome() + QLatin1String("/mime/packages/") + progId + QLatin1String(".xml");
}

QString DesktopEntryPath(const QString &progId)
{
    return UserDataHome() + QLatin1String("/applications/") + progId + QLatin1String(".desktop");
}

QString DesktopExecValue(const QString &executablePath)
{
    if (executablePath.isEmpty() || HasControlCharacter(executablePath))
        return QString();
    // Inside a quoted argument '"', '`', '$' and '\' take a backslash; the
    // string escape then doubles every backslash; '%' is a field code unless doubled.
    QString quoted;
    for (QChar c : executablePath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            quoted += QLatin1String("\\\\");
        else if (c == QLatin1Char('\\')) {
            quoted += QLatin1String("\\\\\\\\");
            continue;
        } else if (c == QLatin1Char('%')) {
            quoted += QLatin1String("%%");
            continue;
        }
        quoted += c;
    }
    return QLatin1Char('"') + quoted + QLatin1String("\" %f");
}

bool WriteFileRelation(const QString &progId, const QString &executablePath, const QString &extension,
                       const QString &description)
{
    if (!IsPlainName(progId) || !extension.startsWith(QLatin1Char('.')) || !IsPlainName(extension.mid(1)))
        return false;
    const QString exec = DesktopExecValue(executablePath);
    if (exec.isEmpty())
        return false;
    const bool mime = WriteWhole(MimePackagePath(progId), MimePackage(progId, extension, description));
    const bool desktop = WriteWhole(DesktopEntryPath(progId), DesktopEntry(progId, exec, description));
    return mime && desktop;
}

namespace {

// Waits for the updater without blocking: its exit is collected once the
// event loop runs, so it does not stay behind as a zombie while the program
// runs. Only this one child is waited for.
void CollectWhenDone(pid_t pid)
{
    if (!QCoreApplication::instance())
        return;
    auto *poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(200);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, pid] {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            poll->deleteLater();
    });
    poll->start();
}

} // namespace

qint64 RefreshMimeDatabase()
{
    // Without the refreshed database the desktop does not know the new type
    // yet. Nothing in the program needs it, so nobody waits for it.
    const QString updater = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (updater.isEmpty())
        return 0;
    const QByteArray program = QFile::encodeName(updater);
    const QByteArray database = QFile::encodeName(UserDataHome() + QLatin1String("/mime"));

    // posix_spawn, not fork: the worker and Qt's own threads may hold a lock
    // (the allocator's among them) at this moment, and a forked child that
    // ran any code of ours before its exec could wait on that lock for
    // ever. posix_spawn runs nothing of ours in the child. The child gets
    // the default signal dispositions (this process ignores SIGPIPE), no
    // blocked signals, and /dev/null for its input and output.
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&files) != 0)
        return 0;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&files);
        return 0;
    }
    sigset_t none, defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    bool ready = posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0) == 0 &&
                 posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0) == 0 &&
                 posix_spawn_file_actions_adddup2(&files, 1, 2) == 0 &&
                 posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
                 posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
                 posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    pid_t pid = 0;
    char *const arguments[] = {const_cast<char *>(program.constData()), const_cast<char *>(database.constData()),
                               nullptr};
    ready = ready && ::posix_spawn(&pid, program.constData(), &files, &attributes, arguments, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (!ready)
        return 0;
    CollectWhenDone(pid);
    return pid;
}

void RegisterFileRelation(const QString &progId, const QString &executablePath, const QString &extension,
                          const QString &description, qint64 *updaterPid)
{
    const bool written = WriteFileRelation(progId, executablePath, extension, description);
    const qint64 pid = written ? RefreshMimeDatabase() : 0;
    if (updaterPid)
        *updaterPid = pid;
}

// ---- start-up steps ----------------------------------------------------------------

void IgnoreBrokenPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

void PrepareProcess()
{
    IgnoreBrokenPipes();
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

void SetLocaleCodecUtf8()
{
    // codecForName("system") is null on Linux; the system code page is UTF-8.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

void ApplyFontSubstitutions()
{
    const QString target = QString::fromLatin1(kSubstituteFontFamily);
    for (const char *family : {"微软雅黑", "Microsoft YaHei", "黑体", "Agency FB"})
        QFont::insertSubstitution(QString::fromUtf8(family), target);
}

bool InstallQtTranslation(QApplication &app)
{
    auto *translator = new QTranslator(&app);
    if (!translator->load(QLocale(QString::fromLatin1(kInterfaceLocale)), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    return true;
}

bool ApplyStyleSheet(QApplication &app, const QString &resourcePath)
{
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcShell) << "无法打开文件";
        return false;
    }
    // The sheet is stored in UTF-8, like every source and form of the program.
    app.setStyleSheet(QString::fromUtf8(file.readAll()));
    file.close();
    return true;
}

namespace {
// The refresh is a process of its own that reads and writes the user's MIME
// database; started a moment after the window, it does not compete with
// the window's first paint.
constexpr int kMimeRefreshDelayMs = 1000;
} // namespace

std::unique_ptr<MainWindow> StartKYRApplication(QApplication &app, const MainWindowOptions &options)
{
    // The association's files now; the desktop's MIME database is refreshed
    // once the window is up, so the window does not wait for that process.
    if (WriteFileRelation(QString::fromLatin1(kProjectProgId), QCoreApplication::applicationFilePath(),
                          QString::fromLatin1(kProjectExtension), QString::fromUtf8(kProjectDescription)))
        QTimer::singleShot(kMimeRefreshDelayMs, &app, [] { RefreshMimeDatabase(); });
    // The core's diagnostic lines join the program's silent logging categories.
    InstallCoreLogging();
    InstallQtTranslation(app);
    // Dialogs open over the main window; Escape cancels them, Enter confirms.
    InstallDialogBehaviour(app);
    SetLocaleCodecUtf8();
    ApplyFontSubstitutions();
    ApplyStyleSheet(app, QString::fromUtf8(ResourcePaths::StyleSheet));
    g_strAppDir = options.appDir.isEmpty() ? QCoreApplication::applicationDirPath() : options.appDir;
    // Its result is not needed: without a catalogue the connect cannot name the model.
    InitDeviceCatalog(QStringToWString(g_strAppDir + QLatin1Char('/')));

    MainWindowOptions windowOptions = options;
    windowOptions.appDir = g_strAppDir;
    auto window = std::make_unique<MainWindow>(nullptr, windowOptions);
    EndProgramLikeAClose(app, *window);
    window->showMaximized();
    return window;
}

int RunKYRProgram(QApplication &app, const std::function<void(MainWindow &)> &started)
{
    // One program per program folder: a second start brings the running one
    // to the front and ends here, before it has written anything.
    ProgramInstance instance(QCoreApplication::applicationDirPath());
    const ProgramInstance::Claim claim = instance.claim();
    if (claim == ProgramInstance::Claim::OtherRunning)
        return 0;
    if (claim == ProgramInstance::Claim::OwnerUnreachable) {
        // Told in the interface's language, then nothing more.
        InstallQtTranslation(app);
        ApplyFontSubstitutions();
        ShowInformation(nullptr, instance.ownerNotice());
        return 1;
    }
    MainWindowOptions options;
    options.saveProject = claim == ProgramInstance::Claim::Owner;
    std::unique_ptr<MainWindow> window = StartKYRApplication(app, options);
    instance.serve(window.get());
    if (started)
        started(*window);
    const int result = app.exec();
    window.reset();
    return result;
}
