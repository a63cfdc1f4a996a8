// XML forms of the parameter records: construction from an element, update
// in place and writing. Each record's attributes are one table below, in the
// order they are written; the readers and the writer walk the same table, so
// what is written is what is read.

#include "JxCore/Records/JxKYRParameterXml.h"

#include "JxCore/Records/JxKYRSourceType.h"
#include "Protocol/Common/Crc32.h"
#include "Protocol/Common/JxHelpers.h"
#include "Protocol/Common/XmlSink.h"

#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <array>
#include <iostream>
#include <stdexcept>

namespace pt = boost::property_tree;

namespace {

const wchar_t *const kAttrs = L"<xmlattr>";
const wchar_t *const kComment = L"<xmlcomment>";
constexpr uint16_t kNoId = 0xFFFF; // identifier attribute missing

// ---- value forms -----------------------------------------------------------------

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

std::wstring Trimmed(const std::wstring &text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// Unsigned decimal up to max; blanks around the digits are allowed.
bool ParseUnsigned(const std::wstring &raw, uint32_t max, uint32_t &value)
{
    const std::wstring text = Trimmed(raw);
    if (text.empty() || text.size() > 10)
        return false;
    uint64_t v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        v = v * 10 + static_cast<uint64_t>(c - L'0');
    }
    if (v > max)
        return false;
    value = static_cast<uint32_t>(v);
    return true;
}

bool ParseBool(const std::wstring &raw, bool &value)
{
    const std::wstring text = Trimmed(raw);
    if (text == L"true" || text == L"1")
        value = true;
    else if (text == L"false" || text == L"0")
        value = false;
    else
        return false;
    return true;
}

const pt::wptree *FindAttr(const pt::wptree *attrs, const wchar_t *name)
{
    if (!attrs)
        return nullptr;
    auto it = attrs->find(XmlEmptyEntry(name).first);
    return it == attrs->not_found() ? nullptr : &it->second;
}

bool ReadU16(const pt::wptree *attrs, const wchar_t *name, uint16_t &value)
{
    const pt::wptree *a = FindAttr(attrs, name);
    uint32_t v = 0;
    if (!a || !ParseUnsigned(a->data(), 0xFFFF, v))
        return false;
    value = static_cast<uint16_t>(v);
    return true;
}

bool ReadU32(const pt::wptree *attrs, const wchar_t *name, uint32_t &value)
{
    const pt::wptree *a = FindAttr(attrs, name);
    return a && ParseUnsigned(a->data(), 0xFFFFFFFFu, value);
}

bool ReadBool(const pt::wptree *attrs, const wchar_t *name, bool &value)
{
    const pt::wptree *a = FindAttr(attrs, name);
    return a && ParseBool(a->data(), value);
}

bool ReadText(const pt::wptree *attrs, const wchar_t *name, std::wstring &value)
{
    const pt::wptree *a = FindAttr(attrs, name);
    if (!a)
        return false;
    value = a->data();
    return true;
}

const pt::wptree *AttrsOf(const pt::wptree &node)
{
    auto it = node.find(kAttrs);
    return it == node.not_found() ? nullptr : &it->second;
}

// ---- attribute tables ----------------------------------------------------------------

enum class Kind { U16, U32, Bool, Text };

template <typename R>
struct Attr
{
    const wchar_t *name;
    Kind kind;
    uint16_t R::*u16;
    uint32_t R::*u32;
    bool R::*flag;
    std::wstring R::*text;
    uint32_t def; // default on construction (texts: empty)
};

template <typename R>
constexpr Attr<R> U16(const wchar_t *name, uint16_t R::*m, uint16_t def)
{
    return {name, Kind::U16, m, nullptr, nullptr, nullptr, def};
}
template <typename R>
constexpr Attr<R> U32(const wchar_t *name, uint32_t R::*m, uint32_t def)
{
    return {name, Kind::U32, nullptr, m, nullptr, nullptr, def};
}
template <typename R>
constexpr Attr<R> Flag(const wchar_t *name, bool R::*m, bool def)
{
    return {name, Kind::Bool, nullptr, nullptr, m, nullptr, def ? 1u : 0u};
}
template <typename R>
constexpr Attr<R> Text(const wchar_t *name, std::wstring R::*m)
{
    return {name, Kind::Text, nullptr, nullptr, nullptr, m, 0};
}

// Construction (every attribute, missing or bad ones take the default) or
// update (only present, convertible ones change their field).
enum class Mode { Construct, Update };

template <typename R, std::size_t N>
void ReadAttrs(R &r, const pt::wptree *attrs, const Attr<R> (&table)[N], Mode mode, std::size_t from = 0)
{
    for (std::size_t i = from; i < N; ++i) {
        const Attr<R> &a = table[i];
        switch (a.kind) {
        case Kind::U16:
            if (!ReadU16(attrs, a.name, r.*a.u16) && mode == Mode::Construct)
                r.*a.u16 = static_cast<uint16_t>(a.def);
            break;
        case Kind::U32:
            if (!ReadU32(attrs, a.name, r.*a.u32) && mode == Mode::Construct)
                r.*a.u32 = a.def;
            break;
        case Kind::Bool:
            if (!ReadBool(attrs, a.name, r.*a.flag) && mode == Mode::Construct)
                r.*a.flag = a.def != 0;
            break;
        case Kind::Text:
            if (!ReadText(attrs, a.name, r.*a.text) && mode == Mode::Construct)
                (r.*a.text).clear();
            break;
        }
    }
}

template <typename R, std::size_t N>
void WriteAttrs(const R &r, XmlSink &out, const Attr<R> (&table)[N])
{
    for (const Attr<R> &a : table) {
        switch (a.kind) {
        case Kind::U16:
            out.NumberAttribute(a.name, r.*a.u16);
            break;
        case Kind::U32:
            out.NumberAttribute(a.name, r.*a.u32);
            break;
        case Kind::Bool:
            out.Attribute(a.name, r.*a.flag ? L"true" : L"false");
            break;
        case Kind::Text:
            out.Attribute(a.name, r.*a.text);
            break;
        }
    }
}

using MP = JxKYRModeParas;
const Attr<MP> kModeAttrs[] = {
    U16(L"LED_W", &MP::LED_W, 1024),
    U16(L"LED_H", &MP::LED_H, 768),
    U16(L"LED_X", &MP::LED_X, 0),
    U16(L"LED_Y", &MP::LED_Y, 0),
    U16(L"LED_Freq", &MP::LED_Freq, 60),
    U16(L"LED_Mode", &MP::LED_Mode, 0),
    U16(L"Window_Mode", &MP::Window_Mode, 0),
    U16(L"Birghtness", &MP::Birghtness, 50),
    U16(L"Sharpness", &MP::Sharpness, 5),
    U16(L"Contrast", &MP::Contrast, 50),
    U16(L"Saturation", &MP::Saturation, 50),
    U16(L"Dycontrast", &MP::Dycontrast, 1),
    U16(L"ColorTemp_Type", &MP::ColorTemp_Type, 1),
    U16(L"ColorTemp_R", &MP::ColorTemp_R, 50),
    U16(L"ColorTemp_G", &MP::ColorTemp_G, 50),
    U16(L"ColorTemp_B", &MP::ColorTemp_B, 50),
    U16(L"Output_Status", &MP::Output_Status, 0),
    Flag(L"Audio_Status", &MP::Audio_Status, true),
    U16(L"Audio_Volume", &MP::Audio_Volume, 50),
    U16(L"Audio_Output", &MP::Audio_Output, 0),
    U16(L"ImageQuality", &MP::ImageQuality, 0),
    U16(L"SwitchEffect", &MP::SwitchEffect, 0),
    U16(L"PreMointor_Reso", &MP::PreMointor_Reso, 0),
};

const Attr<JxKYROCH> kOchAttrs[] = {
    U16(L"OCH_H_Count", &JxKYROCH::OCH_H_Count, 0),
    U16(L"OCH_V_Count", &JxKYROCH::OCH_V_Count, 0),
    U16(L"OCH_W", &JxKYROCH::OCH_W, 0),
    U16(L"OCH_H", &JxKYROCH::OCH_H, 0),
};

// The identifier comes first in these tables: Load checks it and applies the rest.
const Attr<JxKYROutput> kOutputAttrs[] = {
    U16(L"Output_ID", &JxKYROutput::Output_ID, 0),
    U16(L"Output_X", &JxKYROutput::Output_X, 0),
    U16(L"Output_Y", &JxKYROutput::Output_Y, 0),
    U16(L"Output_W", &JxKYROutput::Output_W, 1024),
    U16(L"Output_H", &JxKYROutput::Output_H, 768),
};

using WN = JxKYRWindow;
const Attr<WN> kWindowAttrs[] = {
    U16(L"Window_ID", &WN::Window_ID, 0),
    U16(L"Window_Status", &WN::Window_Status, 0),
    U16(L"Window_Source", &WN::Window_Source, 0),
    U16(L"Window_X", &WN::Window_X, 0),
    U16(L"Window_Y", &WN::Window_Y, 0),
    U16(L"Window_W", &WN::Window_W, 128),
    U16(L"Window_H", &WN::Window_H, 128),
    U16(L"Window_SourceW", &WN::Window_SourceW, 0),
    U16(L"Window_SourceH", &WN::Window_SourceH, 0),
    U16(L"Window_SourceFreq", &WN::Window_SourceFreq, 0),
    U16(L"Window_Rotation", &WN::Window_Rotation, 0),
    U16(L"Window_Transparent", &WN::Window_Transparent, 0),
    U16(L"Window_Level", &WN::Window_Level, 0),
    U16(L"Window_HotSpare", &WN::Window_HotSpare, 0),
    U16(L"Window_CropStatus", &WN::Window_CropStatus, 0),
    U16(L"Window_AudioVolume", &WN::Window_AudioVolume, 50),
    Flag(L"Window_AudioStatus", &WN::Window_AudioStatus, false),
    Flag(L"Window_StaticFrame", &WN::Window_StaticFrame, false),
    Flag(L"Window_BlackScreen", &WN::Window_BlackScreen, false),
    Text(L"Window_CustName", &WN::Window_CustName),
};

// The EDID attributes exist only for input types with an EDID.
const Attr<JxKYRSource> kSourceAttrs[] = {
    U16(L"Source_ID", &JxKYRSource::Source_ID, 0),
    U16(L"Source_Type", &JxKYRSource::Source_Type, 0),
    Text(L"Source_CustName", &JxKYRSource::Source_CustName),
};
const Attr<JxKYRSource> kSourceEdidAttrs[] = {
    U16(L"Source_EDIDW", &JxKYRSource::Source_EDIDW, 1024),
    U16(L"Source_EDIDH", &JxKYRSource::Source_EDIDH, 768),
    U16(L"Source_EDIDFreq", &JxKYRSource::Source_EDIDFreq, 0),
};

// "Crop_ID" (the list position) is written by the parameter set before these.
const Attr<JxKYRCrop> kCropAttrs[] = {
    Flag(L"Crop_Status", &JxKYRCrop::Crop_Status, false),
    U16(L"Source_ID", &JxKYRCrop::Source_ID, 0),
    U16(L"SourceCrop_ID", &JxKYRCrop::SourceCrop_ID, 0),
    U16(L"Crop_X", &JxKYRCrop::Crop_X, 0),
    U16(L"Crop_Y", &JxKYRCrop::Crop_Y, 0),
    U16(L"Crop_W", &JxKYRCrop::Crop_W, 1024),
    U16(L"Crop_H", &JxKYRCrop::Crop_H, 768),
    Text(L"Crop_CustName", &JxKYRCrop::Crop_CustName),
};

using TK = JxKYRTask;
const Attr<TK> kTaskAttrs[] = {
    U16(L"Task_ID", &TK::Task_ID, 0),
    U16(L"Task_State", &TK::Task_State, 0),
    U16(L"Task_RepeatCycle", &TK::Task_RepeatCycle, 0),
    Text(L"Task_DateTime", &TK::Task_DateTime),
    U16(L"Task_Week", &TK::Task_Week, 0),
    U16(L"Task_Mode", &TK::Task_Mode, 0),
    U16(L"Task_Content", &TK::Task_Content, 0),
    U16(L"Task_RepeatByte1", &TK::Task_RepeatByte1, 0),
    U16(L"Task_RepeatByte2", &TK::Task_RepeatByte2, 0),
};

const Attr<JxKYRCycleItem> kCycleItemAttrs[] = {
    U16(L"CycleItem_Type", &JxKYRCycleItem::CycleItem_Type, 0),
    U16(L"CycleItem_Index", &JxKYRCycleItem::CycleItem_Index, 0),
    U16(L"CycleItem_Blank", &JxKYRCycleItem::CycleItem_Blank, 0),
};

// Identifier of an update element, 65535 when missing (or not a number).
uint16_t UpdateId(const pt::wptree &node, const wchar_t *name)
{
    uint16_t id = kNoId;
    if (!ReadU16(AttrsOf(node), name, id))
        id = kNoId;
    return id;
}

// A failure while building a record from its element (in practice an
// exhausted allocation) names the constructor and where it happened.
[[noreturn]] void RethrowXmlError(const char *who, int line, const std::exception &e)
{
    throw std::runtime_error(std::string(who) + ": " + e.what() + " (JxKYRParameterXml.cpp:" +
                             std::to_string(line) + ")");
}

bool IsDataSeparator(wchar_t c)
{
    return c == L' ' || c == L',' || c == L'\uFF0C';
}

// ---- user mode data -------------------------------------------------------------------

struct UserModeDataRead
{
    bool seen = false;           // a "UserMode_Data" child was there
    std::vector<uint8_t> bytes;  // the last one's bytes
};

UserModeDataRead ReadUserModeData(const pt::wptree &node)
{
    UserModeDataRead read;
    for (const auto &child : node) {
        if (child.first != L"UserMode_Data")
            continue;
        read.seen = true;
        read.bytes = ParseUserModeDataText(child.second.data());
    }
    return read;
}

} // namespace

