#pragma once
// A lock file that a running program holds with a kernel lock (flock) for
// its whole run. Whether a lock file is a running program's is what the
// kernel says: some process holds a kernel lock on that very file (device
// and inode). The machine's lock table (/proc/locks) tells it whatever the
// file's mode or owner; where the file can be opened, a lock attempt that
// does not wait tells the same. So a program renamed or replaced on disk
// while it runs keeps its lock, a lock left by a program that was killed is
// stale whoever wrote it, and a copy of a folder (a new file, which nobody
// holds) is the copy's own.
//
// A lock that names another machine (a folder shared over the network,
// whose holder this machine's table does not show) cannot be judged from
// here and stays; so does, where the kernel cannot answer at all, one whose
// writer cannot be told (the caller decides those of the user's own).
//
// Every start that makes or removes a lock file does so in turn, holding a
// kernel lock on the lock's folder, and removes a lock only after judging
// it again in its turn, holding a lock on the file itself while it removes
// it: a live program's lock is never removed, and of starts racing for a
// stale lock exactly one takes the folder.

#include <QByteArray>
#include <QString>

#include <functional>

// What a lock file says of the program that wrote it: its process id,
// program name, host name, machine id and boot id, one a line (the form
// QLockFile writes); and the file's owner.
struct LockFileFacts
{
    bool there = false;    // something is at the path
    bool readable = false; // and could be read
    bool named = false;    // it names a process (its content reached the disk)
    qint64 pid = 0;
    QString app;
    QString host;
    QByteArray machineId;
    QByteArray bootId;
    qint64 writtenMs = 0;  // its modification time, ms since the epoch
    long uid = -1;         // its owner; -1 when it cannot be told

    // Whether it was written on this machine (as far as it says).
    bool writtenHere() const;
};

LockFileFacts ReadLockFileFacts(const QString &path);

class KernelLockFile
{
public:
    enum class Take {
        Taken,      // this program holds the lock now
        Held,       // a running program holds it
        StaleKept,  // no program holds it, and it cannot be removed
        NotMade,    // no lock file can be made there
    };

    explicit KernelLockFile(const QString &path);
    ~KernelLockFile();
    KernelLockFile(const KernelLockFile &) = delete;
    KernelLockFile &operator=(const KernelLockFile &) = delete;

    // Takes the lock, taking over a stale one. ownLockHeld is asked only
    // where the kernel cannot answer for a lock of this user's own that
    // cannot be read: whether its program is still there.
    Take take(const std::function<bool()> &ownLockHeld = {});
    // Removes the lock file (while still holding it) and lets go.
    void release();
    bool held() const { return m_fd >= 0; }
    QString path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};
