// Constructors and deep copies of the parameter records, and the window-mode
// list of a parameter set. The XML forms and the parameter rules live in their
// own sources.

#include "JxCore/Records/JxKYRParameter.h"

#include "JxCore/Records/JxKYRDeviceCaps.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// A failed copy (in practice an exhausted allocation) is reported with the
// constructor that failed and where, so a log line points at the copy.
[[noreturn]] void rethrowCopyError(const char *who, int line, const std::exception &e)
{
    // The original exception type is not kept: every failure leaves as a std::runtime_error whose
    // text is "who: what (JxKYRParameter.cpp:N)", so callers can only catch std::runtime_error or
    // std::exception.
    throw std::runtime_error(std::string(who) + ": " + e.what() + " (JxKYRParameter.cpp:" +
                             std::to_string(line) + ")");
}

// Appends to `to` rather than replacing it, and skips null entries, so the target gets one deep
// copy per non-null element, with later elements moving up past any skipped null.
template <typename T>
void appendCopies(std::vector<std::unique_ptr<T>> &to, const std::vector<std::unique_ptr<T>> &from)
{
    // A single reservation for the whole batch; it may be a little larger than needed when `from`
    // holds nulls.
    to.reserve(to.size() + from.size());
    for (const auto &p : from) {
        if (p)
            to.push_back(std::make_unique<T>(*p));
    }
}

} // namespace

// ---- output-channel grid, output ----------------------------------------------

JxKYROCH::JxKYROCH(const JxKYROCH *other) : JxKYROCH(*other) {}

JxKYROutput::JxKYROutput(uint16_t id, uint16_t x, uint16_t y, uint16_t w, uint16_t h)
    : Output_ID(id), Output_X(x), Output_Y(y), Output_W(w), Output_H(h)
{
}

JxKYROutput::JxKYROutput(const JxKYROutput *other) : JxKYROutput(*other) {}

// ---- source -------------------------------------------------------------------

JxKYRSource::JxKYRSource(uint16_t id, uint16_t type)
    : Source_ID(id), Source_Type(type), Source_EDIDW(1024), Source_EDIDH(768), Source_EDIDFreq(60)
{
}

// The pointer is not checked. Members are first default-initialised, then assigned from *other,
// and any failure is rethrown with this constructor's name.
JxKYRSource::JxKYRSource(const JxKYRSource *other)
{
    try {
        *this = *other;
    } catch (const std::exception &e) {
        rethrowCopyError("JxKYRSource::JxKYRSource", __LINE__, e);
    }
}

// ---- window -------------------------------------------------------------------

JxKYRWindow::JxKYRWindow(uint16_t id, uint16_t source, uint16_t x, uint16_t y, uint16_t w, uint16_t h)
    : Window_ID(id),
      Window_Status(id == 0 ? 1 : 0),
      Window_Source(source),
      Window_X(x),
      Window_Y(y),
      Window_W(w),
      Window_H(h),
      Window_Level(id),
      Window_AudioVolume(50)
{
}

JxKYRWindow::JxKYRWindow(const JxKYRWindow *other)
{
    try {
        *this = *other;
    } catch (const std::exception &e) {
        rethrowCopyError("JxKYRWindow::JxKYRWindow", __LINE__, e);
    }
}

// ---- crop ---------------------------------------------------------------------

JxKYRCrop::JxKYRCrop(uint16_t sourceId, uint16_t sourceCropId, uint16_t x, uint16_t y, uint16_t w, uint16_t h,
                     bool status, const std::wstring &name)
    : SourceCrop_ID(sourceCropId),
      Crop_Status(status),
      Source_ID(sourceId),
      Crop_X(x),
      Crop_Y(y),
      Crop_W(w),
      Crop_H(h),
      Crop_CustName(name)
{
}

JxKYRCrop::JxKYRCrop(const JxKYRCrop *other)
{
    try {
        *this = *other;
    } catch (const std::exception &e) {
        rethrowCopyError("JxKYRCrop::JxKYRCrop", __LINE__, e);
    }
}

// ---- parameter set ------------------------------------------------------------

