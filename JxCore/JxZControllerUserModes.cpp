// User modes and custom names of a fourth-family processor: storing the live
// setup into a slot, recalling a slot, writing and clearing slots from the
// local copies, and the custom-name list kept on the processor as "ALIS".
//
// A local copy follows the processor's slot after every successful write or
// read: the stored form (1762 bytes, mark 0xAAAA, status true) or the empty
// form (FF FF, length 2, status false), both based at 0x380. A failed write
// leaves the local copy as it was. The user-mode commit goes out once after
// the slot writes of an operation, also when one of them failed, and its
// error comes first.

#include "JxCore/JxZController.h"

#include "JxCore/Records/JxKYRCustName.h"
#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// How long a processor takes to store its live setup into a slot.
constexpr uint32_t kSaveUserModeWaitMs = 1500;

bool startsWithStoredMark(const uint8_t *data, uint32_t length)
{
    return length >= 2 && data[0] == 0xAA && data[1] == 0xAA;
}

// Writes slot index from `image` (length bytes, RAM address ram); on success
// the local copy takes the form the slot now has.
int writeSlot(JxZFunc &func, JxKYRUserMode &local, uint16_t index, const uint8_t *image, uint32_t length,
              uint32_t ram)
{
    std::array<uint8_t, KYR_USERMODE_DATA_SIZE> copy{};
    const uint32_t n = std::min<uint32_t>(length, KYR_USERMODE_DATA_SIZE);
    std::copy_n(image, n, copy.begin());
    uint16_t written = static_cast<uint16_t>(n);
    const int rc = func.WriteUserModeImage(index, copy.data(), written, ram);
    if (rc != RC_OK)
        return rc;
    local.UserMode_RAMAddr = kZUserModeRamAddress;
    if (startsWithStoredMark(copy.data(), written)) {
        local.UserMode_Status = true;
    } else {
        local.SetEmptySlot();
    }
    return RC_OK;
}

// The local copy written to its slot as it is.
int writeLocal(JxZFunc &func, JxKYRUserMode &local, uint16_t index)
{
    const uint32_t length = std::min<uint32_t>(local.UserMode_DataLen, KYR_USERMODE_DATA_SIZE);
    return writeSlot(func, local, index, local.UserMode_Data.head(length), length, local.UserMode_RAMAddr);
}

// Slot index emptied: two bytes without the stored mark become the empty mark.
int emptySlot(JxZFunc &func, JxKYRUserMode &local, uint16_t index)
{
    static const uint8_t kNotStored[2] = {0xFF, 0x00};
    return writeSlot(func, local, index, kNotStored, sizeof kNotStored, kZUserModeRamAddress);
}

// The user-mode commit after a loop of slot writes: its error, else the last
// failure of the loop.
int commitAfter(JxZFunc &func, int lastFailure)
{
    const int rc = func.CommitUserModes();
    return rc != RC_OK ? rc : lastFailure;
}

} // namespace

// ---- writing slots from the local copies ----------------------------------------------------

int JxZController::WriteUserMode(JxKYRFunc *func, uint16_t index)
{
    if (index >= UserModes.size())
        return RC_USERMODE_INDEX;
    JxZFunc *zfunc = AsZFunc(func);
    if (!zfunc)
        return RC_NO_INTERFACE;
    StoreProgress(&Progress.stage, STEP_WRITE_USER_MODE);
    StoreProgress(&Progress.stepArg, static_cast<uint16_t>(index + 1));
    const int rc = writeLocal(*zfunc, *UserModes[index], index);
    if (rc != RC_OK)
        return rc;
    return zfunc->CommitUserModes();
}

int JxZController::WriteUserModes(JxKYRFunc *func)
{
    if (UserModes.empty())
        return RC_OK;
    JxZFunc *zfunc = AsZFunc(func);
    if (!zfunc)
        return RC_NO_INTERFACE;
    int failure = RC_OK;
    for (uint16_t i = 0; i < UserModes.size(); ++i) {
        const int rc = writeLocal(*zfunc, *UserModes[i], i);
        if (rc != RC_OK)
            failure = rc;
    }
    return commitAfter(*zfunc, failure);
}

// ---- emptying slots -----------------------------------------------------------------------------

namespace {

// A slot operation with its own transport: 7002, then 7110 for an index
// beyond the list, both before any transport; then the function object.
int openForSlot(JxZController &c, uint16_t index, std::unique_ptr<JxZFunc> &func)
{
    if (!c.Connected)
        return RC_NOT_CONNECTED;
    if (index >= c.UserModes.size())
        return RC_USERMODE_INDEX;
    return c.OpenZFunc(func);
}

// Empties the listed slots in order (an index beyond the list is remembered
// as 7110 and skipped), then commits.
int emptySlots(JxZController &c, const std::vector<uint16_t> &indexes)
{
    if (!c.Connected)
        return RC_NOT_CONNECTED;
    if (indexes.empty())
        return RC_OK;
    std::unique_ptr<JxZFunc> func;
    const int rc = c.OpenZFunc(func);
    if (rc != RC_OK)
        return rc;
    int failure = RC_OK;
    for (uint16_t index : indexes) {
        const int one = index < c.UserModes.size() ? emptySlot(*func, *c.UserModes[index], index) : RC_USERMODE_INDEX;
        if (one != RC_OK)
            failure = one;
    }
    return commitAfter(*func, failure);
}

} // namespace

int JxZController::DeleteUserMode(uint16_t index)
{
    if (!Connected)
        return RC_NOT_CONNECTED;
    if (index >= UserModes.size())
        return RC_USERMODE_INDEX;
    return emptySlots(*this, {index});
}

int JxZController::DeleteUserModes(std::vector<uint16_t> indexes)
{
    return emptySlots(*this, indexes);
}

