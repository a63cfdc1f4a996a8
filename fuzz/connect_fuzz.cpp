// The read that follows a connect, under a processor's answers: a controller
// of one of the shipped models (KYR-T32 of the fourth family, KYR-R20 of the
// second, KYR-D30 of the third) reads the processor's own limits into its
// model record, fits its records to them, then reads the parameter block,
// the user modes and the custom names - the steps of ReadKYRAll - from a
// function object whose device is the fuzzer (see FuzzPeer.h).
//
// Input: the function-set setup (operation = model: 0 T32, 1 R20, 2 D30),
// one detail byte (bit 0: read the limits even where the model does not
// ask for it), then the answers.
//
// What holds: whatever the processor claims, the controller's records stay
// within their bounds and everything the program then does with them short
// of sending them is safe (FuzzController.h); a limit the processor reports
// as 0 is not taken.

#include "FuzzController.h"
#include "FuzzPeer.h"

#include "JxCore/JxKYRFamily.h"
#include "JxCore/Records/JxKYRDeviceCaps.h"
#include "Protocol/JxDnFunc.h"
#include "Protocol/JxRwFunc.h"
#include "Protocol/JxZFunc.h"

#include <iostream>
#include <memory>

using namespace fuzz;

namespace {

struct Model
{
    int family;
    uint16_t type;
};

const Model kModels[] = {{KYR_PROTOCOL_Z, 27730}, {KYR_PROTOCOL_RW, 20752}, {KYR_PROTOCOL_DN, 21008}};

template <typename Func>
void readAll(const uint8_t *data, size_t size)
{
    FuncHarness<Func> h(data, size);
    const Model &model = kModels[h.setup.operation % 3];
    std::unique_ptr<JxKYRController> c = NewFamilyController(model.family, model.type, 0, false);
    FUZZ_CHECK(c != nullptr && c->DeviceCaps != nullptr);

    if (c->DeviceCaps->Enable_FunRAM || (h.detail & 1)) {
        note("ReadDeviceCaps", c->ReadDeviceCaps(&h.func));
        const JxKYRDeviceCaps &caps = *c->DeviceCaps;
        FUZZ_CHECK(caps.Range_LED_W_Min >= 1 && caps.Range_LED_H_Min >= 1);
        FUZZ_CHECK(caps.Range_User_Count <= KYR_MAX_USER_MODES);
    }
    c->AdaptToCaps();
    note("ReadKYRParas", c->ReadKYRParas(&h.func));
    note("ReadUserModes", c->ReadUserModes(&h.func));
    note("ReadKYRCustNames", c->ReadKYRCustNames(&h.func));
    useControllerRecords(*c);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = [] {
        std::clog.setstate(std::ios::failbit);
        useShippedModels();
        return true;
    }();
    (void)ready;
    if (size == 0)
        return 0;
    // The function set is the model's family's: the first byte is the setup's
    // operation.
    switch (data[0] % 3) {
    case 0: readAll<JxZFunc>(data, size); break;
    case 1: readAll<JxRwFunc>(data, size); break;
    default: readAll<JxDnFunc>(data, size); break;
    }
    return 0;
}
