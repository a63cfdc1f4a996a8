#pragma once
// The processor's Ethernet settings and the TCP target of one controller.
// Stored in the controller file as the element "net"; this record reads and
// writes its own keys, the controller file adds "TcpUsable" and "BroadUsable".

#include <boost/property_tree/ptree.hpp>

#include <string>

class XmlSink;

class JxNetProperty
{
public:
    // Note the order: IP address, gateway, then subnet mask.
    JxNetProperty(const std::wstring &ip, const std::wstring &gateway, const std::wstring &subnetmask);

    // Reads the keys of a "net" node. Text keys missing from the node stay
    // empty, numbers missing or malformed keep the defaults of the other
    // constructor; elements with attributes or sub-elements are skipped.
    explicit JxNetProperty(const boost::property_tree::wptree &node);

    // Appends the keys, in file order, to a fresh node.
    void Save(boost::property_tree::wptree &node) const;
    void Write(XmlSink &out) const;   // the same element, into any sink

    bool socketmode = false;
    std::wstring macaddress;      // "AA-BB-CC-DD-EE-FF", filled by the network search
    std::wstring ip;
    std::wstring subnetmask;
    std::wstring gateway;
    int port = 5005;
    bool TcpUsable = false;       // kept by the controller file, not by Save
    bool BroadUsable = false;     // kept by the controller file, not by Save
    std::wstring customip;
    int customport = 5005;        // written only together with a non-empty customip
};