int JxZController::ClearUserModes()
{
    std::vector<uint16_t> all(UserModes.size());
    std::iota(all.begin(), all.end(), uint16_t(0));
    return emptySlots(*this, all);
}

// ---- storing and recalling the live setup --------------------------------------------------------

int JxZController::SaveUserMode(uint16_t index)
{
    std::unique_ptr<JxZFunc> func;
    int rc = openForSlot(*this, index, func);
    if (rc != RC_OK)
        return rc;
    rc = func->WriteCommandWord(kZSaveOffset, static_cast<uint16_t>(index + 1));
    if (rc != RC_OK)
        return rc;
    SleepMs(kSaveUserModeWaitMs);
    rc = ReadUserMode(func.get(), index);
    if (rc != RC_OK)
        return rc;
    // A processor that has not finished storing shows the slot as it was: an
    // empty slot is reported, a slot that held a mode cannot be told apart.
    return UserModes[index]->UserMode_Status ? RC_OK : RC_USERMODE_NOT_STORED;
}

int JxZController::RecallUserMode(uint16_t index)
{
    std::unique_ptr<JxZFunc> func;
    int rc = openForSlot(*this, index, func);
    if (rc != RC_OK)
        return rc;
    rc = ReadUserMode(func.get(), index);
    if (rc != RC_OK)
        return rc;
    const JxKYRUserMode &mode = *UserModes[index];
    if (!mode.UserMode_Status)
        return RC_USERMODE_EMPTY;
    rc = func->WriteCommandWord(kZRecallOffset, static_cast<uint16_t>(index + 1));
    if (rc != RC_OK)
        return rc;

    // The current mode is taken from the stored image rather than read back:
    // live signals, names and the windows beyond the image keep their values.
    UserMode_Ord = static_cast<uint16_t>(index + 1);
    JxKYRModeParas *current = CurrentMode.get();
    return DecodeRegisterImage(static_cast<uint16_t>(mode.UserMode_RAMAddr),
                               mode.UserMode_Data.head(2 + kZUserModeDataSize) + 2,
                               static_cast<uint16_t>(kZUserModeDataSize), &current);
}

// ---- custom names ----------------------------------------------------------------------------------

int JxZController::WriteKYRCustNames(JxKYRFunc *func)
{
    if (!func)
        return RC_NO_INTERFACE;
    // Every item, unnamed ones included, so the processor's list is replaced whole.
    CustNameList names;
    if (const JxKYRModeParas *p = CurrentMode.get()) {
        for (const auto &s : p->m_vecSource)
            names.emplace_back(MakeCustNameKey(CUSTNAME_SOURCE, static_cast<uint8_t>(s->Source_ID)), s->Source_CustName);
        for (std::size_t i = 0; i < p->m_vecCrop.size(); ++i)
            names.emplace_back(MakeCustNameKey(CUSTNAME_CROP, static_cast<uint8_t>(i)), p->m_vecCrop[i]->Crop_CustName);
        for (std::size_t i = 0; i < p->m_vecWindow.size(); ++i)
            names.emplace_back(MakeCustNameKey(CUSTNAME_WINDOW, static_cast<uint8_t>(i)),
                               p->m_vecWindow[i]->Window_CustName);
    }
    for (std::size_t i = 0; i < UserModes.size(); ++i)
        names.emplace_back(MakeCustNameKey(CUSTNAME_USERMODE, static_cast<uint8_t>(i)), UserModes[i]->UserMode_CustName);
    if (names.empty())
        return RC_NOTHING_TO_WRITE;
    // A file that is no name list is the processor's, not ours to replace
    // unasked.
    if (NameFileUnreadable && !ReplaceNameFile)
        return RC_NAME_FILE_UNREADABLE;
    // A name that could not be read as it is, still showing what was read,
    // goes back as the processor held it; a renamed one goes as renamed.
    for (CustNameEntry &entry : names)
        for (const CustNameEntry &kept : m_nameTokens)
            if (kept.key == entry.key && kept.name == entry.name)
                entry.token = kept.token;
    CustNameList tokens;
    for (const CustNameEntry &entry : names)
        if (!entry.token.empty())
            tokens.push_back(entry);
    const int rc = func->WriteKYRCustNames(std::move(names));
    if (rc == RC_OK) {
        NameFileUnreadable = false;
        ReplaceNameFile = false;
        m_nameTokens = std::move(tokens);
    }
    return rc;
}

int JxZController::WriteKYRCustName(JxKYRFunc *func, int16_t kind, uint16_t index)
{
    if (!func)
        return RC_NO_INTERFACE;
    std::wstring *name = nullptr;
    int rc = FindCustName(kind, index, name);
    if (rc != RC_OK)
        return rc;
    const std::wstring wanted = *name;

    // The processor's list first, so names changed elsewhere are not lost.
    // The item's name is cleared for the read: an item the list does not
    // name has no name on the processor, and a new name for it must be sent.
    name->clear();
    rc = readCustNames(func, false);
    if (rc != RC_OK) {
        // A failed read changed no name.
        *name = wanted;
        // A processor without a list yet (1002), or with a file that is no
        // list (1012), gets the whole local list: nothing else can ever put
        // the list right - over such a file only once the operator agreed
        // (WriteKYRCustNames). A refused or lost answer says nothing about
        // the names given elsewhere, so nothing is written then.
        if (rc != RC_FILE_MISSING && rc != RC_NAME_FILE_UNREADABLE)
            return rc;
        return WriteKYRCustNames(func);
    }

    rc = FindCustName(kind, index, name);
    if (rc != RC_OK)
        return rc;
    if (*name == wanted)
        return RC_OK;
    *name = wanted;
    return WriteKYRCustNames(func);
}
