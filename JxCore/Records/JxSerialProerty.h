#pragma once
// The serial port through which a processor is reached. Stored in the
// controller file as the element "serial". (The class name is spelled so on
// purpose: other code and the file's readers know it by this name.)

#include <boost/property_tree/ptree.hpp>

#include <string>

class XmlSink;

class JxSerialProerty
{
public:
    JxSerialProerty(const std::wstring &serialport, int baudrate);

    // Reads the keys of a "serial" node: a node without keys gives an empty
    // port name, 57600 baud and screen 1; a malformed number keeps that default.
    explicit JxSerialProerty(const boost::property_tree::wptree &node);

    // Appends "serialport", "baudrate" and "screenno" to a fresh node.
    void Save(boost::property_tree::wptree &node) const;
    void Write(XmlSink &out) const;   // the same element, into any sink

    int screenno = 1;
    std::wstring serialport;      // a device path on Linux, such as /dev/ttyUSB0
    int baudrate = 57600;
};
