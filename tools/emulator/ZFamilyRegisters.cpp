// Fourth-family parameter registers: writes taken over on the apply command,
// the processor's corrections at apply, and live input signals. See ZFamily.h.

#include "emulator/Wire.h"
#include "emulator/ZFamily.h"

#include <utility>

namespace emu {
namespace {

constexpr uint8_t kCmdWriteMemory = 0x60;
constexpr uint8_t kCmdControlBits = 0xA0;
constexpr size_t kBlockHeader = 8;
constexpr uint8_t kApplySub = 11;
constexpr uint8_t kApplyBit = 0x02;

struct HeldWrite
{
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
};

struct RegisterState
{
    bool strict = false;
    std::vector<HeldWrite> held;   // in the order they arrived
    ApplyCorrection correction;
};

RegisterState &registerState(Device &d)
{
    return d.state<RegisterState>();
}

// The register write of the memory feature, wrapped: in strict mode a
// well-formed write into the parameter registers is held for the apply.
Handler holdingWrite(Handler previous)
{
    return [previous](Device &d, const Request &r) {
        RegisterState &st = registerState(d);
        const std::vector<uint8_t> &p = r.payload;
        if (st.strict && p.size() >= kBlockHeader && p.size() == kBlockHeader + wire::le16(p.data() + 4)) {
            const uint32_t address = wire::le32(p.data());
            if (address < kParameterSpaceEnd) {
                st.held.push_back(HeldWrite{address, std::vector<uint8_t>(p.begin() + kBlockHeader, p.end())});
                return Reply::ok();
            }
        }
        return previous ? previous(d, r) : Reply::failed(kStatusUnknownCommand);
    };
}

// The control-bits handler in force (it records the request and may switch
// other features), wrapped: an accepted apply takes over the held writes and
// runs the correction.
Handler applyingControlBits(Handler previous)
{
    return [previous](Device &d, const Request &r) {
        Reply reply = previous ? previous(d, r) : handleControlBits(d, r);
        const std::vector<uint8_t> &p = r.payload;
        const bool apply = p.size() == 4 && p[0] == kApplySub && (p[1] & kApplyBit) && (p[3] & kApplyBit);
        if (!reply.send || reply.status != kStatusOk || !apply)
            return reply;
        RegisterState &st = registerState(d);
        std::vector<HeldWrite> held;
        held.swap(st.held);
        for (const HeldWrite &w : held)
            d.writeRegisters(w.address, w.bytes);
        if (st.correction)
            st.correction(d);
        return reply;
    };
}

} // namespace

void setStrictApply(Device &device, bool on)
{
    auto guard = device.lock();
    RegisterState &st = registerState(device);
    st.strict = on;
    if (!on)
        st.held.clear();
}

bool strictApply(Device &device)
{
    auto guard = device.lock();
    return registerState(device).strict;
}

size_t pendingRegisterBytes(Device &device)
{
    auto guard = device.lock();
    size_t n = 0;
    for (const HeldWrite &w : registerState(device).held)
        n += w.bytes.size();
    return n;
}

void setApplyCorrection(Device &device, ApplyCorrection correction)
{
    auto guard = device.lock();
    registerState(device).correction = std::move(correction);
}

bool setLiveSignal(Device &device, uint16_t sourceId, uint16_t width, uint16_t height, uint16_t rate)
{
    if (sourceId >= kLiveSignalCount)
        return false;
    std::vector<uint8_t> bytes;
    wire::putLe16(bytes, width);
    wire::putLe16(bytes, height);
    wire::putLe16(bytes, rate);
    device.writeRegisters(kLiveSignalsAddress + 6u * sourceId, bytes);
    return true;
}

} // namespace emu

// Named to install after the memory, control-bits and card-flash features,
// whose write and 0xA0 handlers it wraps.
EMU_FEATURE(zregisters)
{
    using namespace emu;
    device.setHandler(kCmdWriteMemory, holdingWrite(device.handler(kCmdWriteMemory)));
    device.setHandler(kCmdControlBits, applyingControlBits(device.handler(kCmdControlBits)));

    device.addFixtureKeyword("signal", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        unsigned long v[4] = {};
        bool ok = args.size() == 4 && parseFixtureNumber(args[0], kLiveSignalCount - 1, v[0]);
        for (size_t i = 1; ok && i < 4; ++i)
            ok = parseFixtureNumber(args[i], 0xFFFF, v[i]);
        if (!ok) {
            error = "needs a Source_ID 0.." + std::to_string(kLiveSignalCount - 1) + ", width, height and rate";
            return false;
        }
        return setLiveSignal(d, uint16_t(v[0]), uint16_t(v[1]), uint16_t(v[2]), uint16_t(v[3]));
    });
    device.addFixtureKeyword("strictapply", [](Device &d, const std::vector<std::string> &args, std::string &error) {
        if (!args.empty()) {
            error = "takes no arguments";
            return false;
        }
        setStrictApply(d, true);
        return true;
    });
}
