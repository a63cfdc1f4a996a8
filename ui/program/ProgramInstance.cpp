#include "ui/program/ProgramInstance.h"

#include "Protocol/Common/RegularFile.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/Logging.h"
#include "ui/texts/OperationTexts.h"
#include "ui/common/UiServices.h"
#include "ui/common/UiText.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <limits>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The one request there is; anything else a peer sends ends its connection.
const QByteArray kRaiseRequest = QByteArrayLiteral("raise\n");
// A peer that connects and then says nothing is let go after this.
constexpr int kRequestWaitMs = 5000;
// A second start that finds the folder locked while its owner is still
// opening its socket tries again for this long before it gives up.
constexpr int kConnectTries = 20;
constexpr int kConnectPauseMs = 100;
constexpr int kWriteWaitMs = 2000;

// A folder of the user's own that nobody else may enter: a real folder
// (no link), owned by this user, with no rights for group or others.
bool IsPrivateFolder(const QString &path)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Where the user's sockets live: $XDG_RUNTIME_DIR as the session provides
// it; without one (a session started by hand), a folder of the user's own
// below the temporary folder, made private when it is made. Empty when
// neither is private to the user: the socket is not made anywhere others
// could reach or replace it.
QString RuntimeFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty())
        return QDir::isAbsolutePath(xdg) && IsPrivateFolder(xdg) ? QDir::cleanPath(xdg) : QString();
    const QString own = QDir::tempPath() + QStringLiteral("/kyr-vureziv-%1").arg(::geteuid());
    const QByteArray name = QFile::encodeName(own);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return IsPrivateFolder(own) ? own : QString();
}

bool IsSameUser(qintptr descriptor);

// What a lock file tells of the program that made it - QLockFile's form:
// its process id, program name, host name, machine id and boot id, one a
// line - and the file's own age and owner.
struct LockOwner
{
    bool there = false;    // the file is there
    bool readable = false; // and could be read (one that cannot tells nothing)
    bool named = false;    // it names a process (its content reached the disk)
    qint64 pid = 0;
    QString app;
    QString host;
    QByteArray machineId;
    QByteArray bootId;
    QDateTime written;
    long uid = -1;
};

LockOwner ReadLockOwner(const QString &path)
{
    LockOwner owner;
    struct stat st{};
    const std::string name = QFile::encodeName(path).toStdString();
    const int found = StatFile(name, &st);
    if (found == RC_FILE_MISSING)
        return owner;
    owner.there = true;
    // Out of reach (a folder on the way that may not be searched): whose it
    // is cannot be told either.
    if (found != RC_OK)
        return owner;
    owner.uid = long(st.st_uid);
    owner.written = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    int fd = -1;
    if (OpenRegularFile(name, fd) != RC_OK)
        return owner;
    char bytes[1024];
    const long n = ReadFileSome(fd, bytes, sizeof bytes);
    ::close(fd);
    if (n < 0)
        return owner;
    owner.readable = true;
    const QList<QByteArray> lines = QByteArray(bytes, int(n)).split('\n');
    if (lines.size() < 3)
        return owner;
    bool number = false;
    owner.pid = lines.at(0).trimmed().toLongLong(&number);
    owner.named = number && owner.pid > 0 && owner.pid <= std::numeric_limits<pid_t>::max();
    owner.app = QString::fromUtf8(lines.at(1));
    owner.host = QString::fromUtf8(lines.at(2));
    if (lines.size() >= 5) {
        owner.machineId = lines.at(3).trimmed();
        owner.bootId = lines.at(4).trimmed();
    }
    return owner;
}

// When this machine started (/proc/stat's btime); invalid when unknown.
QDateTime BootTime()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return QDateTime();
    for (QByteArray line = stat.readLine(); !line.isEmpty(); line = stat.readLine()) {
        if (!line.startsWith("btime "))
            continue;
        bool number = false;
        const qint64 seconds = line.mid(6).trimmed().toLongLong(&number);
        return number ? QDateTime::fromSecsSinceEpoch(seconds) : QDateTime();
    }
    return QDateTime();
}

// The program a process runs, as QLockFile names it (the file name of its
// executable); empty when that cannot be told (another user's process).
QString ProgramOf(qint64 pid)
{
    QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    // Replaced on disk while it runs (an update), it is the same program.
    const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return QFileInfo(target).fileName();
}

