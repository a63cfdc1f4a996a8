// Register block write (0x60) and read (0x61) on the device's sparse
// register store. Payload: 4-byte address, 2-byte length, two zero bytes,
// and for a write the data. Any unit answers; they share one store.

#include "emulator/Device.h"
#include "emulator/Wire.h"

namespace {

constexpr size_t kBlockHeader = 8;

emu::Reply writeMemory(emu::Device &device, const emu::Request &request)
{
    const std::vector<uint8_t> &p = request.payload;
    if (p.size() < kBlockHeader)
        return emu::Reply::failed(emu::kStatusBadRequest);
    const uint32_t address = emu::wire::le32(p.data());
    const size_t length = emu::wire::le16(p.data() + 4);
    // A length that disagrees with the data sent writes nothing: better to
    // refuse than to store half a block.
    if (p.size() != kBlockHeader + length)
        return emu::Reply::failed(emu::kStatusBadRequest);
    device.writeRegisters(address, std::vector<uint8_t>(p.begin() + kBlockHeader, p.end()));
    return emu::Reply::ok();
}

emu::Reply readMemory(emu::Device &device, const emu::Request &request)
{
    const std::vector<uint8_t> &p = request.payload;
    if (p.size() != kBlockHeader)
        return emu::Reply::failed(emu::kStatusBadRequest);
    const uint32_t address = emu::wire::le32(p.data());
    const size_t length = emu::wire::le16(p.data() + 4);
    if (length > emu::kMaxReplyData)
        return emu::Reply::failed(emu::kStatusBadRequest);
    return emu::Reply::ok(device.readRegisters(address, length));
}

} // namespace

EMU_FEATURE(memory)
{
    device.setHandler(0x60, writeMemory);
    device.setHandler(0x61, readMemory);
}