namespace {

// The values of the ASCII hex digits by character, 0xFF for every other
// character below 128.
constexpr std::array<uint8_t, 128> kHexDigitValues = [] {
    std::array<uint8_t, 128> value{};
    for (std::size_t c = 0; c < value.size(); ++c)
        value[c] = 0xFF;
    for (uint8_t d = 0; d < 10; ++d)
        value['0' + d] = d;
    for (uint8_t d = 0; d < 6; ++d)
        value['A' + d] = value['a' + d] = uint8_t(10 + d);
    return value;
}();

// The value of an ASCII hex digit, 0xFF for any other character.
inline uint8_t hexDigitValue(wchar_t c)
{
    return static_cast<uint32_t>(c) < 128 ? kHexDigitValues[static_cast<std::size_t>(c)] : uint8_t(0xFF);
}

// The form the program itself writes, pieces of two hex digits with one
// blank between them ("0A FF 10"), read in one pass; false (bytes
// undefined) for any other text, which the general reading then takes.
// A controller file holds thousands of such pieces per stored user mode:
// most of what opening it costs.
bool parseWrittenHexForm(const std::wstring &text, std::vector<uint8_t> &bytes)
{
    const std::size_t length = text.size();
    if (length < 2 || (length + 1) % 3 != 0 || (length + 1) / 3 > KYR_USERMODE_DATA_SIZE)
        return false;
    const std::size_t count = (length + 1) / 3;
    bytes.resize(count);
    uint8_t *out = bytes.data();
    const wchar_t *p = text.data();
    // Every piece but the last ends in its blank; the last ends the text.
    const wchar_t *const lastPiece = p + 3 * (count - 1);
    for (; p < lastPiece; p += 3) {
        const uint8_t high = hexDigitValue(p[0]);
        const uint8_t low = hexDigitValue(p[1]);
        if ((high | low) > 0x0F || p[2] != L' ')
            return false;
        *out++ = static_cast<uint8_t>(high << 4 | low);
    }
    const uint8_t high = hexDigitValue(p[0]);
    const uint8_t low = hexDigitValue(p[1]);
    if ((high | low) > 0x0F)
        return false;
    *out = static_cast<uint8_t>(high << 4 | low);
    return true;
}

} // namespace

