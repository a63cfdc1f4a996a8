/*
 * Entry points through which the canvas reads its controller. Each one that reads the controller's
 * records first passes the controller and its own name to RecordOwnership::requireGuiOwns. A null
 * controller gives a neutral answer: null, 0, "无信号", no range, or nothing done. The controller
 * form of clampWindowRect takes its limits from windowRange, where the check is made, then hands
 * them to the range form.
 */
#include "ui/canvas/CanvasControllerAccess.h"

#include "JxCore/JxKYRClamp.h"
#include "JxCore/JxKYRController.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/workers/RecordOwnership.h"

namespace CanvasControllerAccess {

JxKYRModeParas *currentMode(const JxKYRController *controller)
{
    RecordOwnership::requireGuiOwns(controller, "CanvasControllerAccess::currentMode");
    return controller ? controller->CurrentMode.get() : nullptr;
}

int windowCountLimit(const JxKYRController *controller)
{
    RecordOwnership::requireGuiOwns(controller, "CanvasControllerAccess::windowCountLimit");
    return controller && controller->DeviceCaps ? controller->DeviceCaps->Range_Win_Count : 0;
}

QString signalText(JxKYRController *controller, int index)
{
    RecordOwnership::requireGuiOwns(controller, "CanvasControllerAccess::signalText");
    // The index must fit the uint16_t the controller takes, so -1 or 70000 skip the call and give
    // "无信号".
    if (controller && index >= 0 && index <= 0xFFFF) {
        bool present = false;
        SignalInfo info;
        // A nonzero return and a window reported without a signal both fall through to "无信号"; a
        // 1920 by 1080 signal at 60 Hz reads "1920x1080@60Hz".
        if (controller->GetWinSignal(static_cast<uint16_t>(index), present, info) == 0 && present)
            return QStringLiteral("%1x%2@%3Hz").arg(info.Width).arg(info.Height).arg(info.Freq);
    }
    return QStringLiteral("无信号");
}

std::optional<WinRange_Info> windowRange(const JxKYRController *controller)
{
    RecordOwnership::requireGuiOwns(controller, "CanvasControllerAccess::windowRange");
    // GetWinRange is called only when the mode and the capabilities are both present; otherwise
    // the caller gets no range and its rectangle stays as it was.
    if (!controller || !controller->CurrentMode || !controller->DeviceCaps)
        return std::nullopt;
    WinRange_Info r;
    controller->GetWinRange(r);
    return r;
}

void clampWindowRect(const JxKYRController *controller, ClampOrder order, uint16_t &x, uint16_t &y, uint16_t &w,
                     uint16_t &h)
{
    if (const std::optional<WinRange_Info> r = windowRange(controller))
        clampWindowRect(*r, order, x, y, w, h);
}

void clampWindowRect(const WinRange_Info &r, ClampOrder order, uint16_t &x, uint16_t &y, uint16_t &w, uint16_t &h)
{
    if (order == ClampOrder::SizeFirst) {
        ClampWinW(r, x, w);
        ClampWinH(r, y, h);
    } else {
        ClampWinX(r, x, w);
        ClampWinY(r, y, h);
    }
}

void keepRectUnlessReread(const JxKYRController *controller, JxKYRWindow *window, const JxKYRWindow &before)
{
    RecordOwnership::requireGuiOwns(controller, "CanvasControllerAccess::keepRectUnlessReread");
    // RC_OK from the re-read means the window already holds the processor's rectangle, so nothing
    // is restored; otherwise only the four rectangle fields are copied back.
    if (!controller || !window || controller->RereadResult == RC_OK)
        return;
    window->Window_X = before.Window_X;
    window->Window_Y = before.Window_Y;
    window->Window_W = before.Window_W;
    window->Window_H = before.Window_H;
}

} // namespace CanvasControllerAccess
