// Reading a fourth-family processor into the controller's records, and the
// questions the user interface asks of those records without touching the
// device.
//
// The readers take a function object their caller has opened and prepared.
// A read that fails (transport, device status, or a block whose pieces came
// back with the wrong length) changes no record: images are decoded only
// after the whole block has arrived.

#include "JxCore/JxZController.h"

#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Work buffer of the list reads: the 64 crops (640 bytes) and the 16 windows
// (416 bytes) both fit.
constexpr std::size_t kListBufferSize = 1024;

// Custom-name ids at or above this name nothing of this controller.
constexpr uint16_t kCustNameIdLimit = 1024;

uint16_t wordAt(const std::vector<uint8_t> &block, uint32_t address)
{
    const uint32_t off = address - kZParamBlockAddress;
    return static_cast<uint16_t>(block[off] | (block[off + 1] << 8));
}

void setStage(JxKYRProgress &progress, int stage, uint16_t step)
{
    StoreProgress(&progress.stage, stage);
    StoreProgress(&progress.stepArg, step);
}

} // namespace

// ---- device readers -----------------------------------------------------------------------

int JxZController::ReadKYRParas(JxKYRFunc *func)
{
    if (!func)
        return RC_NO_INTERFACE;
    setStage(Progress, STEP_READ_MODE_PARAMS, 0);

    std::vector<uint8_t> block(kZParamBlockSize, 0);
    const int rc = func->ReadBlock(kZParamBlockAddress, kZParamBlockSize, block.data());
    if (rc != RC_OK)
        return rc;

    JxKYRModeParas *mode = CurrentMode.get();
    DecodeRegisterImage(static_cast<uint16_t>(kZParamBlockAddress), block.data(),
                        static_cast<uint16_t>(block.size()), &mode);

    LCDLanguage = wordAt(block, kZSystemWordsAddress + kZLcdLanguageOffset);
    LCDBrightness = wordAt(block, kZSystemWordsAddress + kZLcdBrightnessOffset);
    Keyboard_Lock = (wordAt(block, kZSystemWordsAddress + kZKeyLockOffset) & 1) != 0;
    WIFI_Hide = (wordAt(block, kZSystemWordsAddress + kZWifiHideOffset) & 1) != 0;
    TestPattern = wordAt(block, kZCommandWordsAddress + kZTestPatternOffset);
    UserMode_Ord = wordAt(block, kZCommandWordsAddress + kZRecallOffset);
    VGA_X = static_cast<int16_t>(wordAt(block, kZSwitchWordsAddress + kZVgaXOffset));
    VGA_Y = static_cast<int16_t>(wordAt(block, kZSwitchWordsAddress + kZVgaYOffset));
    CheckKYRSettings();
    return RC_OK;
}

namespace {

// Reads the first `count` records of a list area (count bounded to the
// records the area has, before any length is computed) and decodes them into
// the current mode. Stage code `stage`; the result is the read's.
int readList(JxZController &c, JxKYRFunc *func, int stage, std::size_t count, uint32_t limit, uint32_t recordSize,
             uint32_t address)
{
    if (!func)
        return RC_NO_INTERFACE;
    StoreProgress(&c.Progress.stage, stage);
    const uint32_t n = static_cast<uint32_t>(std::min<std::size_t>(count, limit));
    const uint16_t length = static_cast<uint16_t>(n * recordSize);
    std::array<uint8_t, kListBufferSize> buffer{};
    const int rc = func->ReadBlock(address, length, buffer.data());
    if (rc == RC_OK) {
        JxKYRModeParas *mode = c.CurrentMode.get();
        c.DecodeRegisterImage(static_cast<uint16_t>(address), buffer.data(), length, &mode);
    }
    return rc;
}

} // namespace

int JxZController::ReadCropList(JxKYRFunc *func)
{
    const std::size_t count = CurrentMode ? CurrentMode->m_vecCrop.size() : 0;
    return readList(*this, func, STEP_READ_CROP_PARAMS, count, kZCropCount, kZCropRecordSize, kZCropsAddress);
}

int JxZController::ReadWinList(JxKYRFunc *func)
{
    const std::size_t count = CurrentMode ? CurrentMode->m_vecWindow.size() : 0;
    return readList(*this, func, STEP_READ_WINDOW_PARAMS, count, kZWindowCount, kZWindowRecordSize, kZWindowsAddress);
}

