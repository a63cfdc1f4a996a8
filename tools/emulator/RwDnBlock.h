#pragma once
// Processors of the second and third protocol families: the 42-byte
// capability block at register 0x800 (served by the register store, requests
// 0x60 / 0x61) and the numbered parameters behind the 0xB0 tunnel, main unit:
//
//   inner '1'  write     family 2: entries; family 3: C0 or 40, then entries
//   inner 'W', 'X'       write a list: entries
//              entries: key, value low, value high (keys 0..255); after the
//              escape FE 01 00 the keys are 256 + the key byte
//              -> echo of the inner byte
//   inner '6'  read      first key, count (0: up to key 255), 00
//              -> echo '6', then each value as u16 little-endian
//   inner '>'  page      u16 page -> echo
//   inner 'T'  trigger   -> echo (counted)
//   inner 'V'  block     index -> echo 'V', the index, the block's bytes
//
// A write whose entries do not come out even answers kStatusBadRequest and
// changes nothing. Family 3 selects the page and triggers by writing the
// parameters 0x44 and 0x4B; they are stored like any other.
//
// The handlers hang below the unit sub-commands of InfoHandlers.h; a test
// that calls installInfoHandlers() again must call installRwDnHandlers()
// afterwards to get them back.
//
// Fixture keywords:
//   rwdncaps HEX..            the 42-byte capability block at 0x800
//   rwdnfamily N              2 or 3: how writes on inner '1' are read
//   param KEY VALUE           a parameter's value
//   paramblock INDEX HEX..    the bytes answered for block INDEX

#include "emulator/Device.h"

#include <cstdint>
#include <map>
#include <vector>

namespace emu {

constexpr uint32_t kRwDnCapabilityAddress = 0x800;
constexpr uint32_t kRwDnCapabilitySize = 42;

void installRwDnHandlers(Device &device);

// Writes the block into the register store at 0x800 (cut or zero-filled to 42 bytes).
void setRwDnCapabilityBlock(Device &device, const std::vector<uint8_t> &block);

void setRwDnFamily(Device &device, int family);
std::map<uint16_t, uint16_t> params(Device &device);
void setParam(Device &device, uint16_t key, uint16_t value);
void setParamBlock(Device &device, uint8_t index, std::vector<uint8_t> bytes);
uint16_t paramPage(Device &device);
size_t paramTriggers(Device &device);

} // namespace emu