// What /proc tells of a running process: whose it is and when it started.
struct ProcessFacts
{
    long uid = -1;        // its effective user; -1 when it cannot be told
    QDateTime started;    // invalid when it cannot be told
};

ProcessFacts FactsOf(qint64 pid)
{
    ProcessFacts facts;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (!line.startsWith("Uid:"))
                continue;
            // Real, effective, saved and file-system user.
            const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
            bool number = false;
            const long uid = ids.size() >= 2 ? ids.at(1).toLong(&number) : -1;
            if (number)
                facts.uid = uid;
            break;
        }
    }
    // Its start, in clock ticks after the machine started: the 22nd field,
    // counted after the command's name in parentheses (which may hold
    // blanks and parentheses of its own).
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    const QDateTime boot = BootTime();
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (boot.isValid() && ticks > 0 && stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        const QList<QByteArray> fields = close < 0 ? QList<QByteArray>() : line.mid(close + 1).simplified().split(' ');
        bool number = false;
        const qint64 since = fields.size() > 19 ? fields.at(19).toLongLong(&number) : -1;
        if (number && since >= 0)
            facts.started = boot.addMSecs(since * 1000 / ticks);
    }
    return facts;
}

// A lock file that names no program is what a crash between making the file
// and writing it leaves (a power cut). Older than the time a start takes to
// write one, it is not one being written now.
constexpr qint64 kLockWriteMs = 10000;
// The machine's start time is known to the second, and the clock may be
// slewed a little while a program runs: a process counts as started after
// its lock was written only beyond this.
constexpr qint64 kStartSlackMs = 2000;

// What the start that judges a lock knows besides the lock itself: a lock
// of this user's own that cannot be read tells nothing of its program, but
// that program, were it running, would answer this user's socket for the
// folder and hold this user's lock for it.
struct LockJudge
{
    QString socketPath;       // this user's socket for the folder; empty: none
    bool userLockFree = false;   // this start holds (so could take) this user's lock for the folder
};

// Whether a program of this user answers the socket at path.
bool SocketAnswers(const QString &path)
{
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    const bool answers = socket.waitForConnected(kConnectPauseMs) && IsSameUser(socket.socketDescriptor());
    socket.abort();
    return answers;
}

// Whether the program that made the lock is gone, whether or not the lock
// can be removed. A lock is a running program's only while its process id
// runs a process of the lock file's owner that started before the lock was
// written. A program on another machine (a folder shared over the network)
// cannot be told gone from here.
bool OwnerIsGone(const LockOwner &owner, const LockJudge &judge)
{
    if (!owner.there)
        return true;
    if (!owner.readable) {
        // Another user's lock kept from others (or one whose owner cannot be
        // told) may be that user's running program. One of this user's own
        // is gone when nothing of a program of this user on the folder is
        // there: no answer on the socket, this user's lock free.
        const bool own = owner.uid >= 0 && owner.uid == long(::geteuid());
        return own && judge.userLockFree && !SocketAnswers(judge.socketPath);
    }
    const QByteArray machine = QSysInfo::machineUniqueId();
    const bool here = !owner.machineId.isEmpty() && !machine.isEmpty()
                          ? owner.machineId == machine
                          : owner.host.isEmpty() || owner.host == QSysInfo::machineHostName();
    if (!here)
        return false;
    // Made before this machine started: whatever runs under its process id
    // now is not the program that made it.
    const QDateTime boot = BootTime();
    if (owner.written.isValid() && boot.isValid() && owner.written < boot)
        return true;
    if (!owner.bootId.isEmpty() && owner.bootId != QSysInfo::bootUniqueId())
        return true;
    if (!owner.named)
        return qAbs(owner.written.msecsTo(QDateTime::currentDateTime())) > kLockWriteMs;
    if (::kill(pid_t(owner.pid), 0) != 0 && errno == ESRCH)
        return true;
    // The process id taken by another process since: one of another user,
    // or one that started after the lock was written.
    const ProcessFacts process = FactsOf(owner.pid);
    if (process.uid >= 0 && owner.uid >= 0 && process.uid != owner.uid)
        return true;
    // This user's own processes can always be looked at: one that cannot
    // is another user's.
    if (process.uid < 0 && owner.uid >= 0 && owner.uid == long(::geteuid()))
        return true;
    if (process.started.isValid() && owner.written.isValid() &&
        owner.written.msecsTo(process.started) > kStartSlackMs)
        return true;
    // Or another program (the same process after an exec).
    const QString running = ProgramOf(owner.pid);
    return !running.isEmpty() && running != owner.app;
}

