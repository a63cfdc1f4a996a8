/*
 * Builds the base controller that the protocol families share, and answers RC_NOT_SUPPORTED for
 * every device slot a family must supply. Both constructors go through InitFresh for a new id and
 * default settings records. They then create the capability record, the family's default parameter
 * set and one empty user mode per capped slot. The connection setters store a value only in their
 * own communication mode, and clear Connected on a real change so that the next operation must
 * reconnect. UpdateFrom copies a controller of the same device type into this one, keeping element
 * objects through SyncList.
 */
#include "JxCore/JxKYRController.h"

#include "JxCore/Records/JxKYRDeviceList.h"
#include "JxCore/Records/JxKYRModelCaps.h"
#include "JxCore/Records/JxKYRParaRules.h"
#include "JxCore/Records/VersionText.h"
#include "Protocol/Common/JxHelpers.h"
#include "Protocol/Common/ResultCodes.h"

namespace {

// Defaults of the settings records of a new controller.
const wchar_t kDefaultNetIP[] = L"192.168.1.100";
const wchar_t kDefaultNetGateway[] = L"192.168.1.1";
const wchar_t kDefaultNetMask[] = L"255.255.255.0";
const wchar_t kDefaultAPIP[] = L"192.168.1.101";
// Baud rate of a new serial settings record, which starts with no port name.
constexpr int kDefaultSerialBaud = 115200;
const wchar_t kUnknownModel[] = L"Unknown";

// Family code that stands for "none" (-1) in the unsigned parameter.
constexpr uint16_t kNoFamily = 0xFFFF;

// Makes `list` an element-wise copy of `other`: position i of other is copied
// over position i of list while both have one, other's further elements are
// appended as copies, list's surplus elements are removed from the end.
template <class T>
void SyncList(std::vector<std::unique_ptr<T>> &list, const std::vector<std::unique_ptr<T>> &other)
{
    // Positions both lists share keep their objects and only take new contents. For example, with
    // a list of 5 and other of 3, elements 0 to 2 are overwritten and elements 3 and 4 are
    // destroyed.
    for (std::size_t i = 0; i < other.size(); ++i) {
        if (i < list.size()) {
            list[i]->CopyFrom(other[i].get());
        } else {
            // A default-constructed T is filled by CopyFrom, so T needs a default constructor.
            auto copy = std::make_unique<T>();
            copy->CopyFrom(other[i].get());
            list.push_back(std::move(copy));
        }
    }
    // resize can only shrink here, and the unique_ptrs beyond other.size() free their elements.
    if (list.size() > other.size())
        list.resize(other.size());
}

} // namespace

// ---- construction ------------------------------------------------------------------------

void JxKYRController::InitFresh(uint16_t type)
{
    // Each call gives a new id, and the id names the controller file.
    id = NewUuidString();
    Controller_Type = type;
    serial = std::make_unique<JxSerialProerty>(L"", kDefaultSerialBaud);
    net = std::make_unique<JxNetProperty>(kDefaultNetIP, kDefaultNetGateway, kDefaultNetMask);
    ap = std::make_unique<JxAPProperty>(kDefaultAPIP);
}

// Loads no capability file: the record is built from the name "Unknown" and -1, and the parameter
// set gets kNoFamily, the unsigned form of -1.
JxKYRController::JxKYRController()
{
    InitFresh(0);
    Controller_Name = kUnknownModel;
    DeviceCaps = std::make_unique<JxKYRDeviceCaps>(Controller_Name, -1);
    CurrentMode = std::make_unique<JxKYRModeParas>(DeviceCaps.get(), kNoFamily);
    // Lowering the count itself keeps Range_User_Count equal to the list length. A model that
    // claims 80 user modes gets 64 entries, indexes 0 to 63.
    if (DeviceCaps->Range_User_Count > KYR_MAX_USER_MODES)
        DeviceCaps->Range_User_Count = KYR_MAX_USER_MODES;
    for (uint16_t i = 0; i < DeviceCaps->Range_User_Count; ++i)
        UserModes.push_back(std::make_unique<JxKYRUserMode>(i));
}

