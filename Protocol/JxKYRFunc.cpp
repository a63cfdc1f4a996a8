/*
 * Most operations here follow one pattern: make a short-lived JxKYRCommand on the transport this
 * object owns, point it at the main unit, the DSP or a transmitter card, optionally hand it the
 * progress targets, run one request and decode the reply into the caller's record. Block transfers
 * are split into pieces of the configured packet length. Version reads patch selected bytes of an
 * existing DeviceInfo, while device-info, bar code and network reads replace whole values, and
 * only on success. The family slots answer RC_NOT_SUPPORTED without touching the device.
 */
#include "Protocol/JxKYRFunc.h"

#include "Protocol/Common/JxHelpers.h"
#include "Protocol/Common/TextCodec.h"
#include "Protocol/JxKYRCommand.h"
#include "Protocol/JxPeer.h"
#include "Protocol/Common/ResultCodes.h"

#include <algorithm>

namespace {

// Information block 0x1F: the bar code block is a 16-bit length (always 18)
// followed by 16 bytes of text, NUL-padded.
constexpr size_t kBarCodeBlockSize = 18;
// The text starts after the 2-byte length: 2 + 16 = 18 bytes in all.
constexpr size_t kBarCodeTextSize = 16;

// Tunnel codes of the version reads.
constexpr uint8_t kVersionDsp1 = 0xB0;
constexpr uint8_t kVersionDsp2 = 0xB4;
// The FPGA codes go to the main unit and the DSP codes to the DSP; see ReadUnitVersion.
constexpr uint8_t kVersionFpga1 = 0xB2;
constexpr uint8_t kVersionFpga2 = 0xB3;
constexpr uint8_t kVersionFpga3 = 0xB5;
// A version answer carries six bytes: three BCD-coded date bytes, then the
// version number bytes.
constexpr size_t kVersionDataSize = 6;

// Text of a fixed field: up to the first NUL, at most size bytes. It is
// kept in the controller file: a character XML 1.0 cannot hold reads as
// U+FFFD.
std::wstring fieldText(const uint8_t *data, size_t size)
{
    // Without a NUL, end is data + size, so all size bytes become text.
    const uint8_t *end = std::find(data, data + size, uint8_t(0));
    return XmlSafeText(AnsiToWide(std::string(reinterpret_cast<const char *>(data), static_cast<size_t>(end - data))));
}

// Device information of the unit cmd addresses; record is only written when
// the read succeeds.
int readInfoRecord(JxKYRCommand &cmd, DeviceInfo &record)
{
    DeviceInfo info{};
    const int rc = cmd.ReadDeviceInfo(info);
    if (rc == RC_OK)
        record = info;
    return rc;
}

} // namespace

// The caller must supply kWireSize readable bytes: MAC at 0..5, IP at 6..9, mask at 10..13,
// gateway at 14..17, port little-endian at 18..19 (bytes 0x50 0x00 give port 80).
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

// The transport becomes owned here and is deleted with this object; a packet length of 0 selects
// kDefaultPacketLength.
JxKYRFunc::JxKYRFunc(JxPeer *peer, uint16_t packetLength, uint16_t deviceAddress)
    : m_pPeer(peer), m_nPacketLen(packetLength == 0 ? kDefaultPacketLength : packetLength), m_nAddress(deviceAddress)
{
    // A serial link's buffers are sized for 2048-byte pieces.
    if (m_pPeer && m_pPeer->PeerType() == PEER_TYPE_RS232 && m_nPacketLen > kSerialMaxPacketLength)
        m_nPacketLen = kSerialMaxPacketLength;
}

// Device address 1 and the default packet length.
JxKYRFunc::JxKYRFunc(JxPeer *peer) : JxKYRFunc(peer, kDefaultPacketLength, 1) {}

JxKYRFunc::~JxKYRFunc()
{
    // Every command made by the methods below borrows this transport, so none may outlive this
    // object.
    delete m_pPeer;
}

// ---- progress --------------------------------------------------------------------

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
    // AttachProgress checks for exactly 1.
    m_bProgress = on ? 1 : 0;
}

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

void JxKYRFunc::AttachProgress(JxKYRCommand &cmd) const
{
    // With the flag off the command keeps progress off, as its constructor and SetAddressing leave
    // it; callers must call this after the addressing, because SetAddressing switches progress off
    // again.
    if (m_bProgress != 1)
        return;
    cmd.SetProgressTargets(m_pPercent, m_pSpeed);
    cmd.SetProgressEnabled(true);
}

