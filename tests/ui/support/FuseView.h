#pragma once
// A real FUSE mount for the lock tests: a bindfs view of a folder, mounted
// below a test's temporary folder and unmounted when the view goes (also
// after a failed check). bindfs passes no locks on by default, so a lock
// taken through the view and one taken on the folder itself do not meet -
// as with two mounts of one network folder.

#include <QDir>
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
        QProcess mount;
        mount.setProcessChannelMode(QProcess::MergedChannels);
        mount.start(bindfs, {source, mountPoint});
        if (!mount.waitForFinished(60000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0) {
            m_why = QStringLiteral("bindfs could not mount a view: ") + QString::fromLocal8Bit(mount.readAll());
            mount.kill();
            mount.waitForFinished(10000);
            return;
        }
        m_mounted = FileSystemOf(mountPoint) == kFuseType && before != kFuseType;
        if (!m_mounted)
            m_why = QStringLiteral("bindfs said it mounted a view, but no FUSE mount is there");
    }
    ~FuseView()
    {
        if (!m_mounted)
            return;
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
    FuseView(const FuseView &) = delete;
    FuseView &operator=(const FuseView &) = delete;

    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }

private:
    QString m_mountPoint;
    QString m_why;
    bool m_mounted = false;
};

} // namespace uitest
