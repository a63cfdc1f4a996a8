#include "Protocol/JxKYRCommand.h"

#include "Protocol/CommandSupport.h"
#include "Protocol/Common/DebugLog.h"
#include "Protocol/Common/ExchangeGate.h"
#include "Protocol/Common/Ipv4.h"
#include "Protocol/JxBackendPacket.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <limits>
#include <sstream>

namespace {

// Pause after every piece of a chunked transfer and every erase step, so the
// processor can finish writing before the next request arrives.
constexpr uint32_t kPiecePauseMs = 50;
constexpr uint32_t kSectorSize = 4096;
// The version read's inner byte: the digit 8.
constexpr uint8_t kVersionInner = 0x38;
// Tunnel inner bytes whose echo is not compared: the letters W and X.
constexpr uint8_t kInnerW = 0x57;
constexpr uint8_t kInnerX = 0x58;

// A number of the progress line as a stream writes it (six significant digits).
std::string ProgressNumber(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

uint8_t toBcd(int value)
{
    const int v = value < 0 ? 0 : value % 100;
    return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}

// Replies to addressed requests are counted in 16 signed bits: a longer
// frame unstuffs to nothing and fails the check as too short.
constexpr uint32_t kLongestReplyFrame = 32767;
// Marks an attempt whose reply held no frame at all: not worth a retry.
constexpr int kUnframedReply = -1000;

bool isFramed(const uint8_t *reply, uint32_t length)
{
    return length > 0 && reply[0] == g_ucFrameStart && reply[length - 1] == g_ucFrameEnd;
}

// The kBlockHeaderSize bytes that open a block read or write.
void blockHeader(uint8_t out[kBlockHeaderSize], uint32_t address, uint16_t length)
{
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(address >> (8 * i));
    out[4] = uint8_t(length);
    out[5] = uint8_t(length >> 8);
    out[6] = 0;
    out[7] = 0;
}

// A sub-request: the inner byte, then the payload. False when the payload
// is missing.
bool innerRequest(uint8_t inner, const uint8_t *payload, uint32_t payloadLength, std::vector<uint8_t> &request)
{
    if (payloadLength != 0 && payload == nullptr)
        return false;
    request.reserve(1 + payloadLength);
    request.push_back(inner);
    request.insert(request.end(), payload, payload + payloadLength);
    return true;
}

} // namespace

JxKYRCommand::JxKYRCommand(JxPeer *peer)
    : m_pPeer(peer)
{
}

JxKYRCommand::~JxKYRCommand() = default;

void JxKYRCommand::SetAddressing(uint16_t destination, uint16_t expectedSource, uint8_t addressingType,
                                 uint8_t port, uint16_t mode, int timeoutSeconds, uint8_t checkSource,
                                 uint16_t retries)
{
    m_usDestination = destination;
    m_usExpectedSource = expectedSource;
    m_ucType = addressingType;
    m_ucPort = port;
    m_usMode = mode;
    m_nTimeout = timeoutSeconds;
    m_ucCheckSource = checkSource;
    m_usRetries = retries;
    m_ullBytesDone = 0;
    m_ullBytesTotal = 0;
    m_ucProgress = 0;

    // Types 1, 3 and 255 address through a bus: the destination keeps its
    // 12-bit unit address, and the port travels either in the port byte
    // (mode 1, counted from 1) or in bits 12 and 13 of the destination.
    if (addressingType == 1 || addressingType == 3 || addressingType == 255) {
        m_usDestination &= 0x0FFF;
        if (addressingType == 3)
            m_usDestination = static_cast<uint16_t>(m_usDestination + 0x4000);
        if (mode == 1) {
            if (port != 255)
                m_ucPort = static_cast<uint8_t>(port + 1);
        } else if (mode == 0) {
            if (port >= 1 && port <= 3)
                m_usDestination = static_cast<uint16_t>(m_usDestination + port * 0x1000);
        }
    }
}

void JxKYRCommand::AddressMainUnit(uint16_t deviceAddress)
{
    const uint16_t a = KYRMainUnitAddress(deviceAddress);
    SetAddressing(a, a, KYR_UNIT_ADDRESSING_TYPE, 0, 0, KYR_UNIT_TIMEOUT_SECONDS, 1, 1);
}

void JxKYRCommand::AddressDsp(uint16_t deviceAddress)
{
    const uint16_t a = KYRDspAddress(deviceAddress);
    SetAddressing(a, a, KYR_UNIT_ADDRESSING_TYPE, 0, 0, KYR_UNIT_TIMEOUT_SECONDS, 1, 1);
}

void JxKYRCommand::AddressTxCard(uint16_t deviceAddress, uint8_t port)
{
    const uint16_t a = KYRTxCardAddress(deviceAddress);
    SetAddressing(a, a, KYR_TXCARD_ADDRESSING_TYPE, port, 0, KYR_UNIT_TIMEOUT_SECONDS, 1, 1);
}

void JxKYRCommand::SetProgressTargets(JxProgressFloat *percent, JxProgressFloat *speed)
{
    m_pPercent = percent;
    m_pSpeed = speed;
}

// ---- the exchange ---------------------------------------------------------------

int JxKYRCommand::SendPacket(uint8_t command, const uint8_t *payload, uint32_t payloadLength,
                             std::vector<uint8_t> &body, uint8_t &status)
{
    body.clear();
    ReplyView reply;
    const int result = exchange(command, payload, payloadLength, nullptr, 0, reply);
    if (result != RC_OK)
        return result;
    body.assign(reply.body, reply.body + reply.length);
    status = reply.status;
    return RC_OK;
}

uint32_t JxKYRCommand::LargestSafePayload() const
{
    const uint32_t frame = m_pPeer ? m_pPeer->MaxFrameLength() : kMaxStreamFrameLength;
    return std::min(kKYRMaxPayload, (frame - kFrameOverhead) / 2 - kPacketOverhead);
}

int JxKYRCommand::exchange(uint8_t command, const uint8_t *head, uint32_t headLength, const uint8_t *data,
                           uint32_t dataLength, ReplyView &reply)
{
    if (m_pPeer == nullptr)
        return RC_NO_INTERFACE;
    // Nothing the program sends comes near this; a longer payload would not
    // fit the packet's length limit, so it is refused before anything goes out.
    if (uint64_t(headLength) + dataLength > kKYRMaxPayload || (headLength != 0 && head == nullptr) ||
        (dataLength != 0 && data == nullptr))
        return RC_TRANSPORT_ERROR;

    // A unit that did not answer a request in time (after its retry; an
    // answer to an earlier request is none), or whose link closed, has
    // nothing more to tell this operation: nothing more is sent to it, and
    // every later request to it ends at once as that one did. A read of
    // several steps thus fails within one request's time-out and its
    // retry, not one per step. A refused request or a bad reply says the
    // unit is there; those do not count.
    const uint32_t unit = uint32_t(m_usDestination) | uint32_t(m_ucType) << 16 | uint32_t(m_ucPort) << 24;
    if (const int gone = m_pPeer->UnitGone(unit))
        return gone;

    // One packet, one sequence number, one frame for every attempt.
    const JxBackendPacket packet(m_usDestination, m_usExpectedSource, m_ucType, m_ucPort, m_usMode);
    const uint32_t frameLength =
        packet.BuildFrame(command, head, headLength, data, dataLength, m_pPeer->ExchangeBuffers().frame);

    int result = RC_TRANSPORT_ERROR;
    const uint32_t attempts = uint32_t(m_usRetries) + 1;
    for (uint32_t n = 0; n < attempts; ++n) {
        result = attempt(packet, command, frameLength, reply);
        if (result == RC_OK || result == RC_OPERATION_STOPPED)
            return result;
        if (result == kUnframedReply) {
            result = RC_TRANSPORT_ERROR; // garbage is not worth a second try
            break;
        }
    }
    if (IsLinkGoneResult(result))
        m_pPeer->NoteUnitGone(unit, result);
    return result;
}

int JxKYRCommand::attempt(const JxBackendPacket &packet, uint8_t command, uint32_t frameLength, ReplyView &reply)
{
    const JxExchangeBuffers &buffers = m_pPeer->ExchangeBuffers();
    // One deadline for the attempt: the frames and datagrams that are not
    // this request's reply are read past within it, never on a fresh
    // time-out each.
    const JxDeadline deadline = JxDeadline::InSeconds(m_nTimeout);
    // A stream carries what the processor sends and nothing else. A datagram
    // is a message of its own that anyone on the network may have sent to
    // our port (the request was a broadcast): one that holds no well-formed
    // reply to this request says nothing about the processor's answer, so
    // it is dropped like another request's reply and reading goes on.
    const bool datagrams = m_pPeer->PeerType() == PEER_TYPE_UDP;
    if (const int gate = BeginExchange())
        return gate;
    uint32_t received = JxExchangeBuffers::kReceiveCapacity;
    int result = m_pPeer->SendRecv(buffers.frame, frameLength, buffers.receive, received, m_nTimeout);
    // Set when another request's reply was dropped: the attempt then ends
    // with 5005 when nothing better comes. A datagram that is no reply at
    // all leaves the attempt to its time-out.
    int dropped = RC_OK;
    for (;;) {
        if (result != RC_OK)
            return dropped != RC_OK ? dropped : result;

        // Every frame of what came: from a run of 0xA5 (bytes before it are
        // skipped) to the next 0x5A.
        const uint8_t *at = buffers.receive;
        const uint8_t *const end = buffers.receive + received;
        bool framed = false;
        for (;;) {
            const auto *start = static_cast<const uint8_t *>(std::memchr(at, g_ucFrameStart, size_t(end - at)));
            if (start == nullptr)
                break;
            const uint8_t *body = start;
            while (body < end && *body == g_ucFrameStart)
                ++body;
            // The body is unstuffed in the pass that looks for its end byte.
            uint32_t bodyLength = 0;
            uint32_t packetLength = UnstuffToFrameEnd(body, uint32_t(end - body), buffers.reply, bodyLength);
            const uint8_t *const last = body + bodyLength;
            if (last == end)
                break; // no end byte: not a whole frame
            framed = true;
            at = last + 1;
            if (uint32_t(last - start) + 1 > kLongestReplyFrame)
                packetLength = 0;
            const int checked = packet.CheckHeader(buffers.reply, packetLength, command, m_ucCheckSource);
            if (checked == RC_OK) {
                reply.body = buffers.reply + kPacketHeaderSize;
                reply.length = packetLength - kPacketOverhead;
                reply.status = buffers.reply[kPacketHeaderSize];
                return RC_OK;
            }
            if (checked == RC_REPLY_SEQUENCE_MISMATCH)
                dropped = checked;
            else if (!datagrams)
                return checked;
            // The answer to another request (one that came after its own
            // exchange gave up, or came twice), or a datagram that is no
            // answer to us: not ours, read on.
        }
        if (!framed && !datagrams)
            return kUnframedReply;

        const int left = deadline.LeftMs();
        if (left <= 0)
            return dropped != RC_OK ? dropped : RC_TRANSPORT_ERROR;
        received = JxExchangeBuffers::kReceiveCapacity;
        result = m_pPeer->Receive(buffers.receive, received, left);
    }
}

int JxKYRCommand::SendRaw(const uint8_t *packet, uint32_t length, std::vector<uint8_t> &reply)
{
    reply.clear();
    if (m_pPeer == nullptr)
        return RC_NO_INTERFACE;
    if (length > kKYRRecvBufferSize || (length != 0 && packet == nullptr))
        return RC_TRANSPORT_ERROR;

    const JxExchangeBuffers &buffers = m_pPeer->ExchangeBuffers();
    uint32_t frameLength = 0;
    BuildFrame(packet, length, buffers.frame, frameLength);

    if (const int gate = BeginExchange())
        return gate;
    uint32_t received = JxExchangeBuffers::kReceiveCapacity;
    const int result = m_pPeer->SendRecv(buffers.frame, frameLength, buffers.receive, received, m_nTimeout);
    if (result != RC_OK)
        return result;
    if (received == 0)
        return RC_OK;
    if (!isFramed(buffers.receive, received))
        return RC_TRANSPORT_ERROR;
    uint32_t replyLength = 0;
    UnstuffFrame(buffers.receive, received, buffers.reply, replyLength);
    reply.assign(buffers.reply, buffers.reply + replyLength);
    return RC_OK;
}

// ---- family slots -------------------------------------------------------------------

int JxKYRCommand::WriteParam(uint16_t, uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRCommand::ReadParams(uint16_t, uint16_t, std::vector<uint8_t> &) { return RC_NOT_SUPPORTED; }
int JxKYRCommand::SelectParamPage(uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRCommand::SendTrigger() { return RC_NOT_SUPPORTED; }
int JxKYRCommand::ReadParamBlock(uint8_t, std::vector<uint8_t> &) { return RC_NOT_SUPPORTED; }
int JxKYRCommand::WriteParamList(const std::map<uint16_t, uint16_t> &, uint8_t) { return RC_NOT_SUPPORTED; }

int JxKYRCommand::ReadInfoBlock(std::vector<uint8_t> &data)
{
    static const uint8_t kPayload[] = {0x1F, 0x00, 0x00};
    return sendWithEcho(KYR_CMD_INFO_BLOCK, kPayload, sizeof kPayload, true, data);
}

// ---- requests ---------------------------------------------------------------------------

int JxKYRCommand::sendWithEcho(uint8_t code, const uint8_t *payload, uint32_t payloadLength, bool echoChecked,
                               std::vector<uint8_t> &data)
{
    data.clear();
    ReplyView reply;
    const int result = exchange(code, payload, payloadLength, nullptr, 0, reply);
    if (result != RC_OK)
        return result;
    if (reply.status != 0)
        return reply.status;
    if (reply.length < 2)
        return RC_REPLY_DATA_SHORT;
    if (echoChecked && payloadLength > 0 && reply.body[1] != payload[0])
        return RC_REPLY_COMMAND_MISMATCH;
    data.assign(reply.body + 2, reply.body + reply.length);
    return RC_OK;
}

int JxKYRCommand::sendForStatus(uint8_t code, const uint8_t *head, uint32_t headLength, const uint8_t *data,
                                uint32_t dataLength)
{
    ReplyView reply;
    const int result = exchange(code, head, headLength, data, dataLength, reply);
    return result != RC_OK ? result : reply.status;
}

int JxKYRCommand::writeBlock(uint8_t code, uint32_t address, uint16_t length, const uint8_t *data)
{
    if (length != 0 && data == nullptr)
        return RC_NOTHING_TO_WRITE;
    uint8_t header[kBlockHeaderSize];
    blockHeader(header, address, length);
    return sendForStatus(code, header, kBlockHeaderSize, data, length);
}

int JxKYRCommand::readBlock(uint8_t code, uint32_t address, uint16_t length, uint8_t *destination)
{
    uint8_t header[kBlockHeaderSize];
    blockHeader(header, address, length);
    ReplyView reply;
    const int result = exchange(code, header, kBlockHeaderSize, nullptr, 0, reply);
    if (result != RC_OK)
        return result;
    if (reply.status != 0)
        return reply.status;
    // A reply of another size than asked for is not our block: taking it
    // would leave zeros (or a stranger's bytes) where the registers go. So
    // the reply is unstuffed apart and copied once its size is known.
    if (reply.length != uint32_t(length) + 1)
        return RC_REPLY_DATA_SHORT;
    if (length != 0 && destination != nullptr)
        std::memcpy(destination, reply.body + 1, length);
    return RC_OK;
}

int JxKYRCommand::WriteMemory(uint32_t address, uint16_t length, const uint8_t *data)
{
    return writeBlock(KYR_CMD_WRITE_MEMORY, address, length, data);
}

int JxKYRCommand::WriteFlash(uint32_t address, uint16_t length, const uint8_t *data)
{
    return writeBlock(KYR_CMD_WRITE_FLASH, address, length, data);
}

int JxKYRCommand::ReadMemory(uint32_t address, uint16_t length, uint8_t *destination)
{
    return readBlock(KYR_CMD_READ_MEMORY, address, length, destination);
}

int JxKYRCommand::ReadFlash(uint32_t address, uint16_t length, uint8_t *destination)
{
    return readBlock(KYR_CMD_READ_FLASH, address, length, destination);
}

int JxKYRCommand::EraseFlash(uint32_t address, uint8_t kind)
{
    const uint8_t payload[8] = {uint8_t(address), uint8_t(address >> 8), uint8_t(address >> 16),
                                uint8_t(address >> 24), kind, 0, 0, 0};
    return sendForStatus(KYR_CMD_ERASE_FLASH, payload, sizeof payload);
}

int JxKYRCommand::QueryDeviceInfo(std::vector<uint8_t> &data)
{
    data.clear();
    ReplyView reply;
    const int result = exchange(KYR_CMD_DEVICE_INFO, nullptr, 0, nullptr, 0, reply);
    if (result != RC_OK)
        return result;
    if (reply.length != 0)
        data.assign(reply.body + 1, reply.body + reply.length);
    return reply.status;
}

int JxKYRCommand::ReadDeviceInfo(DeviceInfo &info)
{
    std::vector<uint8_t> data;
    const int result = QueryDeviceInfo(data);
    if (result < 0 || result > 255)
        return result; // no reply to take a record from
    info.fill(0);
    std::copy_n(data.begin(), std::min(data.size(), info.size()), info.begin());
    return result;
}

int JxKYRCommand::ResetDevice()
{
    return sendForStatus(KYR_CMD_RESET, nullptr, 0);
}

int JxKYRCommand::SetDeviceTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return SetDeviceTime(local);
}

int JxKYRCommand::SetDeviceTime(const std::tm &localTime)
{
    const int year = localTime.tm_year + 1900;
    const uint8_t payload[8] = {
        toBcd(year % 100),        toBcd(year / 100),    toBcd(localTime.tm_mon + 1), toBcd(localTime.tm_mday),
        toBcd(localTime.tm_hour), toBcd(localTime.tm_min), toBcd(localTime.tm_sec),  toBcd(localTime.tm_wday),
    };
    return sendForStatus(KYR_CMD_SET_TIME, payload, sizeof payload);
}

int JxKYRCommand::SetControlBits(uint8_t subCommand, uint8_t mask, uint8_t third, uint8_t value)
{
    const uint8_t payload[4] = {subCommand, mask, third, value};
    return sendForStatus(KYR_CMD_CONTROL_BITS, payload, sizeof payload);
}

int JxKYRCommand::GetNetworkInfo(std::vector<uint8_t> &data)
{
    static const uint8_t kPayload[] = {0x03, 0x00, 0x00};
    return sendWithEcho(KYR_CMD_NETWORK, kPayload, sizeof kPayload, true, data);
}

int JxKYRCommand::SetNetworkInfo(const std::string &ip, const std::string &mask, const std::string &gateway,
                                 int port)
{
    // A text that is no address must not reach the processor as some other
    // address (every field 0xFF would be a broadcast address).
    std::array<uint8_t, 4> ipBytes{}, maskBytes{}, gatewayBytes{};
    if (!ParseIPv4(ip, ipBytes) || !ParseIPv4(mask, maskBytes) || !ParseIPv4(gateway, gatewayBytes))
        return RC_BAD_IP_ADDRESS;

    std::vector<uint8_t> payload = {0x01, 0x0F, 0x00, 0x02};
    payload.insert(payload.end(), ipBytes.begin(), ipBytes.end());
    payload.insert(payload.end(), maskBytes.begin(), maskBytes.end());
    payload.insert(payload.end(), gatewayBytes.begin(), gatewayBytes.end());
    putLe16(payload, static_cast<uint16_t>(port));
    return sendForStatus(KYR_CMD_NETWORK, payload.data(), uint32_t(payload.size()));
}

int JxKYRCommand::SendSubCommand(uint8_t code, uint8_t inner, const uint8_t *payload, uint32_t payloadLength,
                                 std::vector<uint8_t> &data)
{
    data.clear();
    std::vector<uint8_t> request;
    if (!innerRequest(inner, payload, payloadLength, request))
        return RC_NOTHING_TO_WRITE;
    const bool echoChecked = !(code == KYR_CMD_TUNNEL && inner == kInnerW);
    return sendWithEcho(code, request.data(), uint32_t(request.size()), echoChecked, data);
}

int JxKYRCommand::SendTunnel(uint8_t inner, const uint8_t *payload, uint32_t payloadLength,
                             std::vector<uint8_t> &data)
{
    data.clear();
    std::vector<uint8_t> request;
    if (!innerRequest(inner, payload, payloadLength, request))
        return RC_NOTHING_TO_WRITE;
    const bool echoChecked = inner != kInnerW && inner != kInnerX;
    return sendWithEcho(KYR_CMD_TUNNEL, request.data(), uint32_t(request.size()), echoChecked, data);
}

int JxKYRCommand::ReadUnitVersion(uint8_t code, std::vector<uint8_t> &data)
{
    static const uint8_t kZeros[] = {0x00, 0x00, 0x00};
    return SendSubCommand(code, kVersionInner, kZeros, sizeof kZeros, data);
}

// ---- chunked transfers --------------------------------------------------------------------

void JxKYRCommand::startProgress(uint64_t total)
{
    StoreProgress(m_pPercent, 0.0f);
    StoreProgress(m_pSpeed, 0.0f);
    m_ullBytesDone = 0;
    m_ullBytesTotal = total;
}

void JxKYRCommand::endProgress()
{
    StoreProgress(m_pPercent, 0.0f);
    StoreProgress(m_pSpeed, 0.0f);
    m_ullBytesDone = 0;
    m_ullBytesTotal = 0;
}

std::chrono::steady_clock::time_point JxKYRCommand::pieceStart() const
{
    return m_ucProgress == 1 ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
}

void JxKYRCommand::reportPiece(uint64_t bytes, std::chrono::steady_clock::time_point start)
{
    if (m_ucProgress != 1)
        return;
    const int64_t elapsedMicroseconds = microsecondsSince(start);
    // A piece faster than the clock's resolution still has a finite speed.
    const double seconds = double(std::max<int64_t>(elapsedMicroseconds, 1)) / 1000000.0;
    const float speed = float((double(bytes) / 1048576.0) / seconds);
    m_ullBytesDone += bytes;
    const float percent =
        m_ullBytesTotal == 0 ? 0.0f : float(double(m_ullBytesDone) * 100.0 / double(m_ullBytesTotal));
    StoreProgress(m_pSpeed, speed);
    StoreProgress(m_pPercent, percent);
    if (m_pPercent != nullptr && m_pSpeed != nullptr)
        DebugLine("上传字节数百分比" + ProgressNumber(percent) + "%   速度" + ProgressNumber(speed));
}

int JxKYRCommand::transferChunked(uint8_t code, bool write, uint32_t chunk, uint32_t address, uint32_t total,
                                  const uint8_t *source, uint8_t *destination)
{
    startProgress(total);
    if (total == 0) {
        endProgress();
        return RC_OK;
    }
    if (write ? source == nullptr : destination == nullptr) {
        endProgress();
        return RC_NOTHING_TO_WRITE;
    }
    // A written piece goes out in one frame whatever its bytes (every byte
    // may need an escape) together with the block header; a read piece must
    // come back in a reply frame that can be unstuffed, whatever chunk size a
    // model file asks for. A chunk of 0 would never finish.
    const uint32_t largest = write ? LargestSafePayload() - kBlockHeaderSize : kMaxSafeBlockReadChunk;
    chunk = std::min(std::max<uint32_t>(chunk, 1), largest);

    uint32_t remaining = total;
    uint32_t piece = std::min(chunk, total);
    uint32_t offset = 0;
    int result = RC_OK;
    for (;;) {
        const auto start = pieceStart();
        result = write ? writeBlock(code, address, uint16_t(piece), source + offset)
                       : readBlock(code, address, uint16_t(piece), destination + offset);
        reportPiece(piece, start);
        if (result != RC_OK)
            break;
        SleepMs(kPiecePauseMs);
        if (remaining == piece)
            break;
        address += piece;
        offset += piece;
        remaining -= piece;
        piece = std::min(piece, remaining);
    }
    endProgress();
    return result;
}

int JxKYRCommand::WriteMemoryChunked(uint32_t chunk, uint32_t address, uint32_t total, const uint8_t *data)
{
    return transferChunked(KYR_CMD_WRITE_MEMORY, true, chunk, address, total, data, nullptr);
}

int JxKYRCommand::ReadMemoryChunked(uint32_t chunk, uint32_t address, uint32_t total, uint8_t *buffer)
{
    return transferChunked(KYR_CMD_READ_MEMORY, false, chunk, address, total, nullptr, buffer);
}

int JxKYRCommand::WriteFlashChunked(uint32_t chunk, uint32_t address, uint32_t total, const uint8_t *data)
{
    return transferChunked(KYR_CMD_WRITE_FLASH, true, chunk, address, total, data, nullptr);
}

int JxKYRCommand::ReadFlashChunked(uint32_t chunk, uint32_t address, uint32_t total, uint8_t *buffer)
{
    return transferChunked(KYR_CMD_READ_FLASH, false, chunk, address, total, nullptr, buffer);
}

int JxKYRCommand::EraseSectors(uint32_t address, uint32_t sectorCount)
{
    startProgress(uint64_t(sectorCount) * kSectorSize);
    int result = RC_OK;
    uint32_t remaining = sectorCount;
    while (remaining > 0) {
        // The largest erase whose alignment the address allows; only bits 12
        // to 15 matter, the start is a whole sector.
        uint8_t kind = KYR_ERASE_4K;
        uint32_t step = 1;
        if (remaining >= 16 && (address & 0xF000) == 0) {
            kind = KYR_ERASE_64K;
            step = 16;
        } else if (remaining >= 8 && (address & 0x7000) == 0) {
            kind = KYR_ERASE_32K;
            step = 8;
        }
        const auto start = pieceStart();
        result = EraseFlash(address, kind);
        reportPiece(uint64_t(step) * kSectorSize, start);
        if (result != RC_OK)
            break;
        SleepMs(kPiecePauseMs);
        if (remaining == step)
            break;
        address += step * kSectorSize;
        remaining -= step;
    }
    endProgress();
    return result;
}
