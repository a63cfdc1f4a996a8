#pragma once
// One running program per program folder. The program keeps its project in
// its own folder and saves it whole at the close, so two programs on one
// folder would each put back their own stale view of the other's processors.
//
// The first start owns the folder: it holds a lock file in "project/"
// (kInstanceLockName) with a kernel lock for as long as it runs. A lock is
// a running program's exactly when some process holds a kernel lock on it
// (KernelLockFile): a lock nobody holds is stale and is taken over - one
// left by a program that was killed, one copied with the folder, another
// user's - whatever its mode, its owner or the program it names; a program
// renamed or replaced on disk while it runs keeps its own. Only on a folder
// another machine may reach (over the network, through FUSE) does a lock
// nobody here holds stay, where it names another machine or a live process
// of this one. A box says what is so, line by line: "使用它的程序" only
// for the process the kernel shows holding the lock (else that the table
// names none, or that the one it names has ended); what the lock file
// records, where that differs, with whether a process of this machine it
// names still runs; and how to free the folder (remove the lock file) only
// where only the file speaks and the program it names is on another
// machine or gone. A file naming a process of this machine that runs, with
// no lock this path shows, is a program that reached the folder through
// another path or mount: the box says so, and to start it as that one was
// started (its socket is named after the path it was started through).
// A stale lock that cannot be removed (a folder that became read-only)
// still counts as stale: the start then runs unguarded and says so. An
// unguarded program tries again at its close: a folder that can be locked
// by then is taken, and the close saves as an owner's does. A second start
// on the same folder finds the lock held, asks the running program to bring
// its window to the front, and ends without writing anything; when it
// cannot reach that program (another user's, another machine's, one of
// another session, one started through another path, a runtime folder path
// too long for a socket) it says so and ends.
//
// An owner stays the only owner while it runs: every minute, and before
// every save, it checks that the lock file at its path is still the file it
// locks (device and inode; one stat). A file put there since (a backup put
// back over the folder, a sync tool, an archive unpacked over it) or none
// at all is judged as a start judges it: where nobody holds it, the owner
// takes the lock on it and writes its record again; where the kernel names
// this very process as its holder (a file system that numbers one file
// anew), nothing changes; where another program holds it, this one runs on
// unguarded - nothing saved into the folder while that program holds it,
// a box naming that program - and its close, like an unguarded program's,
// tries once more: a folder free by then is taken and saved into (the
// other program's files kept aside and named), one still held gets what it
// leaves unsaved named.
//
// A start that finds the folder held asks the holder at once, and waits for
// its socket (two seconds at most) only where the holder may be a start of
// this program that has locked the folder and does not listen yet: the
// process the kernel shows holding it is this user's, runs this program and
// started moments before this start. Any other holder (one that has run a
// while, another user's, a program reached through another path) gets its
// box after that one try. A holder the system shows is not this program (a
// script's or a tool's lock, a lock handed on to another process, an
// open-file lock) gets a box that says what holds the folder and how to
// free it, and nothing of this program's session.
//
// Starts of one user also meet at a second lock in the user's runtime folder
// (always writable for them): so a folder that cannot be locked - a
// read-only "project/" - still has one program of that user on it, which a
// second start brings to the front.
//
// The request goes through a local socket in the user's runtime folder
// ($XDG_RUNTIME_DIR, which only the user may enter), named after the
// folder. Both ends make sure the other is the same user, and the running
// program understands exactly one request - come to the front - and reads
// nothing else; whoever else reaches the socket can do nothing with it.

#include "ui/mainwindow/ProgramFolder.h"
#include "ui/program/KernelLockFile.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QTimer;

// The lock file below the program folder.
constexpr const char *kInstanceLockName = "project/instance.lock";

class ProgramInstance : public QObject, public ProgramFolder
{
    Q_OBJECT

public:
    enum class Claim {
        Owner,              // this program owns the folder
        OtherRunning,       // another program owns it; it was asked to come to the front
        OwnerUnreachable,   // another program owns it and cannot be asked: the start ends, after ownerNotice()
        Unguarded,          // the folder cannot be locked: the program runs, and writes nothing into it
    };

    // appDir: the program folder (no trailing "/").
    explicit ProgramInstance(const QString &appDir, QObject *parent = nullptr);
    ~ProgramInstance() override;

