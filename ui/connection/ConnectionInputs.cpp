/*
 * Builds the adapter lists of the connection dialogs and the IPv4 validator of their address
 * fields. FillAdapterList asks NetworkAdapterService::current() for every address, keeps those
 * that qualify for the list's kind and selects the stored one. ChooseAdapter writes an operator's
 * choice through the same store callback and rolls the list back when store refuses it. current()
 * gives the system's interfaces unless install has put another service in place.
 */
#include "ui/connection/ConnectionInputs.h"

#include "ui/common/AppGlobals.h"

#include <QComboBox>
#include <QNetworkInterface>
#include <QRegExp>
#include <QRegExpValidator>
#include <QSignalBlocker>

QValidator *NewIpv4Validator(QObject *parent)
{
    // Built once and shared by every validator made here; each octet alternative covers 0 to 255
    // only.
    static const QRegExp pattern(QStringLiteral(
        "\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b"));
    return new QRegExpValidator(pattern, parent);
}

namespace {

class SystemAdapters final : public NetworkAdapterService
{
public:
    QList<AdapterAddress> addresses() override
    {
        QList<AdapterAddress> result;
        for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
            for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
                AdapterAddress a;
                a.name = iface.humanReadableName();
                bool isIpv4 = false;
                // An entry that is not IPv4 leaves isIpv4 false and is recorded with address 0,
                // which qualifies then drops.
                const quint32 v4 = entry.ip().toIPv4Address(&isIpv4);
                a.address = isIpv4 ? v4 : 0;
                a.ethernet = iface.type() == QNetworkInterface::Ethernet;
                a.wifi = iface.type() == QNetworkInterface::Wifi;
                result << a;
            }
        }
        return result;
    }
};

NetworkAdapterService *&installedAdapters()
{
    // Returned by reference so install can swap the service; null means the system's own.
    static NetworkAdapterService *installed = nullptr;
    return installed;
}

bool qualifies(const AdapterAddress &a, AdapterListKind kind)
{
    // Entries without IPv4 and names containing "*" never qualify; the WiFi kind skips the name
    // exclusions below.
    if (a.address == 0 || a.name.contains(QLatin1Char('*')))
        return false;
    if (kind == AdapterListKind::Wifi)
        return a.wifi;
    if (!a.ethernet && !a.wifi)
        return false;
    for (const char *excluded : {"Bluetooth", "蓝牙", "VMnet"})
        if (a.name.contains(QString::fromUtf8(excluded)))
            return false;
    return true;
}

// The item whose address is stored, else item 0 with its address stored.
void selectStored(QComboBox *combo, const std::wstring &stored, const std::function<int(const std::wstring &)> &store)
{
    const int at = combo->findData(WStringToQString(stored));
    if (at >= 0) {
        combo->setCurrentIndex(at);
        return;
    }
    if (combo->count() == 0)
        return;
    combo->setCurrentIndex(0);
    store(QStringToWString(combo->itemData(0).toString()));
}

} // namespace

NetworkAdapterService &NetworkAdapterService::current()
{
    static SystemAdapters system;
    NetworkAdapterService *installed = installedAdapters();
    return installed ? *installed : static_cast<NetworkAdapterService &>(system);
}

NetworkAdapterService *NetworkAdapterService::install(NetworkAdapterService *service)
{
    NetworkAdapterService *previous = installedAdapters();
    installedAdapters() = service;
    return previous;
}

QString DottedAddress(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((address >> 24) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

void FillAdapterList(QComboBox *combo, AdapterListKind kind, const std::wstring &stored,
                     const std::function<int(const std::wstring &)> &store)
{
    // Blocked so clearing, refilling and selecting fire no currentIndexChanged into the dialog's
    // handler, which would call ChooseAdapter.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const AdapterAddress &a : NetworkAdapterService::current().addresses()) {
        if (!qualifies(a, kind))
            continue;
        const QString dotted = DottedAddress(a.address);
        combo->addItem(a.name + QStringLiteral(": ") + dotted, dotted);
    }
    selectStored(combo, stored, store);
}

void ChooseAdapter(QComboBox *combo, int index, const std::function<std::wstring()> &stored,
                   const std::function<int(const std::wstring &)> &store)
{
    if (index < 0)
        return;
    // A zero from store accepts the choice, and the list stays as the operator left it.
    if (store(QStringToWString(combo->itemData(index).toString())) == 0 || combo->count() == 0)
        return;
    // stored() is read after the refusal, so it names the address the setter kept; blocking keeps
    // the roll-back from re-entering through currentIndexChanged.
    const QSignalBlocker blocker(combo);
    selectStored(combo, stored(), store);
}
