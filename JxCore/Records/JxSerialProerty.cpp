/*
 * Reads the "serial" record from the leaf keys of a property tree node, or builds it from a port
 * and a baud rate, and writes its three keys into an XmlSink.
 */
#include "JxCore/Records/JxSerialProerty.h"

#include "JxCore/Records/JxSettingsNode.h"
#include "Protocol/Common/XmlSink.h"

using namespace settingsnode;

namespace {
constexpr int kNodeDefaultBaudRate = 57600;
constexpr int kDefaultScreenNo = 1;
}

// The screen number is not a parameter here; it always starts at 1.
JxSerialProerty::JxSerialProerty(const std::wstring &serialport_, int baudrate_)
    : screenno(kDefaultScreenNo), serialport(serialport_), baudrate(baudrate_)
{
}

JxSerialProerty::JxSerialProerty(const boost::property_tree::wptree &node)
    : screenno(kDefaultScreenNo), serialport(), baudrate(kNodeDefaultBaudRate)
{
    for (const auto &child : node) {
        if (!isLeaf(child.second))
            continue;
        const std::wstring &key = child.first;
        // Keys other than these three are ignored. A repeated key overwrites the earlier value,
        // and a malformed one resets that field to its default.
        if (key == L"serialport")
            serialport = child.second.data();
        else if (key == L"baudrate")
            baudrate = intOr(child.second, kNodeDefaultBaudRate);
        else if (key == L"screenno")
            screenno = intOr(child.second, kDefaultScreenNo);
    }
}

void JxSerialProerty::Save(boost::property_tree::wptree &node) const
{
    WriteToTree(*this, node);
}

void JxSerialProerty::Write(XmlSink &out) const
{
    // The keys are written in this fixed order.
    addKey(out, L"serialport", serialport);
    addKey(out, L"baudrate", baudrate);
    addKey(out, L"screenno", screenno);
}