std::vector<uint8_t> ParseUserModeDataText(const std::wstring &text)
{
    std::vector<uint8_t> written;
    if (parseWrittenHexForm(text, written))
        return written;
    // Cut the text after its 4096th piece, so a damaged or hostile text can
    // neither overrun the image nor make the parser hold more than that.
    std::size_t separators = 0;
    std::size_t cut = text.size();
    for (std::size_t i = 0; i < text.size(); ++i)
        if (IsDataSeparator(text[i]) && ++separators == KYR_USERMODE_DATA_SIZE) {
            cut = i;
            break;
        }
    std::vector<uint8_t> bytes;
    if (!ParseHexBytes(text.data(), cut, bytes, KYR_USERMODE_DATA_SIZE))
        bytes.clear(); // cannot happen after the cut; stay empty rather than guess
    return bytes;
}

namespace {

// How many bytes of the image the file holds.
uint32_t StoredDataLength(const JxKYRUserMode &mode)
{
    return std::min<uint32_t>(mode.UserMode_DataLen, KYR_USERMODE_DATA_SIZE);
}

} // namespace

std::wstring UserModeDataText(const JxKYRUserMode &mode)
{
    const uint32_t length = StoredDataLength(mode);
    return BytesToHexString(mode.UserMode_Data.head(length), length, L" ");
}

