// Transport and function selection: every device operation opens its own
// link for the controller's communication mode, builds the family's function
// object on it and checks the processor's device type before its exchanges.

#include "JxCore/JxKYRController.h"

#include "JxCore/Records/VersionText.h"
#include "Protocol/Common/Ipv4.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/TextCodec.h"
#include "Protocol/JxKYRFunc.h"
#include "Protocol/JxRs232Peer.h"
#include "Protocol/JxTcpPeer.h"
#include "Protocol/JxUdpPeer.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// The serial read chunk of a model without a capability record.
constexpr uint32_t kDefaultSerialReadChunk = 256;

// A local adapter address to bind a TCP connect to: a valid address other
// than "0.0.0.0" (which means "any adapter").
bool namesAnAdapter(const std::wstring &text)
{
    std::array<uint8_t, 4> bytes{};
    return ParseIPv4(text, bytes) && bytes != std::array<uint8_t, 4>{0, 0, 0, 0};
}

// A TCP transport connected to remote:port (from localAddress when it names
// an adapter), or null.
JxPeer *connectTcp(const std::wstring &localAddress, const std::wstring &remote, int port)
{
    if (!IsValidIPv4(remote) || port <= 0 || port > 0xFFFF)
        return nullptr;
    auto *peer = new JxTcpPeer();
    const int rc = namesAnAdapter(localAddress)
                       ? peer->Connect(WideToAnsi(localAddress), WideToAnsi(remote), port, kTcpConnectSeconds)
                       : peer->Connect(WideToAnsi(remote), port, kTcpConnectSeconds);
    if (rc != RC_OK) {
        delete peer;
        return nullptr;
    }
    return peer;
}

// A UDP broadcast transport from the adapter localAddress, or null when the
// text is not an address.
JxPeer *openUdp(int remotePort, const std::wstring &localAddress, int localPort)
{
    if (!IsValidIPv4(localAddress))
        return nullptr;
    return new JxUdpPeer(remotePort, WideToAnsi(localAddress), localPort);
}

JxKYRController::PeerSource &peerSource()
{
    static JxKYRController::PeerSource source;
    return source;
}

} // namespace

void JxKYRController::SetPeerSource(PeerSource source)
{
    peerSource() = std::move(source);
}

JxPeer *JxKYRController::CreatePeer(uint16_t mode, bool broadcast)
{
    JxPeer *peer = nullptr;
    if (peerSource()) {
        peer = peerSource()(mode, broadcast);
        if (peer)
            Progress.Reset();
        return peer;
    }
    switch (mode) {
    case KYR_COMM_SERIAL: {
        // A port is named by its absolute device path; a Windows name such as
        // "COM3" names no port here.
        if (!serial || serial->serialport.empty() || serial->serialport[0] != L'/' || serial->baudrate <= 0)
            return nullptr;
        const uint32_t chunk = DeviceCaps ? std::max<uint32_t>(DeviceCaps->SendUnit_Len, 1) : kDefaultSerialReadChunk;
        auto *port = new JxRs232Peer(chunk, 0);
        if (!port->Open(serial->serialport) || !port->SetBaudRate(static_cast<uint32_t>(serial->baudrate)) ||
            !port->SetTimeouts(kSerialTimeoutSetting)) {
            delete port;
            return nullptr;
        }
        peer = port;
        break;
    }
    case KYR_COMM_NETWORK:
        if (broadcast || NetMode == KYR_NET_UDP)
            peer = openUdp(kProcessorUdpPort, NetLocalIP, kProcessorUdpLocalPort);
        else if (NetMode == KYR_NET_TCP && net)
            peer = connectTcp(NetLocalIP, net->ip, net->port);
        break;
    case KYR_COMM_WIFI:
        if (broadcast)
            peer = openUdp(kWifiModuleUdpPort, APLocalIP, kWifiModuleUdpLocalPort);
        else if (ap)
            peer = connectTcp(APLocalIP, ap->apip, ap->apport);
        break;
    default:
        break;
    }
    if (peer)
        Progress.Reset();
    return peer;
}

JxPeer *JxKYRController::CreatePeer(bool broadcast)
{
    return CreatePeer(CommMode, broadcast);
}

uint16_t JxKYRController::CapsPacketLength() const
{
    if (!DeviceCaps)
        return kDefaultPacketLength;
    // The record holds 32 bits; the function object takes 16. Clamp, so a
    // length of 65536 or more never wraps to a small (or zero) length.
    return static_cast<uint16_t>(
        std::min<uint32_t>(DeviceCaps->Package_Data_Len, std::numeric_limits<uint16_t>::max()));
}

JxKYRFunc *JxKYRController::AdoptFunc(JxKYRFunc *func)
{
    if (!func)
        return nullptr;
    StoreProgress(&Progress.percent, 0.0f);
    StoreProgress(&Progress.stepArg, 0);
    func->SetProgressTargets(Progress);
    return func;
}

JxKYRFunc *JxKYRController::GetCurKYRFunc(JxPeer *peer, uint16_t packetLength)
{
    if (!peer)
        return nullptr;
    return AdoptFunc(new JxKYRFunc(peer, packetLength, Address));
}

JxKYRFunc *JxKYRController::GetCurKYRFunc(JxPeer *peer)
{
    if (!peer)
        return nullptr;
    return GetCurKYRFunc(peer, CapsPacketLength());
}

int JxKYRController::PrepareFunc(JxKYRFunc *func)
{
    if (!func)
        return RC_NO_INTERFACE;
    const int rc = func->CheckDeviceType(Controller_Type);
    if (rc == RC_TYPE_MISMATCH)
        Connected = false;
    return rc;
}

int JxKYRController::OpenFunc(bool broadcast, std::unique_ptr<JxKYRFunc> &func,
                              std::optional<uint16_t> packetLength)
{
    func.reset();
    JxPeer *peer = CreatePeer(broadcast);
    if (!peer)
        return RC_NO_INTERFACE;
    func.reset(packetLength ? GetCurKYRFunc(peer, *packetLength) : GetCurKYRFunc(peer));
    if (!func) {
        delete peer;
        return RC_NO_INTERFACE;
    }
    return RC_OK;
}

int JxKYRController::OpenDeviceFunc(std::unique_ptr<JxKYRFunc> &func, std::optional<uint16_t> packetLength)
{
    func.reset();
    if (!Connected)
        return RC_NOT_CONNECTED;
    std::unique_ptr<JxKYRFunc> opened;
    int rc = OpenFunc(false, opened, packetLength);
    if (rc != RC_OK)
        return rc;
    rc = PrepareFunc(opened.get());
    if (rc != RC_OK)
        return rc;
    func = std::move(opened);
    return RC_OK;
}
