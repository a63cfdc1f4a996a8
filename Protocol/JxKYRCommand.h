#pragma once
// The command engine: turns one device request into one framed exchange on a
// transport, with retry and reply check, and offers one operation per request
// of the device protocol plus chunked transfers with progress.
//
// A command is a short-lived local object of one thread: a function object
// makes it on its transport (which the command does not own), sets the
// addressing of the unit it talks to, sends and destroys it.
//
// Results of every operation: the transport's result (-1 or a positive system
// error code) or the reply check's (5001..5006) when the exchange failed, else
// the device's status byte when it is not 0, else 0 or the operation's own
// code (5101 short or wrongly sized reply data, 5006 wrong echo, 5014 bad
// address text).
//
// One operation, one transport: once a request to a unit has ended showing
// the link gone (no answer in time after its retry, only late answers to
// earlier requests, a closed or broken link: IsLinkGoneResult), every later
// request of the operation to that unit ends at once with the same result
// and sends nothing.

#include "Protocol/DeviceInfo.h"
#include "Protocol/JxPeer.h"
#include "Protocol/JxProgress.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

class JxBackendPacket;

// Generic command base; the protocol families build on JxKYRCommand.
class JxCommand
{
public:
    virtual ~JxCommand() = default;

    // Does nothing; returns 0.
    virtual int NoOp(int /*unused*/) { return 0; }

    // Frames a packet that the caller built completely and runs one exchange
    // without retry or header check. Returns 0 here; JxKYRCommand implements
    // it. reply receives the unstuffed reply.
    virtual int SendRaw(const uint8_t * /*packet*/, uint32_t /*length*/, std::vector<uint8_t> &reply)
    {
        reply.clear();
        return 0;
    }
};

// Request codes of the device protocol.
constexpr uint8_t KYR_CMD_WRITE_MEMORY = 0x60;
constexpr uint8_t KYR_CMD_READ_MEMORY = 0x61;
constexpr uint8_t KYR_CMD_ERASE_FLASH = 0x70;
constexpr uint8_t KYR_CMD_WRITE_FLASH = 0x71;
constexpr uint8_t KYR_CMD_READ_FLASH = 0x72;
constexpr uint8_t KYR_CMD_DEVICE_INFO = 0x82;
constexpr uint8_t KYR_CMD_RESET = 0x84;
constexpr uint8_t KYR_CMD_SET_TIME = 0x87;
constexpr uint8_t KYR_CMD_CONTROL_BITS = 0xA0;
constexpr uint8_t KYR_CMD_INFO_BLOCK = 0xA2;
constexpr uint8_t KYR_CMD_NETWORK = 0xA4;
constexpr uint8_t KYR_CMD_TUNNEL = 0xB0;

// Flash erase kinds of request 0x70.
constexpr uint8_t KYR_ERASE_4K = 1;
constexpr uint8_t KYR_ERASE_32K = 2;
constexpr uint8_t KYR_ERASE_64K = 4;

// Receive buffer of one exchange, and the largest payload a packet can carry.
constexpr uint32_t kKYRRecvBufferSize = kExchangeReceiveCapacity;
constexpr uint32_t kKYRMaxPayload = 0xFFF6;
// Header of a block request (0x60, 0x61, 0x71, 0x72): 4-byte address,
// 2-byte length, two 0 bytes.
constexpr uint32_t kBlockHeaderSize = 8;
// Largest register block read whose reply frame is always readable: replies
// are unstuffed with a 16-bit signed length, and stuffing can double every
// byte of the header, status, data and XOR byte.
constexpr uint32_t kMaxSafeBlockReadChunk = (32767 - 9) / 2 - 10 - 1 - 1; // 16367

