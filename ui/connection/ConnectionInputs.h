#pragma once
// Inputs the connection dialogs share: the dotted-address validator of their
// IP fields and the list of local adapters an operator picks the link from.
//
// The adapter list comes through a small replaceable service, like the
// message boxes (ui/common/UiServices.h): tests install a double that names
// invented adapters, since a test's own network namespace has only lo.

#include <QList>
#include <QString>

#include <functional>
#include <string>

class QComboBox;
class QObject;
class QValidator;

// The IP fields' validator: four dotted decimal fields of 0 to 255.
QValidator *NewIpv4Validator(QObject *parent);

// One IPv4 address of one local network interface.
struct AdapterAddress
{
    QString name;        // the interface's human-readable name
    quint32 address = 0; // IPv4, most significant byte first; 0 for an entry without IPv4
    bool ethernet = false;
    bool wifi = false;
};

class NetworkAdapterService
{
public:
    virtual ~NetworkAdapterService() = default;
    // Every address entry of every interface, in the system's order.
    virtual QList<AdapterAddress> addresses() = 0;

    static NetworkAdapterService &current();
    // Replaces the current service (null: the system's again); returns the one replaced.
    static NetworkAdapterService *install(NetworkAdapterService *service);
};

// Which adapters a list offers: the network mode's (Ethernet or WiFi, none
// named with "*", "Bluetooth", "蓝牙" or "VMnet") or the WiFi module mode's
// (WiFi only, none named with "*").
enum class AdapterListKind { Network, Wifi };

// "a.b.c.d" of an address.
QString DottedAddress(quint32 address);

// Fills combo with one item per qualifying address ("<name>: a.b.c.d", the
// dotted address as user data), signals blocked. The item whose address is
// stored becomes current; when none is and the list is not empty, item 0
// does and its address goes to store. An empty list stores nothing.
void FillAdapterList(QComboBox *combo, AdapterListKind kind, const std::wstring &stored,
                     const std::function<int(const std::wstring &)> &store);

// An adapter chosen in combo (index from currentIndexChanged): its address
// goes to store; when store refuses it the list returns, signals blocked, to
// the stored address's item, or to item 0 whose address is then stored.
void ChooseAdapter(QComboBox *combo, int index, const std::function<std::wstring()> &stored,
                   const std::function<int(const std::wstring &)> &store);
