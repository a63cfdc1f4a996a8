/*
 * Gives the two axes an output size edit runs along and the longest size each output of a mode may
 * take along one of them: each output's area divided by the LED size across the axis, snapped to
 * the step.
 */
#include "JxCore/JxKYROutputAxis.h"

#include <algorithm>

// Widths run along LED_W with LED_H across; the height axis swaps the two.
const OutputAxis kOutputWidths{&JxKYROutput::Output_W,      &JxKYROutput::Output_X,
                               &JxKYRModeParas::LED_W,      &JxKYRModeParas::LED_H,
                               &SplicRange::Splic_Out_W_Min, &SplicRange::Splic_Out_W_Max,
                               &SplicRange::Splic_Out_W_Increment, 3, &JxKYRModeParas::CanEditOutputWidth};
const OutputAxis kOutputHeights{&JxKYROutput::Output_H,      &JxKYROutput::Output_Y,
                                &JxKYRModeParas::LED_H,      &JxKYRModeParas::LED_W,
                                &SplicRange::Splic_Out_H_Min, &SplicRange::Splic_Out_H_Max,
                                &SplicRange::Splic_Out_H_Increment, 2, &JxKYRModeParas::CanEditOutputHeight};

std::vector<uint32_t> LongestOutputSizes(const JxKYRController &controller, const JxKYRModeParas &p,
                                         const OutputAxis &axis, uint32_t maxSize, uint32_t step)
{
    std::vector<uint32_t> areas;
    controller.GetFPGAList(areas);
    const uint32_t modelArea = controller.DeviceCaps ? controller.DeviceCaps->Max_Area : JxKYRDeviceCaps().Max_Area;
    // Floors of 1 keep the division and the modulo from dividing by zero.
    const uint32_t across = std::max<uint32_t>(p.*axis.across, 1);
    const uint32_t unit = std::max<uint32_t>(step, 1);
    const std::size_t n = p.m_vecOutput.size();
    std::vector<uint32_t> longest(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Outputs past the FPGA list use the model's whole area.
        const uint32_t q = std::min<uint32_t>((i < areas.size() ? areas[i] : modelArea) / across, 0xFFFF);
        const uint32_t down = q - q % unit;
        // Rounds up for a listed port that is not the last output and is off the step. With q=1000
        // and unit=64, down is 960 and up gives 1024, still capped at maxSize.
        const bool up = i < areas.size() && i + 1 < n && down != q;
        longest[i] = std::min(up ? down + unit : down, maxSize);
    }
    return longest;
}