// Unit addressing presets; A is the processor's device address. Sums wrap
// at 16 bits. All use a 2-second time-out, source checking and one retry.
inline uint16_t KYRMainUnitAddress(uint16_t a) { return static_cast<uint16_t>(a + 0xF100); }
inline uint16_t KYRDspAddress(uint16_t a) { return static_cast<uint16_t>(a + 0xF200); }
inline uint16_t KYRTxCardAddress(uint16_t a) { return static_cast<uint16_t>(a + 0xEFFF); }
constexpr uint8_t KYR_UNIT_ADDRESSING_TYPE = 8;    // main unit and DSP
constexpr uint8_t KYR_TXCARD_ADDRESSING_TYPE = 0;  // transmitter cards; port 1 or 2
constexpr int KYR_UNIT_TIMEOUT_SECONDS = 2;

class JxKYRCommand : public JxCommand
{
public:
    // Time-out 5 s, addressing all 0, no source check, one retry, progress
    // off. The transport is not owned.
    explicit JxKYRCommand(JxPeer *peer);
    ~JxKYRCommand() override;

    JxKYRCommand(const JxKYRCommand &) = delete;
    JxKYRCommand &operator=(const JxKYRCommand &) = delete;

    // Stores all eight values, switches progress off and clears its counters,
    // then adjusts destination and port for addressing types 1, 3 and 255
    // (12-bit address, +0x4000 for type 3; mode 1: port + 1 except 255;
    // mode 0: port 1..3 adds 0x1000..0x3000 to the destination).
    void SetAddressing(uint16_t destination, uint16_t expectedSource, uint8_t addressingType, uint8_t port,
                       uint16_t mode, int timeoutSeconds, uint8_t checkSource, uint16_t retries);

    // The three unit presets (A = the processor's device address).
    void AddressMainUnit(uint16_t deviceAddress);
    void AddressDsp(uint16_t deviceAddress);
    void AddressTxCard(uint16_t deviceAddress, uint8_t port);

    // Time-out of every exchange, in seconds.
    void SetTimeout(int seconds) { m_nTimeout = seconds; }
    int Timeout() const { return m_nTimeout; }

    // Progress of the chunked transfers: percent (0..100) and speed (MB/s)
    // are written into the targets (each may be null) while progress is on.
    // SetAddressing switches progress off again.
    void SetProgressTargets(JxProgressFloat *percent, JxProgressFloat *speed);
    void SetProgressEnabled(bool on) { m_ucProgress = on ? 1 : 0; }
    bool ProgressEnabled() const { return m_ucProgress != 0; }
    uint64_t BytesDone() const { return m_ullBytesDone; }
    uint64_t BytesTotal() const { return m_ullBytesTotal; }

    uint16_t Destination() const { return m_usDestination; }
    uint16_t ExpectedSource() const { return m_usExpectedSource; }
    uint8_t AddressingType() const { return m_ucType; }
    uint8_t Port() const { return m_ucPort; }
    uint16_t Mode() const { return m_usMode; }
    uint8_t CheckSource() const { return m_ucCheckSource; }
    uint16_t Retries() const { return m_usRetries; }
    JxPeer *Peer() const { return m_pPeer; }

    // ---- the exchange -------------------------------------------------------

    // Frames the packet (payload may be empty), then up to retries + 1
    // attempts with the same frame and sequence number; each attempt's
    // reply must be complete within the time-out of its sending, so a
    // request waits for replies at most (retries + 1) time-outs. Bytes before a
    // frame's first 0xA5 are skipped; a reply with nothing framed by
    // 0xA5 ... 0x5A ends at once with -1. A framed reply carrying another
    // sequence number (a late or repeated answer to an earlier request) is
    // dropped and reading goes on until the time-out; the attempt ends with
    // 5005 only when nothing else came. Over UDP every datagram that holds
    // no reply passing the check (no frame, a broken one, one for another
    // host or unit) is dropped the same way, and the attempt then ends by
    // its time-out. On success body holds the status byte followed by the
    // reply data and status the status byte.
    virtual int SendPacket(uint8_t command, const uint8_t *payload, uint32_t payloadLength,
                           std::vector<uint8_t> &body, uint8_t &status);

    // The largest payload one request frame can carry on this command's
    // transport whatever its bytes (each may need an escape): a stuffed body
    // of 65536 bytes on a stream, a 65507-byte datagram on UDP.
    uint32_t LargestSafePayload() const;

