// The controller file: one XML file per controller (".jxvpct") holding the
// connection settings, the model identity, what the processor reported of
// itself (its variant, limits and source list: "DeviceReport"), the
// processor-wide settings, the current parameter set, the user modes, the
// tasks and the timed-switch lists. Written whole by Save, read back by the file constructor (a new
// controller) or by ReadKyrSection (the processor part applied to an
// existing controller, as an import does).
//
// The file holds the WiFi module's password, so it is created readable by
// its owner only, and it is written through a temporary file renamed over
// the old one: a failed save leaves the previous file as it was.
//
// Reading never throws on bad content: a missing or malformed value takes
// its default (or, when a file is applied to a controller, leaves the member
// as it is).

#include "JxCore/JxKYRController.h"

#include "JxCore/Records/JxKYRDeviceCaps.h"
#include "JxCore/Records/JxKYRDeviceList.h"
#include "JxCore/Records/JxKYRModelCaps.h"
#include "Protocol/Common/JxHelpers.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/TextCodec.h"
#include "Protocol/Common/XmlFile.h"
#include "Protocol/Common/XmlSink.h"
#include "Protocol/JxZFunc.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

using boost::property_tree::wptree;

namespace {

const wchar_t kRootName[] = L"jxkyr";
const wchar_t kKyrName[] = L"kyr";
const wchar_t kUnknownModel[] = L"Unknown";

// The model a file falls back to when neither its device type nor its model
// name identifies one.
const wchar_t kFallbackModel[] = L"KYR-T32";
constexpr uint16_t kFallbackType = 27730;

// A user mode or task element without its id matches no record.
constexpr uint16_t kNoId = 0xFFFF;

// Parameter family of a plain base controller's defaults (-1).
constexpr uint16_t kNoFamily = 0xFFFF;

// ---- values ------------------------------------------------------------------------

// Text of a child element; def when there is none.
std::wstring childText(const wptree &element, const wchar_t *name, const std::wstring &def)
{
    const wptree *node = XmlChild(element, name);
    return node ? node->data() : def;
}

// Element texts follow the same rules as attribute values (decimal with
// blanks around; booleans "true", "false", "1", "0"), so they are read by the
// same readers, through a one-attribute stand-in.
wptree asAttribute(const wptree &node)
{
    wptree probe;
    probe.put_child(wptree::path_type(L"<xmlattr>/v", L'/'), wptree(node.data()));
    return probe;
}

uint16_t childU16(const wptree &element, const wchar_t *name, uint16_t def)
{
    const wptree *node = XmlChild(element, name);
    return node ? CapAttrU16(asAttribute(*node), L"v", def) : def;
}

bool childBool(const wptree &element, const wchar_t *name, bool def)
{
    const wptree *node = XmlChild(element, name);
    return node ? CapAttrBool(asAttribute(*node), L"v", def) : def;
}

// ---- writing -----------------------------------------------------------------------

const wchar_t *boolText(bool value)
{
    return value ? L"true" : L"false";
}

// Elements among the children of a list element that carry records: comments
// and the attribute set are not records, and neither are other names.
template <class F>
void forEachNamed(const wptree &list, const wchar_t *name, F &&f)
{
    for (const auto &entry : list)
        if (entry.first == name)
            f(entry.second);
}

// A list element holding one child per record, written only for records.
template <class T>
void writeList(XmlSink &out, const wchar_t *listName, const wchar_t *itemName,
               const std::vector<std::unique_ptr<T>> &records)
{
    if (records.empty())
        return;
    out.BeginElement(listName);
    for (const auto &record : records)
        out.Child(itemName, *record);
    out.EndElement();
}

// The "kyr" attribute values a file holds, with the given defaults.
void readKyrAttributes(const wptree &kyr, JxKYRController &c)
{
    c.USB_PicTime = CapAttrU16(kyr, L"USB_PicTime", c.USB_PicTime);
    c.CycleList_State = CapAttrU16(kyr, L"CycleList_State", c.CycleList_State);
    c.TestPattern = CapAttrU16(kyr, L"TestPattern", c.TestPattern);
    c.LCDLanguage = CapAttrU16(kyr, L"LCDLanguage", c.LCDLanguage);
    c.LCDBrightness = CapAttrU16(kyr, L"LCDBrightness", c.LCDBrightness);
    c.LOGO_Type = CapAttrU16(kyr, L"LOGO_Type", c.LOGO_Type);
    c.Keyboard_Lock = CapAttrBool(kyr, L"Keyboard_Lock", c.Keyboard_Lock);
    c.WIFI_Hide = CapAttrBool(kyr, L"WIFI_Hide", c.WIFI_Hide);
    c.UserMode_Ord = CapAttrU16(kyr, L"UserMode_Ord", c.UserMode_Ord);
    c.VGA_X = CapAttrS16(kyr, L"VGA_X", c.VGA_X);
    c.VGA_Y = CapAttrS16(kyr, L"VGA_Y", c.VGA_Y);
}

// ---- what the processor reported --------------------------------------------------------

const wchar_t kReportName[] = L"DeviceReport";

// Numbers as the file keeps a list of them: decimal, one blank between.
std::wstring numberList(const uint16_t *values, std::size_t count)
{
    std::wstring text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0)
            text += L' ';
        text += std::to_wstring(values[i]);
    }
    return text;
}