uint32_t UserModeDataCrc(const JxKYRUserMode &mode)
{
    const uint32_t length = StoredDataLength(mode);
    return length == 0 ? 0 : CalcCrc32(mode.UserMode_Data.head(length), length);
}

// ---- grid, output ---------------------------------------------------------------------

JxKYROCH::JxKYROCH(const pt::wptree &node)
{
    try {
        ReadAttrs(*this, AttrsOf(node), kOchAttrs, Mode::Construct);
    } catch (const std::exception &e) {
        RethrowXmlError("JxKYROCH::JxKYROCH", __LINE__, e);
    }
}

void JxKYROCH::Save(pt::wptree &node) const
{
    WriteToTree(*this, node);
}

void JxKYROCH::Write(XmlSink &out) const
{
    WriteAttrs(*this, out, kOchAttrs);
}

JxKYROutput::JxKYROutput(const pt::wptree &node)
{
    try {
        ReadAttrs(*this, AttrsOf(node), kOutputAttrs, Mode::Construct);
    } catch (const std::exception &e) {
        RethrowXmlError("JxKYROutput::JxKYROutput", __LINE__, e);
    }
}

void JxKYROutput::Load(const pt::wptree &node)
{
    if (UpdateId(node, L"Output_ID") != Output_ID)
        return;
    ReadAttrs(*this, AttrsOf(node), kOutputAttrs, Mode::Update, 1);
}

