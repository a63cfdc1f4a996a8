#pragma once
// The WiFi module's text commands.
//
// The module in the processor is configured with plain texts on the same
// transports as the framed protocol, without header, stuffing or frame:
//
//   query    "AT+" + name               -> "OK+" + name + "=" + value, or "ERR+" + name + "=" ...
//   set      "AT+" + name + "=" + value -> exactly "OK+" + name, or exactly "ERR+" + name
//   restart  "AT+RST"                   -> exactly "OK"
//   restore  "AT+RESTORE"               -> exactly "OK"
//
// The text dialogue itself is JxKYRCommand::GetATParam / SetATParam /
// ATRestart / ATRestore; the operations of JxKYRFunc declared beside them
// (ReadWifiConfig, ReadWifiVersion, WriteWifiConfig, RestartWifiModule,
// RestoreWifiModule) build the commands and read the answers with the
// parsers below. Each uses a 3-second time-out and no addressing.
//
// Results: 0; RC_AT_ERROR (5011) for an "ERR+" answer; RC_AT_UNEXPECTED
// (5012) for anything else (no answer, a partial answer, missing fields);
// RC_BAD_IP_ADDRESS (5014) and RC_BAD_TEXT (5015) when WriteWifiConfig
// refuses its record before anything is sent.
//
// The module stops its answer at nothing in particular, and the transports
// stop collecting at a byte 0x5A (the letter Z) or at the time-out: an
// answer without a Z therefore costs the whole time-out, and a Z inside an
// answer (an access-point name "Zone") cuts it there. That is how the
// device speaks; the query then fails with 5012 or returns cut fields.
//
// The access-point password travels in these texts because the module needs
// it; nothing here prints or logs it.

#include <cstdint>
#include <string>

class JxAPProperty;

constexpr const char *kWifiQuerySettings = "CHECKDATA";
constexpr const char *kWifiQueryVersion = "GETVER";
constexpr const char *kWifiSetSettings = "SETDATA";
// Time-out of every WiFi module exchange, in seconds.
constexpr int kWifiTimeoutSeconds = 3;
// Pause after every text exchange, so the module can settle.
constexpr uint32_t kWifiPauseMs = 500;
// Longest command text the module takes.
constexpr size_t kWifiMaxCommandLength = 1023;
// Baud rate when the settings answer does not name one.
constexpr int kWifiDefaultBaudRate = 115200;

// The module's settings answer ("CHECKDATA"): fields separated by ",",
// field 0 the operating mode. Positions by mode:
//
//   output                    mode 1   mode 2   mode 3
//   mode                      0        0        0
//   apssid .. apport          -        1..6     1..6
//   apExtra                   -        7 opt.   7
//   stationText1, 2           1, 2     -        8, 9
//   stationOn (field "1")     3        -        10
//   stationText3, 4, 5        4..6     -        11..13
//   stationNumber             7        -        14
//   stationExtra              8 opt.   -        15 opt.
//   baudrate                  9 opt.   8 opt.   16 opt.
//   fields required           8        7        15
//
// Texts are UTF-8, numbers decimal read like atoi (a non-number reads as 0).
struct WifiModuleSettings
{
    int mode = 0;
    std::wstring apssid;
    int apsecret = 0;
    std::wstring appassword;      // secret: never printed or logged
    int apchannel = 0;
    std::wstring apip;
    int apport = 0;
    std::wstring apExtra;
    std::wstring stationText1;
    std::wstring stationText2;
    bool stationOn = false;       // the field reads as the number 1; anything else is off
    std::wstring stationText3;
    std::wstring stationText4;
    std::wstring stationText5;
    int stationNumber = 0;
    std::wstring stationExtra;
    int baudrate = kWifiDefaultBaudRate;
};

// The module's version answer ("GETVER"): eight fields separated by ",".
// The controller builds the version text from text2 and number3..number5.
struct WifiModuleVersion
{
    int16_t number0 = 0;          // decimal
    uint16_t hex1 = 0;            // hexadecimal
    std::wstring text2;
    uint16_t number3 = 0;         // decimal
    uint16_t number4 = 0;
    uint16_t number5 = 0;
    std::wstring text6;
    std::wstring text7;
};

// Reads a settings value (the text after "OK+CHECKDATA="). The mode is
// always stored. Modes 1 to 3 with too few fields give RC_AT_UNEXPECTED
// (5012), the fields before the first missing one stored, the extra texts
// empty and the baud rate 115200; any other mode gives 0 with only the mode
// stored.
int ParseWifiSettings(const std::string &value, WifiModuleSettings &settings);

// Reads a version value (the text after "OK+GETVER="): fewer than eight
// fields give RC_AT_UNEXPECTED (5012) and store nothing.
int ParseWifiVersion(const std::string &value, WifiModuleVersion &version);

// Whether an access-point name or password may travel in the settings
// command: no "," or "=" (they would shift or cut the module's fields) and
// no control character.
bool IsWifiTextAllowed(const std::wstring &text);

// The byte at which every transport stops reading an answer (the letter
// Z): a name or password holding it cuts the module's settings answer.
constexpr char kWifiAnswerEnd = 'Z';

// The "SETDATA" value for an access-point record:
// "2,1," + apssid + "," + apsecret + "," + appassword + "," + apchannel + ","
// + apip + "," + apport, texts in UTF-8. Refused (nothing to send) with
// RC_BAD_IP_ADDRESS (5014) when apip is not a strict dotted IPv4 address,
// and with RC_BAD_TEXT (5015) when apssid or appassword holds "," or "=" or
// a control character (they would shift or cut the module's fields) or the
// command "AT+SETDATA=" + value would exceed 1023 bytes.
int BuildWifiSettingsValue(const JxAPProperty &ap, std::string &value);
