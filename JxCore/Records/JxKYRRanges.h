#pragma once
// Small value records shared by the parameter rules, the controller's
// capability readers and the user interface. Plain data, no behaviour, so any
// part of the core can include this without pulling in the records.

#include <cstdint>
#include <string>

// Width, height and frame rate of a live input signal (0 when there is none).
struct SignalInfo
{
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint16_t Freq = 0;
};

// One splice range of the model: the limits that apply to an LED size. The
// parameter rules use only the two output steps; the controller fills and
// adjusts the rest.
struct SplicRange
{
    uint16_t Splic_Type = 0;            // bit n allows splice mode n+1
    uint32_t Splic_LED_Area_Max = 0;
    uint16_t Splic_LED_OutCount = 0;
    uint16_t Splic_WinCount = 0;
    uint16_t Splic_LED_W_Min = 0;
    uint16_t Splic_LED_W_Max = 0;
    uint16_t Splic_LED_H_Min = 0;
    uint16_t Splic_LED_H_Max = 0;
    uint16_t Splic_LED_W_Increment = 0;
    uint16_t Splic_LED_H_Increment = 0;
    uint16_t Splic_Out_W_Min = 0;
    uint16_t Splic_Out_W_Max = 0;
    uint16_t Splic_Out_H_Min = 0;
    uint16_t Splic_Out_H_Max = 0;
    uint16_t Splic_Out_W_Increment = 0; // output width step (0 acts as 1)
    uint16_t Splic_Out_H_Increment = 0; // output height step (0 acts as 1)
    uint16_t Splic_List_Type = 0;       // list type the range came from (1: list in force)
};

// ---- limit records of the controller's capability readers ----------------------
// Filled on demand from the model capability file and the capability record
// (JxKYRController::GetLEDRange and its siblings); the clamp helpers of
// JxCore/JxKYRClamp.h take them by value. Field order is the order the user
// interface and the controller rely on.

// LED screen limits of the model.
struct LEDRange_Info
{
    uint32_t Max_Area = 0;
    uint16_t Max_Width = 0;
    uint16_t Range_LED_W_Min = 0;
    uint16_t Range_LED_W_Increment = 2;
    uint16_t Max_Height = 0;
    uint16_t Range_LED_H_Min = 0;
    uint16_t Range_LED_H_Increment = 1;
    uint16_t Range_LED_Freq = 60;
    uint16_t Range_LED_Freq_Max = 60;
    uint16_t Range_LED_Freq_Min = 60;
    bool Enable_OutFreq = false;        // the output frame rate may be set
    bool Enable_TXC = false;            // the model has transmitter cards
};
using LEDRange = LEDRange_Info;

// Rectangle limits: sizes and positions of a window on the LED screen or of a
// crop in its source's picture. X_Max is W_Max - W_Min and Y_Max is
// H_Max - H_Min (0 when the minimum is above the maximum); X_Min and Y_Min
// are 0.
struct CropRange_Info
{
    uint16_t W_Max = 0;
    uint16_t W_Min = 0;
    uint16_t H_Max = 0;
    uint16_t H_Min = 0;
    uint16_t X_Max = 0;
    uint16_t X_Min = 0;
    uint16_t Y_Max = 0;
    uint16_t Y_Min = 0;
};

// Window limits for one LED size: the eight rectangle limits (maxima lowered
// to the LED size), then the window switches of the model.
struct WinRange_Info
{
    uint16_t W_Max = 0;
    uint16_t W_Min = 0;
    uint16_t H_Max = 0;
    uint16_t H_Min = 0;
    uint16_t X_Max = 0;
    uint16_t X_Min = 0;
    uint16_t Y_Max = 0;
    uint16_t Y_Min = 0;
    uint16_t Range_Win_Rotation_Type = 15;   // bit n: rotation type n offered
    uint16_t Range_Win_Transparent_Max = 0;
    bool Range_Win_Level = false;            // window levels may be set
};
using WinRange = WinRange_Info;

// EDID limits of one input type, with the values before any file value.
struct EDIDRange_Info
{
    uint16_t EDID_W_Max = 3840;
    uint16_t EDID_W_Min = 640;
    uint16_t EDID_H_Max = 2160;
    uint16_t EDID_H_Min = 480;
    uint16_t EDID_Freq_Max = 60;
    uint16_t EDID_Freq_Min = 30;
    uint16_t EDID_Freq_Increment = 30;
    uint16_t EDID_ResoFull = 300;            // pixel-clock limit in MHz
    uint16_t EDID_HTotal = 0;                // horizontal blanking, pixels
    uint16_t EDID_VTotal = 0;                // vertical blanking, lines
};

// One frame-rate level of an input type: where the width or the height lies
// in the level's range, the frame rate is at most EDID_Level_Freq.
struct EDIDLevel_Info
{
    uint16_t EDID_Level_W_Max = 0;
    uint16_t EDID_Level_W_Min = 0;
    uint16_t EDID_Level_H_Max = 0;
    uint16_t EDID_Level_H_Min = 0;
    uint16_t EDID_Level_Freq = 0;
};

// Picture, audio, VGA and test-pattern limits of the model.
struct PictureRange_Info
{
    uint16_t Range_Bright_Max = 100;
    uint16_t Range_Sharpness_Max = 10;
    uint16_t Range_Contrast_Max = 100;
    uint16_t Range_Saturation_Max = 100;
    uint16_t Range_DyContrast_Max = 0;
    uint16_t Range_ColorTemp_R_Max = 100;
    uint16_t Range_ColorTemp_G_Max = 100;
    uint16_t Range_ColorTemp_B_Max = 100;
    uint16_t Range_Audio_Volume_Max = 100;
    int16_t Range_VGA_X_Max = 300;
    int16_t Range_VGA_X_Min = 0;
    int16_t Range_VGA_Y_Max = 300;
    int16_t Range_VGA_Y_Min = 0;
    uint16_t Range_Testpattern = 8;
};

// Boot-logo limits of the model, passed by value to the logo check and the
// logo upload. FileTypes is the model's type list text as written in the
// capability file (types separated by blanks, ",", "，" or "."), or the
// family's default type when the file lists none.
struct LogoLimits
{
    uint16_t Width = 320;
    uint16_t Height = 240;
    uint16_t GrayType = 0;
    std::wstring FileTypes;
};