void JxKYROutput::Save(pt::wptree &node) const
{
    WriteToTree(*this, node);
}

void JxKYROutput::Write(XmlSink &out) const
{
    WriteAttrs(*this, out, kOutputAttrs);
}

// ---- window -----------------------------------------------------------------------------

JxKYRWindow::JxKYRWindow(const pt::wptree &node)
{
    try {
        ReadAttrs(*this, AttrsOf(node), kWindowAttrs, Mode::Construct);
    } catch (const std::exception &e) {
        RethrowXmlError("JxKYRWindow::JxKYRWindow", __LINE__, e);
    }
}

void JxKYRWindow::Load(const pt::wptree &node)
{
    if (UpdateId(node, L"Window_ID") != Window_ID)
        return;
    ReadAttrs(*this, AttrsOf(node), kWindowAttrs, Mode::Update, 1);
}

void JxKYRWindow::Save(pt::wptree &node) const
{
    WriteToTree(*this, node);
}

void JxKYRWindow::Write(XmlSink &out) const
{
    WriteAttrs(*this, out, kWindowAttrs);
}

// ---- source -------------------------------------------------------------------------------

JxKYRSource::JxKYRSource(const pt::wptree &node)
{
    try {
        const pt::wptree *attrs = AttrsOf(node);
        ReadAttrs(*this, attrs, kSourceAttrs, Mode::Construct);
        // Types without an EDID keep the fixed picture, whatever the element says.
        Source_EDIDW = 1024;
        Source_EDIDH = 768;
        Source_EDIDFreq = 0;
        if (SourceTypeHasEdid(Source_Type))
            ReadAttrs(*this, attrs, kSourceEdidAttrs, Mode::Construct);
        Signal_W = Signal_H = Signal_Freq = 0;
    } catch (const std::exception &e) {
        RethrowXmlError("JxKYRSource::JxKYRSource", __LINE__, e);
    }
}