// The report a file keeps, or nothing. unreadable: the file has one, but
// it does not read (a limit block of another length, a number beyond 16
// bits, a source list longer than a processor has); nothing of it is then
// taken, and the controller is built as from a file without one.
std::optional<JxKYRDeviceReport> readReport(const wptree &root, bool &unreadable)
{
    unreadable = false;
    const wptree *node = XmlChild(root, kReportName);
    if (!node)
        return std::nullopt;
    JxKYRDeviceReport report;
    const std::optional<uint16_t> variant = CapAttrOptU16(*node, L"Variant");
    if (!variant && node->get_optional<std::wstring>(L"<xmlattr>.Variant")) {
        unreadable = true;
        return std::nullopt;
    }
    report.Variant = variant.value_or(0);
    std::vector<uint16_t> list;
    if (const auto limits = node->get_optional<std::wstring>(L"<xmlattr>.Limits")) {
        if (!TryParseIntList(*limits, list) || list.size() != KYR_DEVICE_CAPS_WORDS) {
            unreadable = true;
            return std::nullopt;
        }
        std::array<uint16_t, KYR_DEVICE_CAPS_WORDS> words{};
        std::copy(list.begin(), list.end(), words.begin());
        report.Limits = words;
    }
    list.clear();
    if (const auto sources = node->get_optional<std::wstring>(L"<xmlattr>.Source_List")) {
        if (!TryParseIntList(*sources, list) || list.size() > kZSourceTypesSize) {
            unreadable = true;
            return std::nullopt;
        }
        report.Sources = list;
    }
    return report;
}

// A file without a report of the processor (every file an older version
// wrote, and what an import brings) is its own report: the windows, crops
// and user modes it holds were the processor's, and the record keeps room
// for them up to what the protocol itself allows, however few the model
// file gives.
void keepCountsOfFile(JxKYRDeviceCaps &caps, const JxKYRModeParas *mode, std::size_t userModes)
{
    auto raise = [](uint16_t &count, std::size_t held, std::size_t most) {
        count = static_cast<uint16_t>(std::max<std::size_t>(count, std::min(held, most)));
    };
    raise(caps.Range_User_Count, userModes, KYR_MAX_USER_MODES);
    if (mode) {
        raise(caps.Range_Win_Count, mode->m_vecWindow.size(), KYR_MAX_WINDOWS);
        raise(caps.Range_Crop_Count, mode->m_vecCrop.size(), KYR_MAX_CROPS);
    }
}

// The first record of list whose id field equals id, or null.
template <class T, class Id>
T *findById(const std::vector<std::unique_ptr<T>> &list, Id T::*field, uint16_t id)
{
    for (const auto &entry : list)
        if ((*entry).*field == id)
            return entry.get();
    return nullptr;
}

} // namespace

