// Control bits (0xA0): sub-command, mask, a third byte and the value. The
// emulator has nothing to switch; it records every request so tests can
// check what the host asked for (the apply command after register writes,
// the user-mode commit, actions).

#include "emulator/Device.h"

emu::Reply emu::handleControlBits(Device &device, const Request &request, ControlBitsRecord *recorded)
{
    if (request.payload.size() != 4)
        return Reply::failed(kStatusBadRequest);
    ControlBitsRecord rec;
    rec.unit = request.unit;
    rec.subCommand = request.payload[0];
    rec.mask = request.payload[1];
    rec.third = request.payload[2];
    rec.value = request.payload[3];
    device.recordControlBits(rec);
    if (recorded)
        *recorded = rec;
    return Reply::ok();
}

EMU_FEATURE(controlbits)
{
    device.setHandler(0xA0, [](emu::Device &d, const emu::Request &r) { return emu::handleControlBits(d, r); });
}
