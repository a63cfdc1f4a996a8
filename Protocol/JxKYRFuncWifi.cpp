// The WiFi module operations of JxKYRFunc and the readers of the module's
// answers. See Protocol/JxWifiModule.h.

#include "Protocol/JxWifiModule.h"

#include "JxCore/Records/JxAPProperty.h"
#include "Protocol/Common/Ipv4.h"
#include "Protocol/Common/JxHelpers.h"
#include "Protocol/JxKYRCommand.h"
#include "Protocol/JxKYRFunc.h"
#include "Protocol/Common/ResultCodes.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// Splits at every comma and keeps empty pieces, so the result is never empty: "" gives one empty
// field, "a,,b" three and "a," two. ParseWifiSettings relies on fields[0] always existing.
std::vector<std::string> splitFields(const std::string &text)
{
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(',', from);
        fields.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return fields;
        from = at + 1;
    }
}

// Decimal like atoi: leading blanks and a sign, then digits up to the first
// other character; no digits read as 0. Out-of-range values saturate.
long long decimalOf(const std::string &text)
{
    return std::strtoll(text.c_str(), nullptr, 10);
}

// Narrows decimalOf to int by clamping, so a text such as "99999999999" reads as INT_MAX instead
// of wrapping.
int intOf(const std::string &text)
{
    const long long v = decimalOf(text);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// The module's settings fields, in the order each mode lists them.
enum class Field {
    ApSsid, ApSecret, ApPassword, ApChannel, ApIp, ApPort, ApExtra,
    Station1, Station2, StationOn, Station3, Station4, Station5, StationNumber, StationExtra,
    BaudRate,
};

// How one mode's answer is read. Fields listed past the required count, such as the baud rate, are
// stored when present and may be missing without an error. Mode 1 needs 8 fields (the mode up to
// StationNumber), so StationExtra and BaudRate are optional.
struct ModeLayout
{
    int mode;
    size_t required;                 // fields including the mode
    std::vector<Field> fields;       // field 1 onwards
};

const std::array<ModeLayout, 3> &modeLayouts()
{
    // A function-local static, built once on the first call. Modes other than 1, 2 and 3 have no
    // layout.
    static const std::array<ModeLayout, 3> layouts = {{
        {1, 8,
         {Field::Station1, Field::Station2, Field::StationOn, Field::Station3, Field::Station4, Field::Station5,
          Field::StationNumber, Field::StationExtra, Field::BaudRate}},
        {2, 7,
         {Field::ApSsid, Field::ApSecret, Field::ApPassword, Field::ApChannel, Field::ApIp, Field::ApPort,
          Field::ApExtra, Field::BaudRate}},
        {3, 15,
         {Field::ApSsid, Field::ApSecret, Field::ApPassword, Field::ApChannel, Field::ApIp, Field::ApPort,
          Field::ApExtra, Field::Station1, Field::Station2, Field::StationOn, Field::Station3, Field::Station4,
          Field::Station5, Field::StationNumber, Field::StationExtra, Field::BaudRate}},
    }};
    return layouts;
}

// A text field of the module's answer. The access point's texts are kept in
// the controller file: a character XML 1.0 cannot hold reads as U+FFFD.
std::wstring fieldText(const std::string &text)
{
    return XmlSafeText(Utf8ToWide(text));
}

// Numeric fields go through intOf, so a non-numeric text stores 0. StationOn is true only for the
// value 1, and every text field passes through fieldText.
void store(WifiModuleSettings &s, Field field, const std::string &text)
{
    switch (field) {
    case Field::ApSsid: s.apssid = fieldText(text); break;
    case Field::ApSecret: s.apsecret = intOf(text); break;
    case Field::ApPassword: s.appassword = fieldText(text); break;
    case Field::ApChannel: s.apchannel = intOf(text); break;
    case Field::ApIp: s.apip = fieldText(text); break;
    case Field::ApPort: s.apport = intOf(text); break;
    case Field::ApExtra: s.apExtra = fieldText(text); break;
    case Field::Station1: s.stationText1 = fieldText(text); break;
    case Field::Station2: s.stationText2 = fieldText(text); break;
    case Field::StationOn: s.stationOn = intOf(text) == 1; break;
    case Field::Station3: s.stationText3 = fieldText(text); break;
    case Field::Station4: s.stationText4 = fieldText(text); break;
    case Field::Station5: s.stationText5 = fieldText(text); break;
    case Field::StationNumber: s.stationNumber = intOf(text); break;
    case Field::StationExtra: s.stationExtra = fieldText(text); break;
    case Field::BaudRate: s.baudrate = intOf(text); break;
    }
}

// A character that would end a field ("," and "=" are the module's own
// separators) or that the module's text dialogue cannot carry.
bool isRefusedChar(wchar_t c)
{
    return c == L',' || c == L'=' || c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F);
}

} // namespace

// True when no character is refused; an empty text passes.
bool IsWifiTextAllowed(const std::wstring &text)
{
    for (wchar_t c : text)
        if (isRefusedChar(c))
            return false;
    return true;
}

