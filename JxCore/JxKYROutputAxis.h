#pragma once
// The direction of an output size edit - widths of side-by-side columns or
// heights of stacked rows - and the longest size each output may take along
// it. The base controller's output setters and the fourth family's two-output
// setters share them.

#include "JxCore/JxKYRController.h"

#include <cstdint>
#include <vector>

struct OutputAxis
{
    uint16_t JxKYROutput::*size;
    uint16_t JxKYROutput::*position;
    uint16_t JxKYRModeParas::*length;   // LED size along the axis
    uint16_t JxKYRModeParas::*across;   // LED size across it
    uint16_t SplicRange::*outMin;
    uint16_t SplicRange::*outMax;
    uint16_t SplicRange::*outStep;
    uint16_t mode;                      // the splice mode whose outputs line up along the axis
    bool (JxKYRModeParas::*canEdit)(uint16_t) const;
};

extern const OutputAxis kOutputWidths;
extern const OutputAxis kOutputHeights;

// The longest size of each output of p along the axis: what its FPGA port's
// area allows across the screen (outputs beyond the port list: the model's
// whole area) on the step - rounded up for every listed port but the last
// output, else down - and at most maxSize. Quotients saturate at 16 bits
// instead of wrapping. p's size across the axis must not be 0; step at least 1.
std::vector<uint32_t> LongestOutputSizes(const JxKYRController &controller, const JxKYRModeParas &p,
                                         const OutputAxis &axis, uint32_t maxSize, uint32_t step);