void JxKYRSource::Load(const pt::wptree &node)
{
    if (UpdateId(node, L"Source_ID") != Source_ID)
        return;
    const pt::wptree *attrs = AttrsOf(node);
    ReadAttrs(*this, attrs, kSourceAttrs, Mode::Update, 1);
    if (SourceTypeHasEdid(Source_Type))
        ReadAttrs(*this, attrs, kSourceEdidAttrs, Mode::Update);
}

void JxKYRSource::Save(pt::wptree &node) const
{
    WriteToTree(*this, node);
}

void JxKYRSource::Write(XmlSink &out) const
{
    WriteAttrs(*this, out, kSourceAttrs);
    if (SourceTypeHasEdid(Source_Type))
        WriteAttrs(*this, out, kSourceEdidAttrs);
}

// ---- crop ---------------------------------------------------------------------------------

JxKYRCrop::JxKYRCrop(const pt::wptree &node)
{
    try {
        ReadAttrs(*this, AttrsOf(node), kCropAttrs, Mode::Construct);
    } catch (const std::exception &e) {
        RethrowXmlError("JxKYRCrop::JxKYRCrop", __LINE__, e);
    }
}

void JxKYRCrop::Load(const pt::wptree &node)
{
    // Selected by its list position ("Crop_ID") by the parameter set.
    ReadAttrs(*this, AttrsOf(node), kCropAttrs, Mode::Update);
}

void JxKYRCrop::Save(pt::wptree &node) const
{
    WriteToTree(*this, node);
}

void JxKYRCrop::Write(XmlSink &out) const
{
    WriteAttrs(*this, out, kCropAttrs);
}

// ---- parameter set ------------------------------------------------------------------------

JxKYRModeParas::JxKYRModeParas(const pt::wptree &node) : JxKYRModeParas(static_cast<const JxKYRModeParas *>(nullptr))
{
    try {
        for (const auto &child : node) {
            const std::wstring &name = child.first;
            if (name == kComment)
                continue;
            if (name == kAttrs) {
                // Present attribute set: every field from it, with the
                // element's defaults. Without one the empty record stands.
                ReadAttrs(*this, &child.second, kModeAttrs, Mode::Construct);
            } else if (name == L"OCH") {
                m_pOCH = std::make_unique<JxKYROCH>(child.second);
            } else if (name == L"Output") {
                if (m_vecOutput.size() < KYR_MAX_OUTPUTS)
                    m_vecOutput.push_back(std::make_unique<JxKYROutput>(child.second));
            } else if (name == L"Window") {
                if (m_vecWindow.size() < KYR_MAX_WINDOWS)
                    m_vecWindow.push_back(std::make_unique<JxKYRWindow>(child.second));
            } else if (name == L"Source") {
                m_vecSource.push_back(std::make_unique<JxKYRSource>(child.second));
            } else if (name == L"Crop") {
                if (m_vecCrop.size() < KYR_MAX_CROPS)
                    m_vecCrop.push_back(std::make_unique<JxKYRCrop>(child.second));
            }
        }
    } catch (const std::exception &e) {
        RethrowXmlError("JxKYRModeParas::JxKYRModeParas", __LINE__, e);
    }
}