// Resets settings first, so fields the answer lacks keep their defaults. It then stores the fields
// by the layout of the mode in field 0 and ignores fields past the layout. For "2,Net,0" the mode
// is 2 and apssid and apsecret are set. Its 3 fields fall short of 7, which gives
// RC_AT_UNEXPECTED, and the stored fields are kept. An unknown mode gives RC_OK with only mode
// set.
int ParseWifiSettings(const std::string &value, WifiModuleSettings &settings)
{
    settings = WifiModuleSettings{};
    const std::vector<std::string> fields = splitFields(value);
    settings.mode = intOf(fields[0]);
    for (const ModeLayout &layout : modeLayouts()) {
        if (layout.mode != settings.mode)
            continue;
        for (size_t i = 1; i < fields.size() && i - 1 < layout.fields.size(); ++i)
            store(settings, layout.fields[i - 1], fields[i]);
        return fields.size() < layout.required ? RC_AT_UNEXPECTED : RC_OK;
    }
    return RC_OK;
}

// Needs at least eight fields and ignores any more. It fills a local record and assigns it only on
// success, so a short answer leaves version unchanged. The numeric casts keep only the low 16
// bits.
int ParseWifiVersion(const std::string &value, WifiModuleVersion &version)
{
    const std::vector<std::string> fields = splitFields(value);
    if (fields.size() < 8)
        return RC_AT_UNEXPECTED;
    WifiModuleVersion v;
    v.number0 = static_cast<int16_t>(decimalOf(fields[0]));
    v.hex1 = static_cast<uint16_t>(HexToUInt(fields[1]));
    v.text2 = AnsiToWide(fields[2]);
    v.number3 = static_cast<uint16_t>(decimalOf(fields[3]));
    v.number4 = static_cast<uint16_t>(decimalOf(fields[4]));
    v.number5 = static_cast<uint16_t>(decimalOf(fields[5]));
    v.text6 = AnsiToWide(fields[6]);
    v.text7 = AnsiToWide(fields[7]);
    version = v;
    return RC_OK;
}

int BuildWifiSettingsValue(const JxAPProperty &ap, std::string &value)
{
    value.clear();
    std::array<uint8_t, 4> address{};
    if (!ParseIPv4(ap.apip, address))
        return RC_BAD_IP_ADDRESS;
    if (!IsWifiTextAllowed(ap.apssid) || !IsWifiTextAllowed(ap.appassword))
        return RC_BAD_TEXT;

    // Mode 2 (access point), and the second field is always 1.
    std::string text = "2,1,";
    text += WideToUtf8(ap.apssid) + ",";
    text += std::to_string(ap.apsecret) + ",";
    text += WideToUtf8(ap.appassword) + ",";
    text += std::to_string(ap.apchannel) + ",";
    text += WideToUtf8(ap.apip) + ",";
    text += std::to_string(ap.apport);
    if (std::string("AT+").size() + std::string(kWifiSetSettings).size() + 1 + text.size() > kWifiMaxCommandLength)
        return RC_BAD_TEXT;
    value = std::move(text);
    return RC_OK;
}

// ---- JxKYRFunc ---------------------------------------------------------------------

int JxKYRFunc::ReadWifiConfig(WifiModuleSettings &settings)
{
    // The WiFi module takes no unit addressing, so the command only gets the module's time-out. A
    // failed exchange returns its code unchanged and leaves settings untouched; otherwise the
    // parse result is returned.
    JxKYRCommand cmd(m_pPeer);
    cmd.SetTimeout(kWifiTimeoutSeconds);
    std::string value;
    const int result = cmd.GetATParam(kWifiQuerySettings, value);
    if (result != RC_OK)
        return result;
    return ParseWifiSettings(value, settings);
}

int JxKYRFunc::ReadWifiVersion(WifiModuleVersion &version)
{
    JxKYRCommand cmd(m_pPeer);
    cmd.SetTimeout(kWifiTimeoutSeconds);
    std::string value;
    const int result = cmd.GetATParam(kWifiQueryVersion, value);
    if (result != RC_OK)
        return result;
    return ParseWifiVersion(value, version);
}

// Builds and checks the value before any command exists, so a refused address or text sends
// nothing on the link.
int JxKYRFunc::WriteWifiConfig(JxAPProperty ap)
{
    std::string value;
    const int built = BuildWifiSettingsValue(ap, value);
    if (built != RC_OK)
        return built;
    JxKYRCommand cmd(m_pPeer);
    cmd.SetTimeout(kWifiTimeoutSeconds);
    return cmd.SetATParam(value, kWifiSetSettings);
}

int JxKYRFunc::RestartWifiModule()
{
    JxKYRCommand cmd(m_pPeer);
    cmd.SetTimeout(kWifiTimeoutSeconds);
    return cmd.ATRestart();
}

int JxKYRFunc::RestoreWifiModule()
{
    JxKYRCommand cmd(m_pPeer);
    cmd.SetTimeout(kWifiTimeoutSeconds);
    return cmd.ATRestore();
}
