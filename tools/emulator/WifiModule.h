#pragma once
// The processor's WiFi module: plain-text commands on its own UDP port (open
// a link with emu::Payload::Text, e.g. openUdp(0, "0.0.0.0", Payload::Text)).
// Each datagram is one command, answered without any end byte:
//
//   AT+CHECKDATA          -> OK+CHECKDATA=<settings of the current mode>
//                            mode 1: 1,st1,st2,on,st3,st4,st5,number[,extra[,baud]]
//                            mode 2: 2,ssid,secret,password,channel,ip,port[,extra,baud]
//                            mode 3: 3,<the six access-point fields>,apextra,<the eight station fields>[,baud]
//   AT+GETVER             -> OK+GETVER=<version, eight fields>
//   AT+SETDATA=2,1,ssid,secret,password,channel,ip,port
//                         -> OK+SETDATA, the module then runs in mode 2 with
//                            these settings; anything else (a field count
//                            other than 8, a number that is not one, an
//                            address that is not four decimal fields)
//                            -> ERR+SETDATA and nothing changes
//   AT+RST                -> OK (counted)
//   AT+RESTORE            -> OK, factory settings again (counted)
//   AT+<other>            -> ERR+<other>=0 for a query, ERR+<other> for a set
//   anything else         -> no answer
//
// Knobs: a command can be made to answer ERR+ (queries with "=0" behind),
// or to answer a raw text of the test's choosing.
//
// Fixture keywords:
//   wifimode N                     operating mode reported by AT+CHECKDATA
//   wifiap SSID SECRET PASSWORD CHANNEL IP PORT
//   wifianswer NAME TEXT..         raw answer for AT+NAME (the rest of the line)

#include "emulator/Device.h"

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

struct WifiModuleConfig
{
    int mode = 2;
    std::string apssid = "JX-WiFi";
    int apsecret = 0;
    std::string appassword;
    int apchannel = 1;
    std::string apip = "192.168.4.1";
    int apport = 5005;
    std::string apExtra;
    std::string station1 = "HomeNet";
    std::string station2 = "secret";
    int stationOn = 1;
    std::string station3 = "192.168.1.50";
    std::string station4 = "255.255.255.0";
    std::string station5 = "192.168.1.1";
    int stationNumber = 8899;
    std::string stationExtra;
    int baudrate = 0;                 // 0: the answer names no baud rate
    std::string version = "1,1A,KYR-WIFI,1,2,3,2024-06-15,EMU";
};

// Installs the text handler (every Device already has it); calling it again
// restores the factory settings and clears the counters and knobs.
void installWifiModule(Device &device);

WifiModuleConfig wifiModule(Device &device);
void setWifiModule(Device &device, const WifiModuleConfig &config);
// The value AT+CHECKDATA answers for a configuration.
std::string wifiSettingsValue(const WifiModuleConfig &config);

// AT+NAME answers ERR+ (on) or normally (off).
void setWifiError(Device &device, const std::string &name, bool on);
// AT+NAME answers exactly text; an empty text removes the override.
void setWifiAnswer(Device &device, const std::string &name, const std::string &text);

size_t wifiRestarts(Device &device);
size_t wifiRestores(Device &device);
// Every SETDATA value received (accepted or not), oldest first.
std::vector<std::string> wifiSetValues(Device &device);

} // namespace emu
