#pragma once
// A lock file that a running program holds with a kernel lock (flock) for
// its whole run. Whether a lock file is a running program's is what the
// kernel says: some process holds a kernel lock on that very file (device
// and inode). A lock attempt that does not wait tells it where the file can
// be opened; the machine's lock table (/proc/locks) tells it where it
// cannot, and adds, where the attempt finds the file free, locks of another
// kind the attempt does not meet (a file server's byte-range lock for a
// program it serves). So a program renamed or replaced on disk while it
// runs keeps its lock, a lock left by a program that was killed is stale
// whoever wrote it, and a copy of a folder (a new file, which nobody holds)
// is the copy's own.
//
// Whether the kernel's answer is the whole answer depends on the folder's
// file system, never on what the lock file says. On a local one (ext4, xfs,
// btrfs, vfat, exFAT, tmpfs ...) no other machine can hold a lock, and a
// lock nobody holds is stale whatever it names: another machine, junk,
// nothing. Only on a folder another machine may reach (NFS, SMB/CIFS, AFS,
// Ceph, 9P, FUSE) does what the file says still count: one naming another
// machine stays that machine's program's, one naming this machine is its
// process's while that runs.
//
// Every start that makes or removes a lock file does so in turn, holding a
// kernel lock on the lock's folder, and removes a lock only after judging
// it again in its turn, holding a lock on the file itself while it removes
// it: a live program's lock is never removed, and of starts racing for a
// stale lock exactly one takes the folder.
//
// A program that holds a lock checks now and then that the file at the path
// is still the one it holds (stillAtPath: one stat against the identity it
// took it with). Where it is not - replaced or removed under it - what
// stands there is judged as a start judges it (recheck), in the same turn
// at the folder: taken where nobody holds it, given up where another
// process does, kept where the kernel shows this very process holding it.
//
// How a start judges a lock, step by step: a lock attempt that does not
// wait, on the file opened for reading, settles "held" alone (it meets any
// holder's flock). Where the file cannot be opened, or the attempt finds it
// free in a folder others may reach (project/), the lock table is read -
// once per start, the reading kept for a box - and adds locks of every kind
// it lists (flock, POSIX, open-file). The user's private runtime folder is
// never judged through the table: only the user's own programs lock there.
// The file system type comes from statfs of the lock's own folder (for the
// program's lock, project/, which may be a mount of its own); a folder whose
// type cannot be told counts as one other machines may reach.
//
// A box that names who holds a lock (KernelHolderOf) asks no more of the
// table than the judgement did, unless that reading does not show the file
// (a start that raced another: read once more). Where the process the
// table names ended after handing its open file on, or the table names
// none (an open-file lock), the processes this user may look into are
// searched for the one holding it now - only for such a box, never on the
// way to a judgement.
//
// What the kernel cannot show is no answer either: two mounts of one
// folder on this machine that pass no locks on (a FUSE view beside the
// folder) do not meet at the lock, so there only the file's words tell a
// program running through the other path - which a box says, and never
// invites removing its lock; a holder of another user's that this user may
// not look into is named by the table alone, and one whose locker ended is
// not found.

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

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
    // Whether it names a process of this machine, of this boot: one whose
    // process still runs or has ended is for ProcessRuns to tell.
    bool namesProcessHere() const;
};

LockFileFacts ReadLockFileFacts(const QString &path);

// The machine's lock table, read once at most: a start asks it only where a
// lock attempt cannot settle whether a file is held, and a box that names a
// holder reuses that reading. Reading it costs in proportion to every lock
// held on the machine.
class LockTable
{
public:
    // Reads the table the first time; false when it cannot be read.
    bool read();
    // Reads it anew (a reading from before a lock was taken cannot name it).
    bool readAgain();
    // Whether it was read already (or tried).
    bool tried() const { return m_tried; }
    // Whether some process holds a lock on the file with this identity, and
    // which one (0 where the table does not show it: another namespace's, a
    // lock owned by an open file rather than a process); openFile: whether
    // the line told of is an open-file lock's (its process -1).
    bool holds(quint64 device, quint64 inode, qint64 *pid = nullptr, bool *openFile = nullptr) const;

private:
    struct Entry
    {
        quint64 device;
        quint64 inode;
        qint64 pid;
        bool openFile;
    };
    bool m_tried = false;
    bool m_ok = false;
    std::vector<Entry> m_entries;
};

