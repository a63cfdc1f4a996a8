// The device operations every protocol family shares: the worker's read-all,
// write-all and firmware upgrade, the short re-reads, renaming, the clock,
// the firmware version query, the processor's network settings and its WiFi
// module. The family-specific work is done by the virtual slots they call.

#include "JxCore/JxKYRController.h"

#include "JxCore/Records/VersionText.h"
#include "Protocol/Common/JxHelpers.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/JxFirmware.h"
#include "Protocol/JxKYRFunc.h"
#include "Protocol/JxPeer.h"
#include "Protocol/JxWifiModule.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Writes a stage code and its step argument into the progress record before
// a step runs, so the window shows what is going on.
void setStage(JxKYRProgress &progress, int stage, uint16_t step)
{
    StoreProgress(&progress.stage, stage);
    StoreProgress(&progress.stepArg, step);
}

std::wstring dottedText(const std::array<uint8_t, 4> &bytes)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"%u.%u.%u.%u", unsigned(bytes[0]), unsigned(bytes[1]), unsigned(bytes[2]),
                  unsigned(bytes[3]));
    return text;
}

// The six values the WiFi module reports and takes for its access point.
void setAccessPoint(JxAPProperty &ap, const std::wstring &ssid, int secret, const std::wstring &password,
                    int channel, const std::wstring &ip, int port)
{
    ap.apssid = ssid;
    ap.apsecret = secret;
    ap.appassword = password;
    ap.apchannel = channel;
    ap.apip = ip;
    ap.apport = port;
}

// Whether bit `mode` of a communication-mode mask is set; a bit index beyond
// the mask's 16 bits is never set.
bool modeAllowed(uint16_t mask, uint16_t mode)
{
    return mode < 16 && ((mask >> mode) & 1u) != 0;
}

} // namespace

// ---- the common shape ---------------------------------------------------------------------

// Only the fourth family has commands that write parameters, user modes and
// custom names. On the other families such a write could only answer 5008
// after the device-type check; deciding it first keeps the link untouched.
bool JxKYRController::CanWriteProcessor()
{
    return GetProtocol() == KYR_PROTOCOL_Z;
}

namespace {

// Runs one device operation in the common shape: open the link, build the
// function object, check the device type, run `body`, close everything.
int withDeviceFunc(JxKYRController &controller, const std::function<int(JxKYRFunc *)> &body)
{
    std::unique_ptr<JxKYRFunc> func;
    const int rc = controller.OpenDeviceFunc(func);
    if (rc != RC_OK)
        return rc;
    return body(func.get());
}

// One step of read all or write all: the stage it shows and the slot it runs.
struct StagedStep
{
    int stage;
    std::function<int(JxKYRFunc *)> run;
};

// Runs the steps in order on one function object, each after its stage
// (step argument 0); the first failure stops the rest and is returned.
int runStagedSteps(JxKYRController &controller, std::initializer_list<StagedStep> steps)
{
    return withDeviceFunc(controller, [&controller, steps](JxKYRFunc *func) {
        for (const StagedStep &step : steps) {
            setStage(controller.Progress, step.stage, 0);
            const int rc = step.run(func);
            if (rc != RC_OK)
                return rc;
        }
        return RC_OK;
    });
}

} // namespace

// ---- worker operations and re-reads ---------------------------------------------------------

int JxKYRController::QueryKYRParas()
{
    return runStagedSteps(*this, {
        {STEP_READ_MODE_PARAMS, [this](JxKYRFunc *f) { return ReadKYRParas(f); }},
        {STEP_READ_USER_MODE, [this](JxKYRFunc *f) { return ReadUserModes(f); }},
        {STEP_READ_CUSTOM_NAMES, [this](JxKYRFunc *f) { return NameReadResult(ReadKYRCustNames(f)); }},
    });
}

int JxKYRController::SendKYRParas()
{
    if (!CanWriteProcessor())
        return RC_NOT_SUPPORTED;
    return runStagedSteps(*this, {
        {STEP_SET_MODE_PARAMS, [this](JxKYRFunc *f) { return WriteKYRParas(f); }},
        {STEP_WRITE_USER_MODE, [this](JxKYRFunc *f) { return WriteUserModes(f); }},
        {STEP_SET_CUSTOM_NAMES, [this](JxKYRFunc *f) { return WriteKYRCustNames(f); }},
    });
}

