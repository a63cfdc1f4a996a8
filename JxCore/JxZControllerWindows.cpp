// Window (layer) operations of a fourth-family processor: binding a window to
// a source or a crop, sending one window's record, word or rectangle, the
// layer words, the whole layout block, and the layout editor's model.
//
// The caller edits the window in CurrentMode first and then names it by its
// list position; the operation sends what the record holds. Records sent by
// these operations are built from scratch (JxZController::WindowRecord), so
// the two words the program does not use go out as 0. Operations that change
// what a window shows or where it lies (source, status, rectangle, the whole
// record or layout) read the parameter block back afterwards, whatever the
// write's result, so the records show the processor's own corrections; the
// re-read's result never changes the operation's.

#include "JxCore/JxZController.h"

#include "JxCore/Records/JxKYRCustName.h"
#include "JxCore/Records/JxKYRWinLayout.h"
#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

// A single-window operation: 7002 while not connected, 7107 for a position
// outside the window list (both before any transport), the function object,
// then `write` and, when asked, the re-read.
template <class Write>
int windowOperation(JxZController &c, uint16_t winIndex, bool reread, Write write)
{
    c.RereadResult = -1;
    if (!c.Connected)
        return RC_NOT_CONNECTED;
    if (!c.CurrentMode || !c.CurrentMode->GetWindow(winIndex))
        return RC_WINDOW_INDEX;
    std::unique_ptr<JxZFunc> func;
    int rc = c.OpenZFunc(func);
    if (rc != RC_OK)
        return rc;
    rc = write(*func, *c.CurrentMode->m_vecWindow[winIndex]);
    if (reread)
        c.RereadResult = c.ReadKYRParas(func.get());
    return rc;
}

// An operation on every window at once: 7002, then 7107 without windows.
int openForAllWindows(JxZController &c, std::unique_ptr<JxZFunc> &func)
{
    if (!c.Connected)
        return RC_NOT_CONNECTED;
    if (!c.CurrentMode || c.CurrentMode->m_vecWindow.empty())
        return RC_WINDOW_INDEX;
    return c.OpenZFunc(func);
}

std::vector<uint16_t> windowLevels(const JxKYRModeParas &p)
{
    std::vector<uint16_t> levels;
    for (const auto &w : p.m_vecWindow)
        levels.push_back(w->Window_Level);
    return levels;
}

} // namespace

// ---- binding a window to a source ------------------------------------------------------

int JxZController::BindWindowSource(JxKYRModeParas **paras, uint16_t winIndex, uint16_t id, bool isCrop)
{
    if (!paras || !*paras || winIndex >= (*paras)->m_vecWindow.size())
        return RC_WINDOW_INDEX;
    JxKYRModeParas &p = **paras;

    uint16_t source = id;
    if (isCrop) {
        const JxKYRCrop *crop = p.GetCrop(id);
        if (!crop)
            return RC_CROP_INDEX;
        if (!crop->Crop_Status)
            return RC_CROP_NOT_ACTIVE;
        source = crop->Source_ID;
    }
    uint16_t sourceIndex = 0;
    if (!p.FindSourceIndex(source, sourceIndex))
        return RC_SOURCE_NOT_FOUND;

    // The model may limit how many open windows show one source (a crop
    // window counts for its crop's source). The window being bound does not
    // count against itself.
    const uint16_t limit = DeviceCaps ? DeviceCaps->Range_Source_WinCount : 0;
    if (limit != 0) {
        uint16_t showing = 0;
        for (uint16_t w = 0; w < p.m_vecWindow.size(); ++w) {
            uint16_t shown = 0;
            if (w != winIndex && p.m_vecWindow[w]->Window_Status == 1 && GetWindowSource(paras, w, shown) == RC_OK &&
                shown == source)
                ++showing;
        }
        if (showing >= limit)
            return RC_SOURCE_IN_USE;
    }

    JxKYRWindow &window = *p.m_vecWindow[winIndex];
    window.Window_CropStatus = isCrop ? 1 : 0;
    window.Window_Source = id;
    return RC_OK;
}

int JxZController::SetWinSource(uint16_t winIndex, uint16_t id, bool isCrop)
{
    JxKYRModeParas *mode = CurrentMode.get();
    // Offline the binding is all there is: the records change, nothing is sent.
    if (!Connected)
        return BindWindowSource(&mode, winIndex, id, isCrop);

    std::unique_ptr<JxZFunc> func;
    int rc = OpenZFunc(func);
    if (rc != RC_OK)
        return rc;
    // The checks must see what the processor holds now: the crop's state and,
    // under a per-source limit, which windows show what. Refresh failures
    // leave the records as they were; the binding then checks those.
    if (isCrop)
        ReadCropList(func.get());
    if (DeviceCaps && DeviceCaps->Range_Source_WinCount != 0)
        ReadWinList(func.get());
    rc = BindWindowSource(&mode, winIndex, id, isCrop);
    if (rc != RC_OK)
        return rc;
    rc = func->WriteWindowWord(winIndex, kZWindowSourceOffset, WindowSourceWord(*mode->m_vecWindow[winIndex]));
    ReadKYRParas(func.get());
    return rc;
}

