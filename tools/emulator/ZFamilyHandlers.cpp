// Register areas and control commands of the fourth-family processor, see
// ZFamily.h: user-mode slots, source types, capability block, LCD picture,
// the 0xA0 log read as apply, commit and actions, and the fixture keywords.

#include "emulator/Wire.h"
#include "emulator/ZFamily.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace emu {
namespace {

// Low byte first: 0x1234 gives 34 12.
std::vector<uint8_t> le16Bytes(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }

// parseFixtureHex, word by word, so the message can name the word at fault.
bool parseHex(const std::vector<std::string> &words, size_t from, std::vector<uint8_t> &out, std::string &error)
{
    // Words are read from index from on; no words give an empty result and success. On failure out
    // keeps the bytes of the words before the bad one.
    out.clear();
    for (size_t i = from; i < words.size(); ++i) {
        std::vector<uint8_t> bytes;
        if (!parseFixtureHex({words[i]}, 0, bytes)) {
            // A word of odd length is reported as odd even when it also holds non-hex characters.
            error = (words[i].size() % 2 != 0 ? "odd number of hex digits in " : "not hex: ") + words[i];
            return false;
        }
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return true;
}

bool parseUnsigned(const std::string &word, unsigned long max, unsigned long &out, std::string &error)
{
    errno = 0;
    char *end = nullptr;
    // Base 0 lets the prefix choose: "0x10" and "16" give 16, "010" gives 8. errno catches values
    // beyond unsigned long and *end rejects trailing characters; the empty check is needed because
    // strtoul reads an empty word as 0 with end at its terminator.
    const unsigned long v = std::strtoul(word.c_str(), &end, 0);
    if (word.empty() || errno != 0 || *end != '\0' || v > max) {
        error = "bad number " + word;
        return false;
    }
    out = v;
    return true;
}

bool fileKeyword(Device &device, const std::vector<std::string> &args, std::string &error, bool text)
{
    // The name must be exactly four characters; with no further words the file is stored empty.
    if (args.size() < 2 || args[0].size() != 4) {
        error = "needs a four-character name and a type";
        return false;
    }
    unsigned long type = 0;
    if (!parseUnsigned(args[1], 0xFF, type, error))
        return false;
    std::vector<uint8_t> bytes;
    if (text) {
        std::string joined;
        for (size_t i = 2; i < args.size(); ++i)
            joined += (i > 2 ? " " : "") + args[i];
        bytes.assign(joined.begin(), joined.end());
    } else if (!parseHex(args, 2, bytes, error)) {
        return false;
    }
    putFile(device, args[0], uint8_t(type), std::move(bytes));
    return true;
}

} // namespace

// ---- user modes -----------------------------------------------------------------------------

void storeUserMode(Device &device, uint16_t n, const std::vector<uint8_t> &data)
{
    // Mark and data go out in one 1762-byte write, the data cut or zero-filled to 1760. n is not
    // checked here: slot 0 lands at 0x1000, slot 79 at 0x50000.
    std::vector<uint8_t> slot(2 + kUserModeDataSize, 0);
    slot[0] = uint8_t(kUserModeMarkStored);
    slot[1] = uint8_t(kUserModeMarkStored >> 8);
    std::copy_n(data.begin(), std::min<size_t>(data.size(), kUserModeDataSize), slot.begin() + 2);
    device.writeRegisters(userModeSlotAddress(n), slot);
}

void clearUserMode(Device &device, uint16_t n)
{
    // Only the mark word is written; the slot's data bytes stay as they were.
    setUserModeMark(device, n, kUserModeMarkEmpty);
}

void setUserModeMark(Device &device, uint16_t n, uint16_t mark)
{
    device.writeRegisters(userModeSlotAddress(n), le16Bytes(mark));
}

uint16_t userModeMark(Device &device, uint16_t n)
{
    // Copies that are due are landed first, so a read after the store delay sees the copied slot
    // or registers.
    runDueUserModeCopies(device);
    return wire::le16(device.readRegisters(userModeSlotAddress(n), 2).data());
}

std::vector<uint8_t> userModeData(Device &device, uint16_t n)
{
    runDueUserModeCopies(device);
    return device.readRegisters(userModeSlotAddress(n) + 2, kUserModeDataSize);
}

// ---- identity areas ---------------------------------------------------------------------------

void setCapabilityBlock(Device &device, const std::vector<uint8_t> &block)
{
    // Cut to 42 bytes or zero-filled up to them, so the whole block is rewritten every time.
    std::vector<uint8_t> bytes(block.begin(), block.begin() + long(std::min<size_t>(block.size(), kCapabilitySize)));
    bytes.resize(kCapabilitySize, 0);
    device.writeRegisters(kCapabilityAddress, bytes);
}

void setSourceTypes(Device &device, const std::vector<uint8_t> &types)
{
    std::vector<uint8_t> bytes(types.begin(), types.begin() + long(std::min<size_t>(types.size(), kSourceTypesSize)));
    bytes.resize(kSourceTypesSize, 0);
    device.writeRegisters(kSourceTypesAddress, bytes);
}

void setLcdPicture(Device &device, const LcdPicture &picture)
{
    // Mark at 0, word2 at 2, word4 at 4, byte11 at 11, length at 12..15, bytes 6..10 zero. A
    // 300-byte picture with no length given writes 2C 01 00 00 at 12.
    std::vector<uint8_t> header(16, 0);
    header[0] = uint8_t(picture.headerMark);
    header[1] = uint8_t(picture.headerMark >> 8);
    header[2] = uint8_t(picture.word2);
    header[3] = uint8_t(picture.word2 >> 8);
    header[4] = uint8_t(picture.word4);
    header[5] = uint8_t(picture.word4 >> 8);
    header[11] = picture.byte11;
    const uint32_t length = picture.length.value_or(uint32_t(picture.bytes.size()));
    for (int i = 0; i < 4; ++i)
        header[12 + i] = uint8_t(length >> (8 * i));
    // Held across both writes, so the header and the picture it describes are written under one
    // lock.
    auto guard = device.lock();
    device.writeRegisters(kLcdHeaderAddress, header);
    // The picture follows its own mark word at 0x800080.
    std::vector<uint8_t> body(2 + picture.bytes.size());
    body[0] = uint8_t(picture.pictureMark);
    body[1] = uint8_t(picture.pictureMark >> 8);
    std::copy(picture.bytes.begin(), picture.bytes.end(), body.begin() + 2);
    device.writeRegisters(kLcdPictureAddress, body);
}

// ---- control bits ----------------------------------------------------------------------------

namespace {
// One row per recognised control bit: sub-command, the single bit used as mask, the action and its
// printable name.
struct ZActionCode
{
    uint8_t subCommand;
    uint8_t mask;
    ZAction action;
    const char *name;
};
constexpr ZActionCode kZActionCodes[] = {
    {11, 0x02, ZAction::Apply, "apply"},
    {11, 0x04, ZAction::CommitUserModes, "commit user modes"},
    {16, 0x01, ZAction::FactoryReset, "factory reset"},
    {16, 0x02, ZAction::ResetEdid, "EDID reset"},
    {16, 0x04, ZAction::CalibrateVgaAdc, "VGA ADC calibration"},
    {16, 0x08, ZAction::WriteVgaDdc, "VGA DDC write"},
    {16, 0x10, ZAction::ResetPictureQuality, "picture-quality defaults"},
    {17, 0x01, ZAction::SwitchCastDevice, "cast device switch"},
};
} // namespace

const char *zActionName(ZAction action)
{
    // Unknown has no row and so gets "unknown".
    for (const ZActionCode &c : kZActionCodes)
        if (c.action == action)
            return c.name;
    return "unknown";
}

ZAction zActionOf(const ControlBitsRecord &record)
{
    // The family sends the bit as mask and as value, with a 0 third byte.
    if (record.third != 0 || record.mask != record.value)
        return ZAction::Unknown;
    // Every mask in the table is a single bit, so two bits sent together (mask and value 0x06
    // under 11) give Unknown, while sub-command 11 with mask and value 0x02 gives Apply.
    for (const ZActionCode &c : kZActionCodes)
        if (c.subCommand == record.subCommand && c.mask == record.mask)
            return c.action;
    return ZAction::Unknown;
}

std::vector<ZAction> zActions(Device &device)
{
    std::vector<ZAction> actions;
    // One entry per log record in log order, Unknown included, so indices line up with the 0xA0
    // log.
    for (const ControlBitsRecord &r : device.controlBits())
        actions.push_back(zActionOf(r));
    return actions;
}

} // namespace emu

