#pragma once
// INTERIM stand-in for the controller class until it is in the tree: only
// what the canvas reads (the current parameter record, the capability record,
// the live signal of a window, the window limits). Delete this file when the
// real controller lands (see CanvasControllerAccess.h).

#include "JxCore/Records/JxKYRDeviceCaps.h"
#include "JxCore/Records/JxKYRParameter.h"
#include "JxCore/Records/JxKYRRanges.h"
#include "Protocol/Common/ResultCodes.h"

#include <algorithm>
#include <memory>

struct WinRange_Info
{
    uint16_t Win_W_Max = 0, Win_W_Min = 0, Win_H_Max = 0, Win_H_Min = 0;
    uint16_t Win_X_Max = 0, Win_X_Min = 0, Win_Y_Max = 0, Win_Y_Min = 0;
};

class JxKYRController
{
public:
    JxKYRController() : CurrentMode(std::make_unique<JxKYRModeParas>()) {}
    virtual ~JxKYRController() = default;

    std::unique_ptr<JxKYRModeParas> CurrentMode;
    JxKYRDeviceCaps DeviceCaps;
    bool ReportsSignals = true;   // families without live signals answer 5008 here

    // The live signal of a window of CurrentMode, as the fourth family reads it.
    virtual int GetWinSignal(uint16_t index, bool &present, SignalInfo &info)
    {
        present = false;
        info = SignalInfo();
        if (!ReportsSignals)
            return RC_NOT_SUPPORTED;
        const JxKYRWindow *w = CurrentMode->GetWindow(index);
        if (!w)
            return RC_WINDOW_INDEX;
        if (w->ShowsCrop())
            return CurrentMode->GetCropSignalInfo(w->Window_Source, present, info);
        uint16_t s = 0;
        if (!CurrentMode->FindSourceIndex(w->Window_Source, s))
            return RC_SOURCE_NOT_FOUND;
        present = CurrentMode->GetSource(s)->GetSignal(info);
        return RC_OK;
    }

    void GetWinRange(WinRange_Info &r) const
    {
        r.Win_W_Max = std::min(DeviceCaps.Range_Win_W_Max, CurrentMode->LED_W);
        r.Win_W_Min = DeviceCaps.Range_Win_W_Min;
        r.Win_H_Max = std::min(DeviceCaps.Range_Win_H_Max, CurrentMode->LED_H);
        r.Win_H_Min = DeviceCaps.Range_Win_H_Min;
        r.Win_X_Max = static_cast<uint16_t>(r.Win_W_Max - r.Win_W_Min);
        r.Win_Y_Max = static_cast<uint16_t>(r.Win_H_Max - r.Win_H_Min);
    }
};

// Position first.
inline void InterimClampPos(uint16_t wMax, uint16_t wMin, uint16_t pMax, uint16_t &p, uint16_t &w)
{
    p = std::min(p, pMax);
    w = std::min<uint16_t>(w, std::max<uint16_t>(std::min<uint16_t>(uint16_t(wMax - p), wMax), wMin));
    if (p > uint16_t(wMax - w))
        p = uint16_t(wMax - w);
}

// Size first.
inline void InterimClampSize(uint16_t wMax, uint16_t pMax, uint16_t pMin, uint16_t &p, uint16_t &w)
{
    w = std::min(w, wMax);
    p = std::min<uint16_t>(p, std::max<uint16_t>(std::min<uint16_t>(uint16_t(wMax - w), pMax), pMin));
    if (w > uint16_t(wMax - p))
        w = uint16_t(wMax - p);
}
