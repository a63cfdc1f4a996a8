#pragma once
// A transport whose device is the fuzzer: every exchange takes its answer
// from the fuzz input, so the function sets and command engines decode
// whatever a processor (or something pretending to be one) could send.
//
// Each exchange reads one control byte, then what that kind of answer needs:
//
//   kind (bits 0-1)
//   0  a reply frame to the request: the header is the request's own
//      (destination 0xF010, source = the request's destination, sequence,
//      type, port and command echoed), followed by a body of u16 length n
//      and n bytes, the XOR byte, stuffed and framed. Bit 2: the body starts
//      with status 0 and the echo of the request's first payload byte. Bit 3:
//      one header byte (index from the next byte, modulo 10) is replaced by
//      the byte after it. Bit 4: the frame loses its leading 0xA5 bytes.
//   1  raw bytes: u16 length n, n bytes, collected as a transport would: up
//      to and including the first 0x5A (result 0), or all of them and a
//      time-out (-1) when there is none
//   2  nothing arrives: time-out, -1
//   3  a system error: the positive code 1 + next byte % 128, nothing read
//
// Receive takes the next answer the same way, for the request SendRecv sent
// last. An answer is one piece as a stream transport reads it: it ends at its
// last end byte (the serial kind: its first), the bytes behind are kept for
// Receive and dropped by the next SendRecv; without an end byte it is a
// time-out (-1) with the bytes kept in the buffer.
//
// An input that has run out answers every further exchange with a time-out.
// No answer ever exceeds the receive buffer the caller offers: like a real
// transport, a reply that would overflow it is cut and reported as -1.

#include "FuzzSupport.h"

#include "Protocol/JxPeer.h"

#include <vector>

namespace fuzz {

class FuzzPeer : public JxPeer
{
public:
    FuzzPeer(FuzzInput &input, int peerType = PEER_TYPE_TCP) : m_input(input), m_peerType(peerType) {}

    int SendRecv(const uint8_t *sendBuffer, uint32_t sendLength, uint8_t *recvBuffer, uint32_t &recvLength,
                 int timeoutSeconds) override;
    int Receive(uint8_t *recvBuffer, uint32_t &recvLength, int timeoutMs) override;
    int PeerType() override { return m_peerType; }

    // Exchanges and further receives so far.
    unsigned exchanges() const { return m_exchanges; }

private:
    // The next answer from the input into buffer behind count bytes already
    // there; the result as SendRecv's.
    int collect(uint8_t *buffer, uint32_t capacity, uint32_t count, uint32_t &recvLength);
    // The answer's bytes, or a failure result without bytes (error != 0).
    std::vector<uint8_t> nextAnswer(int &error);

    FuzzInput &m_input;
    int m_peerType;
    unsigned m_exchanges = 0;
    bool m_framed = false;           // the last request was a frame
    std::vector<uint8_t> m_request;  // its packet
};

} // namespace fuzz

class JxKYRFunc;

namespace fuzz {

// How a function-set harness starts: the operation to run, the function
// object's packet length and device address, the transport kind (a serial
// transport caps the packet length) and whether progress is reported.
struct FuncSetup
{
    uint8_t operation = 0;
    uint16_t packetLength = 0;
    uint16_t deviceAddress = 0;
    int peerType = PEER_TYPE_TCP;
    bool progress = false;
};

FuncSetup readFuncSetup(FuzzInput &input);

// Points the function object's progress at a record of this harness and
// switches it on when the setup says so.
void attachProgress(JxKYRFunc &func, const FuncSetup &setup);

// Quiets the protocol's pauses (50 ms per piece, 500 ms per WiFi text, 8 s
// per card reset) so a run takes microseconds.
void noWaits();

// The start of a function-set harness: the setup and one byte of detail
// from the input, then a function object of type Func on a FuzzPeer that
// answers from the rest of it.
template <typename Func>
struct FuncHarness
{
    FuncHarness(const uint8_t *data, size_t size)
        : in(data, size)
        , setup(readFuncSetup(in))
        , detail(in.byte())
        , peer(new FuzzPeer(in, setup.peerType))
        , func(peer, setup.packetLength, setup.deviceAddress)
    {
        noWaits();
        attachProgress(func, setup);
    }

    FuzzInput in;
    FuncSetup setup;
    uint8_t detail;
    FuzzPeer *peer; // owned by func
    Func func;
};

} // namespace fuzz
