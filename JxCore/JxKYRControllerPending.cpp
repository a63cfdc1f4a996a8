// Placeholders of controller operations whose work is still to come. Each
// gives the answer of a controller that cannot do it yet; whoever fills one
// moves it into its own source and deletes it here.

#include "JxCore/JxKYRController.h"

#include "Protocol/Common/ResultCodes.h"

// ---- controller file ---------------------------------------------------------------

// filled by the controller file work
JxKYRController::JxKYRController(const boost::property_tree::wptree &element) : JxKYRController()
{
    (void)element;
}

// filled by the controller file work
void JxKYRController::WriteRecord(boost::property_tree::wptree &tree)
{
    (void)tree;
}

// filled by the controller file work
int JxKYRController::Save(const std::wstring &path)
{
    (void)path;
    return RC_NOT_SUPPORTED;
}

// filled by the controller file work
void JxKYRController::WriteKyrSection(boost::property_tree::wptree &element)
{
    (void)element;
}

// filled by the controller file work
int JxKYRController::ReadKyrSection(const boost::property_tree::wptree &root)
{
    (void)root;
    return RC_CONFIG_UNREADABLE;
}

// ---- parameter checks ----------------------------------------------------------------

// filled by the parameter checks work
int JxKYRController::CheckLOGOFile(const std::wstring &path, LogoLimits limits)
{
    (void)path;
    (void)limits;
    return RC_NOT_SUPPORTED;
}

// filled by the parameter checks work
void JxKYRController::ClampToCapabilities(JxKYRModeParas *paras)
{
    (void)paras;
}

// filled by the parameter checks work
void JxKYRController::CheckKYRSettings() {}

// filled by the parameter checks work
void JxKYRController::UpdateLEDSplic(const SplicRange *entry, JxKYRModeParas *paras, uint16_t mode, uint16_t width,
                                     uint16_t height, bool resetLayout)
{
    (void)entry;
    (void)paras;
    (void)mode;
    (void)width;
    (void)height;
    (void)resetLayout;
}

// filled by the parameter checks work
void JxKYRController::ResetWindowLayout(JxKYRModeParas **paras)
{
    (void)paras;
}

// filled by the parameter checks work
void JxKYRController::ClampCurrentParas() {}

// ---- layout edits and capability fitting ---------------------------------------------

// filled by the layout edits work
void JxKYRController::SetLEDWidth(JxKYRModeParas **paras, uint16_t width)
{
    (void)paras;
    (void)width;
}

// filled by the layout edits work
void JxKYRController::SetLEDHeight(JxKYRModeParas **paras, uint16_t height)
{
    (void)paras;
    (void)height;
}

// filled by the layout edits work
void JxKYRController::SetSplicType(JxKYRModeParas **paras, uint16_t type)
{
    (void)paras;
    (void)type;
}

// filled by the layout edits work
int JxKYRController::SetOutputWidth(JxKYRModeParas **paras, uint16_t index, uint16_t width)
{
    (void)paras;
    (void)index;
    (void)width;
    return RC_OK;
}

// filled by the layout edits work
int JxKYRController::SetOutputHeight(JxKYRModeParas **paras, uint16_t index, uint16_t height)
{
    (void)paras;
    (void)index;
    (void)height;
    return RC_OK;
}

// filled by the layout edits work
void JxKYRController::MoveWinUp(uint16_t winIndex)
{
    (void)winIndex;
}

// filled by the layout edits work
void JxKYRController::MoveWinTop(uint16_t winIndex)
{
    (void)winIndex;
}

// filled by the layout edits work
void JxKYRController::MoveWinDown(uint16_t winIndex)
{
    (void)winIndex;
}

// filled by the layout edits work
void JxKYRController::MoveWinBottom(uint16_t winIndex)
{
    (void)winIndex;
}

// filled by the layout edits work
void JxKYRController::SetWinLevel(uint16_t winIndex, uint16_t level)
{
    (void)winIndex;
    (void)level;
}

// filled by the layout edits work
void JxKYRController::AdaptToCaps() {}

// ---- base device operations --------------------------------------------------------

// filled by the base device operations work
int JxKYRController::QueryKYRParas()
{
    return RC_NOT_SUPPORTED;
}

// filled by the base device operations work
int JxKYRController::SendKYRParas()
{
    return RC_NOT_SUPPORTED;
}

// filled by the base device operations work
int JxKYRController::RefreshKYRParas()
{
    return RC_NOT_SUPPORTED;
}

// filled by the base device operations work
int JxKYRController::RefreshUserMode(uint16_t index)
{
    (void)index;
    return RC_NOT_SUPPORTED;
}

// filled by the base device operations work
int JxKYRController::RenameKYRItem(int16_t kind, uint16_t index)
{
    (void)kind;
    (void)index;
    return RC_NOT_SUPPORTED;
}

// filled by the base device operations work
int JxKYRController::SetDeviceTime()
{
    return RC_NOT_SUPPORTED;
}

// filled by the base device operations work
int JxKYRController::QueryFirmwareVersion(FirmwareVersionMap &versions)
{
    (void)versions;
    return RC_NOT_SUPPORTED;
}

// filled by the base device operations work
int JxKYRController::UpgradeFirmware(std::wstring path)
{
    (void)path;
    return RC_NOT_SUPPORTED;
}

// filled by the base device operations work
int JxKYRController::SearchKYRNet()
{
    return RC_NOT_SUPPORTED;
}

// filled by the base device operations work
int JxKYRController::SetKYRNet(std::wstring ip, std::wstring mask, std::wstring gateway, uint16_t port,
                               bool broadcast)
{
    (void)ip;
    (void)mask;
    (void)gateway;
    (void)port;
    (void)broadcast;
    return RC_NOT_SUPPORTED;
}

// filled by the base device operations work
int JxKYRController::SearchWifiModule()
{
    return RC_NOT_SUPPORTED;
}

// filled by the base device operations work
int JxKYRController::GetWifiVersion(WifiModuleVersion &version)
{
    (void)version;
    return RC_NOT_SUPPORTED;
}

// filled by the base device operations work
int JxKYRController::RestartWifiModule()
{
    return RC_NOT_SUPPORTED;
}

// filled by the base device operations work
int JxKYRController::ResetWifiModule()
{
    return RC_NOT_SUPPORTED;
}

// filled by the base device operations work
int JxKYRController::SetWifiModule(std::wstring apssid, int apsecret, std::wstring appassword, int apchannel,
                                   std::wstring apip, int apport)
{
    (void)apssid;
    (void)apsecret;
    (void)appassword;
    (void)apchannel;
    (void)apip;
    (void)apport;
    return RC_NOT_SUPPORTED;
}

// ---- connect -----------------------------------------------------------------------

// filled by the project work
int JxKYRController::QueryDeviceInfo(DeviceInfo &info, std::wstring &barCode)
{
    (void)info;
    (void)barCode;
    Connected = false;
    return RC_NOT_SUPPORTED;
}

// filled by the project work
int JxKYRController::ReadKYRAll()
{
    return RC_NOT_SUPPORTED;
}

// filled by the project work
int JxKYRController::ReadDeviceCaps(JxKYRFunc *func)
{
    (void)func;
    return RC_NOT_SUPPORTED;
}
