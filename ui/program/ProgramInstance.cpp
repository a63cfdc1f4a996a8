#include "ui/program/ProgramInstance.h"

#include "ui/common/Logging.h"
#include "ui/common/UiServices.h"
#include "ui/common/UiText.h"
#include "ui/program/HolderProcess.h"
#include "ui/program/KernelLockFile.h"
#include "ui/program/StartPause.h"
#include "ui/texts/OperationTexts.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <cerrno>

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
// Only a holder that started at most this long before this start did is
// waited for: one still between its start and its socket. That takes a
// start a fraction of a second (its libraries loaded, the application made,
// the folder's turn and lock taken, the socket opened); on a loaded machine
// a few times that, and it slows this start as much, so counting from this
// start's own beginning keeps starts that race each other waiting for one
// another however slow the machine. A holder that started longer before
// listens already or never will (another session's, whose socket this
// start cannot reach): asked once.
constexpr qint64 kStartingMs = 5000;
constexpr int kWriteWaitMs = 2000;
// How often a running owner checks that its lock file is still the one it
// holds; KYR_FOLDER_CHECK_MS may only shorten it.
constexpr int kFolderCheckMs = 60000;
constexpr int kFolderCheckLeastMs = 50;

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
    m_lock.reset();
    m_userLock.reset();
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
    // The start's one reading of the lock table, where one is needed: a box
    // reuses the judgement's.
    LockTable table;

    // This user's starts on the folder meet first at a lock of the user's
    // own, which the user can always write: a start that finds it held
    // brings that program to the front, whether it owns the folder or runs
    // unguarded.
    const QString userLock = UserLockPath(m_appDir);
    if (!userLock.isEmpty()) {
        // In the user's private folder only the user's own programs lock:
        // a lock attempt settles it, and the lock table is not read for it.
        m_userLock = std::make_unique<KernelLockFile>(userLock, KernelLockFile::Folder::Private);
        // One that cannot be opened is judged by the socket alone: the
        // program that holds it answers there.
        const QString socket = SocketPath(m_appDir);
        const KernelLockFile::Take took = m_userLock->take(table, [socket] { return SocketAnswers(socket); });
        if (took == KernelLockFile::Take::Held) {
            const KernelLockFile::HeldBy heldBy = m_userLock->heldBy();
            m_userLock.reset();
            return heldByAnother(userLock, heldBy, table);
        }
        // Not to be had (a runtime folder that is full): the folder's own
        // lock still guards.
        if (took != KernelLockFile::Take::Taken)
            m_userLock.reset();
    }

    const QString folder = m_appDir + QStringLiteral("/project");
    KernelLockFile::HeldBy heldBy = KernelLockFile::HeldBy::Kernel;
    switch (lockFolder(table, &heldBy)) {
    case FolderLock::Taken:
        qCDebug(lcShell) << "program folder owned:" << m_appDir;
        listen();
        return Claim::Owner;
    case FolderLock::Held:
        m_userLock.reset();
        return heldByAnother(m_appDir + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName), heldBy, table);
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

ProgramInstance::FolderLock ProgramInstance::lockFolder(LockTable &table, KernelLockFile::HeldBy *heldBy)
{
    const QString folder = m_appDir + QStringLiteral("/project");
    // Made by every first start anyway (the project lives there); a second
    // start finds it and changes nothing.
    if (!QDir().mkpath(folder))
        return FolderLock::NotMade;
    const QString lockPath = m_appDir + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName);
    auto lock = std::make_unique<KernelLockFile>(lockPath);
    lock->setBeforeRemoval([] { StopForTestsAt("removal"); });
    // Where the kernel cannot tell, a lock of this user's own that cannot
    // be read is its program's while anything of that program is there:
    // this user's lock taken by another start, or an answer on the socket.
    // Asked again at the close, this program answers its socket itself: no
    // other program of this user does then.
    const QString socket = m_server ? QString() : SocketPath(m_appDir);
    const bool userLockHeld = m_userLock != nullptr;
    switch (lock->take(table, [socket, userLockHeld] { return !userLockHeld || SocketAnswers(socket); })) {
    case KernelLockFile::Take::Taken:
        m_lock = std::move(lock);
        return FolderLock::Taken;
    case KernelLockFile::Take::Held:
        if (heldBy)
            *heldBy = lock->heldBy();
        return FolderLock::Held;
    case KernelLockFile::Take::StaleKept:
        return FolderLock::StaleKept;
    case KernelLockFile::Take::NotMade:
        break;
    }
    return FolderLock::NotMade;
}

