#pragma once
// The serial ports the connection dialog offers, behind a small replaceable
// service like the message boxes (ui/common/UiServices.h): the system's list
// by default, while a test names a pseudo-terminal of the emulator (the
// system's list never shows one).
//
// Ports are named by their device path ("/dev/ttyUSB0"), the name the serial
// transport opens.

#include <QString>
#include <QStringList>

class SerialPortService
{
public:
    virtual ~SerialPortService() = default;
    // Device paths of the serial ports the system knows, in its order.
    virtual QStringList portPaths() = 0;

    static SerialPortService &current();
    // Replaces the current service (null: the system's again); returns the one replaced.
    static SerialPortService *install(SerialPortService *service);
};

// True when the port opens for reading and writing and no other program
// holds it: the same open and exclusive lock the serial transport takes, let
// go again at once.
bool CanOpenSerialPort(const QString &path);

// The ports of the current service that open, in the service's order.
QStringList OpenableSerialPorts();