int JxZController::ReadUserMode(JxKYRFunc *func, uint16_t index)
{
    // Slots beyond the register map's 80 do not exist on the device.
    if (index >= UserModes.size() || index >= kZUserModeCount)
        return RC_USERMODE_INDEX;
    if (!func)
        return RC_NO_INTERFACE;

    std::array<uint8_t, kZUserModeImageSize> image{};
    uint16_t length = 0;
    const int rc = func->ReadUserModeImage(index, image.data(), length);
    if (rc != RC_OK)
        return rc;

    JxKYRUserMode &mode = *UserModes[index];
    mode.UserMode_RAMAddr = kZUserModeRamAddress;
    if (length == kZUserModeImageSize && image[0] == 0xAA && image[1] == 0xAA) {
        mode.SetData(image.data(), length);
        mode.UserMode_Status = true;
    } else {
        mode.SetEmptySlot();
    }
    return RC_OK;
}

int JxZController::ReadUserModes(JxKYRFunc *func)
{
    if (!func)
        return RC_NO_INTERFACE;
    if (UserModes.empty())
        return RC_USERMODE_INDEX;
    for (std::size_t i = 0; i < UserModes.size(); ++i) {
        const int rc = ReadUserMode(func, static_cast<uint16_t>(i));
        if (rc != RC_OK)
            return rc;
    }
    return RC_OK;
}

int JxZController::ReadKYRCustNames(JxKYRFunc *func)
{
    return readCustNames(func, true);
}

void JxZController::clearCustNames()
{
    if (JxKYRModeParas *mode = CurrentMode.get()) {
        for (auto &s : mode->m_vecSource)
            s->Source_CustName.clear();
        for (auto &w : mode->m_vecWindow)
            w->Window_CustName.clear();
        for (auto &c : mode->m_vecCrop)
            c->Crop_CustName.clear();
    }
    for (auto &u : UserModes)
        u->UserMode_CustName.clear();
}

int JxZController::readCustNames(JxKYRFunc *func, bool defaultsWhenUnreadable)
{
    if (!func)
        return RC_NO_INTERFACE;
    setStage(Progress, STEP_READ_CUSTOM_NAMES, 0);

    CustNameList names;
    const int rc = func->ReadKYRCustNames(names);
    if (rc == RC_NAME_FILE_UNREADABLE) {
        // Nothing in it can be taken for a name: the processor shows its
        // defaults, and the file is kept until the operator says otherwise.
        NameFileUnreadable = true;
        NameFileWhy = func->NameFileWhy();
        if (defaultsWhenUnreadable) {
            ReplaceNameFile = false;
            m_nameTokens.clear();
            clearCustNames();
        }
        return rc;
    }
    if (rc == RC_FILE_MISSING || rc == RC_OK) {
        NameFileUnreadable = false;
        ReplaceNameFile = false;
    }
    if (rc != RC_OK)
        return rc;

    m_nameTokens.clear();
    for (const CustNameEntry &entry : names)
        if (!entry.token.empty())
            m_nameTokens.push_back(entry);
    JxKYRModeParas *mode = CurrentMode.get();
    if (names.empty()) {
        clearCustNames();
        return RC_OK;
    }

    for (const CustNameEntry &entry : names) {
        if (entry.key >= kCustNameIdLimit)
            continue;
        const uint8_t n = entry.id();
        switch (entry.category()) {
        case CUSTNAME_SOURCE:
            if (mode)
                for (auto &s : mode->m_vecSource)
                    if (s->Source_ID == n) {
                        s->Source_CustName = entry.name;
                        break;
                    }
            break;
        case CUSTNAME_USERMODE:
            if (n < UserModes.size())
                UserModes[n]->UserMode_CustName = entry.name;
            break;
        case CUSTNAME_WINDOW:
            if (JxKYRWindow *w = mode ? mode->GetWindow(n) : nullptr)
                w->Window_CustName = entry.name;
            break;
        case CUSTNAME_CROP:
            if (JxKYRCrop *c = mode ? mode->GetCrop(n) : nullptr)
                c->Crop_CustName = entry.name;
            break;
        default:
            break;
        }
    }
    return RC_OK;
}

// ---- record-only queries --------------------------------------------------------------------

