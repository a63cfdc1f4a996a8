#pragma once
// UDP broadcast transport: every request goes to 255.255.255.255 on the
// processor port, and the reply is taken from whoever answers.
//
// On Linux a socket bound to one adapter address does not receive broadcast
// replies, so the socket is bound to 0.0.0.0 on the local port and each
// request names the adapter address through IP_PKTINFO: the broadcast leaves
// through that adapter with its address as sender, and unicast and broadcast
// replies both arrive. A socket lives for one exchange only: it is closed
// when the next exchange starts (or when no reply came), so whatever reached
// it after its reply goes with it; a fresh socket bound to a fixed local port
// may still catch a late answer before its send, and that is read off first.

#include "Protocol/JxPeer.h"

#include <cstdint>
#include <string>

class JxUdpPeer : public JxPeer
{
public:
    // remotePort: the processor port; localAddress: dotted IPv4 text of the
    // adapter to send from (an invalid or empty text, or an address this
    // machine does not have, lets the system choose);
    // localPort: the port replies come back to.
    JxUdpPeer(int remotePort, const std::string &localAddress, int localPort);
    ~JxUdpPeer() override;

    // Broadcasts the frame, then waits up to timeoutSeconds one-second rounds
    // for datagrams; the reply ends at the last 0x5A of a datagram. -1 after
    // the last round; a failed socket creation or send gives the system's
    // error code.
    int SendRecv(const uint8_t *sendBuffer, uint32_t sendLength, uint8_t *recvBuffer, uint32_t &recvLength,
                 int timeoutSeconds) override;
    // Further datagrams of the running exchange, within timeoutMs.
    int Receive(uint8_t *recvBuffer, uint32_t &recvLength, int timeoutMs) override;

    int PeerType() override { return PEER_TYPE_UDP; }

    const std::string &RemoteAddress() const { return m_strRemoteAddress; }
    int RemotePort() const { return m_nRemotePort; }
    const std::string &LocalAddress() const { return m_strLocalAddress; }
    int LocalPort() const { return m_nLocalPort; }

private:
    void closeSocket();
    // Takes one datagram behind the count bytes already in recvBuffer: 1 when
    // it ended the reply, 0 when not (or none came within waitMs).
    int takeDatagram(uint8_t *recvBuffer, uint32_t capacity, uint32_t &count, uint32_t &recvLength, int waitMs);

    std::string m_strRemoteAddress;
    int m_nRemotePort;
    std::string m_strLocalAddress;
    int m_nLocalPort;
    int m_nSocket = -1;
};