enum class LockTake {
    Taken,       // this program holds the lock
    Held,        // a program that is still there holds it
    NotMade,     // no lock can be made there (the folder cannot be written)
    StaleKept,   // its program is gone, but the lock cannot be removed
};

// Takes a lock for this program. owner receives what the lock there tells
// when it is not taken.
LockTake TakeLock(QLockFile &lock, const QString &path, LockOwner &owner, const LockJudge &judge)
{
    // A lock is stale only when the program that took it is gone; a
    // program that runs for days keeps its folder.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0))
        return LockTake::Taken;
    if (lock.error() != QLockFile::LockFailedError)
        return LockTake::NotMade;
    owner = ReadLockOwner(path);
    if (!OwnerIsGone(owner, judge))
        return LockTake::Held;
    // Qt takes over a stale lock it can remove. The rest (one that names no
    // program, one older than this boot, one whose process id another
    // process has now, one that cannot be read) is removed here, as Qt does
    // it: one start at a time, each looking again under the removal lock, so
    // two starts never remove each other's fresh lock.
    bool removed = false;
    QLockFile removal(path + QStringLiteral(".rmlock"));
    if (removal.tryLock(0)) {
        removed = OwnerIsGone(ReadLockOwner(path), judge) && (QFile::remove(path) || !QFileInfo::exists(path));
        removal.unlock();
    }
    if (removed && lock.tryLock(0))
        return LockTake::Taken;
    // Another start may have been quicker.
    owner = ReadLockOwner(path);
    return OwnerIsGone(owner, judge) ? LockTake::StaleKept : LockTake::Held;
}

// A user's name; the number when it has none.
QString UserName(long uid)
{
    if (uid < 0)
        return QString();
    struct passwd entry{};
    struct passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid_t(uid), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

// The user the other end of a local socket runs as; -1 when it cannot be told.
long PeerUser(qintptr descriptor)
{
    struct ucred credentials{};
    socklen_t length = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return -1;
    return long(credentials.uid);
}

bool IsSameUser(qintptr descriptor)
{
    return PeerUser(descriptor) == long(::geteuid());
}

} // namespace

ProgramInstance::ProgramInstance(const QString &appDir, QObject *parent) : QObject(parent), m_appDir(appDir)
{
}

ProgramInstance::~ProgramInstance()
{
    // The socket goes before the lock, so a start that finds the folder free
    // finds no socket of ours either.
    delete m_server;
    m_server = nullptr;
    if (m_lock)
        m_lock->unlock();
    if (m_userLock)
        m_userLock->unlock();
}

namespace {

// The name of a program folder in the runtime folder: the same however the
// folder was reached (a link, "..", a trailing "/").
QString FolderKey(const QString &appDir)
{
    QString folder = QFileInfo(appDir).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QFileInfo(appDir).absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("kyr-") + QString::fromLatin1(hash.left(24));
}

} // namespace

QString ProgramInstance::SocketPath(const QString &appDir)
{
    const QString runtime = RuntimeFolder();
    if (runtime.isEmpty())
        return QString();
    const QString path = runtime + QLatin1Char('/') + FolderKey(appDir);
    // A local socket's name holds at most sizeof(sun_path) - 1 bytes; a
    // longer one would be cut short by the system and name another socket.
    if (QFile::encodeName(path).size() >= int(sizeof(sockaddr_un::sun_path)))
        return QString();
    return path;
}

QString ProgramInstance::UserLockPath(const QString &appDir)
{
    const QString runtime = RuntimeFolder();
    return runtime.isEmpty() ? QString() : runtime + QLatin1Char('/') + FolderKey(appDir) + QStringLiteral(".lock");
}

