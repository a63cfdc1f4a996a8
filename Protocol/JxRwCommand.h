#pragma once
// Command set of the second protocol family, and the tunnel encodings it
// shares with the third (JxDnCommand).
//
// Processors of families 2 and 3 keep their settings as numbered parameters
// (keys) instead of a register map. Every parameter request travels through
// the 0xB0 tunnel (JxKYRCommand::SendTunnel): an inner command byte, then
// its data; the reply holds the status, the echo of the inner byte and the
// reply data. Keys are unsigned 16-bit, values unsigned 16-bit sent low
// byte first. Keys 0..255 travel as one byte; keys 256..511 behind the
// escape FE 01 00, as their low byte. Larger keys cannot be expressed.
//
// Results: the tunnel's (transport and reply-check codes, the device's
// status byte, 5101 for a reply without echo, 5006 for a wrong echo) or
// the codes named at each operation.

#include "Protocol/JxKYRCommand.h"

#include <cstdint>
#include <map>
#include <vector>

// Inner command bytes of the parameter tunnel.
constexpr uint8_t kParamInnerWrite = '1';      // 0x31: write parameters
constexpr uint8_t kParamInnerRead = '6';       // 0x36: read consecutive parameters
constexpr uint8_t kParamInnerPage = '>';       // 0x3E: select a parameter page
constexpr uint8_t kParamInnerTrigger = 'T';    // 0x54: take the written parameters
constexpr uint8_t kParamInnerBlock = 'V';      // 0x56: read a parameter block
constexpr uint8_t kParamInnerListSave = 'W';   // 0x57: write a list (flag 1); echo not compared
constexpr uint8_t kParamInnerList = 'X';       // 0x58: write a list (other flags); echo not compared

// Keys below this travel as one byte; keys up to kParamKeyLimit - 1 behind
// the escape.
constexpr uint16_t kParamDirectKeys = 256;
constexpr uint16_t kParamKeyLimit = 512;

// ---- encodings shared by families 2 and 3 ------------------------------------------

// One key and value: key < 256: key, value low, value high; 256..511:
// FE 01 00, key low byte, value low, value high; larger keys: empty (no
// encoding can name them).
std::vector<uint8_t> EncodeParamEntry(uint16_t key, uint16_t value);

// A map in ascending key order: the entries of keys below 256 (3 bytes
// each), then, when there are keys 256..511, FE 01 00 followed by theirs
// (low key byte, value low, value high). Keys above 511 are dropped.
std::vector<uint8_t> EncodeParamList(const std::map<uint16_t, uint16_t> &params);

// Count byte of a read from firstKey (0..255): count when firstKey + count
// stays below 256, else 256 - firstKey as a byte, so the read never passes
// key 255 (from key 0 a count of 256 or more gives 0).
uint8_t ParamReadCount(uint16_t firstKey, uint16_t count);

// Inner '6' with first key, count byte and 00; data receives the reply data.
// A first key above 255 gives RC_NOT_SUPPORTED (5008) and sends nothing.
int TunnelReadParams(JxKYRCommand &cmd, uint16_t firstKey, uint16_t count, std::vector<uint8_t> &data);

// Inner 'V' with the index byte. The reply data must start with the index
// (else RC_REPLY_INDEX_MISMATCH, 5002); data receives the bytes after it,
// also on 5002 when the reply is not empty.
int TunnelReadParamBlock(JxKYRCommand &cmd, uint8_t index, std::vector<uint8_t> &data);

class JxRwCommand : public JxKYRCommand
{
public:
    explicit JxRwCommand(JxPeer *peer);
    ~JxRwCommand() override;

    // Inner '1' with EncodeParamEntry. A key above 511 gives
    // RC_NOT_SUPPORTED (5008) and sends nothing: the escape would otherwise
    // write a different key.
    int WriteParam(uint16_t key, uint16_t value) override;
    // TunnelReadParams.
    int ReadParams(uint16_t firstKey, uint16_t count, std::vector<uint8_t> &data) override;
    // Inner '>' with the page as u16 little-endian.
    int SelectParamPage(uint16_t page) override;
    // Inner 'T' without data.
    int SendTrigger() override;
    // TunnelReadParamBlock.
    int ReadParamBlock(uint8_t index, std::vector<uint8_t> &data) override;
    // Inner 'W' when flag is 1, else 'X', with EncodeParamList. An empty map
    // sends nothing and gives 0.
    int WriteParamList(const std::map<uint16_t, uint16_t> &params, uint8_t flag) override;
    // Not offered: RC_NOT_SUPPORTED (5008).
    virtual int ReservedOp();
};
