#include "Protocol/JxKYRFunc.h"

#include "Protocol/JxPeer.h"
#include "Protocol/ResultCodes.h"

// Compiling stand-in until the command engine lands: every operation answers
// RC_NOT_SUPPORTED.

NetworkInfo NetworkInfo::FromWire(const uint8_t *data)
{
    NetworkInfo info;
    for (size_t i = 0; i < 6; ++i)
        info.mac[i] = data[i];
    for (size_t i = 0; i < 4; ++i) {
        info.ip[i] = data[6 + i];
        info.mask[i] = data[10 + i];
        info.gateway[i] = data[14 + i];
    }
    info.port = static_cast<uint16_t>(data[18] | (data[19] << 8));
    return info;
}

JxKYRFunc::JxKYRFunc(JxPeer *peer, uint16_t packetLength, uint16_t deviceAddress)
    : m_pPeer(peer), m_nPacketLen(packetLength == 0 ? kDefaultPacketLength : packetLength), m_nAddress(deviceAddress)
{
    if (m_pPeer && m_pPeer->PeerType() == PEER_TYPE_RS232 && m_nPacketLen > kSerialMaxPacketLength)
        m_nPacketLen = kSerialMaxPacketLength;
}

JxKYRFunc::JxKYRFunc(JxPeer *peer) : JxKYRFunc(peer, kDefaultPacketLength, 1) {}

JxKYRFunc::~JxKYRFunc()
{
    delete m_pPeer;
}

void JxKYRFunc::SetProgressTargets(JxProgressFloat *percent, JxProgressFloat *speed, JxProgressStage *stage,
                                   JxProgressStep *step)
{
    m_pPercent = percent;
    m_pSpeed = speed;
    m_pStage = stage;
    m_pStep = step;
}

void JxKYRFunc::SetProgressTargets(JxKYRProgress &progress)
{
    SetProgressTargets(&progress.percent, &progress.speed, &progress.stage, &progress.stepArg);
}

void JxKYRFunc::SetProgressFlag(bool on)
{
    m_bProgress = on ? 1 : 0;
}

int JxKYRFunc::ReadCapabilities(CapabilityBlock &) { return RC_NOT_SUPPORTED; }
int JxKYRFunc::ReadSourceList(std::vector<uint16_t> &) { return RC_NOT_SUPPORTED; }
int JxKYRFunc::ReadUserModeImage(uint16_t, uint8_t *, uint16_t &) { return RC_NOT_SUPPORTED; }
int JxKYRFunc::Reserved3(uint32_t, uint32_t, uint32_t, uint32_t) { return RC_NOT_SUPPORTED; }
int JxKYRFunc::CommitUserModes() { return RC_NOT_SUPPORTED; }
int JxKYRFunc::ReadKYRCustNames(CustNameList &) { return RC_NOT_SUPPORTED; }
int JxKYRFunc::WriteKYRCustNames(CustNameList names)
{
    names.clear();
    return RC_NOT_SUPPORTED;
}
int JxKYRFunc::WriteFile(const std::string &, uint8_t, uint32_t, const uint8_t *, uint8_t) { return RC_NOT_SUPPORTED; }
int JxKYRFunc::ReadFile(const std::string &, uint8_t, uint32_t &, uint8_t *) { return RC_NOT_SUPPORTED; }
int JxKYRFunc::SwitchCastDevice() { return RC_NOT_SUPPORTED; }
int JxKYRFunc::FactoryReset() { return RC_NOT_SUPPORTED; }
int JxKYRFunc::ResetEdid() { return RC_NOT_SUPPORTED; }
int JxKYRFunc::ResetPictureQuality() { return RC_NOT_SUPPORTED; }
int JxKYRFunc::WriteVgaDdc() { return RC_NOT_SUPPORTED; }
int JxKYRFunc::CalibrateVgaAdc() { return RC_NOT_SUPPORTED; }
int JxKYRFunc::WriteBlock(uint32_t, uint32_t, const uint8_t *) { return RC_NOT_SUPPORTED; }

int JxKYRFunc::CheckDeviceType(uint16_t) { return RC_NOT_SUPPORTED; }
int JxKYRFunc::SetDeviceTime() { return RC_NOT_SUPPORTED; }
int JxKYRFunc::ReadDspVersion(uint16_t, DeviceInfo &) { return RC_NOT_SUPPORTED; }
int JxKYRFunc::ReadFpgaVersion(uint16_t, DeviceInfo &) { return RC_NOT_SUPPORTED; }
int JxKYRFunc::ReadDeviceInfo(DeviceInfo &) { return RC_NOT_SUPPORTED; }
int JxKYRFunc::ReadTxCardInfo(uint16_t, DeviceInfo &) { return RC_NOT_SUPPORTED; }
int JxKYRFunc::ReadBarCode(std::wstring &) { return RC_NOT_SUPPORTED; }
int JxKYRFunc::ReadNetworkInfo(std::wstring &, NetworkInfo &) { return RC_NOT_SUPPORTED; }
int JxKYRFunc::WriteNetworkConfig(const std::wstring &, const std::wstring &, const std::wstring &, int)
{
    return RC_NOT_SUPPORTED;
}
int JxKYRFunc::ReadBlock(uint32_t, uint32_t, uint8_t *) { return RC_NOT_SUPPORTED; }

void JxKYRFunc::ClearStage()
{
    StoreProgress(m_pStage, 0);
    StoreProgress(m_pStep, 0);
}

void JxKYRFunc::SetStage(int stage, uint16_t step)
{
    StoreProgress(m_pStage, stage);
    StoreProgress(m_pStep, step);
}

void JxKYRFunc::AddressMainUnit(JxKYRCommand &, int) const {}
void JxKYRFunc::AddressDsp(JxKYRCommand &, int) const {}
void JxKYRFunc::AddressTxCard(JxKYRCommand &, uint8_t, int) const {}
void JxKYRFunc::AttachProgress(JxKYRCommand &) const {}
int JxKYRFunc::ReadUnitVersion(bool, uint8_t, DeviceInfo &) { return RC_NOT_SUPPORTED; }
