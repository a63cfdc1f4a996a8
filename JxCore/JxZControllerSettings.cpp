// Single values of a fourth-family processor: the processor-wide settings
// (LCD language and brightness, key lock, WiFi hiding, test pattern), picture
// quality and colour temperature, sound and the audio window, the output
// switch and switching effect, the maintenance actions, the boot logo and the
// stored picture.
//
// Each setter sends one word that the caller has already put into the
// controller or its CurrentMode (JxZFunc follows every write with the apply
// command); the records are never changed on failure, except that a refused
// LCD language is replaced by the processor's own.

#include "JxCore/JxZController.h"

#include "JxCore/JxZOperation.h"
#include "Protocol/JxZFunc.h"
#include "Protocol/Common/RegularFile.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"
#include "Protocol/Common/TextCodec.h"

#include <array>
#include <iterator>
#include <limits>
#include <new>
#include <vector>

#include <unistd.h>

namespace {

// Settling times the processor needs after an action before it answers with
// its new state.
constexpr uint32_t kFactoryResetSettleMs = 500;
constexpr uint32_t kEdidResetSettleMs = 800;

// Large transfers (the boot logo, the stored picture) go in pieces of this size.
constexpr uint16_t kPicturePacketLength = 0x4000;

// The boot logo as a device file.
constexpr const char *kLogoFileName = "LOGO";
constexpr uint8_t kLogoFileType = 3;
constexpr uint8_t kFileWriteFlag = 1;

uint16_t bit0(bool on)
{
    return on ? 1 : 0;
}

// The window whose sound is output: Audio_Output when it names a window,
// else window 0; null without windows.
JxKYRWindow *audioWindow(JxKYRModeParas &mode, uint16_t &index)
{
    if (mode.m_vecWindow.empty())
        return nullptr;
    index = mode.GetWindow(mode.Audio_Output) ? mode.Audio_Output : 0;
    return mode.m_vecWindow[index].get();
}

// Audio_Output back to 0 when it names no window or a closed one.
void repairAudioOutput(JxKYRModeParas &mode)
{
    const JxKYRWindow *w = mode.GetWindow(mode.Audio_Output);
    if (!w || w->Window_Status == 0)
        mode.Audio_Output = 0;
}

// Reads a whole file; false when it cannot be opened or read, or is larger
// than a device file can be.
bool readWholeFile(const std::wstring &path, std::vector<uint8_t> &bytes)
{
    int fd = -1;
    uint64_t size = 0;
    if (OpenRegularFile(WideToUtf8(path), fd, &size) != RC_OK)
        return false;
    bool whole = size <= std::numeric_limits<uint32_t>::max();
    try {
        if (whole)
            bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc &) {
        whole = false;
    }
    whole = whole && ReadFileAt(fd, 0, bytes.data(), bytes.size());
    ::close(fd);
    return whole;
}

} // namespace

std::wstring JxZController::GetLOGOFileType()
{
    return L"png";
}

// ---- processor-wide settings -------------------------------------------------------------

int JxZController::SetLCDLanguage()
{
    return WithZFunc(*this, [this](JxZFunc &func) {
        const uint16_t mask = DeviceCaps ? DeviceCaps->Range_LCD_LanType : 0;
        if (LCDLanguage < 16 && (mask >> LCDLanguage) & 1)
            return func.WriteSystemWord(kZLcdLanguageOffset, LCDLanguage);
        // A language the model does not offer is not sent; the record takes
        // the processor's own language instead.
        std::array<uint8_t, 8> words{};
        if (func.ReadSystemWords(words) == RC_OK)
            LCDLanguage = static_cast<uint16_t>(words[0] | (words[1] << 8));
        return RC_LCD_LANGUAGE;
    });
}

int JxZController::SetLCDBrightness()
{
    return WithZFunc(*this, [this](JxZFunc &func) { return func.WriteSystemWord(kZLcdBrightnessOffset, LCDBrightness); });
}

int JxZController::SetKeyboardLock()
{
    return WithZFunc(*this, [this](JxZFunc &func) { return func.WriteSystemWord(kZKeyLockOffset, bit0(Keyboard_Lock)); });
}

int JxZController::SetWIFIHide()
{
    return WithZFunc(*this, [this](JxZFunc &func) { return func.WriteSystemWord(kZWifiHideOffset, bit0(WIFI_Hide)); });
}