// ---- reading a controller from its file ------------------------------------------------

JxKYRController::JxKYRController(const wptree &element) : JxKYRController(element, kNoFamily) {}

JxKYRController::JxKYRController(const wptree &element, uint16_t family)
{
    // Every member starts as in a fresh controller: a new id (the project
    // puts the item's own in its place), the settings records a file without
    // them gets, empty lists, progress 0, not connected.
    InitFresh(0);
    Address = childU16(element, L"Address", 1);
    Controller_Type = childU16(element, L"Controller_Type", 0);

    // Model identity: the catalogue's name for the device type wins; then the
    // model file the stored name points to; then the main model. A stored
    // name that could leave the Configuration folder names no model.
    Controller_Name = childText(element, L"Controller_Name", kUnknownModel);
    if (!IsValidModelName(Controller_Name))
        Controller_Name = kUnknownModel;
    const std::wstring catalogueName = LookupControllerName();
    // A controller no processor has identified yet says so: no device type
    // and the model "Unknown". It stays what it was; made a KYR-T32 here,
    // its file would change at every first start of a project that never
    // saw a processor.
    const bool neverIdentified = Controller_Type == 0 && Controller_Name == kUnknownModel &&
                                 XmlChild(element, L"Controller_Type") && XmlChild(element, L"Controller_Name");
    if (!catalogueName.empty() && catalogueName != kUnknownModel) {
        Controller_Name = catalogueName;
    } else if (!neverIdentified) {
        Controller_Type = 0;
        wptree common;
        if (GetCommonConfig(common))
            Controller_Type = childU16(common, L"Controller_Type", 0);
        if (Controller_Type == 0) {
            Controller_Name = kFallbackModel;
            Controller_Type = kFallbackType;
        }
    }

    BarCode = childText(element, L"BarCode", L"");
    CommMode = childU16(element, L"CommMode", KYR_COMM_SERIAL);
    NetMode = childU16(element, L"NetMode", KYR_NET_UDP);
    NetLocalIP = childText(element, L"NetLocalIP", L"0.0.0.0");
    APLocalIP = childText(element, L"APLocalIP", L"0.0.0.0");

    // The record the connect (or the new controller) had: the model file's
    // for the variant it was loaded for, with what the processor reported
    // over it. A file of an older version keeps no report (and one whose
    // report does not read is taken as such): the model file's record,
    // with room for what the file holds (keepCountsOfFile, at the end).
    DeviceReport = readReport(element, DeviceReportUnreadable);
    if (DeviceReport) {
        DeviceCaps = std::make_unique<JxKYRDeviceCaps>();
        const std::shared_ptr<const JxKYRModelCaps> model = GetModelCaps(Controller_Name);
        DeviceCaps->Load(model ? *model : JxKYRModelCaps::None(), DeviceReport->Variant);
        DeviceCaps->ApplyReport(*DeviceReport, family == kNoFamily ? KYR_PROTOCOL_BASE : int(family));
    } else {
        // A model that keeps no user modes or tasks (KYR_Protocol 0) gave
        // the new controller none: the start gives none either, so no empty
        // user modes appear that were never saved.
        const std::shared_ptr<const JxKYRModelCaps> model = GetModelCaps(Controller_Name);
        DeviceCaps = std::make_unique<JxKYRDeviceCaps>(Controller_Name, model && model->KyrProtocolIsZero ? 0 : -1);
    }
    // A controller keeps at most 64 user modes; the record says so too.
    if (DeviceCaps->Range_User_Count > KYR_MAX_USER_MODES)
        DeviceCaps->Range_User_Count = KYR_MAX_USER_MODES;

    // A record the file lacks keeps the fresh one; so without a stored
    // serial port the name stays empty and no port is opened by a guess.
    if (const wptree *node = XmlChild(element, L"net")) {
        net = std::make_unique<JxNetProperty>(*node);
        net->BroadUsable = childBool(*node, L"BroadUsable", true);
        net->TcpUsable = childBool(*node, L"TcpUsable", false);
    }
    if (const wptree *node = XmlChild(element, L"serial"))
        serial = std::make_unique<JxSerialProerty>(*node);
    if (const wptree *node = XmlChild(element, L"ap"))
        ap = std::make_unique<JxAPProperty>(*node);

    const wptree *kyr = XmlChild(element, kKyrName);
    if (kyr)
        readKyrAttributes(*kyr, *this);

    // A file that lacks the parameter set gives the model's defaults, as a
    // fresh controller of this family has them.
    const wptree *current = kyr ? XmlChild(*kyr, L"CurrentMode") : nullptr;
    if (current)
        CurrentMode = std::make_unique<JxKYRModeParas>(*current);
    else
        CurrentMode = std::make_unique<JxKYRModeParas>(DeviceCaps.get(), family);

    if (!kyr) {
        // Nothing of the processor stored: the empty user-mode slots of a
        // fresh controller.
        for (uint16_t i = 0; i < DeviceCaps->Range_User_Count; ++i)
            UserModes.push_back(std::make_unique<JxKYRUserMode>(i));
    } else {
        if (const wptree *list = XmlChild(*kyr, L"UserModes")) {
            forEachNamed(*list, L"UserMode", [this](const wptree &node) {
                if (UserModes.size() < KYR_MAX_USER_MODES)
                    UserModes.push_back(std::make_unique<JxKYRUserMode>(node));
            });
        }
        if (const wptree *list = XmlChild(*kyr, L"Tasks"))
            forEachNamed(*list, L"Task",
                         [this](const wptree &node) { Tasks.push_back(std::make_unique<JxKYRTask>(node)); });
        if (const wptree *list = XmlChild(*kyr, L"CycleLists")) {
            forEachNamed(*list, L"CycleList",
                         [this](const wptree &node) { CycleLists.push_back(std::make_unique<JxKYRCycleList>(node)); });
        }
    }
    if (!DeviceReport)
        keepCountsOfFile(*DeviceCaps, CurrentMode.get(), UserModes.size());
}

