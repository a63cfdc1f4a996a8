#pragma once
// One running program per program folder. The program keeps its project in
// its own folder and saves it whole at the close, so two programs on one
// folder would each put back their own stale view of the other's processors.
//
// The first start owns the folder: it holds a lock file in "project/"
// (kInstanceLockName) for as long as it runs; a lock left by a program that
// is gone (killed, crashed) is taken over. A second start on the same folder
// finds the lock held, asks the running program to bring its window to the
// front, and ends without writing anything.
//
// The request goes through a local socket in the user's runtime folder
// ($XDG_RUNTIME_DIR, which only the user may enter), named after the
// folder. Both ends make sure the other is the same user, and the running
// program understands exactly one request - come to the front - and reads
// nothing else; whoever else reaches the socket can do nothing with it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// The lock file below the program folder.
constexpr const char *kInstanceLockName = "project/instance.lock";

class ProgramInstance : public QObject
{
    Q_OBJECT

public:
    enum class Claim {
        Owner,          // this program owns the folder
        OtherRunning,   // another program owns it; it was asked to come to the front
        Unguarded,      // the folder cannot be locked (it cannot be written): the program runs unguarded
    };

    // appDir: the program folder (no trailing "/").
    explicit ProgramInstance(const QString &appDir, QObject *parent = nullptr);
    ~ProgramInstance() override;

    // Takes the folder, or finds who has it (see Claim). As owner, the
    // program from here on takes requests to come to the front; they are
    // answered once a window is served and the event loop runs.
    Claim claim();
    // With Unguarded: the folder that could not be locked.
    QString unguardedFolder() const { return m_unguardedFolder; }

    // The window a request brings to the front (with a modal dialog over it,
    // if one is open). Unguarded, the operator is told once the window is
    // up that the folder cannot be written, so the project cannot be saved.
    void serve(QWidget *window);

    // The socket's full path for a program folder; empty when the user has
    // no runtime folder or the path would be too long for a local socket.
    static QString SocketPath(const QString &appDir);

signals:
    // A second start asked this program to come to the front (the window
    // served then, or once one is, is brought there).
    void raiseRequested();

private:
    void listen();
    void acceptConnections();
    void takeRequest(QLocalSocket *socket);
    bool askOwnerToRaise();
    void raiseWindow();

    QString m_appDir;
    QString m_unguardedFolder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    QPointer<QWidget> m_window;
    bool m_pendingRaise = false;
};
