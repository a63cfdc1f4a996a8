#pragma once
// A backup put back over a running program's folder, as an operator does it
// (the lock file at the path replaced by one nobody locks), and what the
// tests of an owner that stays its folder's only owner share around it:
// checks of the folder more often than once a minute, and the project's
// files but the lock.

#include "ui/support/LockFiles.h"
#include "ui/support/ProgramProcess.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>

namespace uitest {

inline bool Shell(const QString &script)
{
    return QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}) == 0;
}

// The environment of a program that checks its folder every everyMs.
inline QMap<QString, QString> Checking(int everyMs)
{
    return {{QStringLiteral("KYR_FOLDER_CHECK_MS"), QString::number(everyMs)}};
}

// What an operator does to put a backup of the folder back while the
// program runs, each leaving a lock file at the path that nobody locks.
enum class PutBack {
    Tar,        // (cd bak && tar cf - .) | tar xf - -C app: every file unlinked and made anew
    Removed,    // the lock file removed (a sync tool that mirrors a folder without it)
    RenamedOver // a copy renamed over it (an editor's or a sync client's save)
};

inline bool PutBackOver(PutBack how, const QString &appDir, const QString &backup)
{
    const QString lock = LockOf(appDir);
    switch (how) {
    case PutBack::Tar:
        return Shell(QStringLiteral("cd '%1' && tar cf - . | tar xf - -C '%2'").arg(backup, appDir));
    case PutBack::Removed:
        return QFile::remove(lock);
    case PutBack::RenamedOver:
        return QFile::copy(backup + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName), lock + ".new") &&
               std::rename(QFile::encodeName(lock + ".new").constData(), QFile::encodeName(lock).constData()) == 0;
    }
    return false;
}

// A backup of the folder, copied now, put back over it (tar) while the
// program of process pid runs, held still (SIGSTOP) from before the put-back
// on, so its next check comes after whatever the test does next; the test
// lets it go on (SIGCONT).
inline bool PutBackWhileHeldStill(qint64 pid, const QString &appDir, const QString &backup)
{
    return Shell(QStringLiteral("cp -a '%1' '%2'").arg(appDir, backup)) && ::kill(pid_t(pid), SIGSTOP) == 0 &&
           PutBackOver(PutBack::Tar, appDir, backup);
}

// The project's files but the lock: what a save writes.
inline QStringList ProjectFiles(const QString &appDir)
{
    return Snapshot(appDir + QStringLiteral("/project"))
        .filter(QRegularExpression(QStringLiteral("^(?!instance\\.lock )")));
}

// The box of a running owner whose lock file was replaced and whose folder
// another program holds now, in the words the operator reads - written out
// here, not put together by the program's own texts: the folder, who holds
// it, what happened, what this program does meanwhile and at its close, and
// what to do.
inline QString FolderTakenBox(const QString &appDir, const QString &holder)
{
    return QStringLiteral("程序文件夹已被另一个程序使用：") + appDir + QLatin1Char('\n') + holder +
           QStringLiteral("\n本程序的锁文件在运行期间被替换或删除（例如从备份恢复了该文件夹），"
                          "另一个程序随后锁定了该文件夹。\n"
                          "在另一个程序使用该文件夹期间，本程序不向其中保存工程。\n"
                          "本程序关闭时：若该文件夹已无程序使用，将把工程保存到其中，另一个程序保存的文件改名保留"
                          "（名称后加“.changed-”及时间）并逐一列出；若该文件夹仍被使用，将列出未保存的修改并询问是否放弃。\n"
                          "请关闭两个程序中的一个：后关闭的程序保存的工程将留在该文件夹中。");
}

// The close's words for what a program that may not write its folder
// leaves unsaved: the folder as its box named it and why, then the records
// (the lines of UnsavedLine), written out likewise.
inline QString UnsavedBox(const QString &folder, const QString &why, const QStringList &records)
{
    return QStringLiteral("本次运行对工程的修改尚未保存，程序文件夹无法锁定：%1（%2）\n未保存的修改：\n")
               .arg(folder, why) +
           records.join(QLatin1Char('\n')) + QStringLiteral("\n关闭程序将放弃这些修改。");
}

// Its line for a processor the operator named.
inline QString UnsavedLine(const QString &name)
{
    return QStringLiteral("视频处理器“%1”的参数").arg(name);
}

// Its line for the project file (which processors, and their names).
inline QString UnsavedProjectFileLine()
{
    return QStringLiteral("工程文件（视频处理器列表及名称）");
}

} // namespace uitest