ProgramInstance::Claim ProgramInstance::claim()
{
    // This user's starts on the folder meet first at a lock of the user's
    // own, which the user can always write: a start that finds it held
    // brings that program to the front, whether it owns the folder or runs
    // unguarded.
    const QString userLock = UserLockPath(m_appDir);
    if (!userLock.isEmpty()) {
        m_userLock = std::make_unique<QLockFile>(userLock);
        LockOwner owner;
        // One of this user's own that cannot be read is judged by the
        // socket alone: the program that holds it answers there.
        const LockTake took = TakeLock(*m_userLock, userLock, owner, LockJudge{SocketPath(m_appDir), true});
        if (took == LockTake::Held) {
            m_userLock.reset();
            return heldByAnother(userLock);
        }
        // Not to be had (a runtime folder that is full): the folder's own
        // lock still guards.
        if (took != LockTake::Taken)
            m_userLock.reset();
    }

    const QString folder = m_appDir + QStringLiteral("/project");
    switch (lockFolder()) {
    case FolderLock::Taken:
        qCDebug(lcShell) << "program folder owned:" << m_appDir;
        listen();
        return Claim::Owner;
    case FolderLock::Held:
        m_userLock.reset();
        return heldByAnother(m_appDir + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName));
    case FolderLock::StaleKept:
        // The program that left it is gone, and the folder cannot be
        // written: nothing of it stops this start, and nothing of this one
        // may go there.
        qCDebug(lcShell) << "stale lock that cannot be removed:" << folder;
        return unguarded(folder, Text(kStaleLockKept));
    case FolderLock::NotMade:
        break;
    }
    // No lock can be made there: the folder cannot be written, and neither
    // can the project.
    return unguarded(folder, QString());
}

ProgramInstance::FolderLock ProgramInstance::lockFolder()
{
    const QString folder = m_appDir + QStringLiteral("/project");
    // Made by every first start anyway (the project lives there); a second
    // start finds it and changes nothing.
    if (!QDir().mkpath(folder))
        return FolderLock::NotMade;
    const QString lockPath = m_appDir + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName);
    auto lock = std::make_unique<QLockFile>(lockPath);
    LockOwner owner;
    // Asked again at the close, this program answers its socket itself:
    // no other program of this user does then.
    const QString socket = m_server ? QString() : SocketPath(m_appDir);
    switch (TakeLock(*lock, lockPath, owner, LockJudge{socket, m_userLock != nullptr})) {
    case LockTake::Taken:
        m_lock = std::move(lock);
        return FolderLock::Taken;
    case LockTake::Held:
        return FolderLock::Held;
    case LockTake::StaleKept:
        return FolderLock::StaleKept;
    case LockTake::NotMade:
        break;
    }
    return FolderLock::NotMade;
}

bool ProgramInstance::ownFolderNow()
{
    if (m_lock)
        return true;
    if (m_unguardedFolder.isEmpty())
        return false;
    switch (lockFolder()) {
    case FolderLock::Taken:
        qCDebug(lcShell) << "program folder owned at last:" << m_appDir;
        m_unguardedFolder.clear();
        m_unguardedWhy.clear();
        // Whatever socket there is belongs to no live program of this user
        // on the folder: the folder's lock is this program's now.
        if (!m_server)
            listen();
        return true;
    case FolderLock::Held:
        m_unguardedWhy = Text(kFolderOwnedByAnother);
        break;
    case FolderLock::StaleKept:
        m_unguardedWhy = Text(kStaleLockKept);
        break;
    case FolderLock::NotMade:
        m_unguardedWhy.clear();
        break;
    }
    qCDebug(lcShell) << "program folder still cannot be locked:" << m_unguardedFolder;
    return false;
}

ProgramInstance::Claim ProgramInstance::unguarded(const QString &folder, const QString &why)
{
    m_unguardedFolder = folder;
    m_unguardedWhy = why;
    qCDebug(lcShell) << "program folder cannot be locked, runs unguarded:" << folder;
    // Holding this user's lock, no other program of the user is on the
    // folder: a later start of the user brings this one to the front.
    if (m_userLock)
        listen();
    return Claim::Unguarded;
}

QString ProgramInstance::unguardedNotice() const
{
    return m_unguardedFolder.isEmpty() ? QString() : UnlockedFolderNotice(m_unguardedFolder, m_unguardedWhy);
}

