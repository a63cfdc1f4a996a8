// Input side of a fourth-family processor: the EDID of a source and the crops
// (rectangles cut out of a source's picture that windows can show instead of
// the whole source).
//
// The crop table has a fixed number of entries; an entry is in use while its
// Crop_Status is set and then carries a number (SourceCrop_ID) unique among
// the crops of its source. Adding takes the first free entry, deleting frees
// it. Adding, deleting and moving a crop also work while the processor is not
// connected: the records change and reach the processor with the next write
// of all parameters. Every write is followed by the apply command (JxZFunc)
// and, for the operations with their own transport, by a read of the
// parameter block, whatever the write gave.

#include "JxCore/JxZController.h"

#include "JxCore/JxKYRClamp.h"
#include "JxCore/JxZOperation.h"
#include "Protocol/JxZFunc.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// The processor takes a while to announce a new EDID on its input.
constexpr uint32_t kEdidSettleMs = 800;

// One axis of a crop rectangle: a size below the minimum becomes the minimum
// and the position is pulled back so the rectangle ends inside the source;
// otherwise the size-first clamp. In 64 bits: a source narrower than the
// minimum crop leaves position 0, never a wrapped difference.
void clampAxis(uint16_t sourceSize, uint16_t minSize, uint16_t &pos, uint16_t &size)
{
    size = minSize;
    const int64_t room = std::max<int64_t>(0, int64_t(sourceSize) - int64_t(minSize));
    if (pos > room)
        pos = static_cast<uint16_t>(room);
}

void clampCropRect(JxKYRCrop &crop, const CropRange_Info &range)
{
    if (crop.Crop_W < range.W_Min)
        clampAxis(range.W_Max, range.W_Min, crop.Crop_X, crop.Crop_W);
    else
        ClampCropW(range, crop.Crop_X, crop.Crop_W);
    if (crop.Crop_H < range.H_Min)
        clampAxis(range.H_Max, range.H_Min, crop.Crop_Y, crop.Crop_H);
    else
        ClampCropH(range, crop.Crop_Y, crop.Crop_H);
}

} // namespace

// ---- records only ------------------------------------------------------------------------

uint16_t JxZController::NextCropId(uint16_t sourceId)
{
    // The source's active crops first get distinct numbers (written into
    // CurrentMode), then the smallest number none of them holds.
    const std::vector<uint16_t> crops = GetSourceCropList(sourceId);
    std::vector<uint16_t> taken;
    for (uint16_t index : crops)
        taken.push_back(CurrentMode->m_vecCrop[index]->SourceCrop_ID);
    uint16_t id = 0;
    while (std::find(taken.begin(), taken.end(), id) != taken.end())
        ++id;
    return id;
}

int JxZController::AllocateCrop(uint16_t sourceId, uint16_t &cropIndex, uint16_t &cropId)
{
    if (!CurrentMode)
        return RC_CROP_INDEX;
    auto &crops = CurrentMode->m_vecCrop;
    const auto free = std::find_if(crops.begin(), crops.end(), [](const auto &c) { return !c->Crop_Status; });
    if (free == crops.end())
        return RC_CROP_INDEX;
    // The new crop covers the whole source picture; a source that cannot be
    // cropped (or is missing) gets none, and nothing changes.
    CropRange_Info range;
    const int rc = GetCropRange(CurrentMode.get(), sourceId, range);
    if (rc != RC_OK)
        return rc;

    const uint16_t id = NextCropId(sourceId);
    JxKYRCrop &crop = **free;
    crop.Crop_Status = true;
    crop.SourceCrop_ID = id;
    crop.Source_ID = sourceId;
    crop.Crop_X = 0;
    crop.Crop_Y = 0;
    crop.Crop_W = range.W_Max;
    crop.Crop_H = range.H_Max;
    cropIndex = static_cast<uint16_t>(free - crops.begin());
    cropId = id;
    return RC_OK;
}

void JxZController::ClearCrop(uint16_t cropIndex)
{
    JxKYRCrop *crop = CurrentMode ? CurrentMode->GetCrop(cropIndex) : nullptr;
    if (!crop)
        return;
    crop->SourceCrop_ID = 0;
    crop->Crop_Status = false;
    crop->Crop_CustName.clear();
    // Windows that showed the crop show its whole source from now on.
    std::vector<uint16_t> windows;
    CurrentMode->FindWindowsByCrop(cropIndex, windows);
    for (uint16_t w : windows) {
        JxKYRWindow &window = *CurrentMode->m_vecWindow[w];
        window.Window_Source = crop->Source_ID;
        window.Window_CropStatus = 0;
    }
}