void JxKYRModeParas::Load(const pt::wptree &node)
{
    // The grid is what the element says: none without an "OCH" child.
    m_pOCH.reset();
    for (const auto &child : node) {
        const std::wstring &name = child.first;
        if (name == kComment)
            continue;
        if (name == kAttrs) {
            ReadAttrs(*this, &child.second, kModeAttrs, Mode::Update);
        } else if (name == L"OCH") {
            m_pOCH = std::make_unique<JxKYROCH>(child.second);
        } else if (name == L"Output") {
            const uint16_t id = UpdateId(child.second, L"Output_ID");
            for (auto &o : m_vecOutput)
                if (o->Output_ID == id) {
                    o->Load(child.second);
                    break;
                }
        } else if (name == L"Window") {
            const uint16_t id = UpdateId(child.second, L"Window_ID");
            for (auto &w : m_vecWindow)
                if (w->Window_ID == id) {
                    w->Load(child.second);
                    break;
                }
        } else if (name == L"Source") {
            const uint16_t id = UpdateId(child.second, L"Source_ID");
            for (auto &s : m_vecSource)
                if (s->Source_ID == id) {
                    s->Load(child.second);
                    break;
                }
        } else if (name == L"Crop") {
            const uint16_t position = UpdateId(child.second, L"Crop_ID");
            if (position < m_vecCrop.size())
                m_vecCrop[position]->Load(child.second);
        }
    }
}

void JxKYRModeParas::Save(pt::wptree &node) const
{
    WriteToTree(*this, node);
}

void JxKYRModeParas::Write(XmlSink &out) const
{
    WriteAttrs(*this, out, kModeAttrs);
    if (m_pOCH)
        out.Child(L"OCH", *m_pOCH);
    for (const auto &o : m_vecOutput)
        out.Child(L"Output", *o);
    for (const auto &w : m_vecWindow)
        out.Child(L"Window", *w);
    for (const auto &s : m_vecSource)
        out.Child(L"Source", *s);
    for (std::size_t i = 0; i < m_vecCrop.size(); ++i) {
        out.BeginElement(L"Crop");
        out.NumberAttribute(L"Crop_ID", static_cast<long long>(i));
        m_vecCrop[i]->Write(out);
        out.EndElement();
    }
}

// ---- user mode ----------------------------------------------------------------------------

JxKYRUserMode::JxKYRUserMode(const pt::wptree &node) : UserMode_ID(0)
{
    try {
        UserMode_Data.fill(0);
        UserMode_DataLen = 0;
        const pt::wptree *attrs = AttrsOf(node);
        if (!ReadU16(attrs, L"UserMode_ID", UserMode_ID))
            UserMode_ID = 0;
        if (!ReadText(attrs, L"UserMode_CustName", UserMode_CustName))
            UserMode_CustName.clear();
        if (!ReadBool(attrs, L"UserMode_Status", UserMode_Status))
            UserMode_Status = false;
        if (!ReadU32(attrs, L"UserMode_RAMAddr", UserMode_RAMAddr))
            UserMode_RAMAddr = 0;
        uint32_t expected = 0;
        if (!ReadU32(attrs, L"UserMode_DataCRC32", expected))
            expected = 0;

        const UserModeDataRead data = ReadUserModeData(node);
        if (!data.seen) {
            SetEmptySlot();
        } else if (data.bytes.empty()) {
            UserMode_Status = false;
            UserMode_DataLen = 0;
        } else {
            SetData(data.bytes.data(), data.bytes.size());
            const uint32_t crc = CalcCrc32(data.bytes.data(), static_cast<uint32_t>(data.bytes.size()));
            if (expected == 0 || crc != expected) {
                std::clog << "user mode " << UserMode_ID << ": stored data fails its checksum, read as an empty slot"
                          << std::endl;
                SetEmptySlot();
            }
        }
    } catch (const std::exception &e) {
        RethrowXmlError("JxKYRUserMode::JxKYRUserMode", __LINE__, e);
    }
}