JxKYRController::JxKYRController(uint16_t type, uint16_t variant, uint16_t family, bool connect)
{
    InitFresh(type);
    // The catalogue's model name is needed first, because it selects the model file that
    // GetModelCaps reads.
    Controller_Name = LookupControllerName();

    DeviceCaps = std::make_unique<JxKYRDeviceCaps>();
    // An unknown model (or one whose file cannot be read) has no elements.
    const std::shared_ptr<const JxKYRModelCaps> model = GetModelCaps(Controller_Name);
    // A missing model file loads from the empty model set; loaded is then false and keeps
    // Connected clear even when connect was asked for.
    const bool loaded = DeviceCaps->Load(model ? *model : JxKYRModelCaps::None(), variant);
    Connected = loaded && connect;
    // Kept in the file, so the next start loads the record for the same
    // variant.
    DeviceReport = JxKYRDeviceReport{variant, std::nullopt, {}};

    // Built after Load, from the loaded record, so its defaults see the model's limits.
    CurrentMode = std::make_unique<JxKYRModeParas>(DeviceCaps.get(), family);
    if (DeviceCaps->Range_User_Count > KYR_MAX_USER_MODES)
        DeviceCaps->Range_User_Count = KYR_MAX_USER_MODES;
    for (uint16_t i = 0; i < DeviceCaps->Range_User_Count; ++i)
        UserModes.push_back(std::make_unique<JxKYRUserMode>(i));
}

JxKYRController::~JxKYRController() = default;

// ---- base answers of the virtual operations ---------------------------------------------
// A device operation the base class does not supply answers 5008 and does
// nothing else; the families override what they implement.

