/*
 * Carries the fourth family's file transfer over the command engine. Each operation packs its
 * sub-request as the sub code, four name bytes and little-endian fields. fileRequest sends it as
 * request 0xC0 and checks status, minimum length and echo before the operation reads its own
 * answer bytes. Chunked write and read share fileChunked, which clamps the chunk to one frame,
 * reuses one 13-byte header per piece, feeds the MD5 as pieces pass and pauses after each. The
 * vector overload of fileRequest copies the reply out; the pointer overload leaves it in the
 * ReplyView.
 */
#include "Protocol/JxZCommand.h"

#include "Protocol/CommandSupport.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Pause after every chunk, so the processor can store it before the next one.
constexpr uint32_t kChunkPauseMs = 50;
// The length word of sub-requests 1 and 4 counts the bytes that follow it.
constexpr uint16_t kOpenWriteFollowing = 10;
// Worked out: 5 is name(4) + type(1); the 10 above is name(4) + type(1) + size(4) + flag(1).
constexpr uint16_t kOpenReadFollowing = 5;

// Writes at a fixed place, least significant byte first: 0x00012345 becomes 45 23 01 00.
void putLe32At(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Always appends exactly four bytes, so the fields after the name sit at fixed offsets in every
// sub-request.
void putName(std::vector<uint8_t> &out, const std::string &name)
{
    uint8_t bytes[4];
    JxZCommand::FileNameBytes(name, bytes);
    out.insert(out.end(), bytes, bytes + 4);
}

} // namespace

JxZCommand::JxZCommand(JxPeer *peer) : JxKYRCommand(peer) {}

JxZCommand::~JxZCommand() = default;

void JxZCommand::FileNameBytes(const std::string &name, uint8_t out[4])
{
    for (size_t i = 0; i < 4; ++i)
        out[i] = i < name.size() ? static_cast<uint8_t>(name[i]) : 0;
}

// reply is emptied first, so a failed request leaves it empty.
int JxZCommand::fileRequest(const std::vector<uint8_t> &payload, size_t minimumReply, std::vector<uint8_t> &reply)
{
    reply.clear();
    ReplyView view;
    const int rc = fileRequest(payload.data(), uint32_t(payload.size()), nullptr, 0, minimumReply, view);
    if (rc == RC_OK)
        reply.assign(view.body, view.body + view.length);
    return rc;
}

int JxZCommand::fileRequest(const uint8_t *head, uint32_t headLength, const uint8_t *data, uint32_t dataLength,
                            size_t minimumReply, ReplyView &reply)
{
    const int rc = exchange(KYR_CMD_FILE, head, headLength, data, dataLength, reply);
    if (rc != RC_OK)
        return rc;
    // The status is checked before the length, so a refusing device's short reply reports its own
    // status rather than 5101.
    if (reply.status != 0)
        return reply.status;
    if (reply.length < minimumReply)
        return RC_REPLY_DATA_SHORT;
    // Reached only with at least minimumReply bytes, and every caller asks for 2 or more, so the
    // echo byte exists.
    if (reply.body[1] != head[0])
        return RC_REPLY_COMMAND_MISMATCH;
    return RC_OK;
}

// The payload is 13 bytes: 01, 0A 00, name, type, size, flag. Any answer other than 1 or 2, 0
// among them, counts as accepted.
int JxZCommand::FileOpenWrite(const std::string &name, uint8_t type, uint32_t size, uint8_t flag)
{
    std::vector<uint8_t> payload{KYR_FILE_OPEN_WRITE};
    putLe16(payload, kOpenWriteFollowing);
    putName(payload, name);
    payload.push_back(type);
    putLe32(payload, size);
    payload.push_back(flag);

    std::vector<uint8_t> reply;
    const int rc = fileRequest(payload, 3, reply);
    if (rc != RC_OK)
        return rc;
    if (reply[2] == 1)
        return RC_FILE_WRITE_REFUSED;
    if (reply[2] == 2)
        return RC_FILE_WRITE_REFUSED2;
    return RC_OK;
}

int JxZCommand::FileCloseWrite(const std::string &name, const Md5::DigestBytes &digest)
{
    // Unlike subs 1 and 4 there is no length word: 03, name, 16 digest bytes, 21 bytes in all.
    std::vector<uint8_t> payload{KYR_FILE_CLOSE_WRITE};
    putName(payload, name);
    payload.insert(payload.end(), digest.begin(), digest.end());

    std::vector<uint8_t> reply;
    const int rc = fileRequest(payload, 3, reply);
    if (rc != RC_OK)
        return rc;
    return reply[2] == 0 ? RC_OK : RC_FILE_CLOSE_FAILED;
}

