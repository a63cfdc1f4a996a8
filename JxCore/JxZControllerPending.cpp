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
