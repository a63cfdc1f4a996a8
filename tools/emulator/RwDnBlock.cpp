// Second- and third-family parameters and capability block. See RwDnBlock.h.

#include "emulator/RwDnBlock.h"

#include "emulator/InfoHandlers.h"
#include "emulator/Wire.h"

#include <string>

namespace emu {

namespace {

// The tunnel request code under which every handler here is registered; each inner constant is the
// sub-command byte that picks a handler and is echoed back at the start of its reply.
constexpr uint8_t kTunnel = 0xB0;
constexpr uint8_t kInnerWrite = '1';
constexpr uint8_t kInnerRead = '6';
constexpr uint8_t kInnerPage = '>';
constexpr uint8_t kInnerTrigger = 'T';
constexpr uint8_t kInnerBlock = 'V';
constexpr uint8_t kInnerListSave = 'W';
constexpr uint8_t kInnerList = 'X';

// Per-device state reached through Device::state and reset by installRwDnHandlers. family decides
// where inner '1' entries start, params maps keys 0..511 to 16-bit values, blocks holds the bytes
// answered per block index, and page and triggers only record requests for paramPage() and
// paramTriggers().
struct RwDnState
{
    int family = 2;
    std::map<uint16_t, uint16_t> params;
    std::map<uint8_t, std::vector<uint8_t>> blocks;
    uint16_t page = 0;
    size_t triggers = 0;
};

RwDnState &rwdnState(Device &d)
{
    return d.state<RwDnState>();
}

// Entries from `from` on: 3 bytes each, the escape FE 01 00 switching to
// keys 256..511. False when they do not come out even.
bool parseEntries(const std::vector<uint8_t> &p, size_t from, std::map<uint16_t, uint16_t> &out)
{
    // high switches on once, at the first escape; after that a further FE 01 00 is read as an
    // ordinary entry, key 0xFE + 256 = 510 with value 1.
    bool high = false;
    size_t i = from;
    while (i < p.size()) {
        // Example from offset 1: 05 34 12 FE 01 00 05 78 56 stores key 5 = 0x1234 and key 261 =
        // 0x5678.
        if (!high && p.size() - i >= 3 && p[i] == 0xFE && p[i + 1] == 0x01 && p[i + 2] == 0x00) {
            high = true;
            i += 3;
            continue;
        }
        // One or two trailing bytes fail the whole parse; the caller then discards everything
        // already put into out.
        if (p.size() - i < 3)
            return false;
        out[uint16_t(p[i] + (high ? 256 : 0))] = wire::le16(&p[i + 1]);
        i += 3;
    }
    return true;
}

Reply writeEntries(Device &d, const Request &r, size_t from)
{
    // Parsing into a local map first means a malformed write leaves params untouched; if a key
    // repeats within one request, its last entry wins.
    std::map<uint16_t, uint16_t> entries;
    if (!parseEntries(r.payload, from, entries))
        return Reply::failed(kStatusBadRequest);
    for (const auto &e : entries)
        rwdnState(d).params[e.first] = e.second;
    // The reply echoes payload[0], the inner byte.
    return Reply::ok({r.payload[0]});
}

Reply writeHandler(Device &d, const Request &r)
{
    // Family 3 puts a marker byte, 0xC0 or 0x40, between the inner byte and the entries, so its
    // entries start at offset 2; any other marker, or no room for one, is refused. Family 2
    // entries start right after the inner byte.
    if (rwdnState(d).family == 3) {
        if (r.payload.size() < 2 || (r.payload[1] != 0xC0 && r.payload[1] != 0x40))
            return Reply::failed(kStatusBadRequest);
        return writeEntries(d, r, 2);
    }
    return writeEntries(d, r, 1);
}

// Both list sub-commands, 'W' and 'X', store their entries exactly as a family-2 write does,
// whatever the family is set to.
Reply listHandler(Device &d, const Request &r)
{
    return writeEntries(d, r, 1);
}

Reply readHandler(Device &d, const Request &r)
{
    if (r.payload.size() != 4)
        return Reply::failed(kStatusBadRequest);
    // A count of 0 means up to key 255, and the loop also stops at 255, so reads reach only keys
    // 0..255. Example: first 250 and count 10 give keys 250..255, six values in 12 bytes after the
    // echo. Keys never set answer 0. The fourth byte is not inspected.
    const unsigned first = r.payload[1];
    const unsigned count = r.payload[2] == 0 ? 256 - first : r.payload[2];
    std::vector<uint8_t> data{kInnerRead};
    const RwDnState &st = rwdnState(d);
    for (unsigned k = first; k < first + count && k < 256; ++k) {
        const auto it = st.params.find(uint16_t(k));
        wire::putLe16(data, it == st.params.end() ? 0 : it->second);
    }
    return Reply::ok(std::move(data));
}

Reply pageHandler(Device &d, const Request &r)
{
    if (r.payload.size() != 3)
        return Reply::failed(kStatusBadRequest);
    // The page is only recorded; it does not change which keys reads and writes address.
    rwdnState(d).page = wire::le16(&r.payload[1]);
    return Reply::ok({kInnerPage});
}

Reply triggerHandler(Device &d, const Request &r)
{
    if (r.payload.size() != 1)
        return Reply::failed(kStatusBadRequest);
    ++rwdnState(d).triggers;
    return Reply::ok({kInnerTrigger});
}

Reply blockHandler(Device &d, const Request &r)
{
    if (r.payload.size() != 2)
        return Reply::failed(kStatusBadRequest);
    // The reply carries the index even when no block was set for it, and is then just those two
    // bytes.
    std::vector<uint8_t> data{kInnerBlock, r.payload[1]};
    const auto &blocks = rwdnState(d).blocks;
    const auto it = blocks.find(r.payload[1]);
    if (it != blocks.end())
        data.insert(data.end(), it->second.begin(), it->second.end());
    return Reply::ok(std::move(data));
}

} // namespace

// Holds the device lock for the whole installation and resets the state first, so a second call
// clears parameters, blocks, page, trigger count and family, which goes back to 2. The fixture
// keywords parse their arguments and then call the public setters below.
void installRwDnHandlers(Device &device)
{
    auto guard = device.lock();
    rwdnState(device) = RwDnState{};
    setSubCommandHandler(device, kTunnel, kInnerWrite, writeHandler);
    setSubCommandHandler(device, kTunnel, kInnerListSave, listHandler);
    setSubCommandHandler(device, kTunnel, kInnerList, listHandler);
    setSubCommandHandler(device, kTunnel, kInnerRead, readHandler);
    setSubCommandHandler(device, kTunnel, kInnerPage, pageHandler);
    setSubCommandHandler(device, kTunnel, kInnerTrigger, triggerHandler);
    setSubCommandHandler(device, kTunnel, kInnerBlock, blockHandler);

    device.addFixtureKeyword("rwdncaps", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        std::vector<uint8_t> bytes;
        if (args.empty() || !parseFixtureHex(args, 0, bytes)) {
            error = "rwdncaps needs hex bytes";
            return false;
        }
        setRwDnCapabilityBlock(d, bytes);
        return true;
    });
    device.addFixtureKeyword("rwdnfamily", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        unsigned long family = 0;
        // The test family < 2 turns away 0 and 1, leaving 2 and 3 under the limit 3 given to the
        // parser.
        if (args.size() != 1 || !parseFixtureNumber(args[0], 3, family) || family < 2) {
            error = "rwdnfamily needs 2 or 3";
            return false;
        }
        setRwDnFamily(d, int(family));
        return true;
    });
    device.addFixtureKeyword("param", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        unsigned long key = 0, value = 0;
        // Keys up to 511 cover the escaped range 256..511 that tunnel writes can reach.
        if (args.size() != 2 || !parseFixtureNumber(args[0], 511, key) || !parseFixtureNumber(args[1], 0xFFFF, value)) {
            error = "param needs a key (0..511) and a value";
            return false;
        }
        setParam(d, uint16_t(key), uint16_t(value));
        return true;
    });
    device.addFixtureKeyword("paramblock", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        unsigned long index = 0;
        std::vector<uint8_t> bytes;
        if (args.empty() || !parseFixtureNumber(args[0], 255, index) || !parseFixtureHex(args, 1, bytes)) {
            error = "paramblock needs an index and hex bytes";
            return false;
        }
        setParamBlock(d, uint8_t(index), std::move(bytes));
        return true;
    });
}

