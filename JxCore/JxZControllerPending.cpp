// Placeholders of fourth-family operations whose work is still to come.
// Each answers like the base class (or, for the family's own helpers, like an
// operation that is not offered); whoever fills one moves it into its own
// source and deletes it here.

#include "JxCore/JxZController.h"

#include "JxCore/Records/JxKYRWinLayout.h"
#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"

#include <utility>

// ---- window and layout operations -------------------------------------------

// filled by the window and layout operations
int JxZController::BindWindowSource(JxKYRModeParas **paras, uint16_t winIndex, uint16_t id, bool isCrop)
{
    return JxKYRController::BindWindowSource(paras, winIndex, id, isCrop);
}

// filled by the window and layout operations
int JxZController::SetWindowLayout()
{
    return JxKYRController::SetWindowLayout();
}

// filled by the window and layout operations
int JxZController::SetWinRecord(uint16_t winIndex)
{
    return JxKYRController::SetWinRecord(winIndex);
}

// filled by the window and layout operations
int JxZController::SetWinStatus(uint16_t winIndex)
{
    return JxKYRController::SetWinStatus(winIndex);
}

// filled by the window and layout operations
int JxZController::SetWinSource(uint16_t winIndex, uint16_t id, bool isCrop)
{
    return JxKYRController::SetWinSource(winIndex, id, isCrop);
}

// filled by the window and layout operations
int JxZController::SetWinRect(uint16_t winIndex)
{
    return JxKYRController::SetWinRect(winIndex);
}

// filled by the window and layout operations
int JxZController::SetWinRotation(uint16_t winIndex)
{
    return JxKYRController::SetWinRotation(winIndex);
}

// filled by the window and layout operations
int JxZController::SetWinTransparent(uint16_t winIndex)
{
    return JxKYRController::SetWinTransparent(winIndex);
}

// filled by the window and layout operations
int JxZController::SetWinHotSpare(uint16_t winIndex)
{
    return JxKYRController::SetWinHotSpare(winIndex);
}

// filled by the window and layout operations
int JxZController::SetWinBlackScreen(uint16_t winIndex)
{
    return JxKYRController::SetWinBlackScreen(winIndex);
}

// filled by the window and layout operations
int JxZController::SetWinStaticFrame(uint16_t winIndex)
{
    return JxKYRController::SetWinStaticFrame(winIndex);
}

// filled by the window and layout operations
int JxZController::SetWinLevels()
{
    return JxKYRController::SetWinLevels();
}

// filled by the window and layout operations
JxKYRWinLayout *JxZController::CreateLayout(const JxKYRModeParas *paras, JxKYRWinLayout *&layout)
{
    (void)paras;
    layout = nullptr;
    return nullptr;
}

// filled by the window and layout operations
void JxZController::CopyLayoutToParas(JxKYRModeParas **paras, const JxKYRWinLayout *layout)
{
    (void)paras;
    (void)layout;
}

// ---- sources, crops and EDID ------------------------------------------------

// filled by the sources, crops and EDID work
int JxZController::WriteCrop(JxKYRFunc *func, uint16_t cropIndex)
{
    return JxKYRController::WriteCrop(func, cropIndex);
}

// filled by the sources, crops and EDID work
int JxZController::SetSourceEDID(uint16_t sourceId)
{
    return JxKYRController::SetSourceEDID(sourceId);
}

// filled by the sources, crops and EDID work
int JxZController::AddCrop(uint16_t sourceId, uint16_t &cropIndex, uint16_t &cropId)
{
    return JxKYRController::AddCrop(sourceId, cropIndex, cropId);
}

// filled by the sources, crops and EDID work
int JxZController::DeleteCrop(uint16_t cropIndex)
{
    return JxKYRController::DeleteCrop(cropIndex);
}

// filled by the sources, crops and EDID work
int JxZController::SetCropStatus(uint16_t cropIndex)
{
    return JxKYRController::SetCropStatus(cropIndex);
}

// filled by the sources, crops and EDID work
int JxZController::SetCropRect(uint16_t cropIndex, CropRange_Info range)
{
    return JxKYRController::SetCropRect(cropIndex, range);
}