// Who holds a kernel lock on a file, as far as this machine shows it: for a
// box that says who uses a folder, never on the way to a judgement.
struct KernelHolder
{
    // The lock table shows a lock on the file, or a process was found
    // holding one.
    bool shown = false;
    // The process that holds it now and its user; 0 and -1 where that
    // cannot be told.
    qint64 pid = 0;
    long uid = -1;
    // The process the table names: the one that took the lock, which may
    // have handed it on (a child that inherited the open file) and ended.
    // 0 where it names none: a lock owned by an open file rather than a
    // process, a process out of this namespace's sight.
    qint64 tablePid = 0;
    // The table's line is an open-file lock's (F_OFD_SETLK): it names no
    // process, whatever process has that open file.
    bool openFileLock = false;
};

// Who holds a kernel lock on the file at path. The table names the process
// that took the lock; where that one still runs and, as far as its open
// files can be read, holds it, it is the holder. Otherwise (it ended, its
// number is another process's now, the table names none or does not show
// the file) the open files of the processes this user may read are
// searched for one with a lock on that very file (the "lock:" lines of
// /proc/<pid>/fdinfo/<fd>): the process that holds it now where the
// system shows it. A search costs in proportion to every file open on the
// machine; only a box asks for it.
KernelHolder KernelHolderOf(const QString &path, LockTable &table);

// The path of a process's file or folder under /proc ("" for its folder).
QByteArray ProcFile(qint64 pid, const char *name);
// Whether the process with this id runs (not ended, not a zombie).
bool ProcessRuns(qint64 pid);
// The user a process runs as; -1 when it cannot be told (gone, hidden).
long ProcessUser(qint64 pid);

class KernelLockFile
{
public:
    enum class Take {
        Taken,      // this program holds the lock now
        Held,       // a running program holds it (heldBy says how that is known)
        StaleKept,  // no program holds it, and it cannot be removed
        NotMade,    // no lock file can be made there
    };
    // Where the lock lives.
    enum class Folder {
        // A folder others may reach: the lock table adds what a lock
        // attempt does not meet.
        Shared,
        // The user's private folder: only the user's programs lock there,
        // and a lock attempt settles it alone.
        Private,
    };
    // How a lock was found held.
    enum class HeldBy {
        Kernel,        // a process of this machine holds a kernel lock on it
        WhatItSays,    // nobody here does, but the folder may be reached from elsewhere and the file names a live program
    };

    explicit KernelLockFile(const QString &path, Folder folder = Folder::Shared);
    ~KernelLockFile();
    KernelLockFile(const KernelLockFile &) = delete;
    KernelLockFile &operator=(const KernelLockFile &) = delete;

    // Takes the lock, taking over a stale one; the lock table, where it is
    // needed, is read through table. ownLockHeld is asked only where the
    // kernel cannot answer for a lock of this user's own that cannot be
    // opened: whether its program is still there.
    Take take(LockTable &table, const std::function<bool()> &ownLockHeld = {});
    Take take(const std::function<bool()> &ownLockHeld = {});
    // With Take::Held: how it was known.
    HeldBy heldBy() const { return m_heldBy; }
    // Removes the lock file (while still holding it) and lets go.
    void release();

    // Whether the file at the path is still the one this lock holds, by the
    // identity it had when the lock was taken: one stat, for a check made
    // every minute and before every save. False also when nothing is held.
    bool stillAtPath() const;
    // What a program does about a lock file replaced or removed under it
    // (a backup put back over the folder, a sync tool, an archive unpacked
    // there), judged as a start judges it.
    enum class Recheck {
        Own,        // the file there is the one this lock holds, as the kernel shows it
        Retaken,    // nobody held what stands there: this lock holds it now, its record written again
        Held,       // another program holds what stands there (heldBy says how that is known)
        Lost,       // no lock can be had there now (no file can be made, one that is nobody's cannot be removed)
    };
    // Only for a lock that is held. The lock table, where it is needed, is
    // read through table. With Held and Lost this lock no longer holds
    // anything; with Lost, lostAs says how the take failed.
    Recheck recheck(LockTable &table, Take *lostAs = nullptr);
    bool held() const { return m_fd >= 0; }
    QString path() const { return m_path; }

    // For tests: called between judging a lock stale and removing it.
    void setBeforeRemoval(std::function<void()> hook) { m_beforeRemoval = std::move(hook); }

private:
    QString m_path;
    Folder m_folder;
    int m_fd = -1;
    // The identity of the file held, as it was when it was taken.
    quint64 m_device = 0;
    quint64 m_inode = 0;
    HeldBy m_heldBy = HeldBy::Kernel;
    std::function<void()> m_beforeRemoval;
};

// For tests: the file system type a lock's folder counts as, given the
// folder and the type statfs says it is (f_type); none set, statfs's.
void SetLockFolderFileSystemForTests(std::function<unsigned long(const QString &folder, unsigned long type)> hook);