JxKYRModeParas::JxKYRModeParas(const JxKYRModeParas *other)
{
    // A null `other` leaves the member defaults: an LED area of 1280 x 1024 at 60, no grid and
    // empty lists.
    if (!other)
        return;
    try {
        // Scalars go first, then lists. In a constructor the lists start empty, so CopyListsFrom's
        // appends yield exact copies apart from null elements.
        CopyScalarsFrom(*other);
        CopyListsFrom(*other);
    } catch (const std::exception &e) {
        rethrowCopyError("JxKYRModeParas::JxKYRModeParas", __LINE__, e);
    }
}

JxKYRModeParas::JxKYRModeParas(const JxKYRModeParas &other) : JxKYRModeParas(&other) {}

JxKYRModeParas::~JxKYRModeParas() = default;

// Every non-list field is copied here. A field added to the record but not here keeps its default
// in every copy.
void JxKYRModeParas::CopyScalarsFrom(const JxKYRModeParas &o)
{
    LED_X = o.LED_X;
    LED_Y = o.LED_Y;
    LED_W = o.LED_W;
    LED_H = o.LED_H;
    LED_Freq = o.LED_Freq;
    LED_Mode = o.LED_Mode;
    Window_Mode = o.Window_Mode;
    Birghtness = o.Birghtness;
    Sharpness = o.Sharpness;
    Contrast = o.Contrast;
    Saturation = o.Saturation;
    Dycontrast = o.Dycontrast;
    ColorTemp_Type = o.ColorTemp_Type;
    ColorTemp_R = o.ColorTemp_R;
    ColorTemp_G = o.ColorTemp_G;
    ColorTemp_B = o.ColorTemp_B;
    Output_Status = o.Output_Status;
    Audio_Status = o.Audio_Status;
    Audio_Volume = o.Audio_Volume;
    Audio_Output = o.Audio_Output;
    ImageQuality = o.ImageQuality;
    SwitchEffect = o.SwitchEffect;
    PreMointor_Reso = o.PreMointor_Reso;
}

// Appends deep copies of the other's grid and four lists (in the order the
// copy constructor takes them: grid, outputs, windows, crops, sources).
void JxKYRModeParas::CopyListsFrom(const JxKYRModeParas &o)
{
    // The grid is replaced only when the other set has one; otherwise m_pOCH keeps its current
    // value, which is null during construction.
    if (o.m_pOCH)
        m_pOCH = std::make_unique<JxKYROCH>(*o.m_pOCH);
    appendCopies(m_vecOutput, o.m_vecOutput);
    appendCopies(m_vecWindow, o.m_vecWindow);
    appendCopies(m_vecCrop, o.m_vecCrop);
    appendCopies(m_vecSource, o.m_vecSource);
}

void JxKYRModeParas::GetAllowedWinModes(const JxKYRDeviceCaps *caps, std::vector<uint16_t> &modes) const
{
    modes.clear();
    // A null caps, a zero mask, a zero channel count or a missing grid adds nothing here, so the
    // fallback below yields just mode 0.
    if (caps && caps->Range_WinMode_Type != 0 && caps->Range_OCH_Count != 0 && caps->Range_Channel_Count != 0 &&
        m_pOCH) {
        const uint16_t mask = caps->Range_WinMode_Type;
        if (mask & 0x1)
            modes.push_back(0);
        if (mask & 0x2)
            modes.push_back(1);
        // Floating mode needs two channels per grid cell. 32-bit product: a
        // 16-bit grid can hold more cells than 65535.
        const uint32_t cells = uint32_t(m_pOCH->OCH_H_Count) * uint32_t(m_pOCH->OCH_V_Count);
        // For example, a 4 x 2 grid has 8 cells: 16 channels give 16/2 = 8 and allow floating, but
        // 15 give 7 (integer division) and do not.
        if ((mask & 0x4) && uint32_t(caps->Range_OCH_Count / 2) >= cells)
            modes.push_back(2);
    }
    // This keeps the list non-empty even when the only bit set is 0x4 and the channel check fails.
    if (modes.empty())
        modes.push_back(0);
}

// ---- user mode ----------------------------------------------------------------