    int SendRaw(const uint8_t *packet, uint32_t length, std::vector<uint8_t> &reply) override;

    // ---- family slots: not offered by this family (5008) ---------------------
    virtual int WriteParam(uint16_t key, uint16_t value);
    virtual int ReadParams(uint16_t firstKey, uint16_t count, std::vector<uint8_t> &data);
    virtual int SelectParamPage(uint16_t page);
    virtual int SendTrigger();
    virtual int ReadParamBlock(uint8_t index, std::vector<uint8_t> &data);
    virtual int WriteParamList(const std::map<uint16_t, uint16_t> &params, uint8_t flag);

    // 0xA2 with 1F 00 00: the data after the echo byte.
    virtual int ReadInfoBlock(std::vector<uint8_t> &data);

    // ---- requests ------------------------------------------------------------

    // 0x60 / 0x71: address, length, two 0 bytes, then length data bytes.
    int WriteMemory(uint32_t address, uint16_t length, const uint8_t *data);
    int WriteFlash(uint32_t address, uint16_t length, const uint8_t *data);
    // 0x61 / 0x72: length bytes into destination. A reply whose body is not
    // exactly length + 1 bytes fails with 5101 and copies nothing.
    int ReadMemory(uint32_t address, uint16_t length, uint8_t *destination);
    int ReadFlash(uint32_t address, uint16_t length, uint8_t *destination);
    // 0x70: kind KYR_ERASE_4K, KYR_ERASE_32K or KYR_ERASE_64K.
    int EraseFlash(uint32_t address, uint8_t kind);

    // 0x82: the data after the status byte, whatever its length.
    int QueryDeviceInfo(std::vector<uint8_t> &data);
    // 0x82: the first 16 data bytes become the record (missing bytes 0).
    int ReadDeviceInfo(DeviceInfo &info);
    // 0x84.
    int ResetDevice();
    // 0x87: the PC's local clock in BCD.
    int SetDeviceTime();
    // 0x87 with the given time: year % 100, year / 100, month, day, hour,
    // minute, second, weekday (0 = Sunday), each in BCD.
    int SetDeviceTime(const std::tm &localTime);
    // 0xA0: the four bytes in this order (callers pass 0 as third byte).
    int SetControlBits(uint8_t subCommand, uint8_t mask, uint8_t third, uint8_t value);
    // 0xA4 with 03 00 00: the data after the echo byte.
    int GetNetworkInfo(std::vector<uint8_t> &data);
    // 0xA4 with 01 0F 00 02, address, mask, gateway (dotted order), port.
    // A text that is not a strict dotted IPv4 address gives 5014 and nothing
    // is sent.
    int SetNetworkInfo(const std::string &ip, const std::string &mask, const std::string &gateway, int port);
    // Any request code with payload inner byte + data. The reply must hold the
    // status and the echo of the inner byte (5101, 5006), except that code
    // 0xB0 with inner 0x57 ('W') does not compare the echo; data receives the
    // bytes after the echo.
    int SendSubCommand(uint8_t code, uint8_t inner, const uint8_t *payload, uint32_t payloadLength,
                       std::vector<uint8_t> &data);
    // 0xB0 tunnel: as SendSubCommand, the echo not compared for 'W' and 'X'.
    int SendTunnel(uint8_t inner, const uint8_t *payload, uint32_t payloadLength, std::vector<uint8_t> &data);
    // Version of a unit: SendSubCommand(code, '8', 00 00 00).
    int ReadUnitVersion(uint8_t code, std::vector<uint8_t> &data);

    // ---- chunked transfers -----------------------------------------------------
    // total bytes in pieces of at most chunk bytes (0 counts as 1; at most
    // what one packet carries), 50 ms pause after each piece, stop at the
    // first failed piece. 0 bytes send nothing and return 0.
    int WriteMemoryChunked(uint32_t chunk, uint32_t address, uint32_t total, const uint8_t *data);
    int ReadMemoryChunked(uint32_t chunk, uint32_t address, uint32_t total, uint8_t *buffer);
    int WriteFlashChunked(uint32_t chunk, uint32_t address, uint32_t total, const uint8_t *data);
    int ReadFlashChunked(uint32_t chunk, uint32_t address, uint32_t total, uint8_t *buffer);
    // Erases sectorCount 4 KB sectors from address (a multiple of 4096) with
    // the largest aligned erase that fits at each step: 64 KB, 32 KB or 4 KB.
    int EraseSectors(uint32_t address, uint32_t sectorCount);

