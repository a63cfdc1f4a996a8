#pragma once
// The processor of the user-mode tests (fixtures/mainwindow/uiu8.txt, model
// UIU-8: four user-mode slots, the second and the fourth stored, the fourth
// last recalled) and a connected controller that has read its parameters and
// user modes, as the connect leaves it.

#include "ui/support/WindowTests.h"

#include <memory>

namespace uitest {

constexpr uint16_t kUiu8Type = 32108;
constexpr const char kUiu8Fixture[] = "mainwindow/uiu8.txt";

// Register r of the setup stored in user-mode slot n.
constexpr uint32_t slotRegister(uint16_t n, uint32_t r)
{
    return 0x1000u * (n + 1u) + 2u + (r - 0x380u);
}

// The user-mode slots read into the controller's user-mode list.
inline bool readUserModes(JxZController &controller)
{
    std::unique_ptr<JxZFunc> func;
    return controller.OpenZFunc(func) == RC_OK && controller.ReadUserModes(func.get()) == RC_OK;
}

struct UserModeBench
{
    EmulatedProcessor processor;
    std::unique_ptr<JxZController> controller;

    emu::Device &dev() { return processor.dev(); }

    // In init: a fresh processor and a controller that read it whole.
    bool start()
    {
        if (!processor.start(kUiu8Fixture))
            return false;
        controller = processor.connect(kUiu8Type);
        if (!controller || !readUserModes(*controller))
            return false;
        dev().clearLog();
        return true;
    }

    void stop()
    {
        controller.reset();
        processor.stop();
    }

    // The setup stored in user mode `index`, decoded (owned by the caller).
    std::unique_ptr<JxKYRModeParas> decoded(uint16_t index)
    {
        bool valid = false;
        JxKYRModeParas *paras = nullptr;
        const int rc = controller->GetKYRUserModeParas(index, valid, paras);
        std::unique_ptr<JxKYRModeParas> owned(paras);
        return rc == RC_OK && valid ? std::move(owned) : nullptr;
    }
};

} // namespace uitest
