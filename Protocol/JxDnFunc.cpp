/*
 * Reads the capability block with a family command addressed to the main unit, passing the shared
 * reader the packet length.
 */
#include "Protocol/JxDnFunc.h"

#include "Protocol/JxDnCommand.h"

JxDnFunc::JxDnFunc(JxPeer *peer, uint16_t packetLength, uint16_t deviceAddress)
    : JxKYRFunc(peer, packetLength, deviceAddress)
{
}

JxDnFunc::~JxDnFunc() = default;

int JxDnFunc::ReadCapabilities(CapabilityBlock &block)
{
    JxDnCommand cmd(m_pPeer);
    AddressMainUnit(cmd);
    return ReadRwDnCapabilities(cmd, m_nPacketLen, block);
}
