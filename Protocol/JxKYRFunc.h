#pragma once
// The device operations of one protocol family over one transport.
//
// A controller makes a function object for one device operation, hands it the
// transport (which the function object then owns and deletes), calls one or
// more operations and deletes it. This base holds what every family shares:
// the device-type check, the clock, version and device information reads,
// the bar code, the network settings and register block reads and writes.
// Its sixteen virtual operations are the family-specific ones; here they
// answer RC_NOT_SUPPORTED (5008) without touching the link, except the block
// write. Families derive and override them (the fourth family all but slot 3;
// the second and third only slot 0): keep the slots and their order as they
// are.
//
// Every operation makes its own local JxKYRCommand on the owned transport,
// addresses the unit it talks to, sends and destroys the command; the function
// object keeps no device state between operations. All operations return an
// int result code: 0 success; transport errors (negative or positive system
// codes), reply-check codes (5001..5006) and device status bytes (1..255) pass
// through unchanged. An operation that fails leaves its out-records unchanged.

#include "JxCore/Records/JxKYRCustName.h"
#include "Protocol/DeviceInfo.h"
#include "Protocol/JxProgress.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class JxPeer;
class JxKYRCommand;
class JxAPProperty;
struct JxFirmwareCaps;
struct WifiModuleSettings;
struct WifiModuleVersion;

// The 20-byte network record of the processor (request 0xA4, get).
struct NetworkInfo
{
    std::array<uint8_t, 6> mac{};
    std::array<uint8_t, 4> ip{};      // in dotted order: 192.168.1.10 is {192, 168, 1, 10}
    std::array<uint8_t, 4> mask{};
    std::array<uint8_t, 4> gateway{};
    uint16_t port = 0;                // little-endian on the wire

    static constexpr size_t kWireSize = 20;
    // Decodes the 20 wire bytes at data.
    static NetworkInfo FromWire(const uint8_t *data);
};

// The capability block of a fourth-family processor (slot 0).
using CapabilityBlock = std::array<uint8_t, 42>;

// Unit addresses derived from the device address A (sums modulo 0x10000).
constexpr uint16_t kMainUnitOffset = 0xF100;   // main unit: type 8, port 0
constexpr uint16_t kDspUnitOffset = 0xF200;    // DSP: type 8, port 0
constexpr uint16_t kTxCardOffset = 0xEFFF;     // transmitter cards: type 0, port 1 or 2
constexpr int kUnitTimeoutSeconds = 2;

// Packet length of a function object made without one, and the largest
// packet length a serial link carries.
constexpr uint16_t kDefaultPacketLength = 512;
constexpr uint16_t kSerialMaxPacketLength = 2048;

class JxKYRFunc
{
public:
    // Takes ownership of peer. On a serial transport a packet length above
    // 2048 becomes 2048; a packet length of 0 becomes 512, so block transfers
    // always make progress.
    JxKYRFunc(JxPeer *peer, uint16_t packetLength, uint16_t deviceAddress);
    // Packet length 512, device address 1: for the WiFi module's text
    // commands, which use no addressing.
    explicit JxKYRFunc(JxPeer *peer);
    // Deletes the transport.
    virtual ~JxKYRFunc();

    JxKYRFunc(const JxKYRFunc &) = delete;
    JxKYRFunc &operator=(const JxKYRFunc &) = delete;

    // ---- progress ----------------------------------------------------------
    // Where operations report progress; each target may be null. They start
    // null, and the progress flag off.
    void SetProgressTargets(JxProgressFloat *percent, JxProgressFloat *speed, JxProgressStage *stage,
                            JxProgressStep *step);
    void SetProgressTargets(JxKYRProgress &progress);
    // On: transfers report percent and speed into the targets.
    void SetProgressFlag(bool on);

    JxPeer *GetPeer() const { return m_pPeer; }
    uint16_t GetPacketLength() const { return m_nPacketLen; }
    uint16_t GetDeviceAddress() const { return m_nAddress; }

