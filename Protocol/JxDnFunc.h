#pragma once
// Function set of the third protocol family: the base function set with
// the family's own capability block read (the same block as the second
// family's, at register 0x800).

#include "Protocol/JxRwFunc.h"

class JxDnFunc : public JxKYRFunc
{
public:
    // Takes ownership of peer, as JxKYRFunc.
    JxDnFunc(JxPeer *peer, uint16_t packetLength, uint16_t deviceAddress);
    ~JxDnFunc() override;

    // Slot 0: the 42 bytes at 0x800, as JxRwFunc::ReadCapabilities.
    int ReadCapabilities(CapabilityBlock &block) override;
};