    // Takes the folder, or finds who has it (see Claim). As owner (and
    // unguarded, holding this user's lock), the program from here on takes
    // requests to come to the front; they are answered once a window is
    // served and the event loop runs.
    Claim claim();
    // With Unguarded: the folder that could not be locked, and the box that
    // says so (also shown by serve).
    QString unguardedFolder() const override { return m_unguardedFolder; }
    QString unguardedNotice() const;
    // Unguarded: tries again to own the folder, as the close is about to
    // save. True when this program holds the folder's lock now (or did all
    // along): it may write the folder from here on, and is no longer
    // unguarded. False when the folder still cannot be locked, or another
    // program has it by now; unguardedWhy() then says why.
    bool ownFolderNow() override;
    // With Unguarded: why the folder could not be locked, as the box says
    // it; empty for a folder that cannot be written.
    QString unguardedWhy() const override { return m_unguardedWhy; }
    // With OwnerUnreachable: the box that says which program has the folder.
    QString ownerNotice() const { return m_ownerNotice; }

    // The window a request brings to the front (with a modal dialog over it,
    // if one is open). Unguarded, the operator is told once the window is
    // up that the folder cannot be written, so the project cannot be saved.
    // As owner, from here on the program checks every minute that its lock
    // file is still the one it holds (checkFolder).
    void serve(QWidget *window);

    // Whether the folder is still this program's: its lock file still the
    // one it holds (one stat). Where that file was replaced or removed
    // under it, what stands there is judged as a start judges it: nobody's,
    // it is taken (its record written again); another program's, this one
    // runs on unguarded from here on - it saves nothing into the folder
    // while that program holds it, says so once in a box over the window
    // naming that program and what its close will do (ownFolderNow). True
    // while it owns the folder. Called every minute while a window is
    // served, and before every save (ownFolderNow).
    bool checkFolder();
    // How often checkFolder runs by itself; KYR_FOLDER_CHECK_MS may make it
    // more often (tests), never less.
    static int FolderCheckIntervalMs();
    // A folder taken by another program while this one ran (or that could
    // not be locked again): the box that says so, the first time it is
    // asked for; empty after that, and otherwise.
    QString takeFolderTakenNotice() override;

    // The socket's full path for a program folder; empty when the user has
    // no runtime folder or the path would be too long for a local socket.
    static QString SocketPath(const QString &appDir);
    // This user's lock for a program folder, in the runtime folder; empty
    // when the user has none.
    static QString UserLockPath(const QString &appDir);

signals:
    // A second start asked this program to come to the front (the window
    // served then, or once one is, is brought there).
    void raiseRequested();

private:
    enum class FolderLock { Taken, Held, StaleKept, NotMade };
    // Takes the folder's own lock into m_lock, or tells why not (with Held,
    // how that was known in heldBy); the lock table, where it is needed,
    // read through table.
    FolderLock lockFolder(LockTable &table, KernelLockFile::HeldBy *heldBy = nullptr);
    Claim unguarded(const QString &folder, const QString &why);
    // The box (or the raise) of a start whose lock was found held; table is
    // the start's reading, which the box reuses.
    Claim heldByAnother(const QString &lockPath, KernelLockFile::HeldBy heldBy, LockTable &table);
    void listen();
    void acceptConnections();
    void takeRequest(QLocalSocket *socket);
    // How a request to come to the front went.
    enum class Reach { NotAsked, Raised, NotFound, NoAnswer };
    // patient: tries for a while (a start that has locked the folder may not
    // listen yet); otherwise once.
    Reach askOwnerToRaise(bool patient);
    void raiseWindow();
    // Who uses the folder, line by line, as a box says it.
    struct Holder;
    // recorded: what the lock file records, read by the caller.
    Holder holderOf(const QString &lockPath, KernelLockFile::HeldBy heldBy, LockTable &table,
                    const LockFileFacts &recorded) const;
    // The box of a start whose folder a holder that is not this program
    // holds (Holder::stranger): what it is and how to free the folder.
    QString notThisProgramNotice(const QString &lockPath, const Holder &holder) const;
    // The folder lost while this program ran (taken by another program, or
    // no longer to be locked): unguarded from here on, for why, with the
    // box that says so (notice; empty: the unguarded program's own); folder
    // is how the close names it, as that box does.
    void leaveFolder(const QString &folder, const QString &why, const QString &notice);
    void watchFolder();

    QString m_appDir;
    QString m_unguardedFolder;
    QString m_unguardedWhy;
    QString m_ownerNotice;
    QString m_takenNotice;
    bool m_takenNoticeShown = false;
    QTimer *m_folderCheck = nullptr;
    std::unique_ptr<KernelLockFile> m_userLock;
    std::unique_ptr<KernelLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QPointer<QWidget> m_window;
    bool m_pendingRaise = false;
};
