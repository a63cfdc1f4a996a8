#include "ui/shell/ProgramInstance.h"

#include "ui/shell/Logging.h"
#include "ui/shell/OperationTexts.h"
#include "ui/shell/UiServices.h"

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
#include <QThread>
#include <QTimer>

#include <cerrno>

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

// A lock file that names no program is what a crash between making the
// file and writing it leaves (a power cut). Qt takes such a file for a live
// lock for ever; older than the time a start takes to write it, it is not
// one being written now.
constexpr qint64 kLockWriteMs = 10000;

bool LeftUnwritten(const QLockFile &lock, const QString &path)
{
    qint64 pid = 0;
    QString host, app;
    if (lock.getLockInfo(&pid, &host, &app))
        return false;
    const QDateTime written = QFileInfo(path).lastModified();
    return written.isValid() && qAbs(written.msecsTo(QDateTime::currentDateTime())) > kLockWriteMs;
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
}

QString ProgramInstance::SocketPath(const QString &appDir)
{
    const QString runtime = RuntimeFolder();
    if (runtime.isEmpty())
        return QString();
    // The same folder however it was reached (a link, "..", a trailing "/").
    QString folder = QFileInfo(appDir).canonicalFilePath();
    if (folder.isEmpty())
        folder = QDir::cleanPath(QFileInfo(appDir).absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(folder), QCryptographicHash::Sha256).toHex();
    const QString path = runtime + QStringLiteral("/kyr-") + QString::fromLatin1(hash.left(24));
    // A local socket's name holds at most sizeof(sun_path) - 1 bytes; a
    // longer one would be cut short by the system and name another socket.
    if (QFile::encodeName(path).size() >= int(sizeof(sockaddr_un::sun_path)))
        return QString();
    return path;
}

ProgramInstance::Claim ProgramInstance::claim()
{
    const QString folder = m_appDir + QStringLiteral("/project");
    // Made by every first start anyway (the project lives there); a second
    // start finds it and changes nothing.
    if (!QDir().mkpath(folder)) {
        m_unguardedFolder = folder;
        qCDebug(lcShell) << "program folder cannot be locked (no folder):" << folder;
        return Claim::Unguarded;
    }
    const QString lockPath = m_appDir + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName);
    m_lock = std::make_unique<QLockFile>(lockPath);
    // A lock is stale only when the program that took it is gone; a
    // program that runs for days keeps its folder.
    m_lock->setStaleLockTime(0);
    bool locked = m_lock->tryLock(0);
    if (!locked && m_lock->error() == QLockFile::LockFailedError && LeftUnwritten(*m_lock, lockPath)) {
        // A lock file that names no program (its content never reached the
        // disk) is stale once nobody holds it; taking it over is refused
        // while its owner still does.
        locked = m_lock->removeStaleLockFile() && m_lock->tryLock(0);
    }
    if (locked) {
        qCDebug(lcShell) << "program folder owned:" << m_appDir;
        listen();
        return Claim::Owner;
    }
    if (m_lock->error() == QLockFile::LockFailedError) {
        m_lock.reset();
        const bool asked = askOwnerToRaise();
        qCDebug(lcShell) << "program folder in use by a running program:" << m_appDir
                         << (asked ? "asked it to come to the front" : "could not reach it");
        return Claim::OtherRunning;
    }
    // No lock can be made there: the folder cannot be written, and neither
    // can the project. The program runs, and the operator is told.
    m_lock.reset();
    m_unguardedFolder = folder;
    qCDebug(lcShell) << "program folder cannot be locked:" << folder;
    return Claim::Unguarded;
}

void ProgramInstance::listen()
{
    const QString path = SocketPath(m_appDir);
    if (path.isEmpty()) {
        qCDebug(lcShell) << "no private runtime folder: a second start cannot bring this one to the front";
        return;
    }
    // Left by a program of this folder that is gone: this one holds the
    // folder's lock, so no live program owns that socket.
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
        const QString text = UnlockedFolderNotice(m_unguardedFolder);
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