int JxKYRController::RefreshKYRParas()
{
    return runStagedSteps(*this, {{STEP_READ_MODE_PARAMS, [this](JxKYRFunc *f) { return ReadKYRParas(f); }}});
}

int JxKYRController::RefreshUserMode(uint16_t index)
{
    if (!Connected)
        return RC_NOT_CONNECTED;
    if (index >= UserModes.size())
        return RC_USERMODE_INDEX;
    return withDeviceFunc(*this, [this, index](JxKYRFunc *func) {
        setStage(Progress, STEP_READ_USER_MODE, static_cast<uint16_t>(index + 1));
        return ReadUserMode(func, index);
    });
}

int JxKYRController::RenameKYRItem(int16_t kind, uint16_t index)
{
    if (!CanWriteProcessor())
        return RC_NOT_SUPPORTED;
    return withDeviceFunc(*this, [this, kind, index](JxKYRFunc *func) { return WriteKYRCustName(func, kind, index); });
}

int JxKYRController::SetDeviceTime()
{
    return withDeviceFunc(*this, [](JxKYRFunc *func) { return func->SetDeviceTime(); });
}

// ---- firmware ---------------------------------------------------------------------------------

int JxKYRController::QueryFirmwareVersion(FirmwareVersionMap &versions)
{
    return withDeviceFunc(*this, [this, &versions](JxKYRFunc *func) {
        JxFirmwareCaps caps;
        GetFirmwareConfig(caps);

        // Every part read gets an entry, answered or not; a failed read does
        // not stop the others. The result is the last failure.
        int result = RC_OK;
        auto query = [&](uint8_t part, const std::function<int(DeviceInfo &)> &read) {
            setStage(Progress, STEP_QUERY_VERSION, part);
            FirmwareVersionEntry entry;
            const int rc = read(entry.record);
            entry.valid = rc == RC_OK;
            if (rc != RC_OK)
                result = rc;
            versions.emplace(part, entry);   // a part already in the map keeps its entry
        };

        query(FIRMWARE_PART_MCU, [func](DeviceInfo &r) { return func->ReadDeviceInfo(r); });
        if (caps.FirmwareFound) {
            if (caps.Enable_DSP != 0)
                query(FIRMWARE_PART_DSP1, [func](DeviceInfo &r) { return func->ReadDspVersion(1, r); });
            const uint16_t cards = std::min<uint16_t>(caps.Enable_TXC, 2);
            for (uint16_t i = 0; i < cards; ++i)
                query(static_cast<uint8_t>(FIRMWARE_PART_TXC1 + i),
                      [func, i](DeviceInfo &r) { return func->ReadTxCardInfo(static_cast<uint16_t>(i + 1), r); });
            const uint16_t fpgas = std::min<uint16_t>(caps.Enable_FPGA, 3);
            for (uint16_t i = 0; i < fpgas; ++i)
                query(static_cast<uint8_t>(FIRMWARE_PART_FPGA1 + i),
                      [func, i](DeviceInfo &r) { return func->ReadFpgaVersion(static_cast<uint16_t>(i + 1), r); });
        }
        return result;
    });
}

int JxKYRController::UpgradeFirmware(std::wstring path)
{
    if (!Connected)
        return RC_NOT_CONNECTED;
    JxFirmwareCaps caps;
    GetFirmwareConfig(caps);
    if (!caps.FirmwareFound)
        return RC_CONFIG_UNREADABLE;
    if (!modeAllowed(caps.Firmware_CommMode, CommMode))
        return RC_COMM_MODE_UNSUPPORTED;

    // Firmware images go in the model's large packets.
    std::unique_ptr<JxKYRFunc> func;
    const int rc = OpenDeviceFunc(func, caps.BigPackage_Data_Len);
    if (rc != RC_OK)
        return rc;
    func->SetProgressFlag(true);
    return func->UpgradeFirmware(path, caps);
}

// ---- the processor's network settings ------------------------------------------------------------

// The network record takes the processor's settings. In TCP network mode a
// change of the address, mask, gateway or port means the stored link no
// longer reaches this processor: it is no longer connected.
void JxKYRController::AdoptNetworkSettings(const std::wstring &ip, const std::wstring &mask,
                                           const std::wstring &gateway, int port)
{
    if (!net)
        net = std::make_unique<JxNetProperty>(ip, gateway, mask);
    const bool changed = net->ip != ip || net->subnetmask != mask || net->gateway != gateway || net->port != port;
    if (CommMode == KYR_COMM_NETWORK && NetMode == KYR_NET_TCP && changed)
        Connected = false;
    net->socketmode = false;
    net->ip = ip;
    net->subnetmask = mask;
    net->gateway = gateway;
    net->port = port;
}

