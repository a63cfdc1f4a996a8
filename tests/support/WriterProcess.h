#pragma once
// A process a test puts in the place of a save's writer - the pid a save's
// temporary or waiting file carries in its name: one that runs until it is
// ended (a copy of this test program, another program, one that may not be
// dumped), or one that has ended and nobody has reaped (a zombie); as this
// user or another one (root only). A file made before it started is one it
// could have written; for one it could not have - a pid taken again by a
// later process - the test names the file with a pid first and starts the
// process with that very pid afterwards (clone3's set_tid: root only).
// Every such process is ended and reaped with its object, whatever the
// test did meanwhile.

#include <QString>

#include <sys/types.h>

namespace testsupport {

class WriterProcess
{
public:
    enum Kind {
        Runs,          // this program, a copy of the test that waits to be ended
        RunsProgram,   // another program (sleep), as the user it runs as
        NotDumpable,   // this program, made non-dumpable (its executable hidden)
        Zombie,        // ended, and left unreaped until the object goes
    };
    // kind, with the pid wanted (0: whichever the system gives) and the user
    // to run as (uid_t(-1): this one).
    explicit WriterProcess(Kind kind, pid_t wanted = 0, uid_t user = uid_t(-1));
    ~WriterProcess();
    WriterProcess(const WriterProcess &) = delete;
    WriterProcess &operator=(const WriterProcess &) = delete;

    pid_t pid() const { return m_pid; }
    // Why there is no process (pid() 0): a message for QSKIP or QFAIL.
    QString why() const { return m_why; }
    // True when the process could not be given the pid wanted because the
    // system does not let this test choose one (not root, no clone3).
    bool cannotChoosePid() const { return m_cannotChoose; }

private:
    pid_t m_pid = 0;
    QString m_why;
    bool m_cannotChoose = false;
};

// Waits (a hang guard only) until the wall clock is past the change of the
// file at path by more than its file system's steps, so a process started
// from now on started after the file last changed; false when path cannot
// be looked at.
bool waitPastChangeOf(const QString &path);

} // namespace testsupport
