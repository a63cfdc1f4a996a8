/*
 * Reads the "net" record from the leaf keys of a property tree node, or builds it from three
 * addresses, and writes it back key by key into an XmlSink. Save hands the record to WriteToTree
 * instead of adding keys itself.
 */
#include "JxCore/Records/JxNetProperty.h"

#include "JxCore/Records/JxSettingsNode.h"
#include "Protocol/Common/XmlSink.h"

using namespace settingsnode;

JxNetProperty::JxNetProperty(const std::wstring &ip_, const std::wstring &gateway_, const std::wstring &subnetmask_)
    : ip(ip_), subnetmask(subnetmask_), gateway(gateway_)
{
}

JxNetProperty::JxNetProperty(const boost::property_tree::wptree &node)
{
    // A record built by the other constructor supplies the fallbacks for number keys, so a
    // malformed "port" or "customport" gives 5005 and a malformed "socketmode" gives false.
    const JxNetProperty defaults(L"", L"", L"");
    for (const auto &child : node) {
        if (!isLeaf(child.second))
            continue;
        const std::wstring &key = child.first;
        const std::wstring &text = child.second.data();
        // Unknown keys are ignored. A repeated key overwrites the earlier one, even when the later
        // text is malformed: "port" 80 followed by "port" "x" ends at 5005. Any nonzero
        // socketmode, such as "2", reads as true.
        if (key == L"socketmode")
            socketmode = intOr(child.second, defaults.socketmode ? 1 : 0) != 0;
        else if (key == L"macaddress")
            macaddress = text;
        else if (key == L"ip")
            ip = text;
        else if (key == L"subnetmask")
            subnetmask = text;
        else if (key == L"gateway")
            gateway = text;
        else if (key == L"port")
            port = intOr(child.second, defaults.port);
        else if (key == L"customip")
            customip = text;
        else if (key == L"customport")
            customport = intOr(child.second, defaults.customport);
    }
}

void JxNetProperty::Save(boost::property_tree::wptree &node) const
{
    WriteToTree(*this, node);
}

void JxNetProperty::Write(XmlSink &out) const
{
    addKey(out, L"socketmode", socketmode ? 1 : 0);
    addKey(out, L"macaddress", macaddress);
    addKey(out, L"ip", ip);
    addKey(out, L"subnetmask", subnetmask);
    addKey(out, L"gateway", gateway);
    addKey(out, L"port", port);
    // A customport set with an empty customip is not written, so the next read of that node gives
    // 5005.
    if (!customip.empty()) {
        addKey(out, L"customip", customip);
        addKey(out, L"customport", customport);
    }
}