// filled by the sources, crops and EDID work
int JxZController::ModifyCrop(uint16_t cropIndex, CropRange_Info range)
{
    return JxKYRController::ModifyCrop(cropIndex, range);
}

// filled by the sources, crops and EDID work
int JxZController::AllocateCrop(uint16_t sourceId, uint16_t &cropIndex, uint16_t &cropId)
{
    (void)sourceId;
    (void)cropIndex;
    (void)cropId;
    return RC_NOT_SUPPORTED;
}

// filled by the sources, crops and EDID work
void JxZController::ClearCrop(uint16_t cropIndex)
{
    (void)cropIndex;
}

// filled by the sources, crops and EDID work
uint16_t JxZController::NextCropId(uint16_t sourceId)
{
    (void)sourceId;
    return 0;
}

// ---- user modes and custom names --------------------------------------------

// filled by the user modes and custom names work
int JxZController::WriteUserMode(JxKYRFunc *func, uint16_t index)
{
    return JxKYRController::WriteUserMode(func, index);
}

// filled by the user modes and custom names work
int JxZController::WriteUserModes(JxKYRFunc *func)
{
    return JxKYRController::WriteUserModes(func);
}

// filled by the user modes and custom names work
int JxZController::WriteKYRCustNames(JxKYRFunc *func)
{
    return JxKYRController::WriteKYRCustNames(func);
}

// filled by the user modes and custom names work
int JxZController::WriteKYRCustName(JxKYRFunc *func, int16_t kind, uint16_t index)
{
    return JxKYRController::WriteKYRCustName(func, kind, index);
}

// filled by the user modes and custom names work
int JxZController::DeleteUserMode(uint16_t index)
{
    return JxKYRController::DeleteUserMode(index);
}

// filled by the user modes and custom names work
int JxZController::DeleteUserModes(std::vector<uint16_t> indexes)
{
    return JxKYRController::DeleteUserModes(std::move(indexes));
}

// filled by the user modes and custom names work
int JxZController::ClearUserModes()
{
    return JxKYRController::ClearUserModes();
}

// filled by the user modes and custom names work
int JxZController::SaveUserMode(uint16_t index)
{
    return JxKYRController::SaveUserMode(index);
}

// filled by the user modes and custom names work
int JxZController::RecallUserMode(uint16_t index)
{
    return JxKYRController::RecallUserMode(index);
}

// ---- picture, audio and settings --------------------------------------------

// filled by the picture, audio and settings work
std::wstring JxZController::GetLOGOFileType()
{
    return JxKYRController::GetLOGOFileType();
}

// filled by the picture, audio and settings work
int JxZController::SetLCDLanguage()
{
    return JxKYRController::SetLCDLanguage();
}

// filled by the picture, audio and settings work
int JxZController::SetLCDBrightness()
{
    return JxKYRController::SetLCDBrightness();
}

// filled by the picture, audio and settings work
int JxZController::SetKeyboardLock()
{
    return JxKYRController::SetKeyboardLock();
}

// filled by the picture, audio and settings work
int JxZController::SetWIFIHide()
{
    return JxKYRController::SetWIFIHide();
}

// filled by the picture, audio and settings work
int JxZController::SetBrightness()
{
    return JxKYRController::SetBrightness();
}

// filled by the picture, audio and settings work
int JxZController::SetContrast()
{
    return JxKYRController::SetContrast();
}

// filled by the picture, audio and settings work
int JxZController::SetSharpness()
{
    return JxKYRController::SetSharpness();
}

// filled by the picture, audio and settings work
int JxZController::SetSaturation()
{
    return JxKYRController::SetSaturation();
}

// filled by the picture, audio and settings work
int JxZController::SetDyContrast()
{
    return JxKYRController::SetDyContrast();
}

// filled by the picture, audio and settings work
int JxZController::SetColorTempType()
{
    return JxKYRController::SetColorTempType();
}

// filled by the picture, audio and settings work
int JxZController::SetColorTempR()
{
    return JxKYRController::SetColorTempR();
}

// filled by the picture, audio and settings work
int JxZController::SetColorTempG()
{
    return JxKYRController::SetColorTempG();
}

