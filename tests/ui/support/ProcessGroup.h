#pragma once
// A process a test starts together with everything it starts in turn: it
// leads a process group of its own, and ending it ends the whole group, so
// nothing it started outlives the test (flock(1) runs its command as a
// child, and killing flock alone leaves that child holding the lock). The
// destructor ends the group, so a failed check ends it too.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace uitest {

// A process's group and its start (clock ticks after boot) as
// /proc/<pid>/stat gives them, and whether it has ended (a zombie); false
// when there is no such process.
inline bool GroupAndStartOf(qint64 pid, qint64 *group, quint64 *start, bool *ended = nullptr)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return false;
    // state ppid pgrp ... starttime: the 20th field after the name.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return false;
    *group = fields.at(2).toLongLong();
    *start = fields.at(19).toULongLong();
    if (ended)
        *ended = fields.at(0) == "Z" || fields.at(0) == "X";
    return true;
}

class GroupProcess : public QProcess
{
public:
    using QProcess::QProcess;
    ~GroupProcess() override { endGroup(); }

    // QProcess::start, the process noted as its group's leader.
    void start(const QString &program, const QStringList &arguments)
    {
        QProcess::start(program, arguments);
        m_leader = processId();
        qint64 group = 0;
        if (m_leader <= 0 || !GroupAndStartOf(m_leader, &group, &m_leaderStart))
            m_leader = 0;
    }

    // The process started, also once it has ended (processId() is 0 then).
    qint64 leader() const { return m_leader; }

    // Kills the process and every process of its group, and waits (a hang
    // guard only) for the process to end; true when it has.
    bool endGroup(int guardMs = 10000)
    {
        qint64 group = 0;
        quint64 start = 0;
        if (m_leader <= 0) {
            // Never started.
        } else if (GroupAndStartOf(m_leader, &group, &start)) {
            // The leader, ended or not, still holds its process id: the
            // group of that number is its own (a reused id has another
            // start, and is left alone).
            if (start == m_leaderStart)
                ::kill(pid_t(group == m_leader ? -m_leader : m_leader), SIGKILL);
        } else {
            // The leader is gone. While any process of its group is left no
            // other process can take its id, so what is in a group of that
            // number is what it started.
            killGroupWithoutLeader(m_leader);
        }
        if (state() == QProcess::NotRunning)
            return true;
        kill();
        return waitForFinished(guardMs);
    }

protected:
    void setupChildProcess() override
    {
        // In the child, before the program runs: a system call only.
        ::setpgid(0, 0);
    }

private:
    static void killGroupWithoutLeader(qint64 group)
    {
        for (int round = 0; round < 100; ++round) {
            bool found = false;
            for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                bool number = false;
                const qint64 pid = entry.toLongLong(&number);
                qint64 itsGroup = 0;
                quint64 start = 0;
                bool ended = false;
                if (number && GroupAndStartOf(pid, &itsGroup, &start, &ended) && itsGroup == group && !ended) {
                    ::kill(pid_t(pid), SIGKILL);
                    found = true;
                }
            }
            if (!found)
                return;
            ::usleep(10000);
        }
    }

    qint64 m_leader = 0;
    quint64 m_leaderStart = 0;
};

} // namespace uitest
