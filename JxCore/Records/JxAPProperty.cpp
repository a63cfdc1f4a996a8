/*
 * Holds the access-point settings of the WiFi module, read from the leaf children of a
 * property-tree node by key and written back through an XmlSink one key at a time.
 */
#include "JxCore/Records/JxAPProperty.h"

#include "JxCore/Records/JxSettingsNode.h"
#include "Protocol/Common/XmlSink.h"

using namespace settingsnode;

JxAPProperty::JxAPProperty(const std::wstring &apip_)
    : apip(apip_)
{
}

JxAPProperty::JxAPProperty(const boost::property_tree::wptree &node)
    : apssid()
{
    // Built by the other constructor only for its numeric defaults, which replace a malformed
    // number key.
    const JxAPProperty defaults(L"");
    for (const auto &child : node) {
        if (!isLeaf(child.second))
            continue;
        const std::wstring &key = child.first;
        const std::wstring &text = child.second.data();
        if (key == L"apssid")
            apssid = text;
        else if (key == L"appassword")
            appassword = text;
        else if (key == L"apip")
            apip = text;
        else if (key == L"apsecret")
            apsecret = intOr(child.second, defaults.apsecret);
        else if (key == L"apchannel")
            apchannel = intOr(child.second, defaults.apchannel);
        else if (key == L"apport")
            apport = intOr(child.second, defaults.apport);
        else if (key == L"baudrate")
            baudrate = intOr(child.second, defaults.baudrate);
        else if (key == L"apenable")
            apenable = intOr(child.second, defaults.apenable);
    }
}

void JxAPProperty::Save(boost::property_tree::wptree &node) const
{
    WriteToTree(*this, node);
}

void JxAPProperty::Write(XmlSink &out) const
{
    addKey(out, L"apssid", apssid);
    addKey(out, L"apsecret", apsecret);
    addKey(out, L"appassword", appassword);
    addKey(out, L"apchannel", apchannel);
    addKey(out, L"apip", apip);
    addKey(out, L"apport", apport);
    // A baudrate of zero or below is left out of the written element.
    if (baudrate > 0)
        addKey(out, L"baudrate", baudrate);
    addKey(out, L"apenable", apenable);
}