    // ---- the WiFi module's text dialogue (no framing, no addressing) ----------
    // Each sends one text ("AT+" + name, "AT+" + name + "=" + value, "AT+RST",
    // "AT+RESTORE") with the command's time-out, pauses 500 ms and judges the
    // answer the transport collected (up to the received length, cut at the
    // first NUL). Results: 0; RC_AT_ERROR (5011) for an "ERR+" answer;
    // RC_AT_UNEXPECTED (5012) for anything else, a missing answer included;
    // RC_BAD_TEXT (5015) when the command would be longer than 1023 bytes or
    // holds a control character: then nothing is sent.
    // Query: "OK+" + name + "=" + value gives the value (up to the next "=").
    int GetATParam(const std::string &name, std::string &value);
    // Set: the answer must be exactly "OK+" + name.
    int SetATParam(const std::string &value, const std::string &name);
    // The answer must be exactly "OK".
    int ATRestart();
    int ATRestore();

protected:
    // A checked reply: the status byte followed by the reply data, inside the
    // transport's scratch memory (valid until the next exchange on it).
    struct ReplyView
    {
        const uint8_t *body = nullptr;
        uint32_t length = 0;
        uint8_t status = 0;
    };
    // SendPacket without copies: the payload is head followed by data
    // (either may be empty), framed straight from where they are, and the
    // reply is unstuffed once into the transport's reply buffer.
    int exchange(uint8_t command, const uint8_t *head, uint32_t headLength, const uint8_t *data,
                 uint32_t dataLength, ReplyView &reply);

    // One request whose reply is checked for the status, then the echo of
    // the inner byte (when echoChecked); data gets the bytes after the echo.
    int sendWithEcho(uint8_t code, const uint8_t *payload, uint32_t payloadLength, bool echoChecked,
                     std::vector<uint8_t> &data);
    // For requests whose reply carries nothing but the status: the
    // exchange's failure code, or else the processor's status byte.
    int sendForStatus(uint8_t code, const uint8_t *head, uint32_t headLength, const uint8_t *data = nullptr,
                      uint32_t dataLength = 0);
    int writeBlock(uint8_t code, uint32_t address, uint16_t length, const uint8_t *data);
    int readBlock(uint8_t code, uint32_t address, uint16_t length, uint8_t *destination);
    int transferChunked(uint8_t code, bool write, uint32_t chunk, uint32_t address, uint32_t total, const uint8_t *source,
                        uint8_t *destination);
    // Progress of one finished piece of d bytes that took the given time.
    // The clock is read only while progress is on: a reading costs more
    // than a little on some machines, and a transfer reads it per piece.
    std::chrono::steady_clock::time_point pieceStart() const;
    void reportPiece(uint64_t bytes, std::chrono::steady_clock::time_point start);
    void startProgress(uint64_t total);
    void endProgress();

    int m_nTimeout = 5;
    JxPeer *m_pPeer;
    uint16_t m_usDestination = 0;
    uint16_t m_usExpectedSource = 0;
    uint8_t m_ucType = 0;
    uint8_t m_ucPort = 0;
    uint16_t m_usMode = 0;
    uint8_t m_ucCheckSource = 0;
    uint16_t m_usRetries = 1;
    uint64_t m_ullBytesDone = 0;
    uint64_t m_ullBytesTotal = 0;
    JxProgressFloat *m_pPercent = nullptr;
    JxProgressFloat *m_pSpeed = nullptr;
    uint8_t m_ucProgress = 0;

private:
    // One attempt: send the frame and wait for this packet's reply.
    int attempt(const JxBackendPacket &packet, uint8_t command, uint32_t frameLength, ReplyView &reply);
};
