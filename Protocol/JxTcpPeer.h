#pragma once
// TCP transport to a processor at a fixed IPv4 address.
//
// The connect waits a few seconds for the connection; a connection still
// pending then is not a failure, it shows up in the first exchange, which
// waits up to 3 seconds for the socket to become writable. Sends never raise
// SIGPIPE.
//
// On an established connection an exchange is one send and one receive
// with the time-out (the socket's receive time-out, set when it changes);
// errors of the connection show in those two calls. A reply that comes in
// pieces waits only for what is left of its time-out after each piece, so
// a peer that trickles bytes cannot stretch the exchange. What may still be
// waiting from an earlier exchange is read off first only when that exchange
// ended without a complete reply (time-out, error, bytes behind the reply):
// after a clean one the connection normally holds nothing, and a stray
// framed reply that still comes carries another sequence number, which the
// command engine drops.

#include "Protocol/JxPeer.h"

#include <cstdint>
#include <string>

class JxTcpPeer : public JxPeer
{
public:
    JxTcpPeer() = default;
    // Closes the socket if it is open.
    ~JxTcpPeer() override;

    // Connects from the given local address (port chosen by the system) to the
    // processor. Addresses are strict dotted IPv4 texts. 0, or -1 when the
    // socket cannot be made or bound, an address is invalid, the connect fails
    // at once, or is refused or reset within the wait (the socket is closed
    // then). A wait that ends before the peer answers is not a failure.
    int Connect(const std::string &localAddress, const std::string &remoteAddress, int port, int seconds);
    // The same from any local address.
    int Connect(const std::string &remoteAddress, int port, int seconds);

    // Sends the frame and collects pieces until one ends with a 0x5A: the
    // reply ends at the last 0x5A of that piece. The reply must be complete
    // within timeoutSeconds of the send, all pieces together. -1 on
    // time-out, error or closed connection; an error condition on the
    // socket or a failed send closes it for good.
    int SendRecv(const uint8_t *sendBuffer, uint32_t sendLength, uint8_t *recvBuffer, uint32_t &recvLength,
                 int timeoutSeconds) override;
    int Receive(uint8_t *recvBuffer, uint32_t &recvLength, int timeoutMs) override;

    int PeerType() override { return PEER_TYPE_TCP; }

    const std::string &RemoteAddress() const { return m_strRemoteAddress; }
    bool IsOpen() const { return m_nSocket >= 0; }

private:
    int connectFrom(const std::string *localAddress, const std::string &remoteAddress, int port, int seconds);
    void closeSocket();
    // Reads off and drops whatever the connection holds right now.
    void discardWaiting(uint8_t *scratch, uint32_t size);
    // Collects pieces behind the count bytes already in recvBuffer until one
    // ends with 0x5A (the reply ends at its last one) or the deadline passes.
    int collect(uint8_t *recvBuffer, uint32_t capacity, uint32_t count, uint32_t &recvLength,
                const JxDeadline &deadline);

    std::string m_strRemoteAddress;
    int m_nSocket = -1;
    // The connect's wait ran out: the first send waits for the connection.
    bool m_bConnectPending = false;
    // The last exchange ended without a complete reply, so its answer (or
    // the rest of it) may still come.
    bool m_bUnsettled = false;
    // The socket's receive time-out as last set; -1: not set yet.
    int m_nReceiveTimeoutMs = -1;
};
