/*
 * Runs a controller's records through the program's read paths and checks on the way the bounds
 * they must keep. It first requires a current mode and a device record, and caps the user modes,
 * outputs, windows and crops. It then decodes each stored user mode, queries every source and
 * window and the audio state, and builds a layout from the device record and the current mode. For
 * a JxZController only, that layout is copied into a copy of the mode and encoded into a parameter
 * block.
 */
#include "FuzzController.h"

#include "FuzzSupport.h"

#include "JxCore/JxZController.h"
#include "JxCore/Records/JxKYRRanges.h"
#include "JxCore/Records/JxKYRWinLayout.h"
#include "Protocol/Common/ResultCodes.h"

#include <memory>
#include <vector>

namespace fuzz {

void useControllerRecords(JxKYRController &c)
{
    FUZZ_CHECK(c.CurrentMode != nullptr && c.DeviceCaps != nullptr);
    FUZZ_CHECK(c.UserModes.size() <= KYR_MAX_USER_MODES);
    JxKYRModeParas *p = c.CurrentMode.get();
    FUZZ_CHECK(p->m_vecOutput.size() <= 16 && p->m_vecWindow.size() <= 16 && p->m_vecCrop.size() <= 64);

    for (uint16_t i = 0; i < c.UserModes.size(); ++i) {
        bool valid = false;
        JxKYRModeParas *paras = nullptr;
        note("GetKYRUserModeParas", c.GetKYRUserModeParas(i, valid, paras));
        // Owns the returned set so it is freed on each pass; a set returned while valid stays
        // false fails the check.
        std::unique_ptr<JxKYRModeParas> owned(paras);
        FUZZ_CHECK(!owned || valid);
    }
    for (const auto &s : p->m_vecSource)
        c.GetSourceCropList(s->Source_ID);
    for (uint16_t w = 0; w < p->m_vecWindow.size(); ++w) {
        bool present = false;
        SignalInfo signal;
        c.GetWinSignal(w, present, signal);
        uint16_t source = 0;
        c.GetWindowSource(&p, w, source);
    }
    bool audio = false;
    uint16_t volume = 0, audioWindow = 0;
    c.GetCurAudio(audio, volume);
    c.GetCurAudioWindow(audioWindow);

    JxKYRWinLayout layout(c.DeviceCaps.get(), p);
    layout.Reset();
    if (auto *z = dynamic_cast<JxZController *>(&c)) {
        JxKYRModeParas copy(p);
        JxKYRModeParas *q = &copy;
        z->CopyLayoutToParas(&q, &layout);
        std::vector<uint8_t> block(kZParamBlockSize, 0xEE);
        FUZZ_CHECK(z->EncodeRegisterImage(kZParamBlockAddress, q, uint16_t(block.size()), block.data()) == RC_OK);
    }
}

} // namespace fuzz
