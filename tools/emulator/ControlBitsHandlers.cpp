// Control bits (0xA0): sub-command, mask, a third byte and the value. The
// emulator has nothing to switch; it records every request so tests can
// check what the host asked for (the apply command after register writes,
// the user-mode commit, actions).

#include "emulator/Device.h"

EMU_FEATURE(controlbits)
{
    device.setHandler(0xA0, [](emu::Device &d, const emu::Request &r) {
        if (r.payload.size() != 4)
            return emu::Reply::failed(emu::kStatusBadRequest);
        emu::ControlBitsRecord rec;
        rec.unit = r.unit;
        rec.subCommand = r.payload[0];
        rec.mask = r.payload[1];
        rec.third = r.payload[2];
        rec.value = r.payload[3];
        d.recordControlBits(rec);
        return emu::Reply::ok();
    });
}
