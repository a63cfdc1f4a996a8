// Flash of the units, the transmitter cards' selection and the reset. See
// TxCardFlash.h.

#include "emulator/TxCardFlash.h"

#include "emulator/Wire.h"

#include <map>
#include <string>

namespace emu {

namespace {

// Request codes. kSector is the storage unit of UnitFlash; kBlockHeader is the 8-byte header of
// program and read: u32 address, u16 length, two bytes not inspected.
constexpr uint8_t kCmdErase = 0x70;
constexpr uint8_t kCmdProgram = 0x71;
constexpr uint8_t kCmdRead = 0x72;
constexpr uint8_t kCmdReset = 0x84;
constexpr uint8_t kCmdControlBits = 0xA0;
constexpr uint32_t kSector = 4096;
constexpr size_t kBlockHeader = 8;

// Sparse flash of one unit: only sectors that have been touched are stored, each as a full
// 4096-byte vector. Addresses in absent sectors read as oldContent; readFlip marks one address
// whose reads are corrupted; resets counts 0x84 requests.
struct UnitFlash
{
    std::map<uint32_t, std::vector<uint8_t>> sectors;   // sector number -> 4096 bytes
    uint8_t oldContent = 0x00;
    std::optional<uint32_t> readFlip;
    size_t resets = 0;

    uint8_t at(uint32_t address) const
    {
        // Example: address 0x1234 is sector 1, offset 0x234.
        const auto it = sectors.find(address / kSector);
        return it == sectors.end() ? oldContent : it->second[address % kSector];
    }
    std::vector<uint8_t> &sector(uint32_t number)
    {
        auto it = sectors.find(number);
        if (it == sectors.end())
            it = sectors.emplace(number, std::vector<uint8_t>(kSector, oldContent)).first;
        return it->second;
    }
    void set(uint32_t address, uint8_t value) { sector(address / kSector)[address % kSector] = value; }
};

struct FlashState
{
    // Units are created on first use through operator[], read-only accessors included. Both cards
    // start deselected.
    std::map<int, UnitFlash> units;
    bool card1Selected = false;
    bool card2Selected = false;
};

FlashState &flashState(Device &d)
{
    return d.state<FlashState>();
}

bool reachable(Device &d, int unit)
{
    const FlashState &st = flashState(d);
    // Only the two card units need a selection; every other unit number is reachable.
    if (unit == UnitTxCard1)
        return st.card1Selected;
    if (unit == UnitTxCard2)
        return st.card2Selected;
    return true;
}

// Blocks must stay inside the 32-bit address space.
bool fits(uint32_t address, size_t length)
{
    // Summed in 64 bits so the end cannot wrap; ending exactly at 2^32 is allowed. Example:
    // 0xFFFFF000 + 4096 fits, + 4097 does not.
    return uint64_t(address) + length <= 0x100000000ull;
}

Reply eraseHandler(Device &d, const Request &r)
{
    if (r.payload.size() != 8)
        return Reply::failed(kStatusBadRequest);
    const uint32_t address = wire::le32(r.payload.data());
    uint32_t size = 0;
    // payload[4] is the kind; payload[5..7] are not inspected.
    switch (r.payload[4]) {
    case 1: size = 4 * 1024; break;
    case 2: size = 32 * 1024; break;
    case 4: size = 64 * 1024; break;
    default: return Reply::failed(kStatusBadRequest);
    }
    // A flash erases whole blocks only: a misaligned address is refused
    // instead of erasing a neighbour's sectors.
    if (address % size != 0 || !fits(address, size))
        return Reply::failed(kStatusBadRequest);
    // Selection is checked after the format, so a malformed request answers kStatusBadRequest even
    // for a deselected card.
    if (!reachable(d, r.unit))
        return Reply::failed(kStatusNotSelected);
    UnitFlash &f = flashState(d).units[r.unit];
    // Each 4 KB sector of the block becomes a fresh 0xFF sector, whatever oldContent is. Example:
    // kind 2 at 0x8000 replaces sectors 8..15.
    for (uint32_t s = address / kSector; s < (address / kSector) + size / kSector; ++s)
        f.sectors[s] = std::vector<uint8_t>(kSector, 0xFF);
    return Reply::ok();
}

Reply programHandler(Device &d, const Request &r)
{
    const std::vector<uint8_t> &p = r.payload;
    if (p.size() < kBlockHeader)
        return Reply::failed(kStatusBadRequest);
    const uint32_t address = wire::le32(p.data());
    // The length is a u16, at most 65535, and the payload must hold exactly that many data bytes
    // after the header.
    const size_t length = wire::le16(p.data() + 4);
    if (p.size() != kBlockHeader + length || !fits(address, length))
        return Reply::failed(kStatusBadRequest);
    if (!reachable(d, r.unit))
        return Reply::failed(kStatusNotSelected);
    UnitFlash &f = flashState(d).units[r.unit];
    for (size_t i = 0; i < length; ++i) {
        const uint32_t a = uint32_t(address + i);
        // AND only clears bits. Example: a stored 0xF0 programmed with 0x3C becomes 0x30; a
        // never-touched byte with oldContent 0x00 stays 0x00 whatever is programmed.
        f.set(a, uint8_t(f.at(a) & p[kBlockHeader + i]));
    }
    return Reply::ok();
}

Reply readHandler(Device &d, const Request &r)
{
    const std::vector<uint8_t> &p = r.payload;
    if (p.size() != kBlockHeader)
        return Reply::failed(kStatusBadRequest);
    const uint32_t address = wire::le32(p.data());
    const size_t length = wire::le16(p.data() + 4);
    // The length is capped at kMaxReplyData so the answer fits one reply.
    if (length > kMaxReplyData || !fits(address, length))
        return Reply::failed(kStatusBadRequest);
    if (!reachable(d, r.unit))
        return Reply::failed(kStatusNotSelected);
    const UnitFlash &f = flashState(d).units[r.unit];
    std::vector<uint8_t> out(length);
    for (size_t i = 0; i < length; ++i)
        out[i] = f.at(uint32_t(address + i));
    // Compared in 64 bits so a range ending at 2^32 still works; only the copy in out is changed,
    // never the stored flash.
    if (f.readFlip && *f.readFlip >= address && uint64_t(*f.readFlip) < uint64_t(address) + length)
        out[*f.readFlip - address] ^= 0x01;
    return Reply::ok(std::move(out));
}

Reply resetHandler(Device &d, const Request &r)
{
    if (!reachable(d, r.unit))
        return Reply::failed(kStatusNotSelected);
    ++flashState(d).units[r.unit].resets;
    return Reply::ok();
}

Reply controlBitsHandler(Device &d, const Request &r)
{
    ControlBitsRecord rec;
    // handleControlBits records the request and decides its status. Selections change only when it
    // succeeds and the request went to the main unit, and only for a card whose bit is in the
    // mask. Example: sub-command 9, mask 0x80, value 0x00 deselects card 1; mask 0x01 leaves it as
    // it was.
    Reply reply = handleControlBits(d, r, &rec);
    if (reply.status == 0 && r.unit == UnitMain) {
        FlashState &st = flashState(d);
        if (rec.subCommand == kTxCard1SelectSub && (rec.mask & kTxCard1SelectMask))
            st.card1Selected = (rec.value & kTxCard1SelectMask) != 0;
        if (rec.subCommand == kTxCard2SelectSub && (rec.mask & kTxCard2SelectMask))
            st.card2Selected = (rec.value & kTxCard2SelectMask) != 0;
    }
    return reply;
}

} // namespace

// Under the lock, resets all flash, counters and selections, then registers the five handlers,
// replacing any handler already set for those codes.
void installTxCardFlash(Device &device)
{
    auto guard = device.lock();
    flashState(device) = FlashState{};
    device.setHandler(kCmdErase, eraseHandler);
    device.setHandler(kCmdProgram, programHandler);
    device.setHandler(kCmdRead, readHandler);
    device.setHandler(kCmdReset, resetHandler);
    device.setHandler(kCmdControlBits, controlBitsHandler);

    device.addFixtureKeyword("flash", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        int unit = UnitNone;
        unsigned long address = 0;
        std::vector<uint8_t> bytes;
        if (args.size() < 3 || !parseFixtureUnit(args[0], unit) || !parseFixtureNumber(args[1], 0xFFFFFFFFul, address)
            || !parseFixtureHex(args, 2, bytes) || !fits(uint32_t(address), bytes.size())) {
            error = "flash needs a unit, an address and hex bytes";
            return false;
        }
        // setFlash stores the bytes as given, with no AND rule and no selection check.
        setFlash(d, unit, uint32_t(address), bytes);
        return true;
    });
    device.addFixtureKeyword("flashold", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        int unit = UnitNone;
        unsigned long byte = 0;
        if (args.size() != 2 || !parseFixtureUnit(args[0], unit) || !parseFixtureNumber(args[1], 0xFF, byte)) {
            error = "flashold needs a unit and a byte value";
            return false;
        }
        setFlashOldContent(d, unit, uint8_t(byte));
        return true;
    });
}

