#pragma once
// Helpers that several MainWindow*.cpp files share; only they include this.

#include "JxCore/JxKYRController.h"

#include <algorithm>
#include <cstddef>

// What the info bar shows where no processor reported a value.
inline constexpr char kLedUnknown[] = "LED屏:?";
inline constexpr char kBrightnessUnknown[] = "亮度: --";
inline constexpr char kVolumeUnknown[] = "音量: --";

// The current mode of a controller, or null without a controller.
inline JxKYRModeParas *ModeOf(JxKYRController *controller)
{
    return controller ? controller->CurrentMode.get() : nullptr;
}

// Windows the views show: the records, at most the model's window count.
inline int ShownWindowCount(JxKYRController *controller)
{
    JxKYRModeParas *mode = ModeOf(controller);
    if (!mode)
        return 0;
    const std::size_t records = mode->m_vecWindow.size();
    if (!controller->DeviceCaps)
        return static_cast<int>(records);
    return static_cast<int>(std::min<std::size_t>(controller->DeviceCaps->Range_Win_Count, records));
}
