#pragma once
// UDP broadcast transport: every request goes to 255.255.255.255 on the
// processor port, and the reply is taken from whoever answers from that
// port.
//
// On Linux a socket bound to one adapter address does not receive broadcast
// replies, so the socket is bound to 0.0.0.0 on the local port and each
// request names the adapter address through IP_PKTINFO: the broadcast leaves
// through that adapter with its address as sender, and unicast and broadcast
// replies both arrive. A socket lives for one exchange only: it is closed
// when the next exchange starts (or when no reply came), so whatever reached
// it after its reply goes with it; a fresh socket bound to a fixed local port
// may still catch a late answer before its send, and that is read off first.
//
// A datagram is one message. Datagrams are never joined: one that does not
// end at a 0x5A is kept in the buffer (the WiFi module's text answers carry
// no end byte) until a later one takes its place, and one that comes from
// another port than the processor's is not looked at. The request is a
// broadcast, so the processor may answer from any address; what the
// datagram holds is for the command engine to judge.

#include "Protocol/JxPeer.h"

#include <cstdint>
#include <string>

struct sockaddr_in;

class JxUdpPeer : public JxPeer
{
public:
    // remotePort: the processor port; localAddress: dotted IPv4 text of the
    // adapter to send from (an invalid or empty text, or an address this
    // machine does not have, lets the system choose);
    // localPort: the port replies come back to.
    JxUdpPeer(int remotePort, const std::string &localAddress, int localPort);
    ~JxUdpPeer() override;

    // Broadcasts the frame, then waits up to timeoutSeconds for a datagram
    // from the processor port that ends at a 0x5A: the reply is that
    // datagram, up to its last 0x5A. -1 when the time-out passes (the last
    // datagram without an end byte stays in the buffer); a failed socket
    // creation or send gives the system's error code.
    int SendRecv(const uint8_t *sendBuffer, uint32_t sendLength, uint8_t *recvBuffer, uint32_t &recvLength,
                 int timeoutSeconds) override;
    // The next such datagram of the running exchange, within timeoutMs.
    int Receive(uint8_t *recvBuffer, uint32_t &recvLength, int timeoutMs) override;

    int PeerType() override { return PEER_TYPE_UDP; }

    const std::string &RemoteAddress() const { return m_strRemoteAddress; }
    int RemotePort() const { return m_nRemotePort; }
    const std::string &LocalAddress() const { return m_strLocalAddress; }
    int LocalPort() const { return m_nLocalPort; }

private:
    void closeSocket();
    // Takes datagrams until one from the processor port ends at a 0x5A
    // (RC_OK) or the deadline passes (RC_TRANSPORT_ERROR, the socket closed).
    int awaitReply(uint8_t *recvBuffer, uint32_t capacity, uint32_t &recvLength, const JxDeadline &deadline);
    bool fromProcessor(const sockaddr_in &sender) const;

    std::string m_strRemoteAddress;
    int m_nRemotePort;
    std::string m_strLocalAddress;
    int m_nLocalPort;
    int m_nSocket = -1;
};
