#include "ui/program/FileAssociation.h"

#include "Protocol/Common/FileReplace.h"
#include "ui/common/Logging.h"
#include "ui/common/ResourcePaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

const char kProjectDescription[] = "xx 工程文件";

namespace {

// The entry's name for a reader in Chinese: the program's name and the
// title its window had before it was given that name.
const char kDesktopNameChinese[] = "KYR Vureziv pro 视频处理器";
// Where the program sits in a desktop's menu of applications.
const char kDesktopCategories[] = "AudioVideo;Video;";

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

// True when path is a file that holds exactly content (the size is looked
// at before anything is read).
bool Holds(const QString &path, const QByteArray &content)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() != content.size())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == content;
}

// Written beside the old file and renamed over it, so a reader never sees half
// a file; the mode is the umask's, as for any file the user makes, and a
// leftover of a start that was killed while writing goes. Not synced to
// disk: a file lost to a crash is written again at the next start.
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

QByteArray DesktopEntry(const QString &progId, const QString &exec, const QString &description, bool withIcon,
                        const QString &windowClass)
{
    QString entry;
    entry += QLatin1String("[Desktop Entry]\nType=Application\n");
    entry += QLatin1String("Name=KYR Vureziv pro\n");
    entry += QStringLiteral("Name[zh_CN]=%1\n").arg(QString::fromUtf8(kDesktopNameChinese));
    entry += QStringLiteral("Comment=%1\n").arg(DesktopString(description));
    if (withIcon)
        entry += QStringLiteral("Icon=%1\n").arg(progId);
    entry += QStringLiteral("Exec=%1\n").arg(exec);
    entry += QStringLiteral("MimeType=%1;\n").arg(MimeTypeName(progId));
    entry += QStringLiteral("Categories=%1\n").arg(QString::fromLatin1(kDesktopCategories));
    // A dock ties the program's windows to this entry by their class.
    if (!windowClass.isEmpty())
        entry += QStringLiteral("StartupWMClass=%1\n").arg(DesktopString(windowClass));
    entry += QLatin1String("Terminal=false\n");
    return entry.toUtf8();
}

