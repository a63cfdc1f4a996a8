// Device information (0x82): every unit answers its own record, set with
// Device::setUnitInfo or the fixture's "info" lines.

#include "emulator/Device.h"

EMU_FEATURE(deviceinfo)
{
    device.setHandler(0x82, [](emu::Device &d, const emu::Request &r) {
        return emu::Reply::ok(d.unitInfo(r.unit));
    });
}
