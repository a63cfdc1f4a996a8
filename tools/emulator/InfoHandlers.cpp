// Identity, clock, information block, network settings and unit versions.
// See InfoHandlers.h for the requests and the fixture keywords.

#include "emulator/InfoHandlers.h"

#include "emulator/Wire.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <utility>

namespace emu {

namespace {

constexpr uint8_t kCmdClock = 0x87;
constexpr uint8_t kCmdInfoBlock = 0xA2;
constexpr uint8_t kCmdNetwork = 0xA4;
// Five request codes that all share subCommandHandler. Versions and extra handlers are keyed per
// code, so each code has its own table.
constexpr uint8_t kSubCommandCodes[] = {0xB0, 0xB2, 0xB3, 0xB4, 0xB5};
constexpr uint8_t kInnerVersion = 0x38;  // '8'
constexpr uint8_t kInfoBarCode = 0x1F;
constexpr uint8_t kNetGet = 0x03;
constexpr uint8_t kNetSet = 0x01;

// Per-device state of this feature, reached through Device::state and replaced as a whole by
// installInfoHandlers. Every public accessor below takes the device lock before touching it.
struct InfoState
{
    std::vector<ClockSet> clocks;
    // Information blocks by id. Blocks stored through setInfoBlock are already cut to
    // kMaxReplyData - 1 bytes, so the echo byte still fits in a reply.
    std::map<uint8_t, std::vector<uint8_t>> infoBlocks;
    NetworkSettings net;
    // When set, replaces everything after the echo byte of a network get. nullopt means the reply
    // is built from net.
    std::optional<std::vector<uint8_t>> netOverride;
    std::vector<std::vector<uint8_t>> netSets;
    // Version bytes keyed by (unit, sub-command code), so the same unit can answer differently on
    // each of the five codes.
    std::map<std::pair<int, uint8_t>, std::array<uint8_t, 6>> versions;
    std::map<std::pair<uint8_t, uint8_t>, Handler> subHandlers;
};

// True when both nibbles are decimal digits: 0x59 passes, 0x5A fails.
bool isBcd(uint8_t b)
{
    return (b & 0x0F) <= 9 && (b >> 4) <= 9;
}

// Packed BCD to its value, e.g. 0x59 gives 5 * 10 + 9 = 59. The result is meaningful only for
// bytes that pass isBcd.
int fromBcd(uint8_t b)
{
    return (b >> 4) * 10 + (b & 0x0F);
}

// Builds an 18-byte block: the 16-bit value 18, then text cut or NUL-padded to 16 bytes. For
// example, "AB" gives the two length bytes, 'A', 'B' and fourteen zeros.
std::vector<uint8_t> barCodeBlock(const std::string &text)
{
    std::vector<uint8_t> block;
    wire::putLe16(block, 18);
    for (size_t i = 0; i < 16; ++i)
        block.push_back(i < text.size() ? uint8_t(text[i]) : 0);
    return block;
}

// Accepts exactly eight BCD bytes, decodes them and range-checks every field before recording the
// set with the requesting unit. A rejected request stores nothing. Month byte 0x13 decodes to 13
// and is refused, while second may reach 60.
Reply clockHandler(Device &d, const Request &r)
{
    if (r.payload.size() != 8)
        return Reply::failed(kStatusBadRequest);
    ClockSet set;
    set.unit = r.unit;
    for (size_t i = 0; i < 8; ++i) {
        if (!isBcd(r.payload[i]))
            return Reply::failed(kStatusBadRequest);
        set.bcd[i] = r.payload[i];
    }
    ClockTime t;
    if (!decodeClock(set, t) || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 ||
        t.minute > 59 || t.second > 60 || t.weekday > 6)
        return Reply::failed(kStatusBadRequest);
    // Sets are only recorded here; clockSets returns them in arrival order.
    d.state<InfoState>().clocks.push_back(set);
    return Reply::ok();
}

// Only the first of the three payload bytes is used, as the id; the other two are not checked. An
// id with no stored block, including a removed bar code block, is a bad request.
Reply infoBlockHandler(Device &d, const Request &r)
{
    if (r.payload.size() != 3)
        return Reply::failed(kStatusBadRequest);
    auto &st = d.state<InfoState>();
    const auto it = st.infoBlocks.find(r.payload[0]);
    if (it == st.infoBlocks.end())
        return Reply::failed(kStatusBadRequest);
    std::vector<uint8_t> data{r.payload[0]};
    data.insert(data.end(), it->second.begin(), it->second.end());
    return Reply::ok(std::move(data));
}

// Serves two fixed shapes: a 3-byte get starting 03 and an 18-byte set starting 01 0F 00 02. Any
// other payload is a bad request.
Reply networkHandler(Device &d, const Request &r)
{
    auto &st = d.state<InfoState>();
    if (r.payload.size() == 3 && r.payload[0] == kNetGet) {
        std::vector<uint8_t> data{kNetGet};
        // The override is sent verbatim after the echo, so tests can hand the host malformed
        // records.
        if (st.netOverride) {
            data.insert(data.end(), st.netOverride->begin(), st.netOverride->end());
            return Reply::ok(std::move(data));
        }
        const NetworkSettings &n = st.net;
        // Cut to 255 so the length fits in the single byte that precedes the name.
        const std::string name = n.name.substr(0, 255);
        // Two zero bytes, then length and name, then the 20-byte record: 6 MAC + 4 IP + 4 mask + 4
        // gateway + 2 port.
        data.push_back(0);
        data.push_back(0);
        data.push_back(uint8_t(name.size()));
        data.insert(data.end(), name.begin(), name.end());
        data.insert(data.end(), n.mac.begin(), n.mac.end());
        data.insert(data.end(), n.ip.begin(), n.ip.end());
        data.insert(data.end(), n.mask.begin(), n.mask.end());
        data.insert(data.end(), n.gateway.begin(), n.gateway.end());
        wire::putLe16(data, n.port);
        return Reply::ok(std::move(data));
    }
    if (r.payload.size() == 18 && r.payload[0] == kNetSet && r.payload[1] == 0x0F && r.payload[2] == 0x00 &&
        r.payload[3] == 0x02) {
        // The 14 value bytes follow the 4-byte header: IP at 0, mask at 4, gateway at 8, port at
        // 12. Name and MAC keep their values.
        const uint8_t *v = r.payload.data() + 4;
        NetworkSettings &n = st.net;
        for (size_t i = 0; i < 4; ++i) {
            n.ip[i] = v[i];
            n.mask[i] = v[4 + i];
            n.gateway[i] = v[8 + i];
        }
        n.port = wire::le16(v + 12);
        // A raw copy of the values for networkSets, kept even when it equals the current settings.
        st.netSets.emplace_back(v, v + 14);
        return Reply::ok({kNetSet});
    }
    return Reply::failed(kStatusBadRequest);
}

// Inner byte '8' with exactly four payload bytes is answered here from the version table. Every
// other inner byte goes to the handler registered for (code, inner), or else gets unknown command.
// Because the '8' branch returns first, a handler registered for inner '8' is not reached.
Reply subCommandHandler(Device &d, const Request &r)
{
    if (r.payload.empty())
        return Reply::failed(kStatusBadRequest);
    auto &st = d.state<InfoState>();
    const uint8_t inner = r.payload[0];
    if (inner == kInnerVersion) {
        if (r.payload.size() != 4)
            return Reply::failed(kStatusBadRequest);
        std::vector<uint8_t> data{kInnerVersion};
        // The key uses the request's unit and code. A pair that was never set answers six zero
        // bytes.
        const auto it = st.versions.find({r.unit, r.command});
        if (it != st.versions.end())
            data.insert(data.end(), it->second.begin(), it->second.end());
        else
            data.insert(data.end(), 6, 0);
        return Reply::ok(std::move(data));
    }
    const auto it = st.subHandlers.find({r.command, inner});
    if (it != st.subHandlers.end())
        return it->second(d, r);
    return Reply::failed(kStatusUnknownCommand);
}

// "a.b.c.d" (each 0..255) or "aa-bb-.." (hex) into exactly n bytes.
bool parseSeparated(const std::string &text, char separator, int base, size_t n, uint8_t *out)
{
    std::istringstream in(text);
    std::string field;
    size_t i = 0;
    while (std::getline(in, field, separator)) {
        if (i == n || field.empty() || field.size() > 3)
            return false;
        char *end = nullptr;
        const unsigned long v = std::strtoul(field.c_str(), &end, base);
        if (*end != '\0' || v > 255)
            return false;
        out[i++] = uint8_t(v);
    }
    return i == n && !text.empty() && text.back() != separator;
}

} // namespace

// Resets the feature's whole state under the device lock. A second call therefore drops recorded
// sets, versions, sub-handlers and the override, then stores the default bar code block and
// registers the handlers and keywords again.
void installInfoHandlers(Device &device)
{
    auto guard = device.lock();
    device.state<InfoState>() = InfoState{};
    device.state<InfoState>().infoBlocks[kInfoBarCode] = barCodeBlock("EMU0000000000001");

    device.setHandler(kCmdClock, clockHandler);
    device.setHandler(kCmdInfoBlock, infoBlockHandler);
    device.setHandler(kCmdNetwork, networkHandler);
    for (uint8_t code : kSubCommandCodes)
        device.setHandler(code, subCommandHandler);

    // Each keyword returns false with error set on bad arguments. Otherwise it goes through the
    // same public setter a test would call.
    device.addFixtureKeyword("barcode", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        if (args.size() != 1 || args[0].size() > 16) {
            error = "barcode needs one text of at most 16 bytes";
            return false;
        }
        setBarCode(d, args[0]);
        return true;
    });
    device.addFixtureKeyword("infoblock", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        unsigned long id = 0;
        std::vector<uint8_t> bytes;
        // The id is bounded to 0xFF, and the hex bytes are taken from argument 1 onward.
        if (args.empty() || !parseFixtureNumber(args[0], 0xFF, id) || !parseFixtureHex(args, 1, bytes)) {
            error = "infoblock needs an id and hex bytes";
            return false;
        }
        setInfoBlock(d, uint8_t(id), std::move(bytes));
        return true;
    });
    device.addFixtureKeyword("network", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        NetworkSettings n;
        unsigned long port = 0;
        // All six arguments must parse before anything changes, so a bad MAC or address leaves the
        // settings untouched. The MAC is hex separated by '-', and the three addresses are decimal
        // separated by '.'.
        if (args.size() != 6 || args[0].size() > 255 || !parseSeparated(args[1], '-', 16, 6, n.mac.data()) ||
            !parseSeparated(args[2], '.', 10, 4, n.ip.data()) || !parseSeparated(args[3], '.', 10, 4, n.mask.data()) ||
            !parseSeparated(args[4], '.', 10, 4, n.gateway.data()) || !parseFixtureNumber(args[5], 0xFFFF, port)) {
            error = "network needs NAME MAC IP MASK GATEWAY PORT";
            return false;
        }
        n.name = args[0];
        n.port = uint16_t(port);
        setNetwork(d, n);
        return true;
    });
    device.addFixtureKeyword("version", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        int unit = UnitNone;
        unsigned long code = 0;
        std::vector<uint8_t> bytes;
        // Exactly six hex bytes are required, from argument 2 onward.
        if (args.size() < 2 || !parseFixtureUnit(args[0], unit) || !parseFixtureNumber(args[1], 0xFF, code) ||
            !parseFixtureHex(args, 2, bytes) || bytes.size() != 6) {
            error = "version needs UNIT CODE and six hex bytes";
            return false;
        }
        std::array<uint8_t, 6> v{};
        std::copy(bytes.begin(), bytes.end(), v.begin());
        setUnitVersion(d, unit, uint8_t(code), v);
        return true;
    });
}