// The images of the compiled-in window icon by side length, smallest first.
// The artwork tool stores each image of that icon file as an embedded PNG,
// which is exactly what an icon theme holds, so the bytes are taken as they
// are; an image of another kind, or one that is not square, is left out.
std::vector<std::pair<int, QByteArray>> ProgramIconImages()
{
    std::vector<std::pair<int, QByteArray>> images;
    QFile file(QString::fromUtf8(ResourcePaths::AppIcon));
    if (!file.open(QIODevice::ReadOnly))
        return images;
    const QByteArray ico = file.readAll();
    const auto *bytes = reinterpret_cast<const uchar *>(ico.constData());
    // Header: reserved 0, type 1 (icon), count; then 16 bytes per image.
    if (ico.size() < 6 || qFromLittleEndian<quint16>(bytes) != 0 || qFromLittleEndian<quint16>(bytes + 2) != 1)
        return images;
    const int count = qFromLittleEndian<quint16>(bytes + 4);
    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < count && 6 + 16 * (i + 1) <= ico.size(); ++i) {
        const uchar *entry = bytes + 6 + 16 * i;
        const int width = entry[0] ? entry[0] : 256;
        const int height = entry[1] ? entry[1] : 256;
        const quint32 size = qFromLittleEndian<quint32>(entry + 8);
        const quint32 offset = qFromLittleEndian<quint32>(entry + 12);
        if (width != height || offset > quint32(ico.size()) || size > quint32(ico.size()) - offset)
            continue;
        const QByteArray image = ico.mid(int(offset), int(size));
        const bool taken = std::any_of(images.begin(), images.end(), [width](const auto &i) { return i.first == width; });
        if (image.startsWith(pngSignature) && !taken)
            images.emplace_back(width, image);
    }
    std::sort(images.begin(), images.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return images;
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

QString IconPath(const QString &progId, int size)
{
    return UserDataHome() + QStringLiteral("/icons/hicolor/%1x%1/apps/").arg(size) + progId + QLatin1String(".png");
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

QString WindowClassName()
{
    // As Qt's X11 platform names the class: the application name, else the
    // executable's file name with a capital first letter.
    QString name = QCoreApplication::applicationName();
    if (name.isEmpty()) {
        name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        if (!name.isEmpty())
            name[0] = name.at(0).toUpper();
    }
    return HasControlCharacter(name) ? QString() : name;
}

std::vector<int> ProgramIconSizes()
{
    std::vector<int> sizes;
    for (const auto &image : ProgramIconImages())
        sizes.push_back(image.first);
    return sizes;
}

std::vector<AssociationFile> FileRelationFiles(const QString &progId, const QString &executablePath,
                                               const QString &extension, const QString &description,
                                               const QString &windowClass)
{
    std::vector<AssociationFile> files;
    if (!IsPlainName(progId) || !extension.startsWith(QLatin1Char('.')) || !IsPlainName(extension.mid(1)))
        return files;
    const QString exec = DesktopExecValue(executablePath);
    if (exec.isEmpty())
        return files;
    const std::vector<std::pair<int, QByteArray>> icons = ProgramIconImages();
    for (const auto &[size, png] : icons)
        files.push_back({IconPath(progId, size), png});
    files.push_back({MimePackagePath(progId), MimePackage(progId, extension, description)});
    files.push_back({DesktopEntryPath(progId), DesktopEntry(progId, exec, description, !icons.empty(), windowClass)});
    return files;
}

FileRelationResult WriteFileRelation(const QString &progId, const QString &executablePath, const QString &extension,
                                     const QString &description, const QString &windowClass)
{
    FileRelationResult result;
    const std::vector<AssociationFile> files =
        FileRelationFiles(progId, executablePath, extension, description, windowClass);
    result.refused = files.empty();
    const QString mimePackage = MimePackagePath(progId);
    for (const AssociationFile &file : files) {
        if (Holds(file.path, file.content))
            continue;
        if (!WriteWhole(file.path, file.content)) {
            ++result.failed;
            continue;
        }
        ++result.written;
        result.mimeTypeWritten = result.mimeTypeWritten || file.path == mimePackage;
    }
    return result;
}

bool MimeDatabaseKnows(const QString &progId, const QString &extension)
{
    // Lines of "weight:type:glob[:flags]"; the file is a few hundred lines
    // at most in a user's database.
    QFile globs(UserDataHome() + QLatin1String("/mime/globs2"));
    if (!globs.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = (QLatin1Char(':') + MimeTypeName(progId) + QLatin1String(":*") + extension).toUtf8();
    while (!globs.atEnd()) {
        const QByteArray line = globs.readLine().trimmed();
        const int at = line.indexOf(wanted);
        if (at > 0 && (at + wanted.size() == line.size() || line.at(at + wanted.size()) == ':'))
            return true;
    }
    return false;
}

namespace {

bool NeedsMimeRefresh(const FileRelationResult &written, const QString &progId, const QString &extension)
{
    return !written.refused && (written.mimeTypeWritten || !MimeDatabaseKnows(progId, extension));
}

} // namespace

void CollectMimeRefresh(qint64 pid)
{
    // Waits for the updater without blocking: its exit is collected once the
    // event loop runs, so it does not stay behind as a zombie while the
    // program runs. Only this one child is waited for.
    if (pid <= 0 || !QCoreApplication::instance())
        return;
    auto *poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(200);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, pid] {
        int status = 0;
        const pid_t done = ::waitpid(pid_t(pid), &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            poll->deleteLater();
    });
    poll->start();
}

qint64 SpawnMimeRefresh()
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
    return ready ? pid : 0;
}

qint64 RefreshMimeDatabase()
{
    const qint64 pid = SpawnMimeRefresh();
    CollectMimeRefresh(pid);
    return pid;
}

void RegisterFileRelation(const QString &progId, const QString &executablePath, const QString &extension,
                          const QString &description, qint64 *updaterPid)
{
    const FileRelationResult written = WriteFileRelation(progId, executablePath, extension, description);
    const qint64 pid = NeedsMimeRefresh(written, progId, extension) ? RefreshMimeDatabase() : 0;
    if (updaterPid)
        *updaterPid = pid;
}

// ---- the program's own association, off the GUI thread ----------------------------

FileRelationWriter::FileRelationWriter(QObject *parent) : QObject(parent)
{
    // What the thread needs of the application, taken here on its thread.
    const QString executable = QCoreApplication::applicationFilePath();
    const QString windowClass = WindowClassName();
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &FileRelationWriter::wait);
    m_thread = std::thread(&FileRelationWriter::run, this, executable, windowClass);
}

FileRelationWriter::~FileRelationWriter()
{
    wait();
}

void FileRelationWriter::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

FileRelationResult FileRelationWriter::result() const
{
    return m_bFinished.load() ? m_result : FileRelationResult();
}

qint64 FileRelationWriter::updaterPid() const
{
    return m_bFinished.load() ? m_nUpdaterPid : 0;
}

void FileRelationWriter::run(const QString &executablePath, const QString &windowClass)
{
    const QString progId = QString::fromLatin1(kProjectProgId);
    const QString extension = QString::fromLatin1(kProjectExtension);
    m_result = WriteFileRelation(progId, executablePath, extension, QString::fromUtf8(kProjectDescription),
                                 windowClass);
    m_nUpdaterPid = NeedsMimeRefresh(m_result, progId, extension) ? SpawnMimeRefresh() : 0;
    qCDebug(lcShell).nospace() << "file association: " << m_result.written << " files written, "
                               << m_result.failed << " failed; MIME database refresh "
                               << (m_nUpdaterPid > 0 ? "started" : "not started");
    const qint64 pid = m_nUpdaterPid;
    m_bFinished.store(true);
    // The updater is collected on the GUI thread, by its event loop.
    if (pid > 0)
        QMetaObject::invokeMethod(this, [pid] { CollectMimeRefresh(pid); }, Qt::QueuedConnection);
}
