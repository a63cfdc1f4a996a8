// The WiFi module's text commands. See WifiModule.h.

#include "emulator/WifiModule.h"

#include <map>
#include <set>
#include <sstream>

namespace emu {

namespace {

struct WifiState
{
    WifiModuleConfig config;
    // Command names forced to answer ERR+; raw answers are looked up first, so a raw answer for
    // the same name wins.
    std::set<std::string> errors;
    // Raw answer text per command name (the part after AT+ and before any '='), sent back
    // unchanged for queries and sets alike.
    std::map<std::string, std::string> answers;
    size_t restarts = 0;
    size_t restores = 0;
    // Each value after AT+SETDATA=, pushed before it is checked, so rejected values are listed
    // too.
    std::vector<std::string> setValues;
};

WifiState &wifiState(Device &d)
{
    return d.state<WifiState>();
}

// Cuts at every separator and keeps empty fields: "a,,b" gives a, empty, b; an empty text gives
// one empty field; a trailing separator gives an empty last field.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            return parts;
        from = at + 1;
    }
}

bool isNumber(const std::string &text)
{
    // Nine digits at most keep std::stoi within int, since 999999999 fits; no sign is accepted, so
    // every number read through here is non-negative.
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool isAddress(const std::string &text)
{
    const std::vector<std::string> fields = split(text, '.');
    if (fields.size() != 4)
        return false;
    for (const std::string &f : fields)
        if (!isNumber(f) || f.size() > 3 || std::stoi(f) > 255)
            return false;
    return true;
}

std::string answerSet(WifiState &st, const std::string &value)
{
    st.setValues.push_back(value);
    const std::vector<std::string> f = split(value, ',');
    if (f.size() != 8 || f[0] != "2" || f[1] != "1" || !isNumber(f[3]) || !isNumber(f[5]) || !isAddress(f[6])
        || !isNumber(f[7]))
        return "ERR+SETDATA";
    WifiModuleConfig &c = st.config;
    // The mode becomes 2 whatever it was, so CHECKDATA then reports only the access-point fields,
    // though the station fields stay in the configuration.
    c.mode = 2;
    c.apssid = f[2];
    c.apsecret = std::stoi(f[3]);
    c.appassword = f[4];
    c.apchannel = std::stoi(f[5]);
    c.apip = f[6];
    c.apport = std::stoi(f[7]);
    return "OK+SETDATA";
}

std::optional<std::vector<uint8_t>> answer(const std::string &text)
{
    // The text's bytes with no terminator or line end added.
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::optional<std::vector<uint8_t>> handleCommand(Device &d, const TextRequest &request)
{
    const std::string text = request.text();
    // Datagrams not starting with AT+ get no answer; a text shorter than three characters also
    // compares unequal.
    if (text.compare(0, 3, "AT+") != 0)
        return std::nullopt;
    const std::string command = text.substr(3);
    const size_t equals = command.find('=');
    const std::string name = command.substr(0, equals);
    WifiState &st = wifiState(d);

    // Precedence: raw answer, then forced error, then the built-in commands.
    const auto raw = st.answers.find(name);
    if (raw != st.answers.end())
        return answer(raw->second);
    const bool isSet = equals != std::string::npos;
    if (st.errors.count(name))
        return answer(isSet ? "ERR+" + name : "ERR+" + name + "=0");

    if (name == "SETDATA" && isSet)
        return answer(answerSet(st, command.substr(equals + 1)));
    // These built-ins answer only as queries: "AT+GETVER=1" falls through to ERR+GETVER, and
    // "AT+SETDATA" without '=' to ERR+SETDATA=0.
    if (!isSet) {
        if (name == "CHECKDATA")
            return answer("OK+CHECKDATA=" + wifiSettingsValue(st.config));
        if (name == "GETVER")
            return answer("OK+GETVER=" + st.config.version);
        if (name == "RST") {
            ++st.restarts;
            return answer("OK");
        }
        if (name == "RESTORE") {
            ++st.restores;
            // Only the configuration is reset; counters, forced errors, raw answers and logged
            // SETDATA values stay.
            st.config = WifiModuleConfig{};
            return answer("OK");
        }
    }
    return answer(isSet ? "ERR+" + name : "ERR+" + name + "=0");
}

bool parseInt(const std::string &word, int &out)
{
    // Through isNumber, signed words and words over nine digits fail and leave out unchanged.
    if (!isNumber(word))
        return false;
    out = std::stoi(word);
    return true;
}

} // namespace

std::string wifiSettingsValue(const WifiModuleConfig &c)
{
    std::ostringstream out;
    out << c.mode;
    const auto accessPoint = [&] {
        out << ',' << c.apssid << ',' << c.apsecret << ',' << c.appassword << ',' << c.apchannel << ',' << c.apip
            << ',' << c.apport;
    };
    const auto station = [&] {
        out << ',' << c.station1 << ',' << c.station2 << ',' << c.stationOn << ',' << c.station3 << ','
            << c.station4 << ',' << c.station5 << ',' << c.stationNumber;
    };
    switch (c.mode) {
    case 1:
        station();
        if (!c.stationExtra.empty() || c.baudrate > 0)
            out << ',' << c.stationExtra;
        break;
    case 2:
        accessPoint();
        if (!c.apExtra.empty() || c.baudrate > 0)
            out << ',' << c.apExtra;
        break;
    case 3:
        accessPoint();
        // Always written here, because the station fields follow it.
        out << ',' << c.apExtra;
        station();
        if (!c.stationExtra.empty() || c.baudrate > 0)
            out << ',' << c.stationExtra;
        break;
    default:
        // Any other mode answers the bare mode number, with no baud rate.
        return out.str();
    }
    if (c.baudrate > 0)
        out << ',' << c.baudrate;
    return out.str();
}

void installWifiModule(Device &device)
{
    auto guard = device.lock();
    // Factory configuration, zero counters, no forced errors or raw answers.
    wifiState(device) = WifiState{};
    device.setTextHandler(handleCommand);

    device.addFixtureKeyword("wifimode", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        int mode = 0;
        if (args.size() != 1 || !parseInt(args[0], mode)) {
            error = "wifimode needs one number";
            return false;
        }
        // Any number isNumber allows is stored, including modes wifiSettingsValue has no layout
        // for.
        wifiState(d).config.mode = mode;
        return true;
    });
    device.addFixtureKeyword("wifiap", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        // The edits go to a copy that is stored only after every check passes, so a bad line
        // leaves the configuration untouched even though parseInt has already written into the
        // copy.
        WifiModuleConfig c = wifiState(d).config;
        if (args.size() != 6 || !parseInt(args[1], c.apsecret) || !parseInt(args[3], c.apchannel)
            || !isAddress(args[4]) || !parseInt(args[5], c.apport)) {
            error = "wifiap needs SSID SECRET PASSWORD CHANNEL IP PORT";
            return false;
        }
        c.apssid = args[0];
        c.appassword = args[2];
        c.apip = args[4];
        wifiState(d).config = c;
        return true;
    });
    device.addFixtureKeyword("wifianswer", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        if (args.size() < 2) {
            error = "wifianswer needs a command name and a text";
            return false;
        }
        // The remaining arguments joined by single spaces; unlike setWifiAnswer, this keyword
        // cannot remove an answer.
        std::string text = args[1];
        for (size_t i = 2; i < args.size(); ++i)
            text += " " + args[i];
        wifiState(d).answers[args[0]] = text;
        return true;
    });
}

WifiModuleConfig wifiModule(Device &device)
{
    auto guard = device.lock();
    return wifiState(device).config;
}

void setWifiModule(Device &device, const WifiModuleConfig &config)
{
    auto guard = device.lock();
    wifiState(device).config = config;
}

void setWifiError(Device &device, const std::string &name, bool on)
{
    auto guard = device.lock();
    if (on)
        wifiState(device).errors.insert(name);
    else
        wifiState(device).errors.erase(name);
}

void setWifiAnswer(Device &device, const std::string &name, const std::string &text)
{
    auto guard = device.lock();
    // An empty text means removal, so an empty raw answer cannot be set.
    if (text.empty())
        wifiState(device).answers.erase(name);
    else
        wifiState(device).answers[name] = text;
}

size_t wifiRestarts(Device &device)
{
    auto guard = device.lock();
    return wifiState(device).restarts;
}

size_t wifiRestores(Device &device)
{
    auto guard = device.lock();
    return wifiState(device).restores;
}

std::vector<std::string> wifiSetValues(Device &device)
{
    auto guard = device.lock();
    return wifiState(device).setValues;
}

} // namespace emu

EMU_FEATURE(wifimodule)
{
    emu::installWifiModule(device);
}
