#pragma once
// Everything the canvas asks of its controller, in one place: the current
// parameter record, the model's window count, the live signal of a window
// and the window limits. Each is an entry point that reads the controller's
// records, checked against their owner (RecordOwnership).

#include "JxCore/Records/JxKYRRanges.h"

#include <QString>

#include <cstdint>
#include <optional>

class JxKYRController;
class JxKYRModeParas;
class JxKYRWindow;

namespace CanvasControllerAccess {

// The controller's current parameter record; null without a controller.
JxKYRModeParas *currentMode(const JxKYRController *controller);

// The model's window count (Range_Win_Count); 0 without a controller.
int windowCountLimit(const JxKYRController *controller);

// The live input signal of window `index` as "WxH@FHz", or "无信号" when the
// controller reports none or fails.
QString signalText(JxKYRController *controller, int index);

// A window rectangle in LED pixels brought into the window limits of the
// current LED screen. A move keeps the size (size first); a resize keeps the
// position (position first).
enum class ClampOrder { SizeFirst, PositionFirst };
void clampWindowRect(const JxKYRController *controller, ClampOrder order, uint16_t &x, uint16_t &y, uint16_t &w,
                     uint16_t &h);
// The same within limits taken before.
void clampWindowRect(const WinRange_Info &range, ClampOrder order, uint16_t &x, uint16_t &y, uint16_t &w,
                     uint16_t &h);
// The window limits of the current LED screen; none without a controller,
// its parameters or its capabilities.
std::optional<WinRange_Info> windowRange(const JxKYRController *controller);

// After a rectangle the processor did not take: window (null: none) gets
// before's rectangle back, unless the re-read after the refusal put the
// processor's own there (which may be the sent one, when only the answer was
// lost).
void keepRectUnlessReread(const JxKYRController *controller, JxKYRWindow *window, const JxKYRWindow &before);

} // namespace CanvasControllerAccess
