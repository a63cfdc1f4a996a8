#pragma once
// Parameter records: the program's copy of what a video processor holds.
//
// One complete parameter set (JxKYRModeParas) owns its output-channel grid and
// its lists of outputs, input sources, windows and crops; a user-mode slot
// (JxKYRUserMode) owns its 4096-byte data image; a timed-switch list owns its
// items. Elements are never shared: every copy is deep.
//
// The records are plain data: the user interface edits their fields directly,
// the device operations fill them, the controller file stores them. Field
// names are the XML attribute names letter for letter ("Birghtness",
// "PreMointor_Reso"), because the controller file and the UI both rely on them.
//
// This header declares the whole interface of the records. The members are
// defined in three places:
//   JxKYRParameter.cpp   - constructors, copies and the window-mode list
//                          (GetAllowedWinModes, the record's one virtual)
//   JxKYRSourceType.cpp  - the input-type questions of JxKYRSource
//   the XML-form and parameter-rule sources of the core
//                        - everything marked "XML form" or "rules" below.
//
// List elements are held by unique_ptr so that a pointer to an element (the
// selected window, a crop being edited) stays valid while other elements are
// added or removed; removing an element from its list deletes it.

#include <boost/property_tree/ptree_fwd.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class XmlSink;

class JxKYRDeviceCaps;
struct SplicRange;   // splice range of the current LED size (limit records)
struct SignalInfo;   // width, height and frame rate of a live signal

// Fixed limits of one parameter set.
constexpr std::size_t KYR_MAX_OUTPUTS = 16;
constexpr std::size_t KYR_MAX_WINDOWS = 16;
constexpr std::size_t KYR_MAX_CROPS = 64;
// Size of a user-mode data image; the data length never exceeds it.
constexpr std::size_t KYR_USERMODE_DATA_SIZE = 4096;
// Data length of a stored mode of the fourth protocol family (mark + image).
constexpr uint32_t KYR_USERMODE_Z_DATA_LEN = 1762;

// ---------------------------------------------------------------------------
// Output-channel grid of the model.
class JxKYROCH
{
public:
    uint16_t OCH_H_Count = 0;   // grid columns
    uint16_t OCH_V_Count = 0;   // grid rows
    uint16_t OCH_W = 0;         // cell width
    uint16_t OCH_H = 0;         // cell height

    JxKYROCH() = default;
    JxKYROCH(const JxKYROCH &) = default;
    JxKYROCH &operator=(const JxKYROCH &) = default;
    // Copy; the pointer must not be null.
    explicit JxKYROCH(const JxKYROCH *other);

    // XML form.
    explicit JxKYROCH(const boost::property_tree::wptree &node);
    void Save(boost::property_tree::wptree &node) const;
    void Write(XmlSink &out) const;   // the same element, into any sink
};

// ---------------------------------------------------------------------------
// One output of the processor: its rectangle on the LED area.
class JxKYROutput
{
public:
    uint16_t Output_ID = 0;     // as a rule the output's list position
    uint16_t Output_X = 0;
    uint16_t Output_Y = 0;
    uint16_t Output_W = 0;
    uint16_t Output_H = 0;

    JxKYROutput() = default;
    JxKYROutput(uint16_t id, uint16_t x, uint16_t y, uint16_t w, uint16_t h);
    JxKYROutput(const JxKYROutput &) = default;
    JxKYROutput &operator=(const JxKYROutput &) = default;
    // Copy; the pointer must not be null.
    explicit JxKYROutput(const JxKYROutput *other);

    // XML form.
    explicit JxKYROutput(const boost::property_tree::wptree &node);
    void Load(const boost::property_tree::wptree &node);
    void Save(boost::property_tree::wptree &node) const;
    void Write(XmlSink &out) const;   // the same element, into any sink
};

