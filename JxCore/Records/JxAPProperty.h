#pragma once
// Settings of the processor's WiFi module acting as an access point. Stored in
// the controller file as the element "ap".
//
// appassword is a secret: it is kept here and in the file format because the
// module needs it, but nothing may print or log it.

#include <boost/property_tree/ptree.hpp>

#include <string>

class XmlSink;

class JxAPProperty
{
public:
    explicit JxAPProperty(const std::wstring &apip);

    // Reads the keys of an "ap" node. Text keys missing from the node stay
    // empty, numbers missing or malformed keep the defaults of the other
    // constructor; elements with attributes or sub-elements are skipped.
    explicit JxAPProperty(const boost::property_tree::wptree &node);

    // Appends the keys, in file order, to a fresh node; "baudrate" only when
    // it is above 0.
    void Save(boost::property_tree::wptree &node) const;
    void Write(XmlSink &out) const;   // the same element, into any sink

    std::wstring apssid = L"JX-WiFi";
    int apsecret = 0;             // security mode number
    std::wstring appassword;
    int apchannel = 1;
    std::wstring apip;
    int apport = 5005;
    int baudrate = 57600;
    int apenable = 1;
};