int JxZCommand::FileOpenRead(const std::string &name, uint8_t type, uint32_t &size)
{
    std::vector<uint8_t> payload{KYR_FILE_OPEN_READ};
    putLe16(payload, kOpenReadFollowing);
    putName(payload, name);
    payload.push_back(type);

    std::vector<uint8_t> reply;
    // Seven bytes are needed: status, echo, the found byte and the u32 size at bytes 3 to 6.
    const int rc = fileRequest(payload, 7, reply);
    if (rc != RC_OK)
        return rc;
    const uint8_t found = reply[2];
    if (found == 0)
        return RC_FILE_MISSING;
    if (found == 1) {
        const uint32_t reported = le32(reply.data() + 3);
        if (reported == 0)
            return RC_FILE_MISSING;
        size = reported;
    }
    return RC_OK;
}

int JxZCommand::FileVerifyMd5(const std::string &name, const Md5::DigestBytes &digest)
{
    std::vector<uint8_t> payload{KYR_FILE_VERIFY_MD5};
    putName(payload, name);

    std::vector<uint8_t> reply;
    const int rc = fileRequest(payload, 2 + Md5::kDigestSize, reply);
    if (rc != RC_OK)
        return rc;
    // The 18-byte minimum guarantees the device's 16 digest bytes after status and echo.
    return std::equal(digest.begin(), digest.end(), reply.begin() + 2) ? RC_OK : RC_FW_CHECKSUM;
}

int JxZCommand::FileWriteChunked(uint32_t chunk, const std::string &name, uint32_t size, const uint8_t *data,
                                 Md5::DigestBytes &digest)
{
    return fileChunked(true, chunk, name, size, data, nullptr, digest);
}

int JxZCommand::FileReadChunked(uint32_t chunk, const std::string &name, uint32_t size, uint8_t *buffer,
                                Md5::DigestBytes &digest)
{
    return fileChunked(false, chunk, name, size, nullptr, buffer, digest);
}

int JxZCommand::fileChunked(bool write, uint32_t chunk, const std::string &name, uint32_t size,
                            const uint8_t *data, uint8_t *buffer, Md5::DigestBytes &digest)
{
    Md5 md5;
    startProgress(size);
    // Progress is started before this check so that endProgress closes it on this path too.
    if (size > 0 && (write ? data == nullptr : buffer == nullptr)) {
        endProgress();
        return RC_NOTHING_TO_WRITE;
    }
    // A chunk must fit one frame whatever its bytes; 0 would never end.
    const uint32_t largest = write ? LargestSafePayload() - kFileChunkHeaderSize : kFileMaxReadChunk;
    // Example: chunk 0 becomes 1, and a read chunk of 40000 becomes 16366; a write is bounded by
    // the peer's largest payload less the 13 header bytes.
    chunk = std::min<uint32_t>(std::max<uint32_t>(chunk, 1), largest);

    uint8_t head[kFileChunkHeaderSize];
    head[0] = write ? KYR_FILE_WRITE_CHUNK : KYR_FILE_READ_CHUNK;
    FileNameBytes(name, head + 1);
    uint32_t offset = 0;
    uint32_t remaining = size;
    // Size 0 never enters the loop: no request goes out and the digest becomes the MD5 of no
    // bytes.
    uint32_t piece = std::min(size, chunk);
    int result = RC_OK;
    ReplyView reply;
    while (remaining > 0) {
        putLe32At(head + 5, offset);
        putLe32At(head + 9, piece);
        // The digest grows as the chunks go out, so no second pass over the
        // file is needed.
        if (write)
            md5.Update(data + offset, piece);

        const auto start = pieceStart();
        result = write ? fileRequest(head, kFileChunkHeaderSize, data + offset, piece, 2, reply)
                       : fileRequest(head, kFileChunkHeaderSize, nullptr, 0, size_t(piece) + 2, reply);
        reportPiece(piece, start);
        if (result != RC_OK)
            break;
        if (!write) {
            md5.Update(reply.body + 2, piece);
            std::memcpy(buffer + offset, reply.body + 2, piece);
        }
        offset += piece;
        SleepMs(kChunkPauseMs);
        remaining -= piece;
        // Pieces keep the clamped size until the remainder is smaller: size 10000 with chunk 4096
        // gives 4096, 4096, 1808 at offsets 0, 4096, 8192.
        piece = std::min(remaining, piece);
    }
    // digest is written only after every piece succeeded; on a failure it keeps its earlier value.
    if (result == RC_OK)
        digest = md5.Digest();
    endProgress();
    return result;
}
