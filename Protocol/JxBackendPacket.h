#pragma once
// Packet and frame format of the device protocol.
//
// A packet is a 10-byte header, a payload and one XOR byte:
//
//   0  dest (LE16)   2  source 0xF010 (LE16)   4  0x10   5  sequence
//   6  addressing type   7  port   8  0   9  command   10.. payload   last: XOR
//
// On the link a packet travels byte-stuffed between eight 0xA5 bytes and one
// 0x5A, so 0x5A never occurs inside a frame and a receiver can stop reading at
// the first 0x5A. Stuffing: 5A -> 5B 02, 5B -> 5B 01, A5 -> A6 02, A6 -> A6 01.
//
// All lengths are byte counts; the caller owns every buffer. Output buffers
// must hold: Build payload + 11, StuffBytes 2 x input, BuildFrame
// 2 x packet + 9, UnstuffFrame the frame length, Check the reply length.

#include "Protocol/Common/Crc32.h"

#include <atomic>
#include <cstdint>

// Process-wide sequence number. Every JxBackendPacket takes the next value
// (wrapping 255 -> 0), so the first request after start carries 1. Relaxed
// atomic: only the increment has to be whole, nothing is ordered by it.
extern std::atomic<uint8_t> g_ucPacketSeq;

// Frame delimiters: eight start bytes open a frame, one end byte closes it.
constexpr uint8_t g_ucFrameStart = 0xA5;
constexpr uint8_t g_ucFrameEnd = 0x5A;

// Number of start bytes that open a frame and bytes around the stuffed body.
constexpr uint32_t kFrameStartCount = 8;
constexpr uint32_t kFrameOverhead = kFrameStartCount + 1;
// Header bytes before the payload, and header + XOR byte.
constexpr uint32_t kPacketHeaderSize = 10;
constexpr uint32_t kPacketOverhead = kPacketHeaderSize + 1;
// The host's own address, written as source into every request.
constexpr uint16_t kHostAddress = 0xF010;

// Header builder and reply checker of one request. A local object of one
// exchange: it is built once, and its frame is resent on every retry, so all
// attempts carry the same sequence number.
class JxBackendPacket
{
public:
    // Stores the addressing and takes the next sequence number.
    JxBackendPacket(uint16_t destination, uint16_t expectedSource, uint8_t addressingType, uint8_t port,
                    uint16_t mode);
    virtual ~JxBackendPacket() = default;

    // Writes header, payload (none when payloadLength is 0) and XOR byte into
    // out; outLength = payloadLength + 11.
    void Build(uint8_t command, const uint8_t *payload, uint32_t payloadLength, uint8_t *out,
               uint32_t &outLength) const;

    // Build and BuildFrame in one pass, for the command engine: the payload
    // is head followed by data (either may be empty), so a request header
    // and the bytes it carries need not be joined first. frame must hold
    // 2 x (headLength + dataLength + 11) + 9 bytes. Returns the frame length.
    uint32_t BuildFrame(uint8_t command, const uint8_t *head, uint32_t headLength, const uint8_t *data,
                        uint32_t dataLength, uint8_t *frame) const;

    // Checks an unstuffed reply of replyLength bytes, first failing rule wins:
    // too short (5001), sequence (5005), destination (5004), source/port by the
    // reply's type byte and our mode (5003), command code (5006). On success
    // status = byte 10 and body = bytes 10 .. L-2 (status followed by the data),
    // bodyLength = L - 11. The XOR byte is not compared. Nothing is written on
    // failure.
    int Check(const uint8_t *reply, uint32_t replyLength, uint8_t expectedCommand, uint8_t *body,
              uint32_t &bodyLength, uint8_t &status, uint8_t checkSource) const;

    // The same rules without copying: on success the body is the
    // replyLength - 11 bytes from reply + 10 (status byte first).
    int CheckHeader(const uint8_t *reply, uint32_t replyLength, uint8_t expectedCommand,
                    uint8_t checkSource) const;

    // The sequence number this packet carries.
    uint8_t Sequence() const { return m_ucSeq; }

    uint16_t Destination() const { return m_usDestination; }
    uint16_t ExpectedSource() const { return m_usExpectedSource; }
    uint8_t AddressingType() const { return m_ucType; }
    uint8_t Port() const { return m_ucPort; }
    uint16_t Mode() const { return m_usMode; }

private:
    uint16_t m_usDestination;
    uint16_t m_usExpectedSource;
    uint8_t m_ucType;
    uint8_t m_ucPort;
    uint16_t m_usMode;
    uint8_t m_ucSeq;
};

// Eight start bytes, the stuffed packet and one end byte;
// frameLength = stuffed length + 9.
void BuildFrame(const uint8_t *packet, uint32_t packetLength, uint8_t *frame, uint32_t &frameLength);

// The four two-byte escapes, in input order; everything else is copied.
void StuffBytes(const uint8_t *in, uint32_t length, uint8_t *out, uint32_t &outLength);

// Skips leading 0xA5 bytes and trailing 0x5A bytes and undoes the escapes.
// A 0x5B or 0xA6 followed by anything other than 0x01/0x02 is copied as it is.
// The output never exceeds the frame length. Two variants: the 16-bit signed
// one for replies to addressed requests (a negative length gives nothing), the
// 32-bit one for raw exchanges.
void UnstuffFrame(const uint8_t *frame, int16_t length, uint8_t *packet, int16_t &packetLength);
void UnstuffFrame(const uint8_t *frame, uint32_t length, uint8_t *packet, uint32_t &packetLength);

// Undoes the escapes of a frame's body (the bytes between its start and end
// bytes) as UnstuffFrame does; returns the number of bytes written, never
// more than length.
uint32_t UnstuffBody(const uint8_t *body, uint32_t length, uint8_t *out);

// A frame's body unstuffed in the same pass that finds its end: takes the
// bytes before the first 0x5A among available (a 0x5A never occurs inside a
// frame), or all of them when there is none, and sets bodyLength to their
// number. out must hold available bytes; returns the bytes written, never
// more than bodyLength.
uint32_t UnstuffToFrameEnd(const uint8_t *body, uint32_t available, uint8_t *out, uint32_t &bodyLength);

// The ways StuffBytes and UnstuffBody can run: the fastest one the processor
// has is chosen once, at run time. Exposed so tests can hold every path the
// machine has against the portable one: the same buffers and results as
// StuffBytes (returning the bytes written), UnstuffBody and
// UnstuffToFrameEnd; a path the processor lacks does nothing and gives 0.
enum class FramingPath { Portable, Avx2, Avx512 };
bool FramingPathAvailable(FramingPath path);
uint32_t StuffWith(FramingPath path, const uint8_t *in, uint32_t length, uint8_t *out);
uint32_t UnstuffWith(FramingPath path, const uint8_t *body, uint32_t length, uint8_t *out);
uint32_t UnstuffToFrameEndWith(FramingPath path, const uint8_t *body, uint32_t available, uint8_t *out,
                               uint32_t &bodyLength);

// XOR of all bytes; 0 for an empty buffer.
uint8_t XorChecksum(const uint8_t *buffer, uint32_t length);
