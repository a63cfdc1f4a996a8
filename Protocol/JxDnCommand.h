#pragma once
// Command set of the third protocol family: the parameter tunnel of the
// second family (Protocol/JxRwCommand.h) with writes that carry a leading
// byte (C0, or 40 for an unsaved list) and page select and trigger
// expressed as parameter writes.

#include "Protocol/JxRwCommand.h"

// Leading bytes of the family's writes.
constexpr uint8_t kDnWriteSaved = 0xC0;
constexpr uint8_t kDnWriteUnsaved = 0x40;
// Parameters that select the page and trigger the taking of written values.
constexpr uint16_t kDnPageKey = 0x44;
constexpr uint16_t kDnTriggerKey = 0x4B;

class JxDnCommand : public JxKYRCommand
{
public:
    explicit JxDnCommand(JxPeer *peer);
    ~JxDnCommand() override;

    // Inner '1' with C0 and EncodeParamEntry; a key above 511 gives
    // RC_NOT_SUPPORTED (5008) and sends nothing.
    int WriteParam(uint16_t key, uint16_t value) override;
    // TunnelReadParams.
    int ReadParams(uint16_t firstKey, uint16_t count, std::vector<uint8_t> &data) override;
    // WriteParam(0x44, page).
    int SelectParamPage(uint16_t page) override;
    // WriteParam(0x4B, 1).
    int SendTrigger() override;
    // TunnelReadParamBlock.
    int ReadParamBlock(uint8_t index, std::vector<uint8_t> &data) override;
    // Inner '1' with C0 (flag not 0) or 40 (flag 0), then EncodeParamList. An
    // empty map sends nothing and gives 0.
    int WriteParamList(const std::map<uint16_t, uint16_t> &params, uint8_t flag) override;
    // Not offered: RC_NOT_SUPPORTED (5008).
    virtual int ReservedOp();
};
