#pragma once
// A transport carries one request frame to a processor and collects the
// reply. Every reply ends at a byte 0x5A: for framed packets that is the frame
// end byte; the WiFi module's text answers are read by the same rule and
// otherwise end by time-out.
//
// A controller makes one transport per device operation and hands it to a
// function object, which owns it and deletes it when the operation ends.
// A transport is used by one thread at a time; nothing is locked.

#include <cstdint>

// Transport kinds returned by JxPeer::PeerType.
constexpr int PEER_TYPE_TCP = 2;
constexpr int PEER_TYPE_UDP = 3;
constexpr int PEER_TYPE_RS232 = 4;

// The end-of-reply byte every transport stops at.
constexpr uint8_t kReplyEndByte = 0x5A;

class JxPeer
{
public:
    // Closes the port or socket.
    virtual ~JxPeer() = default;

    // One exchange: sends sendLength bytes, then collects the reply into
    // recvBuffer until it ends at a 0x5A or timeoutSeconds pass.
    //
    // recvLength: on input the capacity of recvBuffer (nothing is ever written
    // past it); on output the number of bytes collected - on success up to and
    // including the 0x5A that ends the reply, on failure the bytes kept so far
    // (they stay in the buffer; the WiFi text dialogue reads its answers from
    // there).
    //
    // Result: 0 when a reply ending in 0x5A was collected; -1
    // (RC_TRANSPORT_ERROR) on time-out, socket error, closed connection or a
    // full buffer without 0x5A; a failed serial write or a failed UDP socket
    // creation or send gives the system's (positive) error code.
    virtual int SendRecv(const uint8_t *sendBuffer, uint32_t sendLength, uint8_t *recvBuffer,
                         uint32_t &recvLength, int timeoutSeconds) = 0;

    // PEER_TYPE_TCP, PEER_TYPE_UDP or PEER_TYPE_RS232.
    virtual int PeerType() = 0;

protected:
    JxPeer() = default;
    JxPeer(const JxPeer &) = delete;
    JxPeer &operator=(const JxPeer &) = delete;
};
