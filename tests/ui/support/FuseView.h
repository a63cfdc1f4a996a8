#pragma once
// A real FUSE mount for the lock tests: a bindfs view of a folder, mounted
// below a test's temporary folder and unmounted when the view goes (also
// after a failed check). bindfs passes no locks on by default, so a lock
// taken through the view and one taken on the folder itself do not meet -
// as with two mounts of one network folder. bindfs serves the view in the
// foreground, as the view's own child: it ends with the view, never left
// running as a daemon of nobody's.

#include "ui/support/ProcessGroup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <sys/statfs.h>

namespace uitest {

constexpr unsigned long kFuseType = 0x65735546UL;   // statfs's f_type of a FUSE mount

// The file system type of the folder at path as statfs gives it; 0 when it
// cannot be told.
inline unsigned long FileSystemOf(const QString &path)
{
    struct statfs fs{};
    return ::statfs(QFile::encodeName(path).constData(), &fs) == 0 ? static_cast<unsigned long>(fs.f_type) : 0;
}

class FuseView
{
public:
    // The view of source at mountPoint (made where missing); mounted() says
    // whether it is there, why() why not.
    FuseView(const QString &source, const QString &mountPoint) : m_mountPoint(mountPoint)
    {
        const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
        if (bindfs.isEmpty()) {
            m_why = QStringLiteral("bindfs is not installed");
            return;
        }
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
            m_why = QStringLiteral("this machine has no /dev/fuse");
            return;
        }
        if (!QDir().mkpath(mountPoint)) {
            m_why = QStringLiteral("cannot make ") + mountPoint;
            return;
        }
        const unsigned long before = FileSystemOf(mountPoint);
        if (before == kFuseType) {
            m_why = mountPoint + QStringLiteral(" is a FUSE mount already");
            return;
        }
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(bindfs, {QStringLiteral("-f"), source, mountPoint});
        // Mounted once the folder is of FUSE's type (a hang guard only).
        QElapsedTimer clock;
        clock.start();
        while (FileSystemOf(mountPoint) != kFuseType && m_server.state() != QProcess::NotRunning &&
               clock.elapsed() < 60000)
            m_server.waitForFinished(20);
        m_mounted = FileSystemOf(mountPoint) == kFuseType;
        if (!m_mounted) {
            m_server.endGroup();
            m_why = QStringLiteral("bindfs could not mount a view: ") + QString::fromLocal8Bit(m_server.readAll());
        }
    }
    ~FuseView()
    {
        if (m_mounted)
            unmount();
        // Its server ends once the view is unmounted; given the time for
        // that, and killed with m_server where it does not.
        m_server.waitForFinished(10000);
    }
    FuseView(const FuseView &) = delete;
    FuseView &operator=(const FuseView &) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }

private:
    void unmount()
    {
        // Busy for a moment after a program that used it ended.
        const QStringList tools{QStringLiteral("fusermount3"), QStringLiteral("fusermount")};
        for (int attempt = 0; attempt < 100 && FileSystemOf(m_mountPoint) == kFuseType; ++attempt) {
            for (const QString &tool : tools) {
                const QString path = QStandardPaths::findExecutable(tool);
                if (!path.isEmpty() && QProcess::execute(path, {QStringLiteral("-u"), m_mountPoint}) == 0)
                    return;
            }
            if (QProcess::execute(QStringLiteral("umount"), {m_mountPoint}) == 0)
                return;
            QThread::msleep(100);
        }
        if (FileSystemOf(m_mountPoint) == kFuseType) {
            for (const QString &tool : tools) {
                const QString path = QStandardPaths::findExecutable(tool);
                if (!path.isEmpty() && QProcess::execute(path, {QStringLiteral("-uz"), m_mountPoint}) == 0)
                    return;
            }
        }
    }

    QString m_mountPoint;
    QString m_why;
    bool m_mounted = false;
    GroupProcess m_server;   // bindfs, serving the view
};

} // namespace uitest
