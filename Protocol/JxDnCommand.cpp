/*
 * Builds this family's parameter writes on the inherited tunnel. Each write payload is one leading
 * byte followed by the encoded entry or list, sent as an inner write; the reply vector is local,
 * so callers get only the result code. Page select and trigger are plain single writes, and reads
 * go straight to the shared tunnel helpers.
 */
#include "Protocol/JxDnCommand.h"

#include "Protocol/Common/ResultCodes.h"

JxDnCommand::JxDnCommand(JxPeer *peer) : JxKYRCommand(peer) {}

JxDnCommand::~JxDnCommand() = default;

int JxDnCommand::WriteParam(uint16_t key, uint16_t value)
{
    const std::vector<uint8_t> entry = EncodeParamEntry(key, value);
    if (entry.empty())
        return RC_NOT_SUPPORTED;
    std::vector<uint8_t> payload;
    // Room for the leading byte plus the entry, so joining them never regrows the buffer.
    payload.reserve(1 + entry.size());
    payload.push_back(kDnWriteSaved);
    payload.insert(payload.end(), entry.begin(), entry.end());
    std::vector<uint8_t> reply;
    return SendTunnel(kParamInnerWrite, payload.data(), uint32_t(payload.size()), reply);
}

int JxDnCommand::ReadParams(uint16_t firstKey, uint16_t count, std::vector<uint8_t> &data)
{
    return TunnelReadParams(*this, firstKey, count, data);
}

int JxDnCommand::SelectParamPage(uint16_t page)
{
    return WriteParam(kDnPageKey, page);
}

int JxDnCommand::SendTrigger()
{
    return WriteParam(kDnTriggerKey, 1);
}

int JxDnCommand::ReadParamBlock(uint8_t index, std::vector<uint8_t> &data)
{
    return TunnelReadParamBlock(*this, index, data);
}

int JxDnCommand::WriteParamList(const std::map<uint16_t, uint16_t> &params, uint8_t flag)
{
    // Returning before encoding keeps an empty map from sending a bare leading byte.
    if (params.empty())
        return RC_OK;
    const std::vector<uint8_t> list = EncodeParamList(params);
    std::vector<uint8_t> payload;
    payload.reserve(1 + list.size());
    payload.push_back(flag != 0 ? kDnWriteSaved : kDnWriteUnsaved);
    payload.insert(payload.end(), list.begin(), list.end());
    std::vector<uint8_t> reply;
    return SendTunnel(kParamInnerWrite, payload.data(), uint32_t(payload.size()), reply);
}

int JxDnCommand::ReservedOp()
{
    return RC_NOT_SUPPORTED;
}