void setFlash(Device &device, int unit, uint32_t address, const std::vector<uint8_t> &bytes)
{
    auto guard = device.lock();
    UnitFlash &f = flashState(device).units[unit];
    for (size_t i = 0; i < bytes.size(); ++i)
        f.set(uint32_t(address + i), bytes[i]);
}

std::vector<uint8_t> flash(Device &device, int unit, uint32_t address, size_t size)
{
    auto guard = device.lock();
    const UnitFlash &f = flashState(device).units[unit];
    std::vector<uint8_t> out(size);
    // Bytes never erased or set read as the unit's oldContent; reading an unknown unit creates an
    // empty entry for it.
    for (size_t i = 0; i < size; ++i)
        out[i] = f.at(uint32_t(address + i));
    return out;
}

void setFlashOldContent(Device &device, int unit, uint8_t byte)
{
    auto guard = device.lock();
    // Changes what absent sectors read as, and what sectors created from now on start with.
    flashState(device).units[unit].oldContent = byte;
}

bool txCardSelected(Device &device, int unit)
{
    auto guard = device.lock();
    // Only the card units can report selected; the main unit answers false although it is always
    // reachable.
    return (unit == UnitTxCard1 || unit == UnitTxCard2) && reachable(device, unit);
}

size_t unitResets(Device &device, int unit)
{
    auto guard = device.lock();
    return flashState(device).units[unit].resets;
}

void setFlashReadFlip(Device &device, int unit, std::optional<uint32_t> address)
{
    auto guard = device.lock();
    flashState(device).units[unit].readFlip = address;
}

std::vector<uint8_t> firmwareApplies(Device &device)
{
    std::vector<uint8_t> masks;
    // Goes through the whole control-bits log in its order and keeps the mask of each main-unit
    // record with sub-command 14.
    for (const ControlBitsRecord &rec : device.controlBits())
        if (rec.unit == UnitMain && rec.subCommand == kFirmwareApplySub)
            masks.push_back(rec.mask);
    return masks;
}

} // namespace emu

// Named so it installs after the control-bits feature, whose 0xA0 handler it
// replaces with one that records the same and also switches the cards.
EMU_FEATURE(txcardflash)
{
    emu::installTxCardFlash(device);
}
