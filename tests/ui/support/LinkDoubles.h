#pragma once
// Test doubles of the services that list the local links: the adapters (a
// test's own network namespace has only lo) and the serial ports (the
// system's list never shows a pseudo-terminal). Each installs itself for its
// lifetime and answers with the list the test set.

#include "ui/connection/ConnectionInputs.h"
#include "ui/connection/SerialPorts.h"

#include <QList>
#include <QStringList>

#include <utility>

class FixedAdapters final : public NetworkAdapterService
{
public:
    explicit FixedAdapters(QList<AdapterAddress> list = {}) : list(std::move(list)), m_previous(install(this)) {}
    ~FixedAdapters() override { install(m_previous); }
    QList<AdapterAddress> addresses() override { return list; }

    QList<AdapterAddress> list;

private:
    NetworkAdapterService *m_previous;
};

inline AdapterAddress adapter(const char *name, quint32 address, bool ethernet, bool wifi)
{
    AdapterAddress a;
    a.name = QString::fromUtf8(name);
    a.address = address;
    a.ethernet = ethernet;
    a.wifi = wifi;
    return a;
}

class FixedPorts final : public SerialPortService
{
public:
    explicit FixedPorts(QStringList paths = {}) : paths(std::move(paths)), m_previous(install(this)) {}
    ~FixedPorts() override { install(m_previous); }
    QStringList portPaths() override { return paths; }

    QStringList paths;

private:
    SerialPortService *m_previous;
};
