// Placeholders of controller operations whose work is still to come. Each
// gives the answer of a controller that cannot do it yet; whoever fills one
// moves it into its own source and deletes it here.

#include "JxCore/JxKYRController.h"

#include "Protocol/Common/ResultCodes.h"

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
