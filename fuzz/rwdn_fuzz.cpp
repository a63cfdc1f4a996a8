// The second and third families under device replies: the capability block
// at 0x800 of both function sets, and the parameter tunnel of both command
// sets (parameter reads, block reads, writes, page select, trigger, lists).

#include "FuzzPeer.h"

#include "Protocol/JxDnCommand.h"
#include "Protocol/JxDnFunc.h"
#include "Protocol/JxRwCommand.h"
#include "Protocol/JxRwFunc.h"
#include "Protocol/Common/ResultCodes.h"

#include <algorithm>
#include <map>
#include <memory>

using namespace fuzz;

namespace {

void capabilities(JxKYRFunc &func)
{
    CapabilityBlock block;
    block.fill(0xEE);
    if (note("ReadCapabilities", func.ReadCapabilities(block)) != RC_OK)
        FUZZ_CHECK(std::all_of(block.begin(), block.end(), [](uint8_t b) { return b == 0xEE; }));
}

void tunnel(JxKYRCommand &cmd, FuzzInput &in, uint8_t which)
{
    std::vector<uint8_t> data{1, 2, 3};
    switch (which % 6) {
    case 0: {
        const uint16_t first = in.u16() % 300;
        const int rc = note("ReadParams", cmd.ReadParams(first, in.u16(), data));
        if (rc == RC_NOT_SUPPORTED)
            FUZZ_CHECK(first >= kParamDirectKeys && data.empty());
        break;
    }
    case 1: {
        const int rc = note("ReadParamBlock", cmd.ReadParamBlock(in.byte(), data));
        if (rc != RC_OK && rc != RC_REPLY_INDEX_MISMATCH)
            FUZZ_CHECK(data.empty());
        break;
    }
    case 2: {
        const uint16_t key = in.u16() % 600;
        note("WriteParam", cmd.WriteParam(key, in.u16()));
        break;
    }
    case 3:
        note("SelectParamPage", cmd.SelectParamPage(in.u16()));
        note("SendTrigger", cmd.SendTrigger());
        break;
    case 4: {
        std::map<uint16_t, uint16_t> params;
        for (uint8_t n = in.byte() % 8; n > 0; --n) {
            const uint16_t key = in.u16() % 600;
            params[key] = in.u16();
        }
        note("WriteParamList", cmd.WriteParamList(params, in.byte()));
        break;
    }
    default:
        note("ReadUnitVersion", cmd.ReadUnitVersion(in.byte(), data));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    noWaits();
    FuzzInput in(data, size);
    const FuncSetup setup = readFuncSetup(in);
    const uint8_t detail = in.byte();
    auto *peer = new FuzzPeer(in, setup.peerType);
    const bool third = (setup.operation & 1) != 0;
    std::unique_ptr<JxKYRFunc> func;
    if (third)
        func = std::make_unique<JxDnFunc>(peer, setup.packetLength, setup.deviceAddress);
    else
        func = std::make_unique<JxRwFunc>(peer, setup.packetLength, setup.deviceAddress);
    attachProgress(*func, setup);

    if ((setup.operation & 2) == 0) {
        capabilities(*func);
        return 0;
    }
    std::unique_ptr<JxKYRCommand> cmd;
    if (third)
        cmd = std::make_unique<JxDnCommand>(peer);
    else
        cmd = std::make_unique<JxRwCommand>(peer);
    cmd->AddressMainUnit(setup.deviceAddress);
    tunnel(*cmd, in, detail);
    return 0;
}