ProgramInstance::Claim ProgramInstance::heldByAnother(const QString &lockPath)
{
    const LockOwner owner = ReadLockOwner(lockPath);
    // Another user's program has its socket in that user's runtime folder,
    // out of this one's reach.
    const bool otherUser = owner.uid >= 0 && owner.uid != long(::geteuid());
    if (!otherUser && askOwnerToRaise()) {
        qCDebug(lcShell) << "program folder in use by a running program:" << m_appDir
                         << "asked it to come to the front";
        return Claim::OtherRunning;
    }
    const char *why = otherUser ? kFolderOwnerOtherUser
                                : SocketPath(m_appDir).isEmpty() ? kFolderOwnerNoSocket : kFolderOwnerNoAnswer;
    m_ownerNotice = FolderInUseNotice(m_appDir, owner.named ? QString::number(owner.pid) : QString(),
                                      UserName(owner.uid), owner.host, Text(why));
    qCDebug(lcShell) << "program folder in use by a running program:" << m_appDir << "could not reach it";
    return Claim::OwnerUnreachable;
}

void ProgramInstance::listen()
{
    const QString path = SocketPath(m_appDir);
    if (path.isEmpty()) {
        qCDebug(lcShell) << "no private runtime folder: a second start cannot bring this one to the front";
        return;
    }
    // Left by a program of this folder that is gone: this one holds the
    // folder's lock or the user's, so no live program of the user owns that
    // socket.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(4);
    connect(m_server, &QLocalServer::newConnection, this, &ProgramInstance::acceptConnections);
    if (!m_server->listen(path)) {
        qCDebug(lcShell) << "cannot take requests on" << path << m_server->errorString();
        delete m_server;
        m_server = nullptr;
    }
}

void ProgramInstance::acceptConnections()
{
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket *socket = m_server->nextPendingConnection();
        if (!IsSameUser(socket->socketDescriptor())) {
            qCDebug(lcShell) << "request from another user refused";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { takeRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<QLocalSocket> guard(socket);
        QTimer::singleShot(kRequestWaitMs, this, [guard] {
            if (guard) {
                guard->abort();
                guard->deleteLater();
            }
        });
        if (socket->bytesAvailable() > 0)
            takeRequest(socket);
    }
}

void ProgramInstance::takeRequest(QLocalSocket *socket)
{
    const QByteArray got = socket->peek(kRaiseRequest.size());
    if (got.size() < kRaiseRequest.size() && kRaiseRequest.startsWith(got))
        return;   // the rest is on its way
    socket->read(kRaiseRequest.size());
    socket->abort();
    socket->deleteLater();
    if (got != kRaiseRequest) {
        qCDebug(lcShell) << "unknown request refused";
        return;
    }
    emit raiseRequested();
    raiseWindow();
}

bool ProgramInstance::askOwnerToRaise()
{
    const QString path = SocketPath(m_appDir);
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    for (int attempt = 0; attempt < kConnectTries; ++attempt) {
        socket.connectToServer(path);
        if (socket.waitForConnected(kConnectPauseMs))
            break;
        socket.abort();
        QThread::msleep(kConnectPauseMs);
    }
    if (socket.state() != QLocalSocket::ConnectedState)
        return false;
    // Whoever else put a socket there is told nothing.
    if (!IsSameUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    socket.write(kRaiseRequest);
    const bool sent = socket.waitForBytesWritten(kWriteWaitMs);
    socket.disconnectFromServer();
    return sent;
}

void ProgramInstance::serve(QWidget *window)
{
    m_window = window;
    if (!m_unguardedFolder.isEmpty() && window) {
        const QString text = unguardedNotice();
        QTimer::singleShot(0, window, [window, text] { ShowInformation(window, text); });
    }
    if (m_pendingRaise) {
        m_pendingRaise = false;
        raiseWindow();
    }
}

void ProgramInstance::raiseWindow()
{
    if (!m_window) {
        m_pendingRaise = true;
        return;
    }
    QWidget *window = m_window;
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
    // A dialog open over the window is what the operator must see.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
    qCDebug(lcShell) << "brought to the front for a second start";
}
