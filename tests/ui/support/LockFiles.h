#pragma once
// The program folder's lock as the lock tests look at it: where it is, which
// processes the machine's lock table shows holding it, and a user's name as
// a box names it.

#include "ui/program/ProgramInstance.h"   // kInstanceLockName

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace uitest {

inline QString LockOf(const QString &appDir)
{
    return appDir + QLatin1Char('/') + QString::fromLatin1(kInstanceLockName);
}

// The process ids the machine's lock table shows holding a lock on the file
// at path (its device as "major:minor" in hex, then its inode); a process
// waiting for one holds nothing.
inline QList<qint64> KernelHolders(const QString &path)
{
    QList<qint64> pids;
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return pids;
    const QByteArray id = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                          QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                          QByteArray::number(quint64(st.st_ino));
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly))
        return pids;
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields.at(1) != "->" && fields.at(5) == id)
            pids << fields.at(4).toLongLong();
    }
    return pids;
}

inline bool KernelHolds(const QString &path)
{
    return !KernelHolders(path).isEmpty();
}

// A user's name, as the system knows it; the number where it knows none.
inline QString UserNameOf(uint uid)
{
    QProcess id;
    id.start(QStringLiteral("/usr/bin/id"), {QStringLiteral("-nu"), QString::number(uid)});
    id.waitForFinished(10000);
    const QString name = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
    return name.isEmpty() ? QString::number(uid) : name;
}

} // namespace uitest
