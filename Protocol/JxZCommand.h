#pragma once
// The command object of the fourth protocol family: the command engine plus
// the device file transfer (request 0xC0).
//
// A fourth-family processor keeps a few named files ("ALIS" custom names,
// "LOGO" boot logo, "FMCU"/"FKRN"/"FBOT" firmware parts). Whole files move
// with six sub-requests and every transfer is proved by an MD5 of the file's
// bytes, computed chunk by chunk while the file travels:
//
//   sub 1  open for writing   01, u16 10, name(4), type, u32 size, flag
//   sub 2  write a chunk      02, name(4), u32 offset, u32 n, n bytes
//   sub 3  close with MD5     03, name(4), digest(16)
//   sub 4  open for reading   04, u16 5, name(4), type
//   sub 5  read a chunk       05, name(4), u32 offset, u32 n
//   sub 6  ask for the MD5    06, name(4)
//
// All numbers little-endian. A reply's data is: status byte, echo of the
// sub-request, then the sub-request's own answer. Each request is one
// exchange through SendPacket (framing, sequence number, time-out and retry
// of the command engine). Results: the exchange's failure, else a non-zero
// status byte, else the checks noted at each operation (5101 reply too short,
// 5006 wrong echo, ...). Nothing throws.

#include "Protocol/JxKYRCommand.h"
#include "Protocol/Common/Md5.h"

#include <cstdint>
#include <string>

// Request code of the file transfer and its sub-requests.
constexpr uint8_t KYR_CMD_FILE = 0xC0;
constexpr uint8_t KYR_FILE_OPEN_WRITE = 1;
constexpr uint8_t KYR_FILE_WRITE_CHUNK = 2;
constexpr uint8_t KYR_FILE_CLOSE_WRITE = 3;
constexpr uint8_t KYR_FILE_OPEN_READ = 4;
constexpr uint8_t KYR_FILE_READ_CHUNK = 5;
constexpr uint8_t KYR_FILE_VERIFY_MD5 = 6;

// Header of a chunk request (sub, name, offset, n) before its data.
constexpr uint32_t kFileChunkHeaderSize = 13;
// Largest chunks, so that a frame always fits whatever its bytes (stuffing
// can double every byte):
//  - a request's stuffed body must fit 65536 bytes: 10 header bytes, the
//    13-byte chunk header, the data and the XOR byte in half of that (over
//    UDP the whole frame must fit a 65507-byte datagram, so chunks there are
//    19 bytes smaller, see JxKYRCommand::LargestSafePayload);
//  - a reply is unstuffed with a 16-bit signed length, so its whole frame
//    (eight start bytes, stuffed header, status, echo, data, XOR, end byte)
//    must stay within 32767 bytes.
constexpr uint32_t kFileMaxChunk = 65536 / 2 - 10 - kFileChunkHeaderSize - 1;     // 32744
constexpr uint32_t kFileMaxReadChunk = (32767 - 9) / 2 - 10 - 2 - 1;              // 16366

// Device file names and types in use.
constexpr uint8_t KYR_FILE_TYPE_LOGO = 3;
constexpr uint8_t KYR_FILE_TYPE_FIRMWARE = 4;
constexpr uint8_t KYR_FILE_TYPE_CUSTNAMES = 5;

class JxZCommand : public JxKYRCommand
{
public:
    explicit JxZCommand(JxPeer *peer);
    ~JxZCommand() override;

    // The first four characters of name as the file name; a shorter name is
    // padded with 0 bytes.
    static void FileNameBytes(const std::string &name, uint8_t out[4]);

    // Sub 1. Answer 1: 5103, answer 2: 5104 (the device refuses the file);
    // reply data shorter than 3 bytes: 5101; echo not 1: 5006.
    int FileOpenWrite(const std::string &name, uint8_t type, uint32_t size, uint8_t flag);

    // Sub 2, repeated: size bytes of data in pieces of min(chunk,
    // kFileMaxChunk; over UDP 32725) bytes at increasing offsets, 50 ms pause after each,
    // progress as the chunked transfers of the command engine. The MD5 of
    // the bytes sent goes to digest (the MD5 of empty input for size 0,
    // which sends no chunk). Stops at the first failed piece.
    int FileWriteChunked(uint32_t chunk, const std::string &name, uint32_t size, const uint8_t *data,
                         Md5::DigestBytes &digest);

    // Sub 3. Answer not 0: 5105 (the device refused the close or the MD5).
    int FileCloseWrite(const std::string &name, const Md5::DigestBytes &digest);

    // Sub 4. Found 0, or found 1 with size 0: 1002 (no such file). Found 1:
    // size receives the file's size. Any other found value counts as opened
    // and leaves size as the caller set it.
    int FileOpenRead(const std::string &name, uint8_t type, uint32_t &size);

    // Sub 5, repeated: size bytes into buffer (which must hold them), as
    // FileWriteChunked in pieces of min(chunk, kFileMaxReadChunk) bytes. A piece whose reply carries fewer than n data bytes
    // fails with 5101; bytes already stored stay.
    int FileReadChunked(uint32_t chunk, const std::string &name, uint32_t size, uint8_t *buffer,
                        Md5::DigestBytes &digest);

    // Sub 6. The device's digest differs from digest: 7203.
    int FileVerifyMd5(const std::string &name, const Md5::DigestBytes &digest);

private:
    // One file request; reply holds status, echo, answer. Checks the minimum
    // length (5101) and the echo (5006).
    int fileRequest(const std::vector<uint8_t> &payload, size_t minimumReply, std::vector<uint8_t> &reply);
    // The same for a request of head followed by data, the reply left where
    // it was unstuffed.
    int fileRequest(const uint8_t *head, uint32_t headLength, const uint8_t *data, uint32_t dataLength,
                    size_t minimumReply, ReplyView &reply);
    int fileChunked(bool write, uint32_t chunk, const std::string &name, uint32_t size, const uint8_t *data,
                    uint8_t *buffer, Md5::DigestBytes &digest);
};