// ---- applying a file to this controller ---------------------------------------------

int JxKYRController::ReadKyrSection(const wptree &root)
{
    const wptree *kyr = XmlChild(root, kKyrName);
    if (!kyr)
        return RC_CONFIG_UNREADABLE;

    readKyrAttributes(*kyr, *this);
    CheckKYRSettings();

    if (const wptree *current = XmlChild(*kyr, L"CurrentMode")) {
        if (CurrentMode)
            CurrentMode->Load(*current);
        else
            CurrentMode = std::make_unique<JxKYRModeParas>(*current);
        ClampToCapabilities(CurrentMode.get());
    }

    // User modes and tasks are matched by id; the lists keep their length.
    const wptree *userModes = XmlChild(*kyr, L"UserModes");
    if (userModes && !UserModes.empty()) {
        forEachNamed(*userModes, L"UserMode", [this](const wptree &node) {
            if (JxKYRUserMode *mode = findById(UserModes, &JxKYRUserMode::UserMode_ID,
                                               CapAttrU16(node, L"UserMode_ID", kNoId)))
                mode->Load(node);
        });
    }
    const wptree *tasks = XmlChild(*kyr, L"Tasks");
    if (tasks && !Tasks.empty()) {
        forEachNamed(*tasks, L"Task", [this](const wptree &node) {
            if (JxKYRTask *task = findById(Tasks, &JxKYRTask::Task_ID, CapAttrU16(node, L"Task_ID", kNoId)))
                task->Load(node);
        });
    }
    if (const wptree *cycles = XmlChild(*kyr, L"CycleLists")) {
        std::vector<std::unique_ptr<JxKYRCycleList>> lists;
        forEachNamed(*cycles, L"CycleList",
                     [&lists](const wptree &node) { lists.push_back(std::make_unique<JxKYRCycleList>(node)); });
        CycleLists.swap(lists);
    }
    return RC_OK;
}

// ---- writing -------------------------------------------------------------------------

void JxKYRController::WriteRecord(wptree &tree)
{
    XmlSink sink(tree);
    WriteFile(sink);
}

