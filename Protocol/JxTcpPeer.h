#pragma once
// TCP transport to a processor at a fixed IPv4 address.
//
// The connect waits a few seconds for the connection; a connection still
// pending then is not a failure, it shows up in the first exchange, which
// waits up to 3 seconds for the socket to become writable. Sends never raise
// SIGPIPE.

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
    // reply ends at the last 0x5A of that piece. Each wait for a piece lasts
    // at most timeoutSeconds. -1 on time-out, error or closed connection; an
    // error condition on the socket or a failed send closes it for good.
    int SendRecv(const uint8_t *sendBuffer, uint32_t sendLength, uint8_t *recvBuffer, uint32_t &recvLength,
                 int timeoutSeconds) override;

    int PeerType() override { return PEER_TYPE_TCP; }

    const std::string &RemoteAddress() const { return m_strRemoteAddress; }
    bool IsOpen() const { return m_nSocket >= 0; }

private:
    int connectFrom(const std::string *localAddress, const std::string &remoteAddress, int port, int seconds);
    void closeSocket();

    std::string m_strRemoteAddress;
    int m_nSocket = -1;
};