// ---- unit addressing -------------------------------------------------------------

void JxKYRFunc::AddressMainUnit(JxKYRCommand &cmd, int timeoutSeconds) const
{
    // Destination and expected source are both the unit, with source checking and one retry, so a
    // reply from another unit is not taken.
    const uint16_t unit = MainUnitAddress();
    cmd.SetAddressing(unit, unit, KYR_UNIT_ADDRESSING_TYPE, 0, 0, timeoutSeconds, 1, 1);
}

void JxKYRFunc::AddressDsp(JxKYRCommand &cmd, int timeoutSeconds) const
{
    const uint16_t unit = DspUnitAddress();
    cmd.SetAddressing(unit, unit, KYR_UNIT_ADDRESSING_TYPE, 0, 0, timeoutSeconds, 1, 1);
}

void JxKYRFunc::AddressTxCard(JxKYRCommand &cmd, uint8_t port, int timeoutSeconds) const
{
    const uint16_t unit = TxCardAddress();
    // Only transmitter cards pass a port; SetAddressing interprets it for addressing type 0.
    cmd.SetAddressing(unit, unit, KYR_TXCARD_ADDRESSING_TYPE, port, 0, timeoutSeconds, 1, 1);
}

// ---- family slots: not offered by the base -----------------------------------------

int JxKYRFunc::ReadCapabilities(CapabilityBlock &) { return RC_NOT_SUPPORTED; }
int JxKYRFunc::ReadSourceList(std::vector<uint16_t> &) { return RC_NOT_SUPPORTED; }
int JxKYRFunc::ReadUserModeImage(uint16_t, uint8_t *, uint16_t &) { return RC_NOT_SUPPORTED; }
int JxKYRFunc::Reserved3(uint32_t, uint32_t, uint32_t, uint32_t) { return RC_NOT_SUPPORTED; }
int JxKYRFunc::CommitUserModes() { return RC_NOT_SUPPORTED; }
int JxKYRFunc::ReadKYRCustNames(CustNameList &) { return RC_NOT_SUPPORTED; }