bool ProgramInstance::ownFolderNow()
{
    // Before every save: an owner's lock file may have been replaced under it.
    if (m_lock)
        return checkFolder();
    if (m_unguardedFolder.isEmpty())
        return false;
    // A later try than the start's: the lock table as it is now.
    LockTable now;
    switch (lockFolder(now)) {
    case FolderLock::Taken:
        qCDebug(lcShell) << "program folder owned at last:" << m_appDir;
        m_unguardedFolder.clear();
        m_unguardedWhy.clear();
        // Whatever socket there is belongs to no live program of this user
        // on the folder: the folder's lock is this program's now.
        if (!m_server)
            listen();
        if (m_window)
            watchFolder();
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

// Who uses a folder whose lock another program holds, as a box says it.
struct ProgramInstance::Holder
{
    QStringList who;        // the box's lines
    ProgramNamed named;     // the process the kernel shows holding the lock, where it does
    long user = -1;         // the user of the program the box speaks of ("it"), where told
    qint64 pid = 0;         // its process, where told
    LockFileFacts says;     // what the lock file records
    bool recordHere = false;   // it names a process of this machine
    bool recordRuns = false;   // which still runs
    // What the system shows holding the lock, where it shows that is not
    // this program: a process running another program (by its program
    // file, or its command's name where that file is kept from this user);
    // a lock whose taker ended, handed on to a process not found (this
    // program hands its lock to no other: no program it starts inherits the
    // descriptor); an open-file lock, whose process is not found (this
    // program takes none). None where the holder may be this program.
    enum class Stranger { None, Process, HandedOn, OpenFile };
    Stranger stranger = Stranger::None;
};

ProgramInstance::Holder ProgramInstance::holderOf(const QString &lockPath, KernelLockFile::HeldBy heldBy,
                                                  LockTable &table, const LockFileFacts &recorded) const
{
    Holder holder;
    holder.says = recorded;
    const LockFileFacts &says = holder.says;
    const QString host = QSysInfo::machineHostName();
    if (heldBy == KernelLockFile::HeldBy::Kernel) {
        // The process holding it on this machine, as the kernel shows it -
        // whatever the file says (a program that is gone, another user's).
        const KernelHolder kernel = KernelHolderOf(lockPath, table);
        if (kernel.pid > 0) {
            holder.named = ProgramNamed{QString::number(kernel.pid), UserName(kernel.uid), host};
            holder.who << FolderInUseOwnerLine(holder.named);
            holder.user = kernel.uid;
            holder.pid = kernel.pid;
            if (ProgramOfProcess(kernel.pid) == HolderProgram::Other)
                holder.stranger = Holder::Stranger::Process;
        } else if (kernel.tablePid > 0 && !ProcessRuns(kernel.tablePid)) {
            // The one that took it handed it on (a child inherited the
            // open file) and ended; who has it now is kept from this user.
            holder.who << Text(kFolderInUseOwnerEnded).arg(kernel.tablePid);
            holder.stranger = Holder::Stranger::HandedOn;
        } else if (kernel.shown && kernel.tablePid <= 0) {
            holder.who << Text(kFolderInUseOwnerUnnamed);
            if (kernel.openFileLock)
                holder.stranger = Holder::Stranger::OpenFile;
        } else {
            holder.who << FolderInUseOwnerLine(ProgramNamed{QString(), QString(), host});
        }
    }
    // What the file records, where it differs from the holder: for a
    // process of this machine, whether it still runs, and the user it runs
    // as (else the file's owner).
    holder.recordHere = says.namesProcessHere();
    holder.recordRuns = holder.recordHere && ProcessRuns(says.pid);
    const long recordedUser = holder.recordRuns ? ProcessUser(says.pid) : says.uid;
    if (says.readable) {
        const ProgramNamed recorded{says.named ? QString::number(says.pid) : QString(), UserName(recordedUser),
                                    says.host};
        if (!(recorded == holder.named))
            holder.who << FolderInUseLockSaysLine(recorded, !holder.recordHere ? RecordRuns::NotTold
                                                            : holder.recordRuns ? RecordRuns::Yes
                                                                                : RecordRuns::No);
    } else if (heldBy == KernelLockFile::HeldBy::WhatItSays) {
        holder.who << Text(kFolderInUseLockUnreadable)
                          .arg(says.uid >= 0 ? UserName(says.uid) : Text(kFolderInUseUnknown));
    }
    if (heldBy == KernelLockFile::HeldBy::WhatItSays) {
        holder.user = recordedUser;
        if (holder.recordRuns)
            holder.pid = says.pid;
    }
    return holder;
}

ProgramInstance::Claim ProgramInstance::heldByAnother(const QString &lockPath, KernelLockFile::HeldBy heldBy,
                                                      LockTable &table)
{
    const LockFileFacts says = ReadLockFileFacts(lockPath);
    const long self = long(::geteuid());
    // Nobody here holds it, the folder may be reached from elsewhere, and
    // the file names a program there: its socket is in that machine's
    // runtime folder.
    const bool otherMachine =
        heldBy == KernelLockFile::HeldBy::WhatItSays && says.readable && !says.writtenHere();
    // Another user's program has its socket in that user's runtime folder,
    // out of reach; this user's answers in this one's, if anything does.
    Reach reach = Reach::NotAsked;
    auto raised = [&](bool patient) {
        reach = askOwnerToRaise(patient);
        if (reach != Reach::Raised)
            return false;
        qCDebug(lcShell) << "program folder in use by a running program:" << m_appDir
                         << "asked it to come to the front";
        return true;
    };
    // A running program of this user listens already: asked at once.
    if (!otherMachine && (says.uid < 0 || says.uid == self) && raised(false))
        return Claim::OtherRunning;
    const Holder holder = holderOf(lockPath, heldBy, table, says);
    // Not this program: nothing of it answers anywhere, and its box says
    // what holds the folder instead.
    if (holder.stranger != Holder::Stranger::None) {
        m_ownerNotice = notThisProgramNotice(lockPath, holder);
        qCDebug(lcShell) << "program folder held by another program:" << m_appDir;
        return Claim::OwnerUnreachable;
    }
    // Only a start of this program, of this user, that has locked the
    // folder and does not listen yet is worth waiting for: the process the
    // kernel shows holding it (where it shows none, the live process the
    // file records), started moments before this start (kStartingMs).
    // Another user's, one that has run a while (another session's), or one
    // reached through another path never answers here: the box comes after
    // the one try above.
    const qint64 candidate = holder.named.pid.isEmpty() && heldBy == KernelLockFile::HeldBy::Kernel &&
                                     holder.recordRuns && holder.says.uid == self
                                 ? holder.says.pid
                                 : holder.pid;
    const bool mayBeStarting = heldBy == KernelLockFile::HeldBy::Kernel && candidate > 0 &&
                               ProcessUser(candidate) == self &&
                               ProgramOfProcess(candidate) != HolderProgram::Other &&
                               StartedAroundThisStart(candidate, kStartingMs);
    if (mayBeStarting && raised(true))
        return Claim::OtherRunning;
    // A holder of this user's, or one whose user is not told, that the
    // file did not lead to asking: this session's socket may reach it.
    if (!mayBeStarting && reach == Reach::NotAsked && !otherMachine && (holder.user < 0 || holder.user == self) &&
        raised(false))
        return Claim::OtherRunning;
    const long itsUser = holder.user;
    // Only the file says the folder is in use, and this machine runs the
    // process it names: that program reached the folder by another path.
    const bool otherPath = heldBy == KernelLockFile::HeldBy::WhatItSays && holder.recordRuns;
    const char *why = otherMachine                                 ? kFolderOwnerOtherMachine
                      : itsUser >= 0 && itsUser != self             ? kFolderOwnerOtherUser
                      : otherPath                                  ? kFolderOwnerOtherPath
                      : SocketPath(m_appDir).isEmpty()             ? kFolderOwnerNoSocket
                      : reach == Reach::NoAnswer                   ? kFolderOwnerNoAnswer
                                                                   : kFolderOwnerNotFound;
    QStringList after;
    if (why == kFolderOwnerOtherPath)
        after << Text(kFolderInUseOtherPathAdvice);
    // Another user's program only that user (or an administrator) can end.
    if (why == kFolderOwnerOtherUser)
        after << Text(kFolderInUseOtherUserAdvice);
    // How to free the folder, only where the program named is on another
    // machine or gone: a lock any process here holds, or naming one that
    // runs here, is never to be removed.
    if (heldBy == KernelLockFile::HeldBy::WhatItSays && says.readable &&
        (otherMachine || (holder.recordHere && !holder.recordRuns)))
        after << FolderInUseFreeingLine(lockPath);
    m_ownerNotice = FolderInUseNotice(m_appDir, holder.who, Text(kFolderInUseEnd).arg(Text(why)), after);
    qCDebug(lcShell) << "program folder in use by a running program:" << m_appDir << "could not reach it";
    return Claim::OwnerUnreachable;
}

QString ProgramInstance::notThisProgramNotice(const QString &lockPath, const Holder &holder) const
{
    QStringList who = holder.who;
    const char *end = kFolderInUseNotThisProgram;
    // Where the system does not name the process holding it, only an
    // administrator can find it: another user's open files show to nobody
    // else, fuser's and lslocks' views as much as this program's.
    QString advice = Text(kFolderInUseFindItAdvice).arg(lockPath);
    switch (holder.stranger) {
    case Holder::Stranger::Process: {
        // Right after the line naming it (the first: the kernel's holder).
        const QString command = CommandOfProcess(holder.pid);
        if (!command.isEmpty())
            who.insert(1, Text(kFolderInUseCommand).arg(command));
        if (holder.user == long(::geteuid()))
            advice = Text(kFolderInUseEndItAdvice).arg(holder.pid);
        else if (holder.user >= 0)
            advice = Text(kFolderInUseOtherUserAdvice);
        break;
    }
    case Holder::Stranger::HandedOn:
        end = kFolderInUseNotThisProgramHandedOn;
        break;
    case Holder::Stranger::OpenFile:
        end = kFolderInUseNotThisProgramOpenFile;
        break;
    case Holder::Stranger::None:
        break;
    }
    return FolderInUseNotice(m_appDir, who, Text(end), {advice});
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

ProgramInstance::Reach ProgramInstance::askOwnerToRaise(bool patient)
{
    const QString path = SocketPath(m_appDir);
    if (path.isEmpty())
        return Reach::NotFound;
    QLocalSocket socket;
    // Not found: at no try did a program listen there (no socket, or one
    // left by a program that is gone, which refuses); else one listened but
    // the exchange failed.
    const int tries = patient ? kConnectTries : 1;
    int tried = 0;
    while (tried < tries) {
        if (tried++ > 0)
            QThread::msleep(kConnectPauseMs);
        socket.connectToServer(path);
        if (socket.waitForConnected(kConnectPauseMs))
            break;
        socket.abort();
    }
    // Said in the log, so a start's tries can be counted.
    qCDebug(lcShell).noquote() << QStringLiteral("asked the running program to come to the front: %1 %2")
                                      .arg(tried)
                                      .arg(tried == 1 ? QStringLiteral("try") : QStringLiteral("tries"));
    if (socket.state() != QLocalSocket::ConnectedState)
        return Reach::NotFound;
    // Whoever else put a socket there is told nothing.
    if (!IsSameUser(socket.socketDescriptor())) {
        socket.abort();
        return Reach::NoAnswer;
    }
    socket.write(kRaiseRequest);
    const bool sent = socket.waitForBytesWritten(kWriteWaitMs);
    socket.disconnectFromServer();
    return sent ? Reach::Raised : Reach::NoAnswer;
}

int ProgramInstance::FolderCheckIntervalMs()
{
    bool number = false;
    const int asked = qEnvironmentVariableIntValue("KYR_FOLDER_CHECK_MS", &number);
    return number ? qBound(kFolderCheckLeastMs, asked, kFolderCheckMs) : kFolderCheckMs;
}

void ProgramInstance::watchFolder()
{
    if (!m_folderCheck) {
        m_folderCheck = new QTimer(this);
        connect(m_folderCheck, &QTimer::timeout, this, [this] {
            if (checkFolder() || !m_window)
                return;
            // Said once, over the window; a close that comes first says it instead.
            const QString text = takeFolderTakenNotice();
            if (!text.isEmpty())
                ShowInformation(m_window, text);
        });
    }
    m_folderCheck->start(FolderCheckIntervalMs());
}

bool ProgramInstance::checkFolder()
{
    if (!m_lock)
        return false;
    // The usual answer, every minute and before every save: one stat.
    if (m_lock->stillAtPath())
        return true;
    // A folder put back whole may lack "project/" for a moment: made again,
    // as a start makes it.
    QDir().mkpath(m_appDir + QStringLiteral("/project"));
    LockTable table;
    KernelLockFile::Take lostAs = KernelLockFile::Take::NotMade;
    switch (m_lock->recheck(table, &lostAs)) {
    case KernelLockFile::Recheck::Own:
        qCDebug(lcShell) << "program folder lock numbered anew, still this program's:" << m_appDir;
        return true;
    case KernelLockFile::Recheck::Retaken:
        // Its record is written again: a start finds this program there.
        qCDebug(lcShell) << "program folder lock replaced or removed, taken again:" << m_appDir;
        return true;
    case KernelLockFile::Recheck::Held: {
        const QString lockPath = m_appDir + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName);
        const Holder holder = holderOf(lockPath, m_lock->heldBy(), table, ReadLockFileFacts(lockPath));
        // The close names the folder as this box does: the program folder
        // another program holds.
        leaveFolder(m_appDir, Text(kFolderOwnedByAnother), FolderTakenNotice(m_appDir, holder.who));
        qCWarning(lcShell).noquote() << "program folder taken by another program; nothing is saved there while it holds it:"
                                     << QString(m_takenNotice).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return false;
    }
    case KernelLockFile::Recheck::Lost:
        break;
    }
    // No lock can be had there any more (the folder became read-only with
    // a lock file put back in it): as a start that finds it so, unguarded.
    leaveFolder(m_appDir + QStringLiteral("/project"),
                lostAs == KernelLockFile::Take::StaleKept ? Text(kStaleLockKept) : QString(), QString());
    qCDebug(lcShell) << "program folder lock replaced or removed and cannot be taken again:" << m_appDir;
    return false;
}

void ProgramInstance::leaveFolder(const QString &folder, const QString &why, const QString &notice)
{
    m_lock.reset();
    if (m_folderCheck)
        m_folderCheck->stop();
    m_unguardedFolder = folder;
    m_unguardedWhy = why;
    m_takenNotice = notice.isEmpty() ? unguardedNotice() : notice;
}

QString ProgramInstance::takeFolderTakenNotice()
{
    if (m_takenNoticeShown)
        return QString();
    m_takenNoticeShown = true;
    return m_takenNotice;
}

void ProgramInstance::serve(QWidget *window)
{
    m_window = window;
    if (m_lock && window)
        watchFolder();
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
