#include "ui/program/KernelLockFile.h"

#include "Protocol/Common/FileSystemKind.h"
#include "Protocol/Common/ProcessStart.h"
#include "Protocol/Common/RegularFile.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/Logging.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <limits>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// A start waits this long for its turn at a folder's lock file (another
// start holds it for as long as it takes to judge, remove and make one);
// past it, it goes on without its turn.
constexpr int kTurnWaitMs = 5000;
constexpr int kTurnPauseMs = 5;
// How often a start tries again when the file it made or judged changed
// under it (another start without a turn of its own was quicker).
constexpr int kTakeTries = 50;
// Without a kernel's answer, a lock file that names no program is one
// whose writer crashed between making it and writing it - once older than
// a start takes to write one.
constexpr qint64 kLockWriteMs = 10000;

QByteArray Name(const QString &path)
{
    return QFile::encodeName(path);
}

struct FileId
{
    dev_t dev = 0;
    ino_t ino = 0;
};

bool IdOf(int fd, FileId &id)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

bool IdAt(const QString &path, FileId &id)
{
    struct stat st{};
    if (::lstat(Name(path).constData(), &st) != 0)
        return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

// Whether path still names the file fd has open.
bool StillAt(int fd, const QString &path)
{
    FileId open, named;
    return IdOf(fd, open) && IdAt(path, named) && open.dev == named.dev && open.ino == named.ino;
}

// For tests: the file system type a lock's folder counts as.
std::function<unsigned long(const QString &, unsigned long)> g_testFileSystem;

// Whether the folder (open as fd, or named by path where it cannot be
// opened) may be reached from another machine (over the network, or
// through a user-space file system): a lock there may be held on another
// machine, or through another mount, which this machine's kernel does not
// show. True when that cannot be told.
bool FolderReachableFromElsewhere(int fd, const QString &path)
{
    struct statfs fs{};
    const int got = fd >= 0 ? ::fstatfs(fd, &fs) : ::statfs(Name(path).constData(), &fs);
    if (got != 0)
        return true;
    const unsigned long type = static_cast<unsigned long>(fs.f_type);
    return OtherMachinesMayReach(g_testFileSystem ? g_testFileSystem(path, type) : type);
}

// A start's turn at the lock files of one folder: a kernel lock on the
// folder itself, so that no other start makes or removes a lock file there
// meanwhile. Its own line in the lock table also shows whether the table
// speaks of this folder's files by the identity stat gives them (a stacked
// file system may not): only then does a file missing from the table count
// as held by nobody.
class FolderTurn
{
public:
    explicit FolderTurn(const QString &folder)
    {
        m_fd = ::open(Name(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_reachable = FolderReachableFromElsewhere(m_fd, folder);
        if (m_fd < 0)
            return;
        for (int waited = 0;; waited += kTurnPauseMs) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_had = IdOf(m_fd, m_self);
                break;
            }
            if (errno != EWOULDBLOCK || waited >= kTurnWaitMs)
                break;
            QThread::msleep(kTurnPauseMs);
        }
    }
    ~FolderTurn()
    {
        if (m_fd >= 0)
            ::close(m_fd);   // the turn goes with it
    }
    FolderTurn(const FolderTurn &) = delete;
    FolderTurn &operator=(const FolderTurn &) = delete;

    // Whether another machine may hold a lock in this folder.
    bool reachableFromElsewhere() const { return m_reachable; }
    // Whether the table (read while this turn is held) may say "nobody"
    // of a file of this folder.
    bool trusts(const LockTable &table) const
    {
        return m_had && !m_reachable && table.holds(quint64(m_self.dev), quint64(m_self.ino));
    }

private:
    int m_fd = -1;
    bool m_had = false;
    bool m_reachable = true;
    FileId m_self;
};

// A lock attempt that does not wait on a file opened for reading:
// exclusive, so that it meets any holder's lock, shared or exclusive; shared
// where the file system wants the right to write for an exclusive one (a
// network folder's locks). 0 when had; errno EWOULDBLOCK when held.
int TryLock(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return 0;
    if (errno != EBADF)
        return -1;
    return ::flock(fd, LOCK_SH | LOCK_NB);
}

enum class Holding { Held, Free, Unknown };

// Whether some process of this machine holds a kernel lock on the file at
// path, whose identity is id. A lock attempt that does not wait settles it
// where the file can be opened and the attempt meets a lock; the table is
// read only where it cannot be opened, or (in a shared folder) where the
// attempt finds it free.
Holding KernelHolding(const QString &path, const FileId &id, const FolderTurn &turn, LockTable &table,
                      KernelLockFile::Folder folder)
{
    // Not waiting for anything a named pipe could hold it to.
    const int fd = ::open(Name(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        const int locked = TryLock(fd);
        const int why = errno;
        ::close(fd);   // lets go of it, if it was had, before the table is read
        if (locked != 0 && why == EWOULDBLOCK)
            return Holding::Held;
        if (locked == 0) {
            if (folder == KernelLockFile::Folder::Private)
                return Holding::Free;
            // Held by a lock of another kind, the table says so wherever
            // it names files as stat does.
            return table.read() && table.holds(quint64(id.dev), quint64(id.ino)) ? Holding::Held : Holding::Free;
        }
    }
    // Not to be opened (kept from this user, a link): only the table tells.
    if (folder == KernelLockFile::Folder::Private || !table.read())
        return Holding::Unknown;
    if (table.holds(quint64(id.dev), quint64(id.ino)))
        return Holding::Held;
    return turn.trusts(table) ? Holding::Free : Holding::Unknown;
}

// Without the kernel's answer for a lock this machine wrote: its process
// still runs, on this machine since it started.
bool WriterStillRuns(const LockFileFacts &facts)
{
    if (!facts.bootId.isEmpty() && facts.bootId != QSysInfo::bootUniqueId())
        return false;
    if (!facts.named)
        return qAbs(QDateTime::currentMSecsSinceEpoch() - facts.writtenMs) <= kLockWriteMs;
    // This very process is no other program: a record naming it that it
    // does not hold is its own copied back with the folder, or one of a
    // process long gone whose number it has now.
    return facts.pid != qint64(::getpid()) && ProcessRuns(facts.pid);
}

enum class Locking { Yes, No, Unknown };

// Whether the process pid has the file with identity id open with a lock on
// it, as its open files show ("lock:" lines in the fdinfo of a descriptor
// of that file: a lock owned by that open file, or by the process). Unknown
// where its open files are kept from this user. Only a descriptor with a
// lock, of that inode where fdinfo tells it, is looked at through stat: the
// file system of any other open file is never asked (a hung network mount
// would not answer).
Locking LocksFile(qint64 pid, const FileId &id)
{
    const QByteArray fds = ProcFile(pid, "fd");
    DIR *dir = ::opendir(fds.constData());
    if (!dir)
        return errno == ENOENT ? Locking::No : Locking::Unknown;
    const QByteArray inode = "\nino:\t" + QByteArray::number(quint64(id.ino)) + '\n';
    Locking result = Locking::No;
    while (const struct dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        QFile info(QString::fromLatin1(ProcFile(pid, "fdinfo") + '/' + entry->d_name));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QByteArray said = '\n' + info.readAll();
        if (!said.contains("\nlock:") || (said.contains("\nino:") && !said.contains(inode)))
            continue;
        struct stat st{};   // of the open file the descriptor names
        if (::stat(QByteArray(fds + '/' + entry->d_name).constData(), &st) == 0 && st.st_dev == id.dev &&
            st.st_ino == id.ino) {
            result = Locking::Yes;
            break;
        }
    }
    ::closedir(dir);
    return result;
}

// The first process (by number) this user may look into that has the file
// with identity id open with a lock on it; 0 when none.
qint64 ProcessLocking(const FileId &id)
{
    std::vector<qint64> pids;
    if (DIR *proc = ::opendir("/proc")) {
        while (const struct dirent *entry = ::readdir(proc)) {
            bool number = false;
            const qint64 pid = QByteArray(entry->d_name).toLongLong(&number);
            if (number && pid > 0 && pid != qint64(::getpid()))
                pids.push_back(pid);
        }
        ::closedir(proc);
    }
    std::sort(pids.begin(), pids.end());
    for (const qint64 pid : pids)
        if (LocksFile(pid, id) == Locking::Yes)
            return pid;
    return 0;
}

// Whether the lock at path is a running program's; how that was known in
// heldBy.
bool LockIsHeld(const QString &path, const FolderTurn &turn, LockTable &table, KernelLockFile::Folder folder,
                const std::function<bool()> &ownLockHeld, KernelLockFile::HeldBy &heldBy)
{
    heldBy = KernelLockFile::HeldBy::Kernel;
    struct stat st{};
    const bool seen = ::lstat(Name(path).constData(), &st) == 0;
    if (!seen && errno == ENOENT)
        return false;
    // A program makes its lock a plain file: a link or anything else at the
    // path is no program's lock, wherever it points.
    if (seen && !S_ISREG(st.st_mode))
        return false;
    // Out of reach (a folder on the way that may not be searched): whose it
    // is only the file's words may tell.
    const Holding kernel =
        seen ? KernelHolding(path, FileId{st.st_dev, st.st_ino}, turn, table, folder) : Holding::Unknown;
    if (kernel == Holding::Held)
        return true;
    // Here no other machine can hold a lock: the kernel's "nobody" is the
    // whole answer, whatever the file names.
    if (kernel == Holding::Free && !turn.reachableFromElsewhere())
        return false;
    const LockFileFacts facts = ReadLockFileFacts(path);
    if (!facts.there)
        return false;
    heldBy = KernelLockFile::HeldBy::WhatItSays;
    if (facts.readable) {
        // On a local folder a lock the kernel cannot judge (the table out
        // of sight) is judged by its process, as on a shared one.
        if (!facts.writtenHere())
            return turn.reachableFromElsewhere();
        return WriterStillRuns(facts);
    }
    // Another user's lock kept from others may be that user's program.
    const bool own = facts.uid >= 0 && facts.uid == long(::geteuid());
    return !own || !ownLockHeld || ownLockHeld();
}

enum class Removal { Removed, Changed, Kept };

// Removes the stale lock at path, holding a lock on it while it does, so a
// program that took it meanwhile keeps it. One that cannot be opened (kept
// from this user) was judged by the lock table in this start's turn.
Removal RemoveStale(const QString &path)
{
    const QByteArray name = Name(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        // Where the file system has no kernel locks, nothing can hold it.
        const bool held = TryLock(fd) != 0 && errno == EWOULDBLOCK;
        Removal result = Removal::Changed;
        if (!held && StillAt(fd, path))
            result = ::unlink(name.constData()) == 0 ? Removal::Removed : Removal::Kept;
        ::close(fd);
        return result;
    }
    if (::unlink(name.constData()) == 0 || errno == ENOENT)
        return Removal::Removed;
    return Removal::Kept;
}

// What this program writes into its lock: QLockFile's form.
QByteArray LockContent()
{
    const QString program = QCoreApplication::instance()
                                ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
                                : QString();
    return QByteArray::number(qint64(::getpid())) + '\n' + program.toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
           QSysInfo::bootUniqueId() + '\n';
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QByteArray ProcFile(qint64 pid, const char *name)
{
    return "/proc/" + QByteArray::number(pid) + '/' + name;
}

bool LockFileFacts::namesProcessHere() const
{
    return readable && named && writtenHere() && (bootId.isEmpty() || bootId == QSysInfo::bootUniqueId());
}

bool LockFileFacts::writtenHere() const
{
    const QByteArray machine = QSysInfo::machineUniqueId();
    return !machineId.isEmpty() && !machine.isEmpty() ? machineId == machine
                                                      : host.isEmpty() || host == QSysInfo::machineHostName();
}

LockFileFacts ReadLockFileFacts(const QString &path)
{
    LockFileFacts facts;
    struct stat st{};
    if (::lstat(Name(path).constData(), &st) != 0) {
        // Out of reach (a folder on the way that may not be searched):
        // something may be there, whose it is cannot be told.
        facts.there = errno != ENOENT && errno != ENOTDIR;
        return facts;
    }
    facts.there = true;
    facts.uid = long(st.st_uid);
    facts.writtenMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    int fd = -1;
    if (OpenRegularFile(Name(path).toStdString(), fd) != RC_OK)
        return facts;
    char bytes[1024];
    const long n = ReadFileSome(fd, bytes, sizeof bytes);
    ::close(fd);
    if (n < 0)
        return facts;
    facts.readable = true;
    const QList<QByteArray> lines = QByteArray(bytes, int(n)).split('\n');
    if (lines.size() < 3)
        return facts;
    bool number = false;
    facts.pid = lines.at(0).trimmed().toLongLong(&number);
    facts.named = number && facts.pid > 0 && facts.pid <= std::numeric_limits<pid_t>::max();
    facts.app = QString::fromUtf8(lines.at(1));
    facts.host = QString::fromUtf8(lines.at(2));
    if (lines.size() >= 5) {
        facts.machineId = lines.at(3).trimmed();
        facts.bootId = lines.at(4).trimmed();
    }
    return facts;
}

bool LockTable::readAgain()
{
    m_tried = false;
    m_ok = false;
    m_entries.clear();
    return read();
}

bool LockTable::read()
{
    if (m_tried)
        return m_ok;
    m_tried = true;
    // Said in the log, so a start's readings can be counted.
    qCDebug(lcShell) << "lock table read";
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // Lines read "1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0
    // EOF" (major and minor in hex); a process waiting for a lock ("1: ->
    // FLOCK ...") holds nothing. The process id is -1 for a lock an open
    // file owns, 0 for a process out of this namespace's sight.
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields.at(1) == "->")
            continue;
        const QList<QByteArray> parts = fields.at(5).split(':');
        if (parts.size() != 3)
            continue;
        bool majorOk = false, minorOk = false, inodeOk = false, pidOk = false;
        const uint major = parts.at(0).toUInt(&majorOk, 16);
        const uint minor = parts.at(1).toUInt(&minorOk, 16);
        const qulonglong inode = parts.at(2).toULongLong(&inodeOk, 10);
        const qint64 pid = fields.at(4).toLongLong(&pidOk, 10);
        if (majorOk && minorOk && inodeOk)
            m_entries.push_back(
                {quint64(makedev(major, minor)), quint64(inode), pidOk && pid > 0 ? pid : 0, pidOk && pid == -1});
    }
    m_ok = true;
    return true;
}

bool LockTable::holds(quint64 device, quint64 inode, qint64 *pid, bool *openFile) const
{
    bool found = false;
    for (const Entry &entry : m_entries) {
        if (entry.device != device || entry.inode != inode)
            continue;
        found = true;
        if (pid)
            *pid = entry.pid;
        if (openFile)
            *openFile = entry.openFile;
        // A line that names its process is the one to tell of.
        if (entry.pid > 0)
            break;
    }
    return found;
}

KernelHolder KernelHolderOf(const QString &path, LockTable &table)
{
    KernelHolder holder;
    FileId id;
    if (!IdAt(path, id))
        return holder;
    // A reading from before the lock was taken (the judgement's, in a start
    // that raced another for the folder) cannot name its holder: once more,
    // then. One made just now is as new as a second would be.
    const bool earlier = table.tried();
    const quint64 device = quint64(id.dev), inode = quint64(id.ino);
    if (table.read()) {
        holder.shown = table.holds(device, inode, &holder.tablePid, &holder.openFileLock) ||
                       (earlier && table.readAgain() &&
                        table.holds(device, inode, &holder.tablePid, &holder.openFileLock));
    }
    if (holder.tablePid > 0 && ProcessRuns(holder.tablePid) && LocksFile(holder.tablePid, id) != Locking::No)
        holder.pid = holder.tablePid;
    else
        holder.pid = ProcessLocking(id);
    if (holder.pid > 0) {
        holder.shown = true;
        holder.uid = ProcessUser(holder.pid);
    }
    return holder;
}

bool ProcessRuns(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // A zombie has ended, whatever its entry.
    ProcessStart process;
    if (ReadProcessStart(long(pid), process, 0))
        return process.state != 'Z' && process.state != 'X';
    // Hidden from this user (/proc mounted with hidepid): the kernel still
    // tells whether there is such a process.
    return !(::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
}

long ProcessUser(qint64 pid)
{
    struct stat st{};
    return pid > 0 && ::stat(ProcFile(pid, "").constData(), &st) == 0 ? long(st.st_uid) : -1;
}

void SetLockFolderFileSystemForTests(std::function<unsigned long(const QString &folder, unsigned long type)> hook)
{
    g_testFileSystem = std::move(hook);
}

KernelLockFile::KernelLockFile(const QString &path, Folder folder) : m_path(path), m_folder(folder)
{
}

KernelLockFile::~KernelLockFile()
{
    release();
}

KernelLockFile::Take KernelLockFile::take(const std::function<bool()> &ownLockHeld)
{
    LockTable table;
    return take(table, ownLockHeld);
}

KernelLockFile::Take KernelLockFile::take(LockTable &table, const std::function<bool()> &ownLockHeld)
{
    if (m_fd >= 0)
        return Take::Taken;
    const FolderTurn turn(QFileInfo(m_path).absolutePath());
    const QByteArray name = Name(m_path);
    auto isHeld = [&] { return LockIsHeld(m_path, turn, table, m_folder, ownLockHeld, m_heldBy); };
    for (int attempt = 0; attempt < kTakeTries; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Held from before anyone can judge it (with the turn), and
            // still the file at the path (a start without a turn may have
            // judged it stale before the lock and removed it).
            const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            // A file system without kernel locks: the file alone is the lock.
            const bool unlockable = !locked && errno != EWOULDBLOCK;
            if ((locked || unlockable) && StillAt(fd, m_path)) {
                if (!WriteAll(fd, LockContent())) {
                    ::unlink(name.constData());
                    ::close(fd);
                    return Take::NotMade;
                }
                m_fd = fd;
                FileId id;
                if (IdOf(fd, id)) {
                    m_device = quint64(id.dev);
                    m_inode = quint64(id.ino);
                }
                return Take::Taken;
            }
            ::close(fd);
            QThread::msleep(kTurnPauseMs);
            continue;
        }
        if (errno != EEXIST)
            return Take::NotMade;
        if (isHeld())
            return Take::Held;
        if (m_beforeRemoval)
            m_beforeRemoval();
        switch (RemoveStale(m_path)) {
        case Removal::Removed:
            break;
        case Removal::Changed:
            QThread::msleep(kTurnPauseMs);
            break;
        case Removal::Kept:
            return isHeld() ? Take::Held : Take::StaleKept;
        }
    }
    return isHeld() ? Take::Held : Take::StaleKept;
}

void KernelLockFile::release()
{
    if (m_fd < 0)
        return;
    // Removed while it is still held: a start that finds it gone makes its
    // own, and no start takes this one for stale and removes another's.
    if (StillAt(m_fd, m_path))
        ::unlink(Name(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

bool KernelLockFile::stillAtPath() const
{
    FileId named;
    return m_fd >= 0 && IdAt(m_path, named) && quint64(named.dev) == m_device && quint64(named.ino) == m_inode;
}

KernelLockFile::Recheck KernelLockFile::recheck(LockTable &table, Take *lostAs)
{
    if (m_fd < 0) {
        if (lostAs)
            *lostAs = Take::NotMade;
        return Recheck::Lost;
    }
    // The file held, numbered anew (a file system that numbers one file
    // differently from one moment to the next), is still the one there.
    FileId held;
    if (StillAt(m_fd, m_path) && IdOf(m_fd, held)) {
        m_device = quint64(held.dev);
        m_inode = quint64(held.ino);
        return Recheck::Own;
    }
    // What stands there now is judged as a start judges it, in its turn at
    // the folder: nobody's is taken (a record naming this process, copied
    // back with the folder, is nobody's). This user's programs on this
    // folder in this session meet at the user's lock, which this program
    // holds: a lock of the user's own that cannot be opened is no other
    // program's of theirs.
    KernelLockFile fresh(m_path, m_folder);
    const Take took = fresh.take(table, [] { return false; });
    if (took == Take::Taken) {
        ::close(m_fd);   // a file no longer at the path: nothing to remove
        m_fd = fresh.m_fd;
        m_device = fresh.m_device;
        m_inode = fresh.m_inode;
        fresh.m_fd = -1;
        return Recheck::Retaken;
    }
    if (took == Take::Held && fresh.heldBy() == HeldBy::Kernel) {
        // Held, and the kernel names this very process: what stands there
        // is the file this lock holds, whatever its number reads.
        FileId there;
        if (IdAt(m_path, there) && LocksFile(qint64(::getpid()), there) == Locking::Yes) {
            m_device = quint64(there.dev);
            m_inode = quint64(there.ino);
            return Recheck::Own;
        }
    }
    m_heldBy = fresh.heldBy();
    if (lostAs)
        *lostAs = took;
    ::close(m_fd);
    m_fd = -1;
    return took == Take::Held ? Recheck::Held : Recheck::Lost;
}