int JxZController::SetTestPattern()
{
    return WithZFunc(*this, [this](JxZFunc &func) { return func.WriteCommandWord(kZTestPatternOffset, TestPattern); });
}

// ---- picture and colour temperature ------------------------------------------------------

namespace {

// One picture word of CurrentMode at its register.
int writePictureWord(JxZController &c, uint16_t offset, uint16_t JxKYRModeParas::*field)
{
    return WithZFunc(c, [&c, offset, field](JxZFunc &func) {
        return func.WritePictureWord(offset, (*c.CurrentMode).*field);
    });
}

int writeSwitchWord(JxZController &c, uint16_t offset, uint16_t JxKYRModeParas::*field)
{
    return WithZFunc(c, [&c, offset, field](JxZFunc &func) {
        return func.WriteSwitchWord(offset, (*c.CurrentMode).*field);
    });
}

} // namespace

int JxZController::SetBrightness() { return writePictureWord(*this, kZBrightnessOffset, &JxKYRModeParas::Birghtness); }
int JxZController::SetContrast() { return writePictureWord(*this, kZContrastOffset, &JxKYRModeParas::Contrast); }
int JxZController::SetSharpness() { return writePictureWord(*this, kZSharpnessOffset, &JxKYRModeParas::Sharpness); }
int JxZController::SetSaturation() { return writePictureWord(*this, kZSaturationOffset, &JxKYRModeParas::Saturation); }
int JxZController::SetColorTempType()
{
    return writePictureWord(*this, kZColorTempTypeOffset, &JxKYRModeParas::ColorTemp_Type);
}
int JxZController::SetColorTempR() { return writePictureWord(*this, kZColorTempROffset, &JxKYRModeParas::ColorTemp_R); }
int JxZController::SetColorTempG() { return writePictureWord(*this, kZColorTempGOffset, &JxKYRModeParas::ColorTemp_G); }
int JxZController::SetColorTempB() { return writePictureWord(*this, kZColorTempBOffset, &JxKYRModeParas::ColorTemp_B); }

// The family's processors have no dynamic-contrast register.
int JxZController::SetDyContrast()
{
    return RC_NOT_SUPPORTED;
}

int JxZController::SetOutputStatus()
{
    return writeSwitchWord(*this, kZOutputSwitchOffset, &JxKYRModeParas::Output_Status);
}

int JxZController::SetSwitchEffect()
{
    return writeSwitchWord(*this, kZSwitchEffectOffset, &JxKYRModeParas::SwitchEffect);
}

// ---- sound -------------------------------------------------------------------------------

int JxZController::SetAudioVolume()
{
    if (!Connected)
        return RC_NOT_CONNECTED;
    uint16_t index = 0;
    const JxKYRWindow *window = audioWindow(*CurrentMode, index);
    if (!window)
        return RC_OK;   // no window, no sound register
    const uint16_t word = WindowAudioWord(*window);
    return WithZFunc(*this, [index, word](JxZFunc &func) { return func.WriteWindowWord(index, kZWindowAudioOffset, word); });
}

int JxZController::SetAudioWindow()
{
    if (!Connected)
        return RC_NOT_CONNECTED;
    JxKYRModeParas &mode = *CurrentMode;
    repairAudioOutput(mode);
    if (mode.m_vecWindow.empty())
        return RC_OK;
    return writeSwitchWord(*this, kZAudioWindowOffset, &JxKYRModeParas::Audio_Output);
}

void JxZController::SetCurAudio(bool status, uint16_t volume)
{
    if (!CurrentMode)
        return;
    JxKYRModeParas &mode = *CurrentMode;
    const JxKYRWindow *named = mode.GetWindow(mode.Audio_Output);
    if (named && named->Window_Status == 0)
        mode.Audio_Output = 0;
    uint16_t index = 0;
    JxKYRWindow *window = audioWindow(mode, index);
    if (!window) {
        mode.Audio_Status = status;
        mode.Audio_Volume = volume;
        return;
    }
    window->Window_AudioStatus = status;
    window->Window_AudioVolume = volume;
}