int JxZController::GetKYRUserModeParas(uint16_t index, bool &valid, JxKYRModeParas *&paras)
{
    valid = false;
    paras = nullptr;
    if (index >= UserModes.size())
        return RC_USERMODE_INDEX;
    const JxKYRUserMode &mode = *UserModes[index];
    const uint32_t length = std::min<uint32_t>(mode.UserMode_DataLen, KYR_USERMODE_DATA_SIZE);
    // The image mirrors registers from UserMode_RAMAddr on; one that does not
    // fit the 16-bit register range of an image cannot be placed.
    const bool stored = mode.UserMode_Status && length > 2 && mode.UserMode_Data[0] == 0xAA &&
                        mode.UserMode_Data[1] == 0xAA && mode.UserMode_RAMAddr <= 0xFFFF;
    if (!stored)
        return RC_OK;

    valid = true;
    // Everything the image does not hold (live signals, names, the windows
    // beyond the fourteenth) is the current mode's.
    paras = new JxKYRModeParas(CurrentMode.get());
    return DecodeRegisterImage(static_cast<uint16_t>(mode.UserMode_RAMAddr), mode.UserMode_Data.head(length) + 2,
                               static_cast<uint16_t>(length - 2), &paras);
}

int JxZController::GetWindowSource(JxKYRModeParas **paras, uint16_t winIndex, uint16_t &sourceId)
{
    if (!paras || !*paras || winIndex >= (*paras)->m_vecWindow.size())
        return RC_WINDOW_INDEX;
    bool isCrop = false;
    uint16_t cropIndex = 0;
    return (*paras)->ResolveWindowSource(winIndex, sourceId, isCrop, cropIndex);
}

int JxZController::GetWinSignal(uint16_t winIndex, bool &present, SignalInfo &signal)
{
    signal = SignalInfo();
    present = false;
    const JxKYRWindow *window = CurrentMode ? CurrentMode->GetWindow(winIndex) : nullptr;
    if (!window)
        return RC_WINDOW_INDEX;
    if (window->ShowsCrop())
        return CurrentMode->GetCropSignalInfo(window->Window_Source, present, signal);
    uint16_t index = 0;
    if (!CurrentMode->FindSourceIndex(window->Window_Source, index))
        return RC_SOURCE_NOT_FOUND;
    present = CurrentMode->m_vecSource[index]->GetSignal(signal);
    return RC_OK;
}

std::vector<uint16_t> JxZController::GetSourceCropList(uint16_t sourceId)
{
    std::vector<uint16_t> order;
    if (!CurrentMode)
        return order;
    auto &crops = CurrentMode->m_vecCrop;

    struct Entry
    {
        uint16_t id;
        uint16_t index;
    };
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < crops.size(); ++i)
        if (crops[i]->Crop_Status && crops[i]->Source_ID == sourceId)
            entries.push_back({crops[i]->SourceCrop_ID, static_cast<uint16_t>(i)});

    const auto byIdThenIndex = [](const Entry &a, const Entry &b) {
        return a.id != b.id ? a.id < b.id : a.index < b.index;
    };
    if (entries.size() >= 2) {
        std::sort(entries.begin(), entries.end(), byIdThenIndex);
        // Each later entry that repeats an earlier one's number takes the
        // smallest number none of the source's crops holds at that moment.
        bool renumbered = false;
        for (std::size_t a = 0; a < entries.size(); ++a)
            for (std::size_t b = a + 1; b < entries.size(); ++b) {
                if (entries[b].id != entries[a].id)
                    continue;
                uint16_t free = 0;
                while (std::any_of(entries.begin(), entries.end(), [free](const Entry &e) { return e.id == free; }))
                    ++free;
                entries[b].id = free;
                crops[entries[b].index]->SourceCrop_ID = free;
                renumbered = true;
            }
        if (renumbered)
            std::sort(entries.begin(), entries.end(), byIdThenIndex);
    }
    for (const Entry &e : entries)
        order.push_back(e.index);
    return order;
}

void JxZController::GetCurAudio(bool &status, uint16_t &volume)
{
    status = false;
    volume = 0;
    if (!CurrentMode)
        return;
    const auto &windows = CurrentMode->m_vecWindow;
    if (windows.empty()) {
        status = CurrentMode->Audio_Status;
        volume = CurrentMode->Audio_Volume;
        return;
    }
    // The audio window's sound whether or not the window is open.
    const JxKYRWindow *w = CurrentMode->GetWindow(CurrentMode->Audio_Output);
    if (!w)
        w = windows.front().get();
    status = w->Window_AudioStatus;
    volume = w->Window_AudioVolume;
}

bool JxZController::GetCurAudioWindow(uint16_t &winIndex)
{
    winIndex = 0;
    if (!CurrentMode || CurrentMode->m_vecWindow.empty())
        return false;
    const JxKYRWindow *w = CurrentMode->GetWindow(CurrentMode->Audio_Output);
    if (!w || w->Window_Status == 0)
        CurrentMode->Audio_Output = 0;
    winIndex = CurrentMode->Audio_Output;
    return true;
}