// Returns a copy taken under the lock, so the caller can read it while handlers keep appending.
std::vector<ClockSet> clockSets(Device &device)
{
    auto guard = device.lock();
    return device.state<InfoState>().clocks;
}

bool decodeClock(const ClockSet &set, ClockTime &out)
{
    for (uint8_t b : set.bcd)
        if (!isBcd(b))
            return false;
    // The year is bcd[1] * 100 + bcd[0]; bytes 0x34 and 0x12 give 12 * 100 + 34 = 1234.
    out.year = fromBcd(set.bcd[1]) * 100 + fromBcd(set.bcd[0]);
    out.month = fromBcd(set.bcd[2]);
    out.day = fromBcd(set.bcd[3]);
    out.hour = fromBcd(set.bcd[4]);
    out.minute = fromBcd(set.bcd[5]);
    out.second = fromBcd(set.bcd[6]);
    out.weekday = fromBcd(set.bcd[7]);
    return true;
}

void setBarCode(Device &device, const std::string &text)
{
    setInfoBlock(device, kInfoBarCode, barCodeBlock(text));
}

void setInfoBlock(Device &device, uint8_t id, std::vector<uint8_t> block)
{
    auto guard = device.lock();
    // Cut so that the echo byte plus the block fits in one reply; a block already stored under the
    // same id is replaced.
    if (block.size() > kMaxReplyData - 1)
        block.resize(kMaxReplyData - 1);
    device.state<InfoState>().infoBlocks[id] = std::move(block);
}