    // ---- family-specific operations (virtual slots 0..15) -------------------
    // Slot 0.
    virtual int ReadCapabilities(CapabilityBlock &block);
    // Slot 1.
    virtual int ReadSourceList(std::vector<uint16_t> &sources);
    // Slot 2: image must hold at least 1762 bytes.
    virtual int ReadUserModeImage(uint16_t index, uint8_t *image, uint16_t &length);
    // Slot 3: no family implements it.
    virtual int Reserved3(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    // Slot 4.
    virtual int CommitUserModes();
    // Slot 5: appends to names.
    virtual int ReadKYRCustNames(CustNameList &names);
    // Why the last ReadKYRCustNames answered RC_NAME_FILE_UNREADABLE (1012):
    // the processor's name file cannot be taken whole as the list.
    const NameFileReport &NameFileWhy() const { return m_nameFileWhy; }
    // Slot 6.
    virtual int WriteKYRCustNames(CustNameList names);
    // Slot 7: sends the first four characters of name as the file name.
    virtual int WriteFile(const std::string &name, uint8_t type, uint32_t size, const uint8_t *data, uint8_t flag);
    // Slot 8: size is in/out: on input the capacity of buffer, on output the
    // file's size.
    virtual int ReadFile(const std::string &name, uint8_t type, uint32_t &size, uint8_t *buffer);
    // Slots 9..14.
    virtual int SwitchCastDevice();
    virtual int FactoryReset();
    virtual int ResetEdid();
    virtual int ResetPictureQuality();
    virtual int WriteVgaDdc();
    virtual int CalibrateVgaAdc();
    // Slot 15: chunked register write (request 0x60) to the main unit in
    // packet-length pieces. No apply request follows here.
    virtual int WriteBlock(uint32_t address, uint32_t length, const uint8_t *data);

    // ---- shared operations --------------------------------------------------
    // Reads the main unit's device information; RC_TYPE_MISMATCH (1005) when
    // its device type is not deviceType.
    int CheckDeviceType(uint16_t deviceType);
    // Sets the processor's clock to the PC's local time (request 0x87).
    int SetDeviceTime();
    // The same with a given local time (year, month, day, hour, minute,
    // second and weekday are sent).
    int SetDeviceTime(const std::tm &localTime);
    // Version of DSP dspNumber (2: tunnel code 0xB4, otherwise 0xB0), written
    // into record in the device-information layout (bit 0 of byte 0 set,
    // bytes 4..9 the version); other bytes keep their values.
    int ReadDspVersion(uint16_t dspNumber, DeviceInfo &record);
    // Version of FPGA fpgaNumber (2: 0xB3, 3: 0xB5, otherwise 0xB2), as above.
    int ReadFpgaVersion(uint16_t fpgaNumber, DeviceInfo &record);
    // The main unit's device information (request 0x82).
    int ReadDeviceInfo(DeviceInfo &record);
    // Device information of the transmitter card on port 1 or 2.
    int ReadTxCardInfo(uint16_t port, DeviceInfo &record);
    // The bar code text (information block 0x1F); RC_REPLY_DATA_SHORT (5101)
    // when the block is not the 18-byte bar code block.
    int ReadBarCode(std::wstring &barCode);
    // The device name and network record; RC_REPLY_DATA_SHORT (5101) when the
    // block is shorter than its name length and the 20-byte record need.
    int ReadNetworkInfo(std::wstring &name, NetworkInfo &record);
    // Sends IP address, mask, gateway (strict dotted IPv4 texts) and port.
    // A text that is not an address gives RC_BAD_IP_ADDRESS (5014) and sends
    // nothing.
    int WriteNetworkConfig(const std::wstring &ip, const std::wstring &mask, const std::wstring &gateway, int port);
    // Chunked register read (request 0x61) from the main unit in packet-length
    // pieces into buffer (length bytes).
    int ReadBlock(uint32_t address, uint32_t length, uint8_t *buffer);
    // Sets the stage and step targets to 0 where they are set.
    void ClearStage();

    // ---- the WiFi module's text commands (Protocol/JxWifiModule.h) --------
    // Each is one text exchange with a 3-second time-out; see JxWifiModule.h
    // for the answers and results.
    int ReadWifiConfig(WifiModuleSettings &settings);
    int ReadWifiVersion(WifiModuleVersion &version);
    int WriteWifiConfig(JxAPProperty ap);
    int RestartWifiModule();
    int RestoreWifiModule();

    // ---- firmware upgrade from a firmware file (Protocol/JxFirmware.h) -------
    int UpgradeFirmware(const std::wstring &path, JxFirmwareCaps caps);

protected:
    // Unit addresses of this processor.
    uint16_t MainUnitAddress() const { return static_cast<uint16_t>(m_nAddress + kMainUnitOffset); }
    uint16_t DspUnitAddress() const { return static_cast<uint16_t>(m_nAddress + kDspUnitOffset); }
    uint16_t TxCardAddress() const { return static_cast<uint16_t>(m_nAddress + kTxCardOffset); }

    // Address a command to a unit: destination and expected source, type,
    // port, mode 0, reply source checked, one retry.
    void AddressMainUnit(JxKYRCommand &cmd, int timeoutSeconds = kUnitTimeoutSeconds) const;
    void AddressDsp(JxKYRCommand &cmd, int timeoutSeconds = kUnitTimeoutSeconds) const;
    void AddressTxCard(JxKYRCommand &cmd, uint8_t port, int timeoutSeconds = kUnitTimeoutSeconds) const;

    // When the progress flag is on, hands the percent and speed targets to
    // cmd so that its transfers report into them. Call after addressing.
    void AttachProgress(JxKYRCommand &cmd) const;

    // Writes a stage code and step argument into the targets that are set.
    void SetStage(int stage, uint16_t step = 0);

    JxPeer *m_pPeer = nullptr;          // owned
    uint16_t m_nPacketLen = kDefaultPacketLength;
    uint16_t m_nAddress = 1;
    uint64_t m_nBytesDone = 0;
    uint64_t m_nBytesTotal = 0;
    JxProgressFloat *m_pPercent = nullptr;
    JxProgressFloat *m_pSpeed = nullptr;
    JxProgressStage *m_pStage = nullptr;
    JxProgressStep *m_pStep = nullptr;
    uint8_t m_bProgress = 0;
    // Set by the family's ReadKYRCustNames when it answers 1012.
    NameFileReport m_nameFileWhy;

private:
    // The upgrade's steps (JxFirmware.cpp) use the unit addressing and the
    // progress targets.
    friend class JxFirmwareUpgrade;

    int ReadUnitVersion(bool dsp, uint8_t code, DeviceInfo &record);
};