// ---------------------------------------------------------------------------
// One input source (one source slot of the model).
class JxKYRSource
{
public:
    uint16_t Source_ID = 0;         // slot number, 0-based; windows and crops refer to it
    uint16_t Source_Type = 0;       // 0 none, 1..9 per the input-source type table
    std::wstring Source_CustName;   // empty: no custom name
    uint16_t Source_EDIDW = 0;
    uint16_t Source_EDIDH = 0;
    uint16_t Source_EDIDFreq = 0;
    // The signal present at the input as last read from the processor
    // (0 when there is none). Never stored in files.
    uint16_t Signal_W = 0;
    uint16_t Signal_H = 0;
    uint16_t Signal_Freq = 0;

    JxKYRSource() = default;
    // A fresh slot: EDID 1024 x 768 at 60 Hz, no name, no live signal.
    JxKYRSource(uint16_t id, uint16_t type);
    JxKYRSource(const JxKYRSource &) = default;
    JxKYRSource &operator=(const JxKYRSource &) = default;
    // Copy, live signal values included; the pointer must not be null.
    explicit JxKYRSource(const JxKYRSource *other);

    // Input-type questions for this source's own Source_Type.
    bool IsEdidEnabled() const;
    bool IsCropEnabled() const;
    // "None" for type 0, the table's name for 1..9, "Unknown" above.
    std::wstring GetTypeName() const;

    // rules: true and the live values when all three are non-zero.
    bool GetSignal(SignalInfo &out) const;

    // XML form.
    explicit JxKYRSource(const boost::property_tree::wptree &node);
    void Load(const boost::property_tree::wptree &node);
    void Save(boost::property_tree::wptree &node) const;
    void Write(XmlSink &out) const;   // the same element, into any sink
};

// ---------------------------------------------------------------------------
// One window (layer) on the LED area.
class JxKYRWindow
{
public:
    uint16_t Window_ID = 0;          // as a rule the window's list position
    uint16_t Window_Status = 0;      // 1 open, 0 free
    uint16_t Window_Source = 0;      // a Source_ID, or a crop position when bit 0 of Window_CropStatus is set
    uint16_t Window_X = 0;
    uint16_t Window_Y = 0;
    uint16_t Window_W = 0;
    uint16_t Window_H = 0;
    std::wstring Window_CustName;
    uint16_t Window_SourceW = 0;     // signal shown, as last read from the processor
    uint16_t Window_SourceH = 0;
    uint16_t Window_SourceFreq = 0;
    uint16_t Window_Rotation = 0;    // rotation / mirror mode
    uint16_t Window_Transparent = 0;
    uint16_t Window_Level = 0;       // 0 is the front (top) layer
    uint16_t Window_HotSpare = 0;    // hot-backup source
    uint16_t Window_CropStatus = 0;  // bit 0: Window_Source is a crop position
    uint16_t Window_AudioVolume = 0;
    bool Window_AudioStatus = false;
    bool Window_StaticFrame = false; // frozen
    bool Window_BlackScreen = false;

    // Every field 0 / false / empty.
    JxKYRWindow() = default;
    // A new window: open only when id is 0, on layer id, volume 50, sound off,
    // empty name, everything else 0.
    JxKYRWindow(uint16_t id, uint16_t source, uint16_t x, uint16_t y, uint16_t w, uint16_t h);
    JxKYRWindow(const JxKYRWindow &) = default;
    JxKYRWindow &operator=(const JxKYRWindow &) = default;
    // Copy; the pointer must not be null.
    explicit JxKYRWindow(const JxKYRWindow *other);

    bool ShowsCrop() const { return (Window_CropStatus & 1) != 0; }

    // XML form.
    explicit JxKYRWindow(const boost::property_tree::wptree &node);
    void Load(const boost::property_tree::wptree &node);
    void Save(boost::property_tree::wptree &node) const;
    void Write(XmlSink &out) const;   // the same element, into any sink
};

// ---------------------------------------------------------------------------
// One input crop; addressed by its position in the crop list.
class JxKYRCrop
{
public:
    uint16_t SourceCrop_ID = 0;      // the crop's number among the crops of its source
    bool Crop_Status = false;        // crop active
    uint16_t Source_ID = 0;          // the cropped source
    uint16_t Crop_X = 0;             // rectangle in the source's picture
    uint16_t Crop_Y = 0;
    uint16_t Crop_W = 0;
    uint16_t Crop_H = 0;
    std::wstring Crop_CustName;

