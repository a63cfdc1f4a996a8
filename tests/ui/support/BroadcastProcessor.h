#pragma once
// The processor a start-up connect finds: the emulated KYR-T32 of
// tests/fixtures/emulator/zprocessor.txt, listening on the processor's UDP
// port for the program's broadcasts. Run it only in a network of its own.

#include "JxCore/JxKYRController.h"

#include "emulator/Emulator.h"
#include "support/TestSupport.h"

#include <memory>
#include <string>

namespace uitest {

// Null, with the reason in *why, when the fixture does not load or the port
// cannot be bound.
inline std::unique_ptr<emu::Emulator> BroadcastT32(std::string *why)
{
    auto emulator = std::make_unique<emu::Emulator>(1);
    std::string error;
    if (!emulator->device().loadFixture(testsupport::fixturePath("emulator/zprocessor.txt"), &error)) {
        *why = "the emulated processor did not load: " + error;
        return nullptr;
    }
    if (emulator->openUdp(kProcessorUdpPort) < 0) {
        *why = "the emulated processor cannot listen on the processor's UDP port";
        return nullptr;
    }
    return emulator;
}

} // namespace uitest