bool JxZController::SetCurAudioWindow(uint16_t &winIndex, bool &status, uint16_t &volume)
{
    if (!CurrentMode)
        return false;
    JxKYRModeParas &mode = *CurrentMode;
    const JxKYRWindow *chosen = mode.GetWindow(winIndex);
    if (chosen && chosen->Window_Status == 1)
        mode.Audio_Output = winIndex;
    else
        winIndex = mode.Audio_Output = 0;
    if (mode.m_vecWindow.empty()) {
        status = mode.Audio_Status;
        volume = mode.Audio_Volume;
        return false;
    }
    const JxKYRWindow &window = *mode.m_vecWindow[winIndex];
    status = window.Window_AudioStatus;
    volume = window.Window_AudioVolume;
    return true;
}

// ---- actions -----------------------------------------------------------------------------

namespace {

// An action, a pause for the processor to settle, then the parameter block
// read back (whatever the action gave).
int actionThenReread(JxZController &c, int (JxKYRFunc::*action)(), uint32_t settleMs)
{
    return WriteAndReread(c, [action, settleMs](JxZFunc &func) {
        const int rc = (func.*action)();
        if (settleMs)
            SleepMs(settleMs);
        return rc;
    });
}

int action(JxZController &c, int (JxKYRFunc::*run)())
{
    return WithZFunc(c, [run](JxZFunc &func) { return (func.*run)(); });
}

} // namespace

int JxZController::FactoryResetDSP()
{
    return actionThenReread(*this, &JxKYRFunc::FactoryReset, kFactoryResetSettleMs);
}

int JxZController::SwitchCastDevice()
{
    return actionThenReread(*this, &JxKYRFunc::SwitchCastDevice, 0);
}

int JxZController::ResetEDID()
{
    return actionThenReread(*this, &JxKYRFunc::ResetEdid, kEdidResetSettleMs);
}

int JxZController::ResetPicQuality()
{
    // The defaults are read back only when the processor took the action.
    return WithZFunc(*this, [this](JxZFunc &func) {
        const int rc = func.ResetPictureQuality();
        if (rc == RC_OK)
            ReadKYRParas(&func);
        return rc;
    });
}

int JxZController::WriteVGADDC()
{
    return action(*this, &JxKYRFunc::WriteVgaDdc);
}

int JxZController::CorrectVGAADC()
{
    return action(*this, &JxKYRFunc::CalibrateVgaAdc);
}

// ---- boot logo and stored picture --------------------------------------------------------

int JxZController::WriteLOGO(LogoLimits limits)
{
    if (!Connected)
        return RC_NOT_CONNECTED;
    const int checked = CheckLOGOFile(LogoPath, limits);
    if (checked != RC_OK)
        return checked;
    std::vector<uint8_t> bytes;
    if (!readWholeFile(LogoPath, bytes))
        return RC_FILE_OPEN_FAILED;

    std::unique_ptr<JxZFunc> func;
    const int rc = OpenZFunc(func, kPicturePacketLength);
    if (rc != RC_OK)
        return rc;
    StoreProgress(&Progress.stage, STEP_WRITE_LOGO);
    func->SetProgressFlag(true);
    return func->WriteFile(kLogoFileName, kLogoFileType, static_cast<uint32_t>(bytes.size()), bytes.data(),
                           kFileWriteFlag);
}

int JxZController::ReadDeviceImage(uint16_t &first, uint16_t &second, uint8_t &type, uint8_t *buffer, int &length)
{
    // length: in, what buffer holds (the picture must fit it); out, the
    // picture's length. A picture that does not fit is refused (5101) before
    // it is read.
    const uint32_t capacity = buffer && length > 0 ? static_cast<uint32_t>(length) : 0;
    std::unique_ptr<JxZFunc> func;
    const int rc = OpenZFunc(func, kPicturePacketLength);
    if (rc != RC_OK)
        return rc;
    func->SetProgressFlag(true);
    ZLcdHeader header{};
    uint32_t pictureLength = capacity;
    const int read = func->ReadLcdImage(header, buffer, pictureLength);
    if (read != RC_OK)
        return read;
    first = static_cast<uint16_t>(header[2] | (header[3] << 8));
    second = static_cast<uint16_t>(header[4] | (header[5] << 8));
    type = header[11];
    length = static_cast<int>(pictureLength);
    return RC_OK;
}