void removeInfoBlock(Device &device, uint8_t id)
{
    auto guard = device.lock();
    device.state<InfoState>().infoBlocks.erase(id);
}

NetworkSettings network(Device &device)
{
    auto guard = device.lock();
    return device.state<InfoState>().net;
}

void setNetwork(Device &device, const NetworkSettings &settings)
{
    auto guard = device.lock();
    device.state<InfoState>().net = settings;
}

bool reportServedAddress(Device &device, const std::string &ip, uint16_t port)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, ip.c_str(), &parsed) != 1)
        return false;
    auto guard = device.lock();
    NetworkSettings &net = device.state<InfoState>().net;
    std::memcpy(net.ip.data(), &parsed.s_addr, 4);
    net.port = port;
    return true;
}

void setNetworkBlockOverride(Device &device, std::optional<std::vector<uint8_t>> block)
{
    auto guard = device.lock();
    // An oversized override is cut like an information block; nullopt clears it.
    if (block && block->size() > kMaxReplyData - 1)
        block->resize(kMaxReplyData - 1);
    device.state<InfoState>().netOverride = std::move(block);
}

std::vector<std::vector<uint8_t>> networkSets(Device &device)
{
    auto guard = device.lock();
    return device.state<InfoState>().netSets;
}

void setUnitVersion(Device &device, int unit, uint8_t code, std::array<uint8_t, 6> version)
{
    auto guard = device.lock();
    // Replaces any earlier version for the same (unit, code).
    device.state<InfoState>().versions[{unit, code}] = version;
}

void setSubCommandHandler(Device &device, uint8_t code, uint8_t inner, Handler handler)
{
    auto guard = device.lock();
    device.state<InfoState>().subHandlers[{code, inner}] = std::move(handler);
}

} // namespace emu

// Runs installInfoHandlers on the device this feature hook receives.
EMU_FEATURE(info)
{
    emu::installInfoHandlers(device);
}