// filled by the picture, audio and settings work
int JxZController::SetColorTempB()
{
    return JxKYRController::SetColorTempB();
}

// filled by the picture, audio and settings work
int JxZController::SetAudioVolume()
{
    return JxKYRController::SetAudioVolume();
}

// filled by the picture, audio and settings work
int JxZController::SetAudioWindow()
{
    return JxKYRController::SetAudioWindow();
}

// filled by the picture, audio and settings work
int JxZController::SetOutputStatus()
{
    return JxKYRController::SetOutputStatus();
}

// filled by the picture, audio and settings work
int JxZController::SetSwitchEffect()
{
    return JxKYRController::SetSwitchEffect();
}

// filled by the picture, audio and settings work
int JxZController::SetTestPattern()
{
    return JxKYRController::SetTestPattern();
}

// filled by the picture, audio and settings work
int JxZController::FactoryResetDSP()
{
    return JxKYRController::FactoryResetDSP();
}

// filled by the picture, audio and settings work
int JxZController::ReadDeviceImage(uint16_t &first, uint16_t &second, uint8_t &type, uint8_t *buffer, int &length)
{
    return JxKYRController::ReadDeviceImage(first, second, type, buffer, length);
}

// filled by the picture, audio and settings work
int JxZController::SwitchCastDevice()
{
    return JxKYRController::SwitchCastDevice();
}

// filled by the picture, audio and settings work
int JxZController::ResetEDID()
{
    return JxKYRController::ResetEDID();
}

// filled by the picture, audio and settings work
int JxZController::ResetPicQuality()
{
    return JxKYRController::ResetPicQuality();
}

// filled by the picture, audio and settings work
int JxZController::WriteVGADDC()
{
    return JxKYRController::WriteVGADDC();
}

// filled by the picture, audio and settings work
int JxZController::CorrectVGAADC()
{
    return JxKYRController::CorrectVGAADC();
}

// filled by the picture, audio and settings work
int JxZController::WriteLOGO(LogoLimits limits)
{
    return JxKYRController::WriteLOGO(std::move(limits));
}

// filled by the picture, audio and settings work
void JxZController::SetCurAudio(bool status, uint16_t volume)
{
    JxKYRController::SetCurAudio(status, volume);
}

// filled by the picture, audio and settings work
bool JxZController::SetCurAudioWindow(uint16_t &winIndex, bool &status, uint16_t &volume)
{
    return JxKYRController::SetCurAudioWindow(winIndex, status, volume);
}

// ---- LED screen and outputs -------------------------------------------------

// filled by the LED screen and outputs work
int JxZController::WriteKYRParas(JxKYRFunc *func)
{
    return JxKYRController::WriteKYRParas(func);
}

// filled by the LED screen and outputs work
int JxZController::SetLEDParas()
{
    return JxKYRController::SetLEDParas();
}

// filled by the LED screen and outputs work
void JxZController::SetLEDWidth(JxKYRModeParas **paras, uint16_t width)
{
    JxKYRController::SetLEDWidth(paras, width);
}

// filled by the LED screen and outputs work
void JxZController::SetLEDHeight(JxKYRModeParas **paras, uint16_t height)
{
    JxKYRController::SetLEDHeight(paras, height);
}

// filled by the LED screen and outputs work
void JxZController::SetSplicType(JxKYRModeParas **paras, uint16_t type)
{
    JxKYRController::SetSplicType(paras, type);
}

// filled by the LED screen and outputs work
int JxZController::SetOutputWidth(JxKYRModeParas **paras, uint16_t index, uint16_t width)
{
    return JxKYRController::SetOutputWidth(paras, index, width);
}

// filled by the LED screen and outputs work
int JxZController::SetOutputHeight(JxKYRModeParas **paras, uint16_t index, uint16_t height)
{
    return JxKYRController::SetOutputHeight(paras, index, height);
}

// filled by the LED screen and outputs work
bool JxZController::LEDParasChanged(JxZFunc *func, uint16_t mode, uint16_t width, uint16_t height,
                                    const std::vector<std::array<uint8_t, 8>> &outputs)
{
    (void)func;
    (void)mode;
    (void)width;
    (void)height;
    (void)outputs;
    return true;
}
