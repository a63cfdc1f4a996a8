#include "Protocol/JxDnFunc.h"

#include "Protocol/JxDnCommand.h"
#include "Protocol/ResultCodes.h"

JxDnFunc::JxDnFunc(JxPeer *peer, uint16_t packetLength, uint16_t deviceAddress)
    : JxKYRFunc(peer, packetLength, deviceAddress)
{
}

JxDnFunc::~JxDnFunc() = default;

int JxDnFunc::ReadCapabilities(CapabilityBlock &block)
{
    JxDnCommand cmd(m_pPeer);
    AddressMainUnit(cmd);
    CapabilityBlock read{};
    const int result = cmd.ReadMemoryChunked(m_nPacketLen, kRwDnCapabilitiesAddress, uint32_t(read.size()), read.data());
    if (result == RC_OK)
        block = read;
    return result;
}
