/*
 * Lists serial ports through a replaceable service. current() hands out the installed service, or
 * the system one backed by QSerialPortInfo when none is installed. OpenableSerialPorts keeps only
 * the paths that CanOpenSerialPort can open and lock.
 */
#include "ui/connection/SerialPorts.h"

#include <QSerialPortInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SystemSerialPorts final : public SerialPortService
{
public:
    QStringList portPaths() override
    {
        QStringList paths;
        for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
            paths << info.systemLocation();
        return paths;
    }
};

SerialPortService *&installedPorts()
{
    static SerialPortService *installed = nullptr;
    return installed;
}

} // namespace

SerialPortService &SerialPortService::current()
{
    static SystemSerialPorts system;
    SerialPortService *installed = installedPorts();
    return installed ? *installed : static_cast<SerialPortService &>(system);
}

SerialPortService *SerialPortService::install(SerialPortService *service)
{
    SerialPortService *previous = installedPorts();
    // Only the pointer is stored, so an installed service must outlive its installation.
    installedPorts() = service;
    return previous;
}

bool CanOpenSerialPort(const QString &path)
{
    if (path.isEmpty())
        return false;
    // O_NOCTTY keeps the port from becoming the controlling terminal, and O_NONBLOCK keeps the
    // open from blocking on the line.
    const int fd = ::open(path.toUtf8().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // A path that is not a character device, or that another holder has locked, counts as
    // unusable.
    const bool usable = fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);   // also lets the lock go
    return usable;
}

QStringList OpenableSerialPorts()
{
    QStringList ports;
    for (const QString &path : SerialPortService::current().portPaths())
        if (CanOpenSerialPort(path))
            ports << path;
    return ports;
}
