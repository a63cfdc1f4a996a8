#include "JxCore/Records/JxAPProperty.h"

#include "JxCore/Records/JxSettingsNode.h"

using namespace settingsnode;

JxAPProperty::JxAPProperty(const std::wstring &apip_)
    : apip(apip_)
{
}

JxAPProperty::JxAPProperty(const boost::property_tree::wptree &node)
    : apssid()
{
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
    addKey(node, L"apssid", apssid);
    addKey(node, L"apsecret", apsecret);
    addKey(node, L"appassword", appassword);
    addKey(node, L"apchannel", apchannel);
    addKey(node, L"apip", apip);
    addKey(node, L"apport", apport);
    if (baudrate > 0)
        addKey(node, L"baudrate", baudrate);
    addKey(node, L"apenable", apenable);
}