    JxKYRCrop() = default;
    JxKYRCrop(uint16_t sourceId, uint16_t sourceCropId, uint16_t x, uint16_t y, uint16_t w, uint16_t h,
              bool status, const std::wstring &name);
    JxKYRCrop(const JxKYRCrop &) = default;
    JxKYRCrop &operator=(const JxKYRCrop &) = default;
    // Copy; the pointer must not be null.
    explicit JxKYRCrop(const JxKYRCrop *other);

    // XML form.
    explicit JxKYRCrop(const boost::property_tree::wptree &node);
    void Load(const boost::property_tree::wptree &node);
    void Save(boost::property_tree::wptree &node) const;
    void Write(XmlSink &out) const;   // the same element, into any sink
};

// ---------------------------------------------------------------------------
// One complete parameter set.
class JxKYRModeParas
{
public:
    uint16_t LED_X = 0;
    uint16_t LED_Y = 0;
    uint16_t LED_W = 1280;
    uint16_t LED_H = 1024;
    uint16_t LED_Freq = 60;
    uint16_t LED_Mode = 0;           // splice mode 0..4
    std::unique_ptr<JxKYROCH> m_pOCH;                       // may be absent
    std::vector<std::unique_ptr<JxKYROutput>> m_vecOutput;  // at most 16
    uint16_t Window_Mode = 0;        // 0 free, 1 split, 2 floating
    std::vector<std::unique_ptr<JxKYRSource>> m_vecSource;  // one per source slot
    std::vector<std::unique_ptr<JxKYRWindow>> m_vecWindow;  // at most 16
    std::vector<std::unique_ptr<JxKYRCrop>> m_vecCrop;      // at most 64
    uint16_t Birghtness = 50;
    uint16_t Sharpness = 5;
    uint16_t Contrast = 50;
    uint16_t Saturation = 50;
    uint16_t Dycontrast = 1;
    uint16_t ColorTemp_Type = 1;
    uint16_t ColorTemp_R = 50;
    uint16_t ColorTemp_G = 50;
    uint16_t ColorTemp_B = 50;
    uint16_t Output_Status = 1;
    bool Audio_Status = true;
    uint16_t Audio_Volume = 50;
    uint16_t Audio_Output = 0;       // index of the window whose sound is output
    uint16_t ImageQuality = 0;       // bit number of the model's Range_ImageQuality
    uint16_t SwitchEffect = 0;
    uint16_t PreMointor_Reso = 0;

    // The empty record when other is null, else a deep copy of it.
    explicit JxKYRModeParas(const JxKYRModeParas *other = nullptr);
    JxKYRModeParas(const JxKYRModeParas &other);
    JxKYRModeParas(JxKYRModeParas &&) noexcept = default;
    JxKYRModeParas &operator=(JxKYRModeParas &&) noexcept = default;
    // Assignment between parameter sets follows the element rule of CopyFrom.
    JxKYRModeParas &operator=(const JxKYRModeParas &) = delete;
    virtual ~JxKYRModeParas();

    // The window modes the model allows (cleared first; never left empty).
    virtual void GetAllowedWinModes(const JxKYRDeviceCaps *caps, std::vector<uint16_t> &modes) const;

    // Convenience accessors (null when out of range).
    JxKYROutput *GetOutput(std::size_t i) const { return i < m_vecOutput.size() ? m_vecOutput[i].get() : nullptr; }
    JxKYRSource *GetSource(std::size_t i) const { return i < m_vecSource.size() ? m_vecSource[i].get() : nullptr; }
    JxKYRWindow *GetWindow(std::size_t i) const { return i < m_vecWindow.size() ? m_vecWindow[i].get() : nullptr; }
    JxKYRCrop *GetCrop(std::size_t i) const { return i < m_vecCrop.size() ? m_vecCrop[i].get() : nullptr; }