void setRwDnCapabilityBlock(Device &device, const std::vector<uint8_t> &block)
{
    // Copy, then resize: longer input is cut to 42 bytes and shorter input is padded with zeros,
    // so the whole 42-byte range at 0x800 is written each time.
    std::vector<uint8_t> bytes = block;
    bytes.resize(kRwDnCapabilitySize, 0);
    device.writeRegisters(kRwDnCapabilityAddress, bytes);
}

void setRwDnFamily(Device &device, int family)
{
    auto guard = device.lock();
    rwdnState(device).family = family;
}

// Returns the map by value under the lock, so the caller can walk it without holding the lock.
std::map<uint16_t, uint16_t> params(Device &device)
{
    auto guard = device.lock();
    return rwdnState(device).params;
}

void setParam(Device &device, uint16_t key, uint16_t value)
{
    auto guard = device.lock();
    rwdnState(device).params[key] = value;
}

void setParamBlock(Device &device, uint8_t index, std::vector<uint8_t> bytes)
{
    auto guard = device.lock();
    rwdnState(device).blocks[index] = std::move(bytes);
}

uint16_t paramPage(Device &device)
{
    auto guard = device.lock();
    return rwdnState(device).page;
}

size_t paramTriggers(Device &device)
{
    auto guard = device.lock();
    return rwdnState(device).triggers;
}

} // namespace emu

// Named to install after the unit sub-commands ("info"), below which its
// tunnel handlers hang.
EMU_FEATURE(rwdn)
{
    emu::installRwDnHandlers(device);
}