uint8_t *JxKYRUserModeImage::whole() const
{
    // The image grows lazily to the full 4096 bytes, zero-filled past the held ones, and stays
    // that size. Growing can move the storage, which invalidates pointers returned by an earlier
    // head().
    if (m_bytes.size() < size())
        m_bytes.resize(size(), 0);
    return m_bytes.data();
}

void JxKYRUserModeImage::fill(uint8_t value)
{
    if (value == 0) {
        // Unheld bytes already read as 0, so the storage is released. Swapping with an empty
        // vector frees the capacity, which clear() would keep.
        std::vector<uint8_t>().swap(m_bytes);
        return;
    }
    std::fill_n(whole(), size(), value);
}

void JxKYRUserModeImage::assign(const uint8_t *bytes, std::size_t n)
{
    // A null `bytes` gives n = 0 and an empty image. A longer n is capped, so 5000 becomes 4096.
    n = bytes ? std::min(n, size()) : 0;
    // A new block of exactly n bytes: the one held before is let go, even
    // when it was the whole image.
    std::vector<uint8_t>(bytes, bytes + n).swap(m_bytes);
}

const uint8_t *JxKYRUserModeImage::head(std::size_t n) const
{
    // The image is taken whole only when the held bytes do not cover n. For example, an empty slot
    // holds 2 bytes, so head(2) leaves it at 2 bytes while head(3) grows it to 4096.
    return n > m_bytes.size() ? whole() : m_bytes.data();
}

JxKYRUserMode::JxKYRUserMode(uint16_t id) : UserMode_ID(id)
{
    SetEmptySlot();
}

JxKYRUserMode::JxKYRUserMode(const JxKYRUserMode *other)
    : UserMode_ID(other->UserMode_ID),
      UserMode_CustName(other->UserMode_CustName),
      UserMode_Status(other->UserMode_Status),
      UserMode_RAMAddr(other->UserMode_RAMAddr)
{
    // The image starts all zero; only the meaningful bytes are taken over.
    UserMode_DataLen = std::min<uint32_t>(other->UserMode_DataLen, KYR_USERMODE_DATA_SIZE);
    // When `other` holds fewer bytes than its length, head() grows other's image to the full 4096
    // (the storage is mutable), even though `other` is const here.
    UserMode_Data.assign(other->UserMode_Data.head(UserMode_DataLen), UserMode_DataLen);
}

JxKYRUserMode::JxKYRUserMode(const JxKYRUserMode &other) : JxKYRUserMode(&other) {}

void JxKYRUserMode::SetEmptySlot()
{
    static const uint8_t kEmptyMark[2] = {0xFF, 0xFF};
    // IsEmptySlotForm recognises exactly this form: two 0xFF bytes, length 2 and status false.
    UserMode_Data.assign(kEmptyMark, sizeof kEmptyMark);
    UserMode_DataLen = 2;
    UserMode_Status = false;
}

uint32_t JxKYRUserMode::SetData(const uint8_t *data, std::size_t length)
{
    UserMode_Data.assign(data, length);
    // The returned length equals the bytes now held. For example, 5000 bytes give 4096, and null
    // data gives 0 with an empty image.
    UserMode_DataLen = data ? uint32_t(std::min(length, KYR_USERMODE_DATA_SIZE)) : 0;
    return UserMode_DataLen;
}

bool JxKYRUserMode::IsEmptySlotForm() const
{
    // The const byte read returns 0 past the held bytes, so this check never grows the image. A
    // slot whose status is set is not in the empty form, even when its image holds FF FF.
    return !UserMode_Status && UserMode_DataLen == 2 && UserMode_Data[0] == 0xFF && UserMode_Data[1] == 0xFF;
}

// ---- task, timed-switch list ----------------------------------------------------

JxKYRTask::JxKYRTask(const JxKYRTask *other) : JxKYRTask(*other) {}

JxKYRCycleItem::JxKYRCycleItem(const JxKYRCycleItem *other) : JxKYRCycleItem(*other) {}

JxKYRCycleList::JxKYRCycleList(const JxKYRCycleList &other)
{
    // The new list starts empty, so it ends up with one deep copy per non-null item of `other`, in
    // order.
    appendCopies(m_vecItem, other.m_vecItem);
}