    // ---- rules ----
    // Default parameter set for a model; caps may be null. May lower the
    // output, window and crop counts of caps to the fixed limits.
    JxKYRModeParas(JxKYRDeviceCaps *caps, uint16_t family);
    // Brings the set into the model's limits (family: 2, 3, 4 or -1 as
    // 0xFFFFFFFF for the base controller).
    void ClampToCaps(JxKYRDeviceCaps *caps, uint32_t family);
    // A grid of more cells than the model has output channels (caps'
    // Range_OCH_Count, none without caps) is no grid: a processor's grid
    // sizes loops and drawings, so it is held to the model's limits like
    // every other count a processor reports.
    void BoundGrid(const JxKYRDeviceCaps *caps);
    void SplitOutputs(const SplicRange &range);
    bool CanEditOutputHeight(uint16_t index) const;
    bool CanEditOutputWidth(uint16_t index) const;
    bool CanEditOutputPosition(uint16_t index) const;
    void NormalizeWindowLevels();
    bool FindSourceIndex(uint16_t sourceId, uint16_t &index) const;
    uint16_t GetFirstSourceId() const;
    uint16_t CountCropSources() const;
    uint16_t GetCropSourceId(uint16_t n) const;
    void FindWindowsByCrop(uint16_t cropIndex, std::vector<uint16_t> &windows) const;
    int GetCropSignalInfo(uint16_t cropIndex, bool &present, SignalInfo &info) const;
    int ResolveWindowSource(uint16_t winIndex, uint16_t &sourceId, bool &isCrop, uint16_t &cropIndex) const;
    // Element-wise assignment; does nothing when other is null.
    void CopyFrom(const JxKYRModeParas *other);

    // ---- XML form ----
    explicit JxKYRModeParas(const boost::property_tree::wptree &node);
    void Load(const boost::property_tree::wptree &node);
    void Save(boost::property_tree::wptree &node) const;
    void Write(XmlSink &out) const;   // the same element, into any sink

private:
    void CopyScalarsFrom(const JxKYRModeParas &other);
    void CopyListsFrom(const JxKYRModeParas &other);
};

// ---------------------------------------------------------------------------
// The data image of a user-mode slot: 4096 bytes, of which only those up to
// the last one stored are held (a slot's block: its length; an empty slot:
// two bytes); the rest read as 0. A project of hundreds of processors with
// dozens of slots each would otherwise hold 4 KB for every slot, empty or
// not.
//
// It reads and writes like std::array<uint8_t, 4096>. Access to the whole
// image (data(), begin(), end(), a reference through []) holds all of it from
// then on; head(n) and a byte read through [] do not.
class JxKYRUserModeImage
{
public:
    static constexpr std::size_t size() { return KYR_USERMODE_DATA_SIZE; }

    uint8_t operator[](std::size_t i) const { return i < m_bytes.size() ? m_bytes[i] : 0; }
    uint8_t &operator[](std::size_t i) { return whole()[i]; }
    const uint8_t *data() const { return whole(); }
    uint8_t *data() { return whole(); }
    const uint8_t *begin() const { return whole(); }
    const uint8_t *end() const { return whole() + size(); }
    uint8_t *begin() { return whole(); }
    uint8_t *end() { return whole() + size(); }

    // Every byte value (0: nothing held).
    void fill(uint8_t value);
    // The first n bytes (at most 4096 are taken) become bytes, the rest 0;
    // only those n are held.
    void assign(const uint8_t *bytes, std::size_t n);
    // The first n bytes (n at most 4096): valid until the image changes or is
    // taken whole.
    const uint8_t *head(std::size_t n) const;
    // How many bytes are held.
    std::size_t held() const { return m_bytes.size(); }

private:
    uint8_t *whole() const;

    // Taken whole by a const reader too, as a std::array can be read whole.
    mutable std::vector<uint8_t> m_bytes;
};

// ---------------------------------------------------------------------------
// One user-mode slot of the processor (a stored preset).
class JxKYRUserMode
{
public:
    uint16_t UserMode_ID = 0;              // slot number, 0-based
    std::wstring UserMode_CustName;
    bool UserMode_Status = false;          // the slot holds a stored mode
    // The block the processor stores for this slot, from its first byte.
    // Bytes beyond UserMode_DataLen carry no meaning.
    JxKYRUserModeImage UserMode_Data;
    uint32_t UserMode_DataLen = 0;         // 0..4096
    uint32_t UserMode_RAMAddr = 0;         // register address the block mirrors

