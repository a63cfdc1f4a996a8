/*
 * Reads the capability block of families 2 and 3 from register 0x800, using a fresh JxRwCommand
 * that AddressMainUnit sets up on each call.
 */
#include "Protocol/JxRwFunc.h"

#include "Protocol/JxRwCommand.h"
#include "Protocol/Common/ResultCodes.h"

JxRwFunc::JxRwFunc(JxPeer *peer, uint16_t packetLength, uint16_t deviceAddress)
    : JxKYRFunc(peer, packetLength, deviceAddress)
{
}

JxRwFunc::~JxRwFunc() = default;

int ReadRwDnCapabilities(JxKYRCommand &cmd, uint16_t packetLength, CapabilityBlock &block)
{
    CapabilityBlock read{};
    const int result = cmd.ReadMemoryChunked(packetLength, kRwDnCapabilitiesAddress, uint32_t(read.size()), read.data());
    // Reading into a local copy leaves the caller's block unchanged when the read fails.
    if (result == RC_OK)
        block = read;
    return result;
}

int JxRwFunc::ReadCapabilities(CapabilityBlock &block)
{
    JxRwCommand cmd(m_pPeer);
    AddressMainUnit(cmd);
    return ReadRwDnCapabilities(cmd, m_nPacketLen, block);
}