void JxKYRUserMode::Load(const pt::wptree &node)
{
    const pt::wptree *attrs = AttrsOf(node);
    if (UpdateId(node, L"UserMode_ID") != UserMode_ID)
        return;
    std::wstring name = UserMode_CustName;
    bool status = UserMode_Status;
    uint32_t ramAddr = UserMode_RAMAddr;
    uint32_t expected = 0;
    ReadText(attrs, L"UserMode_CustName", name);
    ReadBool(attrs, L"UserMode_Status", status);
    ReadU32(attrs, L"UserMode_RAMAddr", ramAddr);
    if (!ReadU32(attrs, L"UserMode_DataCRC32", expected))
        expected = 0;

    // All or nothing: the record changes only with data that proves itself.
    const UserModeDataRead data = ReadUserModeData(node);
    if (!data.seen || data.bytes.empty())
        return;
    const uint32_t crc = CalcCrc32(data.bytes.data(), static_cast<uint32_t>(data.bytes.size()));
    if (crc == 0 || crc != expected) {
        std::clog << "user mode " << UserMode_ID << ": stored data fails its checksum, slot left as it was"
                  << std::endl;
        return;
    }
    SetData(data.bytes.data(), data.bytes.size());
    UserMode_CustName = name;
    UserMode_Status = status;
    UserMode_RAMAddr = ramAddr;
}

void JxKYRUserMode::Save(pt::wptree &node) const
{
    WriteToTree(*this, node);
}

void JxKYRUserMode::Write(XmlSink &out) const
{
    out.NumberAttribute(L"UserMode_ID", UserMode_ID);
    out.Attribute(L"UserMode_CustName", UserMode_CustName);
    out.Attribute(L"UserMode_Status", UserMode_Status ? L"true" : L"false");
    out.NumberAttribute(L"UserMode_DataCRC32", UserModeDataCrc(*this));
    out.NumberAttribute(L"UserMode_RAMAddr", UserMode_RAMAddr);
    // UserModeDataText, without making the text when bytes are written.
    const uint32_t length = StoredDataLength(*this);
    out.SetHexTextElement(L"UserMode_Data", UserMode_Data.head(length), length);
}

// ---- task, timed-switch list --------------------------------------------------------------

JxKYRTask::JxKYRTask(const pt::wptree &node)
{
    try {
        ReadAttrs(*this, AttrsOf(node), kTaskAttrs, Mode::Construct);
    } catch (const std::exception &e) {
        RethrowXmlError("JxKYRTask::JxKYRTask", __LINE__, e);
    }
}

void JxKYRTask::Load(const pt::wptree &node)
{
    if (UpdateId(node, L"Task_ID") != Task_ID)
        return;
    ReadAttrs(*this, AttrsOf(node), kTaskAttrs, Mode::Update, 1);
}

void JxKYRTask::Save(pt::wptree &node) const
{
    WriteToTree(*this, node);
}

void JxKYRTask::Write(XmlSink &out) const
{
    WriteAttrs(*this, out, kTaskAttrs);
}

JxKYRCycleItem::JxKYRCycleItem(const pt::wptree &node)
{
    try {
        ReadAttrs(*this, AttrsOf(node), kCycleItemAttrs, Mode::Construct);
    } catch (const std::exception &e) {
        RethrowXmlError("JxKYRCycleItem::JxKYRCycleItem", __LINE__, e);
    }
}

void JxKYRCycleItem::Save(pt::wptree &node) const
{
    WriteToTree(*this, node);
}

void JxKYRCycleItem::Write(XmlSink &out) const
{
    WriteAttrs(*this, out, kCycleItemAttrs);
}

JxKYRCycleList::JxKYRCycleList(const pt::wptree &node)
{
    try {
        for (const auto &child : node)
            if (child.first == L"CycleList")
                m_vecItem.push_back(std::make_unique<JxKYRCycleItem>(child.second));
    } catch (const std::exception &e) {
        RethrowXmlError("JxKYRCycleList::JxKYRCycleList", __LINE__, e);
    }
}

void JxKYRCycleList::Save(pt::wptree &node) const
{
    WriteToTree(*this, node);
}

void JxKYRCycleList::Write(XmlSink &out) const
{
    for (const auto &item : m_vecItem)
        out.Child(L"CycleList", *item);
}