EMU_FEATURE(zfamily)
{
    using namespace emu;
    device.addFixtureKeyword("file", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        return fileKeyword(d, args, error, false);
    });
    device.addFixtureKeyword("filetext", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        return fileKeyword(d, args, error, true);
    });
    device.addFixtureKeyword("usermode", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        unsigned long n = 0;
        // Slots above 79 are refused, and this message replaces the one parseUnsigned set.
        if (args.empty() || !parseUnsigned(args[0], kUserModeSlots - 1, n, error)) {
            error = "needs a slot number 0.." + std::to_string(kUserModeSlots - 1);
            return false;
        }
        std::vector<uint8_t> data;
        // With no hex words the slot is still stored, with the stored mark and all-zero data.
        if (!parseHex(args, 1, data, error))
            return false;
        storeUserMode(d, uint16_t(n), data);
        return true;
    });
    device.addFixtureKeyword("capabilities", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        std::vector<uint8_t> bytes;
        if (!parseHex(args, 0, bytes, error))
            return false;
        setCapabilityBlock(d, bytes);
        return true;
    });
    device.addFixtureKeyword("sourcetypes", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        std::vector<uint8_t> bytes;
        if (!parseHex(args, 0, bytes, error))
            return false;
        setSourceTypes(d, bytes);
        return true;
    });
    device.addFixtureKeyword("lcdpicture", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        // Marks stay at 0xAAAA and no length is given, so the header length equals the number of
        // bytes parsed; an empty line gives an empty picture of length 0.
        LcdPicture picture;
        if (!parseHex(args, 0, picture.bytes, error))
            return false;
        setLcdPicture(d, picture);
        return true;
    });
}
