/*
 * Builds the byte payloads of parameter requests and sends each through the inherited SendTunnel
 * under one inner command byte. The encoders and the two read requests are free functions that
 * take any JxKYRCommand, so they can be called without a JxRwCommand; the member functions only
 * choose the inner byte, encode the data and return the tunnel's result. Keys 256..511 go behind a
 * single escape prefix, and keys of 512 or more cannot be encoded.
 */
#include "Protocol/JxRwCommand.h"

#include "Protocol/Common/ResultCodes.h"

namespace {

// Keys 256..511 follow this escape, as their low byte.
constexpr uint8_t kParamEscape[] = {0xFE, 0x01, 0x00};

// Appends key byte, value low byte, value high byte; the caller has already reduced the key to its
// low byte.
void putEntry(std::vector<uint8_t> &out, uint8_t key, uint16_t value)
{
    out.push_back(key);
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

} // namespace

std::vector<uint8_t> EncodeParamEntry(uint16_t key, uint16_t value)
{
    std::vector<uint8_t> out;
    if (key >= kParamKeyLimit)
        return out;
    // Key 300 (0x12C) with value 0x1234 gives FE 01 00 2C 34 12, while key 200 gives C8 34 12.
    if (key >= kParamDirectKeys)
        out.assign(std::begin(kParamEscape), std::end(kParamEscape));
    putEntry(out, static_cast<uint8_t>(key), value);
    return out;
}

std::vector<uint8_t> EncodeParamList(const std::map<uint16_t, uint16_t> &params)
{
    std::vector<uint8_t> direct;
    std::vector<uint8_t> escaped;
    // The map iterates in ascending key order, so both parts stay sorted and all escaped keys
    // share one prefix; keys of 512 or more are skipped silently.
    for (const auto &entry : params) {
        if (entry.first < kParamDirectKeys)
            putEntry(direct, static_cast<uint8_t>(entry.first), entry.second);
        else if (entry.first < kParamKeyLimit)
            putEntry(escaped, static_cast<uint8_t>(entry.first), entry.second);
    }
    if (!escaped.empty()) {
        direct.insert(direct.end(), std::begin(kParamEscape), std::end(kParamEscape));
        direct.insert(direct.end(), escaped.begin(), escaped.end());
    }
    return direct;
}

uint8_t ParamReadCount(uint16_t firstKey, uint16_t count)
{
    // The count is clamped so the read stops at key 255: first key 250 with count 10 gives 6, and
    // first key 0 with count 256 gives 256, which wraps to 0 as a byte.
    if (uint32_t(firstKey) + count < kParamDirectKeys)
        return static_cast<uint8_t>(count);
    return static_cast<uint8_t>(kParamDirectKeys - firstKey);
}

int TunnelReadParams(JxKYRCommand &cmd, uint16_t firstKey, uint16_t count, std::vector<uint8_t> &data)
{
    data.clear();
    if (firstKey >= kParamDirectKeys)
        return RC_NOT_SUPPORTED;
    const uint8_t payload[3] = {static_cast<uint8_t>(firstKey), ParamReadCount(firstKey, count), 0x00};
    return cmd.SendTunnel(kParamInnerRead, payload, sizeof payload, data);
}

int TunnelReadParamBlock(JxKYRCommand &cmd, uint8_t index, std::vector<uint8_t> &data)
{
    std::vector<uint8_t> reply;
    const int result = cmd.SendTunnel(kParamInnerBlock, &index, 1, reply);
    data.clear();
    if (result != RC_OK)
        return result;
    if (reply.empty())
        return RC_REPLY_INDEX_MISMATCH;
    // The bytes after the echoed index are kept even when the index differs, so the caller gets
    // the data together with the mismatch code.
    data.assign(reply.begin() + 1, reply.end());
    return reply[0] == index ? RC_OK : RC_REPLY_INDEX_MISMATCH;
}

JxRwCommand::JxRwCommand(JxPeer *peer) : JxKYRCommand(peer) {}

JxRwCommand::~JxRwCommand() = default;

int JxRwCommand::WriteParam(uint16_t key, uint16_t value)
{
    const std::vector<uint8_t> entry = EncodeParamEntry(key, value);
    // An empty entry only comes from keys of 512 or more.
    if (entry.empty())
        return RC_NOT_SUPPORTED;
    std::vector<uint8_t> reply;
    return SendTunnel(kParamInnerWrite, entry.data(), uint32_t(entry.size()), reply);
}

int JxRwCommand::ReadParams(uint16_t firstKey, uint16_t count, std::vector<uint8_t> &data)
{
    return TunnelReadParams(*this, firstKey, count, data);
}

int JxRwCommand::SelectParamPage(uint16_t page)
{
    const uint8_t payload[2] = {static_cast<uint8_t>(page), static_cast<uint8_t>(page >> 8)};
    std::vector<uint8_t> reply;
    return SendTunnel(kParamInnerPage, payload, sizeof payload, reply);
}

int JxRwCommand::SendTrigger()
{
    std::vector<uint8_t> reply;
    return SendTunnel(kParamInnerTrigger, nullptr, 0, reply);
}

int JxRwCommand::ReadParamBlock(uint8_t index, std::vector<uint8_t> &data)
{
    return TunnelReadParamBlock(*this, index, data);
}

int JxRwCommand::WriteParamList(const std::map<uint16_t, uint16_t> &params, uint8_t flag)
{
    // An empty map returns success without any exchange.
    if (params.empty())
        return RC_OK;
    const std::vector<uint8_t> list = EncodeParamList(params);
    std::vector<uint8_t> reply;
    return SendTunnel(flag == 1 ? kParamInnerListSave : kParamInnerList, list.data(), uint32_t(list.size()), reply);
}

int JxRwCommand::ReservedOp()
{
    return RC_NOT_SUPPORTED;
}