int JxKYRController::SearchKYRNet()
{
    // No connected check and no device-type check: the search is how the
    // operator finds the processor's settings in the first place.
    std::unique_ptr<JxKYRFunc> func;
    int rc = OpenFunc(true, func);
    if (rc != RC_OK)
        return rc;
    std::wstring name;
    NetworkInfo record;
    rc = func->ReadNetworkInfo(name, record);
    if (rc != RC_OK)
        return rc;

    BarCode = name;
    AdoptNetworkSettings(dottedText(record.ip), dottedText(record.mask), dottedText(record.gateway), record.port);
    net->macaddress = BytesToHexString(record.mac.data(), record.mac.size(), L"-");
    return RC_OK;
}

int JxKYRController::SetKYRNet(std::wstring ip, std::wstring mask, std::wstring gateway, uint16_t port,
                               bool broadcast)
{
    if (!IsValidIPv4(ip) || !IsValidIPv4(mask) || !IsValidIPv4(gateway))
        return RC_BAD_IP_ADDRESS;
    std::unique_ptr<JxKYRFunc> func;
    int rc = OpenFunc(broadcast, func);
    if (rc != RC_OK)
        return rc;
    rc = func->WriteNetworkConfig(ip, mask, gateway, port);
    if (rc != RC_OK)
        return rc;
    AdoptNetworkSettings(ip, mask, gateway, port);
    return RC_OK;
}

// ---- the WiFi module ----------------------------------------------------------------------------

namespace {

// Runs one text command on the WiFi module: a broadcast link to the module
// whatever the communication mode, and a plain function set on it (the
// module speaks no family's protocol and needs no addressing).
int withWifiModule(JxKYRController &controller, const std::function<int(JxKYRFunc &)> &body)
{
    JxPeer *peer = controller.CreatePeer(KYR_COMM_WIFI, true);
    if (!peer)
        return RC_NO_INTERFACE;
    JxKYRFunc func(peer);
    return body(func);
}

} // namespace

int JxKYRController::SearchWifiModule()
{
    WifiModuleSettings settings;
    const int rc = withWifiModule(*this, [&settings](JxKYRFunc &func) { return func.ReadWifiConfig(settings); });
    if (rc != RC_OK)
        return rc;
    // Only an access-point mode reports access-point settings; the station
    // fields are not kept.
    if (settings.mode == 2 || settings.mode == 3) {
        if (!ap)
            ap = std::make_unique<JxAPProperty>(settings.apip);
        setAccessPoint(*ap, settings.apssid, settings.apsecret, settings.appassword, settings.apchannel,
                       settings.apip, settings.apport);
        ap->baudrate = settings.baudrate;
    }
    return RC_OK;
}

int JxKYRController::GetWifiVersion(WifiModuleVersion &version)
{
    WifiModuleVersion answer;
    const int rc = withWifiModule(*this, [&answer](JxKYRFunc &func) { return func.ReadWifiVersion(answer); });
    if (rc != RC_OK)
        return rc;
    answer.text2 = FormatVersionRecordText(answer.text2, answer.number3, answer.number4, answer.number5);
    version = answer;
    return RC_OK;
}

int JxKYRController::RestartWifiModule()
{
    return withWifiModule(*this, [](JxKYRFunc &func) { return func.RestartWifiModule(); });
}

int JxKYRController::ResetWifiModule()
{
    return withWifiModule(*this, [](JxKYRFunc &func) { return func.RestoreWifiModule(); });
}

int JxKYRController::SetWifiModule(std::wstring apssid, int apsecret, std::wstring appassword, int apchannel,
                                   std::wstring apip, int apport)
{
    if (!IsValidIPv4(apip))
        return RC_BAD_IP_ADDRESS;
    JxAPProperty wanted = ap ? *ap : JxAPProperty(apip);
    setAccessPoint(wanted, apssid, apsecret, appassword, apchannel, apip, apport);
    // The function set refuses texts that would break the command (5015)
    // before anything is sent.
    const int rc = withWifiModule(*this, [&wanted](JxKYRFunc &func) { return func.WriteWifiConfig(wanted); });
    if (rc != RC_OK)
        return rc;
    if (ap)
        *ap = wanted;
    else
        ap = std::make_unique<JxAPProperty>(wanted);
    return RC_OK;
}