    // Empty slot for an id: image FF FF then zeros, length 2, status false.
    explicit JxKYRUserMode(uint16_t id = 0);
    // Copy: id, status, name, length and RAM address; the copy's image holds
    // the other's first length bytes followed by zeros. Pointer must not be null.
    explicit JxKYRUserMode(const JxKYRUserMode *other);
    JxKYRUserMode(const JxKYRUserMode &other);
    JxKYRUserMode &operator=(const JxKYRUserMode &) = delete;

    // Puts the record into the empty-slot form (id, name, RAM address kept).
    void SetEmptySlot();
    // Stores a block; at most 4096 bytes are taken. Returns the length kept.
    uint32_t SetData(const uint8_t *data, std::size_t length);
    bool IsEmptySlotForm() const;

    // rules
    void CopyFrom(const JxKYRUserMode *other);

    // XML form.
    explicit JxKYRUserMode(const boost::property_tree::wptree &node);
    void Load(const boost::property_tree::wptree &node);
    void Save(boost::property_tree::wptree &node) const;
    void Write(XmlSink &out) const;   // the same element, into any sink
};

// ---------------------------------------------------------------------------
// One scheduled task; carried through the controller file, never interpreted.
class JxKYRTask
{
public:
    uint16_t Task_ID = 0;
    uint16_t Task_State = 0;
    uint16_t Task_RepeatCycle = 0;
    std::wstring Task_DateTime;
    uint16_t Task_Week = 0;
    uint16_t Task_Mode = 0;
    uint16_t Task_Content = 0;
    uint16_t Task_RepeatByte1 = 0;
    uint16_t Task_RepeatByte2 = 0;

    JxKYRTask() = default;
    JxKYRTask(const JxKYRTask &) = default;
    JxKYRTask &operator=(const JxKYRTask &) = default;
    // Copy; the pointer must not be null.
    explicit JxKYRTask(const JxKYRTask *other);

    // rules
    void CopyFrom(const JxKYRTask *other);

    // XML form.
    explicit JxKYRTask(const boost::property_tree::wptree &node);
    void Load(const boost::property_tree::wptree &node);
    void Save(boost::property_tree::wptree &node) const;
    void Write(XmlSink &out) const;   // the same element, into any sink
};

// ---------------------------------------------------------------------------
// One entry of a timed-switch list.
class JxKYRCycleItem
{
public:
    uint16_t CycleItem_Type = 0;
    uint16_t CycleItem_Index = 0;
    uint16_t CycleItem_Blank = 0;

    JxKYRCycleItem() = default;
    JxKYRCycleItem(const JxKYRCycleItem &) = default;
    JxKYRCycleItem &operator=(const JxKYRCycleItem &) = default;
    // Copy; the pointer must not be null.
    explicit JxKYRCycleItem(const JxKYRCycleItem *other);

    // XML form.
    explicit JxKYRCycleItem(const boost::property_tree::wptree &node);
    void Save(boost::property_tree::wptree &node) const;
    void Write(XmlSink &out) const;   // the same element, into any sink
};

// One timed-switch list: an ordered list of owned items, any length.
class JxKYRCycleList
{
public:
    std::vector<std::unique_ptr<JxKYRCycleItem>> m_vecItem;

    JxKYRCycleList() = default;
    JxKYRCycleList(const JxKYRCycleList &other);
    JxKYRCycleList(JxKYRCycleList &&) noexcept = default;
    JxKYRCycleList &operator=(JxKYRCycleList &&) noexcept = default;
    JxKYRCycleList &operator=(const JxKYRCycleList &) = delete;

    // rules
    void CopyFrom(const JxKYRCycleList *other);

    // XML form.
    explicit JxKYRCycleList(const boost::property_tree::wptree &node);
    void Save(boost::property_tree::wptree &node) const;
    void Write(XmlSink &out) const;   // the same element, into any sink
};
