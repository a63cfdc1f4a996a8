// XML forms of what the controller keeps beside its current parameters: the
// user modes with their data image, the tasks and the timed-switch lists.
// A user mode's data is checked against its CRC-32 on the way in; tasks and
// timed-switch lists walk attribute tables like the parameter set does.

#include "JxCore/Records/JxKYRParameterXml.h"
#include "JxCore/Records/JxKYRParameterXmlForm.h"

#include "Protocol/Common/Crc32.h"
#include "Protocol/Common/JxHelpers.h"

#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <array>
#include <iostream>

using namespace ParameterXmlForm;

namespace {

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

// ---- user mode data -------------------------------------------------------------------

bool IsDataSeparator(wchar_t c)
{
    return c == L' ' || c == L',' || c == L'\uFF0C';
}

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
        RethrowXmlError("JxKYRUserMode::JxKYRUserMode", __FILE__, __LINE__, e);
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
        RethrowXmlError("JxKYRTask::JxKYRTask", __FILE__, __LINE__, e);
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
        RethrowXmlError("JxKYRCycleItem::JxKYRCycleItem", __FILE__, __LINE__, e);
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
        RethrowXmlError("JxKYRCycleList::JxKYRCycleList", __FILE__, __LINE__, e);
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
