#pragma once
// Identity, clock, information block, network settings and unit versions of
// the emulated processor:
//
//   0x87  clock: eight BCD bytes; every set is kept so tests can check it
//   0xA2  information block: id byte, 00 00 -> echo of the id, then the block
//         (id 0x1F is the bar code block: u16 18 and 16 bytes of text)
//   0xA4  network: 03 00 00 -> echo 03, two bytes, name length, name, the
//         20-byte record (MAC, IP, mask, gateway, u16 port);
//         01 0F 00 02 + IP, mask, gateway, u16 port -> stored, answered
//   0xB0 0xB2 0xB3 0xB4 0xB5  unit sub-commands: inner byte '8' with three 0
//         bytes reads the unit's version (echo '8' and six bytes); other inner
//         bytes go to handlers added with setSubCommandHandler
//
// Device information (0x82), also of the transmitter cards on ports 1 and 2,
// is answered by the core from Device::setUnitInfo.
//
// Fixture keywords:
//   barcode TEXT                            bar code block for TEXT (at most 16 bytes)
//   infoblock ID HEX..                      raw information block ID
//   network NAME MAC IP MASK GATEWAY PORT   e.g. network KYR 00-4B-59-52-00-01 192.168.1.100 255.255.255.0 192.168.1.1 5005
//   version UNIT CODE HEX..                 six version bytes of UNIT (main, dsp, tx1, tx2) for tunnel CODE

#include "emulator/Device.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace emu {

// Installs the handlers and keywords above. Every Device already runs it when
// it is built; calling it again restores the defaults of this feature.
void installInfoHandlers(Device &device);

// ---- clock -------------------------------------------------------------------------
struct ClockSet
{
    int unit = UnitNone;
    std::array<uint8_t, 8> bcd{};    // as received: year%100, year/100, month, day, hour, minute, second, weekday
};
// Every accepted clock set, oldest first.
std::vector<ClockSet> clockSets(Device &device);
// Decoded clock of a set; false when a byte is not BCD.
struct ClockTime
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, weekday = 0;
};
bool decodeClock(const ClockSet &set, ClockTime &out);

// ---- information block -----------------------------------------------------------
// Bar code block for text: u16 18, then the text NUL-padded to 16 bytes
// (cut at 16).
void setBarCode(Device &device, const std::string &text);
// Raw block answered for information id (after the echo byte).
void setInfoBlock(Device &device, uint8_t id, std::vector<uint8_t> block);
void removeInfoBlock(Device &device, uint8_t id);

// ---- network -------------------------------------------------------------------------
struct NetworkSettings
{
    std::string name = "KYR-EMU";
    std::array<uint8_t, 6> mac{{0x00, 0x4B, 0x59, 0x52, 0x00, 0x01}};
    std::array<uint8_t, 4> ip{{192, 168, 1, 100}};
    std::array<uint8_t, 4> mask{{255, 255, 255, 0}};
    std::array<uint8_t, 4> gateway{{192, 168, 1, 1}};
    uint16_t port = 5005;
};
NetworkSettings network(Device &device);
void setNetwork(Device &device, const NetworkSettings &settings);
// The processor reports the IPv4 address and port it is served at as its
// own, as a real one reached there does; false (nothing changed) for an
// address that is no dotted IPv4 address.
bool reportServedAddress(Device &device, const std::string &ip, uint16_t port);
// Answer the get with these bytes after the echo instead of the settings
// (for malformed blocks); nullopt returns to the settings.
void setNetworkBlockOverride(Device &device, std::optional<std::vector<uint8_t>> block);
// Every accepted set request's 14 value bytes (IP, mask, gateway, port), oldest first.
std::vector<std::vector<uint8_t>> networkSets(Device &device);

// ---- unit versions -----------------------------------------------------------------
// Six version bytes d0..d5 answered by unit for sub-command code (0xB0..0xB5).
// Unset versions answer six zero bytes.
void setUnitVersion(Device &device, int unit, uint8_t code, std::array<uint8_t, 6> version);

// Handler for another inner byte of one of the sub-command codes (for
// instance the tunnelled requests of other protocol families on 0xB0).
void setSubCommandHandler(Device &device, uint8_t code, uint8_t inner, Handler handler);

} // namespace emu
