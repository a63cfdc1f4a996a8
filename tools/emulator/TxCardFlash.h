#pragma once
// Flash memory of the emulated units, the transmitter cards' link switch and
// the unit reset:
//
//   0x70  erase     u32 address, kind (1 = 4 KB, 2 = 32 KB, 4 = 64 KB), 00 00 00
//                   -> the block reads 0xFF; an address that is not a multiple
//                   of the block size, or another kind, answers kStatusBadRequest
//   0x71  program   u32 address, u16 length, 00 00, data -> bits can only be
//                   cleared (flash &= data), as on real NOR flash: programming
//                   over an unerased area leaves a mix that a read-back shows
//   0x72  read      u32 address, u16 length, 00 00 -> length bytes
//   0x84  reset     -> counted per unit
//
// Each unit has its own flash; bytes never erased or programmed read as the
// unit's "old content" byte (default 0x00, so an image programmed without
// an erase does not read back right).
//
// A transmitter card (UnitTxCard1 on port 1, UnitTxCard2 on port 2) is on the
// link only while the main unit has selected it with the control-bits request
// 0xA0: card 1 by sub-command 9 and mask 0x80, card 2 by sub-command 10 and
// mask 0x10; the value's mask bit set selects, clear deselects. Flash requests
// and the reset sent to a card that is not selected answer kStatusNotSelected
// and change nothing. Other units need no selection.
//
// This file takes over request 0xA0 from the control-bits feature: every
// request is still recorded in Device::controlBits() exactly as before, and
// the selections are read from it as they arrive.
//
// The firmware upgrade's device files (FMCU, FKRN, FBOT, type 4) go to the
// device file store (ZFamily.h); firmwareApplies() reads the apply requests
// (0xA0 sub-command 14) from the control-bits log.
//
// Fixture keywords:
//   flash UNIT ADDRESS HEX..      flash content of UNIT (main, dsp, tx1, tx2 or a number)
//   flashold UNIT BYTE            the unit's old-content byte

#include "emulator/Device.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace emu {

// Status of a flash request or reset sent to a card that is not selected.
constexpr uint8_t kStatusNotSelected = 0x03;

constexpr uint8_t kTxCard1SelectSub = 9;
constexpr uint8_t kTxCard1SelectMask = 0x80;
constexpr uint8_t kTxCard2SelectSub = 10;
constexpr uint8_t kTxCard2SelectMask = 0x10;
constexpr uint8_t kFirmwareApplySub = 14;

// Installs the handlers above (every Device already has them); calling it
// again clears the flash and the selections.
void installTxCardFlash(Device &device);

// Raw access for tests: writes bytes as they are (no erase rules), reads
// what a 0x72 request would answer.
void setFlash(Device &device, int unit, uint32_t address, const std::vector<uint8_t> &bytes);
std::vector<uint8_t> flash(Device &device, int unit, uint32_t address, size_t size);
void setFlashOldContent(Device &device, int unit, uint8_t byte);

bool txCardSelected(Device &device, int unit);
// Resets (0x84) the unit accepted.
size_t unitResets(Device &device, int unit);

// A read error: reads (0x72) of the unit return the byte at address with its
// lowest bit inverted, while the flash itself stays right. nullopt clears it.
void setFlashReadFlip(Device &device, int unit, std::optional<uint32_t> address);

// Masks of the firmware apply requests (0xA0, sub-command 14, to the main
// unit), oldest first.
std::vector<uint8_t> firmwareApplies(Device &device);

} // namespace emu