std::string JxKYRController::FileBytes()
{
    std::string bytes;
    XmlSink sink(bytes);
    WriteFile(sink);
    return bytes;
}

void JxKYRController::WriteFile(XmlSink &out)
{
    out.BeginElement(kRootName);
    out.TextElement(L"Controller_Name", Controller_Name);
    out.NumberElement(L"Address", Address);
    out.NumberElement(L"Protocol", GetProtocol());
    out.NumberElement(L"Controller_Type", Controller_Type);
    out.TextElement(L"BarCode", BarCode);
    out.TextElement(L"PID", PID);
    out.NumberElement(L"CommMode", CommMode);
    out.NumberElement(L"NetMode", NetMode);
    out.TextElement(L"NetLocalIP", NetLocalIP);
    out.TextElement(L"APLocalIP", APLocalIP);
    if (net) {
        out.BeginElement(L"net");
        net->Write(out);
        out.TextElement(L"BroadUsable", boolText(net->BroadUsable));
        out.TextElement(L"TcpUsable", boolText(net->TcpUsable));
        out.EndElement();
    }
    if (serial)
        out.Child(L"serial", *serial);
    if (ap)
        out.Child(L"ap", *ap);
    if (DeviceReport) {
        out.BeginElement(kReportName);
        out.NumberAttribute(L"Variant", DeviceReport->Variant);
        if (DeviceReport->Limits)
            out.Attribute(L"Limits", numberList(DeviceReport->Limits->data(), DeviceReport->Limits->size()));
        if (!DeviceReport->Sources.empty())
            out.Attribute(L"Source_List", numberList(DeviceReport->Sources.data(), DeviceReport->Sources.size()));
        out.EndElement();
    }
    out.BeginElement(kKyrName);
    WriteKyrSection(out);
    out.EndElement();
    out.EndElement();
}

void JxKYRController::WriteKyrSection(XmlSink &out)
{
    out.NumberAttribute(L"USB_PicTime", USB_PicTime);
    out.NumberAttribute(L"CycleList_State", CycleList_State);
    out.NumberAttribute(L"TestPattern", TestPattern);
    out.NumberAttribute(L"LCDLanguage", LCDLanguage);
    out.NumberAttribute(L"LCDBrightness", LCDBrightness);
    out.NumberAttribute(L"LOGO_Type", LOGO_Type);
    out.Attribute(L"Keyboard_Lock", boolText(Keyboard_Lock));
    out.Attribute(L"WIFI_Hide", boolText(WIFI_Hide));
    out.NumberAttribute(L"UserMode_Ord", UserMode_Ord);
    out.NumberAttribute(L"VGA_X", VGA_X);
    out.NumberAttribute(L"VGA_Y", VGA_Y);

    if (CurrentMode)
        out.Child(L"CurrentMode", *CurrentMode);
    writeList(out, L"UserModes", L"UserMode", UserModes);
    writeList(out, L"Tasks", L"Task", Tasks);
    writeList(out, L"CycleLists", L"CycleList", CycleLists);
}

int JxKYRController::Save(const std::wstring &path)
{
    try {
        std::wstring target = path;
        std::replace(target.begin(), target.end(), L'\\', L'/');
        if (target.empty() || target.back() == L'/')
            return RC_FILE_OPEN_FAILED;

        const std::size_t slash = target.rfind(L'/');
        if (slash != std::wstring::npos && slash > 0) {
            const std::filesystem::path folder(WideToUtf8(target.substr(0, slash)));
            std::error_code ec;
            if (!std::filesystem::is_directory(folder, ec)) {
                std::filesystem::create_directories(folder, ec);
                if (!std::filesystem::is_directory(folder, ec))
                    return RC_FILE_OPEN_FAILED;
            }
        }

        // The file holds the WiFi module's password: owner access only.
        return SaveXmlBytes(FileBytes(), target, true) ? RC_OK : RC_FILE_OPEN_FAILED;
    } catch (...) {
        return RC_FILE_OPEN_FAILED;
    }
}
