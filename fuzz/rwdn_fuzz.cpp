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

// Bit 0 of the operation: the third family; bit 1: the parameter tunnel
// instead of the capability block.
template <typename Func, typename Command>
void run(const uint8_t *data, size_t size)
{
    FuncHarness<Func> h(data, size);
    if ((h.setup.operation & 2) == 0) {
        capabilities(h.func);
        return;
    }
    Command cmd(h.peer);
    cmd.AddressMainUnit(h.setup.deviceAddress);
    tunnel(cmd, h.in, h.detail);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0 && (data[0] & 1))
        run<JxDnFunc, JxDnCommand>(data, size);
    else
        run<JxRwFunc, JxRwCommand>(data, size);
    return 0;
}
