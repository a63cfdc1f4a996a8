#pragma once
// Function set of the second protocol family: the base function set with
// the family's own capability block read.

#include "Protocol/JxKYRFunc.h"

// The 42-byte capability block of families 2 and 3 lies at register 0x800.
constexpr uint32_t kRwDnCapabilitiesAddress = 0x800;

// Slot 0 of JxRwFunc and JxDnFunc once the family's command is addressed to
// the main unit: the block at 0x800 in packetLength pieces; block is
// untouched when the read fails.
int ReadRwDnCapabilities(JxKYRCommand &cmd, uint16_t packetLength, CapabilityBlock &block);

class JxRwFunc : public JxKYRFunc
{
public:
    // Takes ownership of peer, as JxKYRFunc.
    JxRwFunc(JxPeer *peer, uint16_t packetLength, uint16_t deviceAddress);
    ~JxRwFunc() override;

    // Slot 0: reads the 42 bytes at 0x800 from the main unit (request 0x61 in
    // packet-length pieces, 2-second time-out, one retry) into block, byte
    // for byte; block is untouched when the read fails.
    int ReadCapabilities(CapabilityBlock &block) override;
};