int JxKYRController::ReadKYRParas(JxKYRFunc *) { return RC_NOT_SUPPORTED; }
int JxKYRController::WriteKYRParas(JxKYRFunc *) { return RC_NOT_SUPPORTED; }
int JxKYRController::ReadCropList(JxKYRFunc *) { return RC_NOT_SUPPORTED; }
int JxKYRController::WriteCrop(JxKYRFunc *, uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRController::ReadWinList(JxKYRFunc *) { return RC_NOT_SUPPORTED; }
int JxKYRController::ReadUserMode(JxKYRFunc *, uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRController::ReadUserModes(JxKYRFunc *) { return RC_NOT_SUPPORTED; }
int JxKYRController::WriteUserMode(JxKYRFunc *, uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRController::WriteUserModes(JxKYRFunc *) { return RC_NOT_SUPPORTED; }
int JxKYRController::ReadKYRCustNames(JxKYRFunc *) { return RC_NOT_SUPPORTED; }
int JxKYRController::WriteKYRCustNames(JxKYRFunc *) { return RC_NOT_SUPPORTED; }
int JxKYRController::WriteKYRCustName(JxKYRFunc *, int16_t, uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRController::DecodeRegisterImage(uint16_t, const uint8_t *, uint16_t, JxKYRModeParas **)
{
    return RC_NOT_SUPPORTED;
}
int JxKYRController::ReservedOperation(uint32_t, uint32_t, uint32_t, uint32_t) { return RC_NOT_SUPPORTED; }
// The only base answer here that is not an error: a model that lists no logo types falls back to
// bmp.
std::wstring JxKYRController::GetLOGOFileType() { return L"bmp"; }
int JxKYRController::GetWindowSource(JxKYRModeParas **, uint16_t, uint16_t &) { return RC_NOT_SUPPORTED; }
int JxKYRController::BindWindowSource(JxKYRModeParas **, uint16_t, uint16_t, bool) { return RC_NOT_SUPPORTED; }
int JxKYRController::GetProtocol() { return KYR_PROTOCOL_BASE; }
int JxKYRController::SetLCDLanguage() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetLCDBrightness() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetKeyboardLock() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetWIFIHide() { return RC_NOT_SUPPORTED; }
int JxKYRController::DeleteUserMode(uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRController::DeleteUserModes(std::vector<uint16_t>) { return RC_NOT_SUPPORTED; }
int JxKYRController::ClearUserModes() { return RC_NOT_SUPPORTED; }
int JxKYRController::SaveUserMode(uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRController::RecallUserMode(uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRController::SetLEDParas() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetSourceEDID(uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRController::AddCrop(uint16_t, uint16_t &, uint16_t &) { return RC_NOT_SUPPORTED; }
int JxKYRController::DeleteCrop(uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRController::SetCropStatus(uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRController::SetCropRect(uint16_t, CropRange_Info) { return RC_NOT_SUPPORTED; }
int JxKYRController::ModifyCrop(uint16_t, CropRange_Info) { return RC_NOT_SUPPORTED; }
int JxKYRController::SetWindowLayout() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetWinRecord(uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRController::SetWinStatus(uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRController::SetWinSource(uint16_t, uint16_t, bool) { return RC_NOT_SUPPORTED; }
int JxKYRController::SetWinRect(uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRController::SetWinRotation(uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRController::SetWinTransparent(uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRController::SetWinHotSpare(uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRController::SetWinBlackScreen(uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRController::SetWinStaticFrame(uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRController::SetWinLevels() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetBrightness() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetContrast() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetSharpness() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetSaturation() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetDyContrast() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetColorTempType() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetColorTempR() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetColorTempG() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetColorTempB() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetAudioVolume() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetAudioWindow() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetOutputStatus() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetSwitchEffect() { return RC_NOT_SUPPORTED; }
int JxKYRController::SetTestPattern() { return RC_NOT_SUPPORTED; }
int JxKYRController::FactoryResetDSP() { return RC_NOT_SUPPORTED; }
int JxKYRController::ReadDeviceImage(uint16_t &, uint16_t &, uint8_t &, uint8_t *, int &) { return RC_NOT_SUPPORTED; }
int JxKYRController::SwitchCastDevice() { return RC_NOT_SUPPORTED; }
int JxKYRController::ResetEDID() { return RC_NOT_SUPPORTED; }
int JxKYRController::ResetPicQuality() { return RC_NOT_SUPPORTED; }
int JxKYRController::WriteVGADDC() { return RC_NOT_SUPPORTED; }
int JxKYRController::CorrectVGAADC() { return RC_NOT_SUPPORTED; }
int JxKYRController::WriteLOGO(LogoLimits) { return RC_NOT_SUPPORTED; }
// The base knows no crops, so it returns an empty list rather than an error code.
std::vector<uint16_t> JxKYRController::GetSourceCropList(uint16_t) { return {}; }
int JxKYRController::GetWinSignal(uint16_t, bool &, SignalInfo &) { return RC_NOT_SUPPORTED; }

// The base audio record is fixed at off and volume 0, and SetCurAudio ignores its input.
void JxKYRController::GetCurAudio(bool &status, uint16_t &volume)
{
    status = false;
    volume = 0;
}

void JxKYRController::SetCurAudio(bool, uint16_t) {}

// Window 0 with false means there is no audio window.
bool JxKYRController::GetCurAudioWindow(uint16_t &winIndex)
{
    winIndex = 0;
    return false;
}

bool JxKYRController::SetCurAudioWindow(uint16_t &, bool &, uint16_t &) { return false; }

int JxKYRController::GetKYRUserModeParas(uint16_t, bool &, JxKYRModeParas *&) { return RC_NOT_SUPPORTED; }

int JxKYRController::GetWinSignal(uint16_t winIndex, bool &present, uint16_t &width, uint16_t &height,
                                  uint16_t &freq)
{
    // Start from the caller's values: a family that writes nothing leaves
    // them as they were.
    SignalInfo signal;
    signal.Width = width;
    signal.Height = height;
    signal.Freq = freq;
    // Goes through slot 73, so a family's override answers. rc passes through, and the out values
    // are copied back even when it is not 0.
    const int rc = GetWinSignal(winIndex, present, signal);
    width = signal.Width;
    height = signal.Height;
    freq = signal.Freq;
    return rc;
}

// ---- connection settings -----------------------------------------------------------------

void JxKYRController::SetCommMode(uint16_t mode, uint16_t netMode)
{
    // Only a UDP or TCP code is taken; any other netMode leaves NetMode as it was.
    const bool netModeValid = netMode == KYR_NET_UDP || netMode == KYR_NET_TCP;
    switch (mode) {
    case KYR_COMM_SERIAL:
    case KYR_COMM_WIFI:
        // Switching between serial and WiFi clears Connected; asking for the current mode changes
        // nothing.
        if (mode != CommMode) {
            CommMode = mode;
            Connected = false;
        }
        break;
    // For example, going from network UDP to network TCP takes the else branch, which sets NetMode
    // 1 and clears Connected. Network to network with an unknown netMode changes nothing.
    case KYR_COMM_NETWORK:
        if (CommMode != KYR_COMM_NETWORK) {
            CommMode = KYR_COMM_NETWORK;
            if (netModeValid)
                NetMode = netMode;
            Connected = false;
        } else if (netModeValid && netMode != NetMode) {
            NetMode = netMode;
            Connected = false;
        }
        break;
    // An unknown communication mode is ignored, and there is no result to report it.
    default:
        break;
    }
}

namespace {

// Stores value into a settings field; a change clears the connected flag.
template <class T>
void storeSetting(T &field, const T &value, bool &connected)
{
    // An equal value leaves Connected as it is, so entering the same address again does not force
    // a reconnect.
    if (field == value)
        return;
    field = value;
    connected = false;
}

} // namespace

int JxKYRController::SetAPIP(const std::wstring &ip)
{
    // Outside WiFi mode the text is not even validated, and the answer is still RC_OK.
    if (CommMode != KYR_COMM_WIFI)
        return RC_OK;
    if (!IsValidIPv4(ip))
        return RC_BAD_IP_ADDRESS;
    // Validation runs first, so a bad text never creates the record; a missing record is made with
    // the defaults before the new IP is stored.
    if (!ap)
        ap = std::make_unique<JxAPProperty>(kDefaultAPIP);
    storeSetting(ap->apip, ip, Connected);
    return RC_OK;
}

int JxKYRController::SetAPLocalIP(const std::wstring &ip)
{
    if (CommMode != KYR_COMM_WIFI)
        return RC_OK;
    if (!IsValidIPv4(ip))
        return RC_BAD_IP_ADDRESS;
    // APLocalIP is a plain member, so no record needs to be made.
    storeSetting(APLocalIP, ip, Connected);
    return RC_OK;
}

// The port is not range-checked; any int is stored.
void JxKYRController::SetAPPort(int port)
{
    if (CommMode != KYR_COMM_WIFI)
        return;
    if (!ap)
        ap = std::make_unique<JxAPProperty>(kDefaultAPIP);
    storeSetting(ap->apport, port, Connected);
}

int JxKYRController::SetNetIP(const std::wstring &ip)
{
    // The processor address is used only in TCP, so in UDP broadcast mode this answers RC_OK and
    // stores nothing.
    if (CommMode != KYR_COMM_NETWORK || NetMode != KYR_NET_TCP)
        return RC_OK;
    if (!IsValidIPv4(ip))
        return RC_BAD_IP_ADDRESS;
    if (!net)
        net = std::make_unique<JxNetProperty>(kDefaultNetIP, kDefaultNetGateway, kDefaultNetMask);
    storeSetting(net->ip, ip, Connected);
    return RC_OK;
}

int JxKYRController::SetNetLocalIP(const std::wstring &ip)
{
    // The local adapter applies to UDP and TCP alike, so only CommMode is checked.
    if (CommMode != KYR_COMM_NETWORK)
        return RC_OK;
    if (!IsValidIPv4(ip))
        return RC_BAD_IP_ADDRESS;
    storeSetting(NetLocalIP, ip, Connected);
    return RC_OK;
}

void JxKYRController::SetNetPort(int port)
{
    if (CommMode != KYR_COMM_NETWORK || NetMode != KYR_NET_TCP)
        return;
    if (!net)
        net = std::make_unique<JxNetProperty>(kDefaultNetIP, kDefaultNetGateway, kDefaultNetMask);
    storeSetting(net->port, port, Connected);
}

void JxKYRController::SetSerialPort(const std::wstring &name)
{
    if (CommMode != KYR_COMM_SERIAL)
        return;
    // The port name is not checked; any text is stored.
    if (!serial)
        serial = std::make_unique<JxSerialProerty>(L"", kDefaultSerialBaud);
    storeSetting(serial->serialport, name, Connected);
}

// ---- copies between controllers ----------------------------------------------------------

void JxKYRController::CopyConnection(const JxKYRController *other)
{
    // A null or self source leaves everything unchanged.
    if (!other || other == this)
        return;
    CommMode = other->CommMode;
    NetMode = other->NetMode;
    NetLocalIP = other->NetLocalIP;
    APLocalIP = other->APLocalIP;

    // Only the fields that say how to reach the processor; the custom target,
    // the flags only the file uses, the access point's enable flag and the
    // screen number stay this controller's.
    if (const JxSerialProerty *from = other->serial.get()) {
        // An existing record keeps its other fields; a missing one is built from port and baud
        // only. A record that other lacks leaves this controller's record as it was.
        if (serial) {
            serial->serialport = from->serialport;
            serial->baudrate = from->baudrate;
        } else {
            serial = std::make_unique<JxSerialProerty>(from->serialport, from->baudrate);
        }
    }
    if (const JxNetProperty *from = other->net.get()) {
        if (net) {
            net->ip = from->ip;
            net->gateway = from->gateway;
            net->subnetmask = from->subnetmask;
        } else {
            net = std::make_unique<JxNetProperty>(from->ip, from->gateway, from->subnetmask);
        }
        // MAC, port and socket mode are copied after the record exists, whichever branch made it.
        net->macaddress = from->macaddress;
        net->port = from->port;
        net->socketmode = from->socketmode;
    }
    if (const JxAPProperty *from = other->ap.get()) {
        if (ap)
            ap->apip = from->apip;
        else
            ap = std::make_unique<JxAPProperty>(from->apip);
        // apip is the only constructor argument, so the remaining WiFi fields are copied one by
        // one into either record.
        ap->apssid = from->apssid;
        ap->apsecret = from->apsecret;
        ap->appassword = from->appassword;
        ap->apchannel = from->apchannel;
        ap->baudrate = from->baudrate;
        ap->apport = from->apport;
    }
}

int JxKYRController::UpdateFrom(const JxKYRController *other, bool withConnection)
{
    if (!other)
        return RC_IMPORT_NO_RECORD;
    // Rejected before anything is touched, so a type mismatch leaves this controller unchanged.
    if (other->Controller_Type != Controller_Type)
        return RC_TYPE_MISMATCH;
    // The null and type checks come first, so a self-update still reports their errors; otherwise
    // it returns before any copy.
    if (other == this)
        return RC_OK;

    // A connected controller keeps its own link and identity even with withConnection. Connected
    // itself is taken from other, so copying from an unconnected controller leaves this one
    // unconnected.
    if (withConnection && !Connected) {
        CopyConnection(other);
        Address = other->Address;
        id = other->id;
        BarCode = other->BarCode;
        PID = other->PID;
        UserMode_Ord = other->UserMode_Ord;
        Connected = other->Connected;
    }
    custname = other->custname;
    // Recomputed from this controller's type rather than copied; the types match, so it names the
    // same catalogue model.
    Controller_Name = LookupControllerName();

    if (!DeviceCaps)
        DeviceCaps = std::make_unique<JxKYRDeviceCaps>();
    // Without other's capability record, this record and its DeviceReport stay as they were.
    if (other->DeviceCaps) {
        DeviceCaps->CopyFrom(other->DeviceCaps.get());
        // The record and what it was built from go together: the file then
        // gives the next start this record.
        DeviceReport = other->DeviceReport;
    }

    if (CurrentMode)
        CurrentMode->CopyFrom(other->CurrentMode.get());
    else if (other->CurrentMode)
        CurrentMode = std::make_unique<JxKYRModeParas>(*other->CurrentMode);

    // Synced in place so element objects survive. CycleList_State is taken together with its
    // lists.
    SyncList(UserModes, other->UserModes);
    SyncList(Tasks, other->Tasks);
    CycleList_State = other->CycleList_State;
    SyncList(CycleLists, other->CycleLists);

    // LogoPath, Progress, RecordOwner and the name-file and result fields are not taken.
    USB_PicTime = other->USB_PicTime;
    TestPattern = other->TestPattern;
    VGA_X = other->VGA_X;
    VGA_Y = other->VGA_Y;
    LCDLanguage = other->LCDLanguage;
    LCDBrightness = other->LCDBrightness;
    LOGO_Type = other->LOGO_Type;
    Keyboard_Lock = other->Keyboard_Lock;
    WIFI_Hide = other->WIFI_Hide;
    return RC_OK;
}

// ---- accessors and record helpers --------------------------------------------------------

void JxKYRController::GetProgress(float &percent, float &speed, int &stage, uint16_t &step) const
{
    // Each value is loaded separately, so during a running operation the four may come from
    // different moments.
    percent = LoadProgress(Progress.percent);
    speed = LoadProgress(Progress.speed);
    stage = LoadProgress(Progress.stage);
    step = LoadProgress(Progress.stepArg);
}

int JxKYRController::GetKYRUserModeParasList(std::vector<UserMode_Info> &list)
{
    list.clear();
    // Every user mode gets an entry, even when its call fails, so list positions match user-mode
    // indexes.
    for (std::size_t i = 0; i < UserModes.size(); ++i) {
        UserMode_Info entry;
        JxKYRModeParas *paras = nullptr;
        bool valid = false;
        // The base slot 78 answers RC_NOT_SUPPORTED, so a plain base controller gives {false,
        // null} for every entry.
        if (GetKYRUserModeParas(static_cast<uint16_t>(i), valid, paras) == RC_OK) {
            entry.valid = valid;
            entry.paras = paras;
        } else {
            delete paras;   // a failing call hands nothing out
        }
        list.push_back(entry);
    }
    return RC_OK;
}

bool JxKYRController::GetFreeWinIndex(uint16_t &index) const
{
    if (!CurrentMode)
        return false;
    const auto &windows = CurrentMode->m_vecWindow;
    // Scans in position order, so the lowest window whose status is not 1 is returned.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (windows[i]->Window_Status != 1) {
            index = static_cast<uint16_t>(i);
            return true;
        }
    }
    return false;
}

int JxKYRController::FindCustName(int16_t kind, uint16_t index, std::wstring *&name)
{
    // Cleared first, so every failure path leaves name null.
    name = nullptr;
    JxKYRModeParas *p = CurrentMode.get();
    switch (kind) {
    case CUSTNAME_SOURCE: {
        if (!p)
            return RC_NOTHING_TO_WRITE;
        uint16_t at = 0;
        // Sources are addressed by Source_ID, not position; FindSourceIndex turns the id into the
        // position at.
        if (!p->FindSourceIndex(index, at))
            return RC_SOURCE_NOT_FOUND;
        name = &p->m_vecSource[at]->Source_CustName;
        return RC_OK;
    }
    case CUSTNAME_USERMODE:
        // User-mode names live on the controller, so this kind works even without a parameter set.
        if (index >= UserModes.size())
            return RC_USERMODE_INDEX;
        name = &UserModes[index]->UserMode_CustName;
        return RC_OK;
    case CUSTNAME_WINDOW:
        if (!p)
            return RC_NOTHING_TO_WRITE;
        // GetWindow checks the position before the vector is indexed; the crop case does the same
        // with GetCrop.
        if (!p->GetWindow(index))
            return RC_WINDOW_INDEX;
        name = &p->m_vecWindow[index]->Window_CustName;
        return RC_OK;
    case CUSTNAME_CROP:
        if (!p)
            return RC_NOTHING_TO_WRITE;
        if (!p->GetCrop(index))
            return RC_CROP_INDEX;
        name = &p->m_vecCrop[index]->Crop_CustName;
        return RC_OK;
    default:
        return RC_NAME_KIND;
    }
}

std::wstring JxKYRController::LookupControllerName() const
{
    // g_szDeviceFamily selects the catalogue to search, and a type without an entry gives
    // "Unknown".
    return GetControllerName(Controller_Type, g_szDeviceFamily);
}
