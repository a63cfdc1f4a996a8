#pragma once
// Serial transport over a termios device: a USB adapter, a built-in port or
// a pseudo-terminal. The port is opened raw 8N1, non-blocking and held
// exclusively (flock) until the transport is deleted.
//
// A port name is an absolute device path ("/dev/ttyUSB0", "/dev/pts/3");
// any other name, or a path that is not a character device, opens nothing,
// so the controller reports that it has no transport.

#include "Protocol/JxPeer.h"
#include "Protocol/Common/Sleep.h"

#include <cstdint>
#include <string>

class JxRs232Peer : public JxPeer
{
public:
    // readChunk: bytes per read call (the model's SendUnit_Len); mode 0 is
    // the asynchronous mode the program always uses.
    JxRs232Peer(uint32_t readChunk, uint8_t mode);
    ~JxRs232Peer() override;

    // Stores the name and opens the device for reading and writing, for our
    // use alone; false when the name is not an absolute path to a character
    // device, the open fails or another user holds the port.
    bool Open(const std::wstring &portName);

    // Raw 8 data bits, no parity, one stop bit at the given rate; false when
    // the port is not open, the rate is not one the system offers or the
    // setting is refused.
    bool SetBaudRate(uint32_t baudRate);

    // Reads return at once with what has arrived; the argument is ignored, as
    // the asynchronous mode polls. False when the port is not open.
    bool SetTimeouts(uint32_t milliseconds);

    // Purges both directions, writes the frame, then polls every 10 ms and
    // reads at most one read chunk per poll. The reply ends at the first 0x5A
    // of a piece; bytes after it are not counted. -1 when timeoutSeconds
    // pass after the write without a 0x5A (the bytes stay in the buffer); a
    // failed write gives the system's error code.
    int SendRecv(const uint8_t *sendBuffer, uint32_t sendLength, uint8_t *recvBuffer, uint32_t &recvLength,
                 int timeoutSeconds) override;
    // Goes on polling for the running exchange; the bytes read behind the
    // last reply's end byte come first.
    int Receive(uint8_t *recvBuffer, uint32_t &recvLength, int timeoutMs) override;

    int PeerType() override { return PEER_TYPE_RS232; }

    const std::wstring &PortName() const { return m_strPortName; }
    bool IsOpen() const { return m_hPort >= 0; }

private:
    // The poll cycle behind the count bytes already in recvBuffer, until the
    // deadline.
    int collect(uint8_t *recvBuffer, uint32_t capacity, uint32_t count, uint32_t &recvLength,
                const JxDeadline &deadline);

    int m_hPort = -1;
    uint32_t m_uReadChunk;
    uint8_t m_ucMode;
    std::wstring m_strPortName;
};