// ---- one window ---------------------------------------------------------------------------

int JxZController::SetWinRecord(uint16_t winIndex)
{
    return windowOperation(*this, winIndex, true, [winIndex](JxZFunc &func, const JxKYRWindow &w) {
        return func.WriteWindows(winIndex, {WindowRecord(w)});
    });
}

int JxZController::SetWinStatus(uint16_t winIndex)
{
    // Only the open bit: other bits of the status word are not the window's state.
    return windowOperation(*this, winIndex, true, [winIndex](JxZFunc &func, const JxKYRWindow &w) {
        return func.WriteWindowWord(winIndex, kZWindowStatusOffset, static_cast<uint16_t>(w.Window_Status & 1));
    });
}

int JxZController::SetWinRect(uint16_t winIndex)
{
    NameListResult = RC_OK;
    return windowOperation(*this, winIndex, true, [this, winIndex](JxZFunc &func, const JxKYRWindow &w) {
        // The name goes first, so the rectangle's re-read finds it stored.
        // The rectangle is the edit: its result is the answer, whatever the
        // name list gave, which is kept apart to be reported on its own.
        NameListResult = WriteKYRCustName(&func, CUSTNAME_WINDOW, winIndex);
        return func.WriteWindowRect(winIndex, WindowRect(w));
    });
}

int JxZController::SetWinRotation(uint16_t winIndex)
{
    return windowOperation(*this, winIndex, false, [winIndex](JxZFunc &func, const JxKYRWindow &w) {
        return func.WriteWindowWord(winIndex, kZWindowRotationOffset, w.Window_Rotation);
    });
}

int JxZController::SetWinTransparent(uint16_t winIndex)
{
    return windowOperation(*this, winIndex, false, [winIndex](JxZFunc &func, const JxKYRWindow &w) {
        return func.WriteWindowWord(winIndex, kZWindowTransparentOffset, w.Window_Transparent);
    });
}

int JxZController::SetWinHotSpare(uint16_t winIndex)
{
    return windowOperation(*this, winIndex, false, [winIndex](JxZFunc &func, const JxKYRWindow &w) {
        return func.WriteWindowWord(winIndex, kZWindowHotSpareOffset, w.Window_HotSpare);
    });
}

int JxZController::SetWinBlackScreen(uint16_t winIndex)
{
    // Black screen and frozen frame share one word: both bits go out.
    return windowOperation(*this, winIndex, false, [winIndex](JxZFunc &func, const JxKYRWindow &w) {
        return func.WriteWindowWord(winIndex, kZWindowFlagsOffset, WindowFlagsWord(w));
    });
}

int JxZController::SetWinStaticFrame(uint16_t winIndex)
{
    return SetWinBlackScreen(winIndex);
}

// ---- every window ---------------------------------------------------------------------------

int JxZController::SetWinLevels()
{
    std::unique_ptr<JxZFunc> func;
    const int rc = openForAllWindows(*this, func);
    if (rc != RC_OK)
        return rc;
    // The levels go out as the record holds them; making them a permutation
    // is the caller's (the level moves normalise first).
    return func->WriteWindowLevels(0, windowLevels(*CurrentMode));
}

int JxZController::SetWindowLayout()
{
    std::unique_ptr<JxZFunc> func;
    int rc = openForAllWindows(*this, func);
    if (rc != RC_OK)
        return rc;
    const JxKYRModeParas &p = *CurrentMode;
    std::vector<std::array<uint8_t, 26>> records;
    for (const auto &w : p.m_vecWindow)
        records.push_back(WindowRecord(*w));

    StoreProgress(&Progress.stage, STEP_SET_WINDOW_PARAMS);
    StoreProgress(&Progress.stepArg, 0);
    rc = func->WriteWindowLayout(p.Window_Mode, windowLevels(p), records);
    ReadKYRParas(func.get());
    return rc;
}

// ---- the layout editor's model ---------------------------------------------------------------

JxKYRWinLayout *JxZController::CreateLayout(const JxKYRModeParas *paras, JxKYRWinLayout *&layout)
{
    layout = new JxKYRWinLayout(DeviceCaps.get(), paras);
    return layout;
}

void JxZController::CopyLayoutToParas(JxKYRModeParas **paras, const JxKYRWinLayout *layout)
{
    if (!layout || !paras || !*paras)
        return;
    JxKYRModeParas &p = **paras;
    const std::size_t n = std::min(layout->GetItemCount(), p.m_vecWindow.size());
    for (std::size_t i = 0; i < n; ++i) {
        const JxKYRWinLayoutItem &item = *layout->GetItem(i);
        JxKYRWindow &w = *p.m_vecWindow[i];
        w.Window_Status = item.m_nEnabled;
        w.Window_X = item.m_nX;
        w.Window_Y = item.m_nY;
        w.Window_W = item.m_nW;
        w.Window_H = item.m_nH;
        w.Window_Level = item.m_nLevel;
        w.Window_CustName = item.m_strName;
    }
    p.Window_Mode = layout->GetMode();
}
