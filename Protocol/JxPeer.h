#pragma once
// A transport carries one request frame to a processor and collects the
// reply. Every reply ends at a byte 0x5A: for framed packets that is the frame
// end byte; the WiFi module's text answers are read by the same rule and
// otherwise end by time-out.
//
// A controller makes one transport per device operation and hands it to a
// function object, which owns it and deletes it when the operation ends.
// A transport is used by one thread at a time; nothing is locked.
//
// Stale answers: before each send a transport discards what an earlier
// exchange left waiting (an answer that came after that exchange gave up,
// the rest of a piece behind its reply): the serial port purges its queues,
// UDP takes a fresh socket and reads off what reached it before the send,
// TCP reads off the connection after an exchange that ended without a
// complete reply (after a clean one it costs no call: the connection then
// holds at most a repeated reply, which carries an earlier sequence number).
// What arrives after the send cannot be told apart by the transport; framed
// replies carry the request's sequence number, and the command engine drops
// those of other requests and reads on with Receive.
//
// UDP hands out whole datagrams, one at a time, and only those from the
// processor port: a datagram is one message, never joined to another, so
// the command engine can drop one that holds no reply of ours and read on.

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// Transport kinds returned by JxPeer::PeerType.
constexpr int PEER_TYPE_TCP = 2;
constexpr int PEER_TYPE_UDP = 3;
constexpr int PEER_TYPE_RS232 = 4;

// The end-of-reply byte every transport stops at.
constexpr uint8_t kReplyEndByte = 0x5A;

// Receive capacity of one exchange.
constexpr uint32_t kExchangeReceiveCapacity = 65536;
// Largest frame a transport carries in one send: on a stream (TCP, serial) a
// stuffed body of at most 65536 bytes and the nine frame bytes; a UDP
// datagram holds at most 65507 bytes.
constexpr uint32_t kMaxStreamFrameLength = 65536 + 9;
constexpr uint32_t kMaxDatagramFrameLength = 65507;

// The one rule for every wait on a reply: a reply must be complete within
// its time-out counted from its request, however its bytes trickle in. A
// transport's receive loop, the command engine's reading on past frames
// that are not its reply, and the WiFi text dialogue all wait for what is
// left of one such deadline, never for a fresh time-out per piece: a
// processor that sends one byte now and then can no longer hold an
// operation for longer than its time-out. A retry is a request of its own
// and gets a deadline of its own.
class JxDeadline
{
public:
    using Clock = std::chrono::steady_clock;

    // From now; a negative time-out counts as 0.
    static JxDeadline InSeconds(int seconds) { return InMilliseconds(int64_t(seconds) * 1000); }
    static JxDeadline InMilliseconds(int64_t ms)
    {
        return JxDeadline(Clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0));
    }

    // What is left, in milliseconds rounded up (a wait for it never ends
    // short of the deadline); 0 once the deadline has passed.
    int LeftMs() const;
    bool Passed() const { return Clock::now() >= m_at; }

private:
    explicit JxDeadline(Clock::time_point at) : m_at(at) {}
    Clock::time_point m_at;
};

// Scratch memory of the exchanges on one transport, for the command engine:
// a request frame (room for any packet stuffed), the receive buffer and the
// unstuffed reply. Allocated once, on first use, and kept for the life of the
// transport, so the command objects made per request allocate nothing.
// Nothing in it is cleared between exchanges.
struct JxExchangeBuffers
{
    static constexpr uint32_t kFrameCapacity = 2 * 65536 + 9;
    static constexpr uint32_t kReceiveCapacity = kExchangeReceiveCapacity;
    static constexpr uint32_t kReplyCapacity = kExchangeReceiveCapacity;

    uint8_t *frame = nullptr;
    uint8_t *receive = nullptr;
    uint8_t *reply = nullptr;
};

class JxPeer
{
public:
    // Closes the port or socket.
    virtual ~JxPeer() = default;

    // One exchange: discards what is waiting, sends sendLength bytes, then
    // collects the reply into recvBuffer until it ends at a 0x5A or
    // timeoutSeconds pass after the send (one deadline for all its bytes,
    // JxDeadline).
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

    // Goes on collecting for the exchange SendRecv started, without sending:
    // first the bytes that came behind the end of what was handed out last,
    // then what arrives within timeoutMs (all pieces together). Same end rule,
    // buffer rules and results as SendRecv; -1 when the exchange is over (the
    // connection or socket is gone).
    virtual int Receive(uint8_t *recvBuffer, uint32_t &recvLength, int timeoutMs) = 0;

    // Makes the next SendRecv wait ms milliseconds (through SleepMs, so tests
    // can shorten it) with its port or socket open before it sends, then
    // discard everything that arrived: an answer still on its way to an
    // exchange that gave up is let in and thrown away instead of being taken
    // for the next request's. A transport that wraps another passes it on.
    virtual void WaitOutBeforeNextSend(uint32_t ms) { m_waitOutMs = ms; }

    // The largest frame one send carries on this transport.
    uint32_t MaxFrameLength() { return PeerType() == PEER_TYPE_UDP ? kMaxDatagramFrameLength : kMaxStreamFrameLength; }

    // The command engine's scratch memory (see JxExchangeBuffers).
    const JxExchangeBuffers &ExchangeBuffers();

    // The command engine's record of the units that showed the link to them
    // gone during the operation this transport serves (IsLinkGoneResult): a
    // unit (its address, see JxKYRCommand) and the result its request ended
    // with. UnitGone gives that result, or 0 for a unit not recorded.
    int UnitGone(uint32_t unit) const;
    void NoteUnitGone(uint32_t unit, int result);

protected:
    JxPeer() = default;
    JxPeer(const JxPeer &) = delete;
    JxPeer &operator=(const JxPeer &) = delete;

    // Bytes that came behind the end of the reply handed out last: Receive
    // hands them out first, the next SendRecv discards them.
    void keepTail(const uint8_t *bytes, uint32_t count) { m_tail.assign(bytes, bytes + count); }
    void dropTail() { m_tail.clear(); }
    bool hasTail() const { return !m_tail.empty(); }
    // Receive's start, the same on every transport: takes the capacity from
    // recvLength, then moves the tail to buffer (count bytes). RC_OK when it
    // already holds a whole reply, ending at its first end byte (firstEnd) or
    // its last one: recvLength is set and the bytes behind it are kept again.
    // RC_TRANSPORT_ERROR when the port or socket is not open; kReadOn when the
    // transport is to go on reading.
    static constexpr int kReadOn = 1;
    int beginReceive(bool open, uint8_t *buffer, uint32_t &recvLength, uint32_t &capacity, uint32_t &count,
                     bool firstEnd);
    // The wait WaitOutBeforeNextSend asked for, once, right before the
    // transport discards what is waiting and sends; true when there was one
    // (the transport must then discard whatever it holds).
    bool waitOut();

private:
    uint32_t m_waitOutMs = 0;
    std::vector<uint8_t> m_tail;
    std::vector<std::pair<uint32_t, int>> m_goneUnits;
    std::unique_ptr<uint8_t[]> m_scratch;
    JxExchangeBuffers m_buffers;
};