// ---- device operations ---------------------------------------------------------------------

int JxZController::WriteCrop(JxKYRFunc *func, uint16_t cropIndex)
{
    JxZFunc *zfunc = AsZFunc(func);
    if (!zfunc)
        return RC_NO_INTERFACE;
    const JxKYRCrop *crop = CurrentMode ? CurrentMode->GetCrop(cropIndex) : nullptr;
    if (!crop)
        return RC_CROP_INDEX;
    return zfunc->WriteCrop(cropIndex, {CropRecord(*crop)});
}

int JxZController::SetSourceEDID(uint16_t sourceId)
{
    if (!Connected)
        return RC_NOT_CONNECTED;
    uint16_t index = 0;
    if (!CurrentMode || !CurrentMode->FindSourceIndex(sourceId, index))
        return RC_SOURCE_NOT_FOUND;
    // The EDID area holds Source_ID 0 to 79; a higher id would write over the
    // screen record behind it.
    if (sourceId >= kZSourceCount)
        return RC_SOURCE_NOT_FOUND;
    const JxKYRSource &source = *CurrentMode->m_vecSource[index];
    return WriteAndReread(*this, [&](JxZFunc &func) {
        const int rc = func.WriteSourceList(sourceId, {SourceEdidRecord(source)});
        SleepMs(kEdidSettleMs);
        return rc;
    });
}

int JxZController::AddCrop(uint16_t sourceId, uint16_t &cropIndex, uint16_t &cropId)
{
    cropIndex = 0;
    cropId = 0;
    // 7100 without the source, 7105 when its type (or a picture smaller than
    // the smallest crop) allows no crop.
    CropRange_Info range;
    const int usable = GetCropRange(CurrentMode.get(), sourceId, range);
    if (usable != RC_OK)
        return usable;
    if (!Connected)
        return AllocateCrop(sourceId, cropIndex, cropId);

    return WithZFunc(*this, [&](JxZFunc &func) {
        // The processor's crop table may have changed since it was last read.
        ReadCropList(&func);
        const int rc = AllocateCrop(sourceId, cropIndex, cropId);
        if (rc != RC_OK)
            return rc;
        const int written = WriteCrop(&func, cropIndex);
        ReadKYRParas(&func);
        return written;
    });
}

int JxZController::DeleteCrop(uint16_t cropIndex)
{
    if (!CurrentMode || !CurrentMode->GetCrop(cropIndex))
        return RC_CROP_INDEX;
    if (!Connected) {
        ClearCrop(cropIndex);
        return RC_OK;
    }
    return WriteAndReread(*this, [&](JxZFunc &func) {
        ClearCrop(cropIndex);
        // Only the packed word: inactive, number 0, same source.
        return func.WriteCropWord(cropIndex, 0, CropWord(*CurrentMode->m_vecCrop[cropIndex]));
    });
}

int JxZController::SetCropStatus(uint16_t cropIndex)
{
    if (!Connected)
        return RC_NOT_CONNECTED;
    if (!CurrentMode || !CurrentMode->GetCrop(cropIndex))
        return RC_CROP_INDEX;
    return WriteAndReread(*this, [&](JxZFunc &func) {
        return func.WriteCropWord(cropIndex, 0, CropWord(*CurrentMode->m_vecCrop[cropIndex]));
    });
}

int JxZController::SetCropRect(uint16_t cropIndex, CropRange_Info range)
{
    NameListResult = RC_OK;
    JxKYRCrop *crop = CurrentMode ? CurrentMode->GetCrop(cropIndex) : nullptr;
    if (!crop)
        return RC_CROP_INDEX;
    if (!Connected) {
        clampCropRect(*crop, range);
        return RC_OK;
    }
    return WriteAndReread(*this, [&](JxZFunc &func) {
        // As for a window: the rectangle's result is the edit's, the name
        // list's is kept apart.
        NameListResult = WriteKYRCustName(&func, CUSTNAME_CROP, cropIndex);
        clampCropRect(*crop, range);
        return func.WriteCropRect(cropIndex, CropRect(*crop));
    });
}

int JxZController::ModifyCrop(uint16_t cropIndex, CropRange_Info range)
{
    if (!Connected)
        return RC_NOT_CONNECTED;
    JxKYRCrop *crop = CurrentMode ? CurrentMode->GetCrop(cropIndex) : nullptr;
    if (!crop)
        return RC_CROP_INDEX;
    return WriteAndReread(*this, [&](JxZFunc &func) {
        clampCropRect(*crop, range);
        return WriteCrop(&func, cropIndex);
    });
}