int JxKYRFunc::WriteKYRCustNames(CustNameList names)
{
    // Taken by value, so the caller's list is unchanged either way.
    names.clear(); // the list was handed over; it goes with this call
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

// ---- register blocks -------------------------------------------------------------

int JxKYRFunc::WriteBlock(uint32_t address, uint32_t length, const uint8_t *data)
{
    JxKYRCommand cmd(m_pPeer);
    AddressMainUnit(cmd);
    AttachProgress(cmd);
    // m_nPacketLen caps each piece; the constructor limits it to kSerialMaxPacketLength on a
    // serial link.
    return cmd.WriteMemoryChunked(m_nPacketLen, address, length, data);
}

int JxKYRFunc::ReadBlock(uint32_t address, uint32_t length, uint8_t *buffer)
{
    JxKYRCommand cmd(m_pPeer);
    AddressMainUnit(cmd);
    AttachProgress(cmd);
    return cmd.ReadMemoryChunked(m_nPacketLen, address, length, buffer);
}

// ---- identity, clock and versions --------------------------------------------------

int JxKYRFunc::CheckDeviceType(uint16_t deviceType)
{
    // Reads the main unit's record; any failure of the read is passed on unchanged before the type
    // is compared.
    DeviceInfo info{};
    const int rc = ReadDeviceInfo(info);
    if (rc != RC_OK)
        return rc;
    return DeviceInfoType(info) == deviceType ? RC_OK : RC_TYPE_MISMATCH;
}

int JxKYRFunc::SetDeviceTime()
{
    JxKYRCommand cmd(m_pPeer);
    AddressMainUnit(cmd);
    return cmd.SetDeviceTime();
}

int JxKYRFunc::SetDeviceTime(const std::tm &localTime)
{
    JxKYRCommand cmd(m_pPeer);
    AddressMainUnit(cmd);
    return cmd.SetDeviceTime(localTime);
}

int JxKYRFunc::ReadDeviceInfo(DeviceInfo &record)
{
    JxKYRCommand cmd(m_pPeer);
    AddressMainUnit(cmd);
    return readInfoRecord(cmd, record);
}

int JxKYRFunc::ReadTxCardInfo(uint16_t port, DeviceInfo &record)
{
    JxKYRCommand cmd(m_pPeer);
    AddressTxCard(cmd, static_cast<uint8_t>(port));
    return readInfoRecord(cmd, record);
}

int JxKYRFunc::ReadDspVersion(uint16_t dspNumber, DeviceInfo &record)
{
    // Only 2 selects the second DSP code; any other number, 0 and 3 included, reads the first.
    return ReadUnitVersion(true, dspNumber == 2 ? kVersionDsp2 : kVersionDsp1, record);
}

int JxKYRFunc::ReadFpgaVersion(uint16_t fpgaNumber, DeviceInfo &record)
{
    // 2 and 3 pick their own codes; every other number reads the first FPGA.
    const uint8_t code = fpgaNumber == 2 ? kVersionFpga2 : fpgaNumber == 3 ? kVersionFpga3 : kVersionFpga1;
    return ReadUnitVersion(false, code, record);
}

int JxKYRFunc::ReadUnitVersion(bool dsp, uint8_t code, DeviceInfo &record)
{
    JxKYRCommand cmd(m_pPeer);
    if (dsp)
        AddressDsp(cmd);
    else
        AddressMainUnit(cmd);
    std::vector<uint8_t> d;
    const int rc = cmd.ReadUnitVersion(code, d);
    if (rc != RC_OK)
        return rc;
    // A shorter answer would leave part of the version undefined.
    if (d.size() < kVersionDataSize)
        return RC_REPLY_DATA_SHORT;
    // Reached only after a full answer, so a failed or short read leaves record untouched; the
    // flag is ORed in so other bits of byte 0 survive.
    record[0] |= DEVICEINFO_FLAG_VERSION_READ;
    // The first three answer bytes go through ByteToBcd and land in reverse order at 8, 7 and 6.
    record[8] = ByteToBcd(d[0]);
    record[7] = ByteToBcd(d[1]);
    record[6] = ByteToBcd(d[2]);
    record[9] = d[3];
    record[4] = d[4];
    record[5] = d[5];
    return RC_OK;
}

// ---- bar code and network ------------------------------------------------------------

int JxKYRFunc::ReadBarCode(std::wstring &barCode)
{
    JxKYRCommand cmd(m_pPeer);
    AddressMainUnit(cmd);
    std::vector<uint8_t> data;
    const int rc = cmd.ReadInfoBlock(data);
    if (rc != RC_OK)
        return rc;
    // Both the data size and its little-endian length field must be 18, e.g. 0x12 0x00; any other
    // block gives RC_REPLY_DATA_SHORT.
    if (data.size() != kBarCodeBlockSize || (data[0] | (data[1] << 8)) != kBarCodeBlockSize)
        return RC_REPLY_DATA_SHORT;
    barCode = fieldText(data.data() + 2, kBarCodeTextSize);
    return RC_OK;
}

int JxKYRFunc::ReadNetworkInfo(std::wstring &name, NetworkInfo &record)
{
    JxKYRCommand cmd(m_pPeer);
    AddressMainUnit(cmd);
    std::vector<uint8_t> data;
    const int rc = cmd.GetNetworkInfo(data);
    if (rc != RC_OK)
        return rc;
    // Two bytes not interpreted, the name length L, L name bytes, then the
    // 20-byte record: all of it must have arrived before anything is read.
    if (data.size() < 3)
        return RC_REPLY_DATA_SHORT;
    // Example: with L = 5 at least 3 + 5 + 20 = 28 bytes are needed; the name is bytes 3..7 and
    // the record bytes 8..27.
    const size_t nameLength = data[2];
    if (data.size() < 3 + nameLength + NetworkInfo::kWireSize)
        return RC_REPLY_DATA_SHORT;
    name = fieldText(data.data() + 3, nameLength);
    record = NetworkInfo::FromWire(data.data() + 3 + nameLength);
    return RC_OK;
}

int JxKYRFunc::WriteNetworkConfig(const std::wstring &ip, const std::wstring &mask, const std::wstring &gateway,
                                  int port)
{
    JxKYRCommand cmd(m_pPeer);
    AddressMainUnit(cmd);
    // The texts are narrowed with WideToAnsi; SetNetworkInfo then rejects any that is not a strict
    // dotted IPv4 address with 5014, sending nothing.
    return cmd.SetNetworkInfo(WideToAnsi(ip), WideToAnsi(mask), WideToAnsi(gateway), port);
}
