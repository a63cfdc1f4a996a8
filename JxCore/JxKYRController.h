#pragma once
// One video processor: how to reach it, which model it is, what the model
// supports, its current parameter set, user modes, tasks and timed-switch
// lists, the processor-wide settings, whether it is connected, and the
// progress of the running device operation.
//
// JxKYRController is the base of the three protocol families JxZController
// (family 4), JxRwController (2) and JxDnController (3). Its 85 virtual
// operations (slot order below; keep it) are the user interface's only road
// to a device. The base class holds the shared machinery - construction,
// connection settings, copying, transport and function selection, the
// controller file, re-clamping, the capability readers - and answers
// RC_NOT_SUPPORTED (5008) for every device operation a family must supply.
//
// Where the code lives:
//   JxKYRController.cpp        object, constructors, settings, copies,
//                              base answers of the virtual slots, helpers
//   JxKYRControllerLink.cpp    CreatePeer, GetCurKYRFunc, PrepareFunc
//   JxKYRControllerCaps.cpp    capability readers
//   JxKYRClamp.h/.cpp          range clamping helpers (free functions)
//   JxKYRControllerDevice.cpp  the base device operations (read all, write
//                              all, firmware, network, WiFi module)
//   other JxKYRController*.cpp the controller file, the parameter checks,
//                              the layout edits
//
// Common shape of a device operation (OpenDeviceFunc does steps 1 to 4):
//   1. connected flag clear: 7002 (RC_NOT_CONNECTED), nothing sent;
//   2. CreatePeer(CommMode, false); none: 5000 (RC_NO_INTERFACE);
//   3. slot 2 GetCurKYRFunc(transport); none: the transport is deleted, 5000;
//   4. PrepareFunc: the device-type check; 1005 also clears the connected
//      flag; any non-zero result ends the operation;
//   5. the operation's own exchanges;
//   6. the function object is deleted (it deletes the transport).
// Slots 3 to 14 receive an open function object from their caller.
//
// Lifetimes and threads. The project owns its controllers; a controller owns
// everything its members point to. Device operations run in the GUI thread,
// or in the one worker thread a window starts (connect, firmware upgrade, LED
// screen, read all, write all); a window never runs two at a time. While a
// worker runs, the GUI thread reads only the progress record (GetProgress),
// whose four values are relaxed atomics - nothing else is shared, nothing is
// locked; RecordOwner marks whose the records are meanwhile. A controller
// that a connect replaces on the worker thread is not deleted there: the
// project retires it, and it is freed on the GUI thread after the worker's
// result has been delivered (not while a worker still holds it); every holder of a
// JxKYRController* (the user interface keeps raw pointers: the project's
// current controller, the out pointer of LoadCurKYRConfig, which the caller
// owns) fetches the current controller from the project again after a
// connect or an import.

#include "JxCore/JxRecordOwner.h"
#include "JxCore/Records/JxAPProperty.h"
#include "JxCore/Records/JxKYRCustName.h"
#include "JxCore/Records/JxKYRDeviceCaps.h"
#include "JxCore/Records/JxKYRParameter.h"
#include "JxCore/Records/JxKYRRanges.h"
#include "JxCore/Records/JxNetProperty.h"
#include "JxCore/Records/JxSerialProerty.h"
#include "Protocol/DeviceInfo.h"
#include "Protocol/JxProgress.h"

#include <boost/property_tree/ptree.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class JxPeer;
class JxPicture;
class JxKYRFunc;
class JxKYRModelCaps;
struct JxFirmwareCaps;
struct WifiModuleVersion;

// ---- communication ----------------------------------------------------------------
constexpr uint16_t KYR_COMM_SERIAL = 0;     // CommMode: serial port
constexpr uint16_t KYR_COMM_NETWORK = 1;    // CommMode: network, see NetMode
constexpr uint16_t KYR_COMM_WIFI = 2;       // CommMode: the processor's WiFi module
constexpr uint16_t KYR_NET_UDP = 0;         // NetMode: one directly attached processor, UDP broadcast
constexpr uint16_t KYR_NET_TCP = 1;         // NetMode: a processor at a fixed address, TCP

// Fixed ports and time-outs of the transports a controller opens.
constexpr int kProcessorUdpPort = 5008;        // processor port of network broadcasts
constexpr int kProcessorUdpLocalPort = 9998;   // local port of network broadcasts
constexpr int kWifiModuleUdpPort = 13769;      // WiFi module port of broadcasts
constexpr int kWifiModuleUdpLocalPort = 14769; // local port of WiFi module broadcasts
constexpr int kTcpConnectSeconds = 2;          // TCP connect time-out
constexpr uint32_t kSerialTimeoutSetting = 2;  // argument of the serial time-out set-up

// Protocol family codes (GetProtocol, the controller file's "Protocol").
constexpr int KYR_PROTOCOL_BASE = -1;
constexpr int KYR_PROTOCOL_RW = 2;
constexpr int KYR_PROTOCOL_DN = 3;
constexpr int KYR_PROTOCOL_Z = 4;

// The most user modes a controller keeps.
constexpr std::size_t KYR_MAX_USER_MODES = 64;

// ---- value records of the operations ------------------------------------------------

// One entry of the user-mode list for previews. paras is owned by whoever
// asked for the list; null when the user mode holds no decodable setup.
struct UserMode_Info
{
    bool valid = false;
    JxKYRModeParas *paras = nullptr;
};

// One value of the firmware version map: whether the part answered, and its
// version record in the device-information layout (byte 0: not 0 = upgrade
// area, 0 = factory area).
struct FirmwareVersionEntry
{
    bool valid = false;
    DeviceInfo record{};
};
using FirmwarePartVersion = FirmwareVersionEntry;
// Keyed by firmware part (FirmwarePart, Protocol/JxFirmware.h); a part
// already present keeps its first entry.
using FirmwareVersionMap = std::map<uint32_t, FirmwareVersionEntry>;

// The logo file types of a type list text: split at every run of blanks,
// ",", "，" and "."; no empty types.
std::vector<std::wstring> SplitLogoFileTypes(const std::wstring &text);

// The first Backend element of the model's Controller element whose FPGA_Type
// (default 0) is fpgaType; false when there is none or the model file cannot
// be read.
bool SelectBackendConfig(const std::wstring &modelName, uint16_t fpgaType, boost::property_tree::wptree &out);

// ---- the controller ---------------------------------------------------------------------

class JxKYRController
{
public:
    // ---- members, in declaration order -------------------------------------------
    // Names are the keys under which the controller file (and for id the
    // project file) stores them. The user interface reads and writes several
    // of them directly; device setters take no value: write the record, then
    // call the operation.

    std::wstring id;                         // project item id; names the controller file
    std::wstring custname;                   // the operator's name for the processor
    uint16_t CommMode = KYR_COMM_SERIAL;     // 0 serial, 1 network, 2 WiFi module
    uint16_t NetMode = KYR_NET_UDP;          // in CommMode 1: 0 UDP broadcast, 1 TCP
    std::wstring NetLocalIP = L"0.0.0.0";    // local adapter for network mode; "0.0.0.0" any
    std::wstring APLocalIP = L"0.0.0.0";     // local adapter for the WiFi module mode
    std::unique_ptr<JxSerialProerty> serial; // port (a device path) and baud rate; may be null
    std::unique_ptr<JxNetProperty> net;      // processor IP, mask, gateway, port, MAC; may be null
    std::unique_ptr<JxAPProperty> ap;        // WiFi module SSID, password, channel, IP, port; may be null
    uint16_t Address = 1;                    // device address in every frame
    uint16_t Controller_Type = 0;            // device type the processor reports
    std::wstring Controller_Name;            // model name; names the capability file
    std::wstring BarCode;                    // read from the processor
    std::wstring PID;                        // always empty; written to the file, never read
    bool Connected = false;                  // the processor is known reachable and of this model
    std::unique_ptr<JxKYRDeviceCaps> DeviceCaps;    // limits of the model
    // The variant the record was loaded for and what the processor reported
    // of itself at the connect that identified it (JxKYRDeviceCaps.h): kept
    // in the controller file ("DeviceReport"), so that a start fits the
    // controller to the same record the connect did. Absent in a controller
    // read from a file of an older version, whose record comes from the
    // model file alone.
    std::optional<JxKYRDeviceReport> DeviceReport;
    // Read from a file whose report did not read: built as from a file
    // without one, and the file is named to the operator. Not stored.
    bool DeviceReportUnreadable = false;
    std::unique_ptr<JxKYRModeParas> CurrentMode;    // the processor's current parameter set
    uint16_t UserMode_Ord = 0;               // last recalled user mode: index + 1, 0 none
    std::vector<std::unique_ptr<JxKYRUserMode>> UserModes;   // at most 64; position = index
    std::vector<std::unique_ptr<JxKYRTask>> Tasks;
    uint16_t CycleList_State = 0;
    std::vector<std::unique_ptr<JxKYRCycleList>> CycleLists;
    uint16_t USB_PicTime = 1;
    uint16_t TestPattern = 0;                // 0 off, 1.. the patterns
    int16_t VGA_X = 0;                       // VGA picture offsets
    int16_t VGA_Y = 0;
    uint16_t LCDLanguage = 0;                // a bit number of the model's language mask
    uint16_t LCDBrightness = 50;
    uint16_t LOGO_Type = 0;
    std::wstring LogoPath;                   // last chosen logo picture; not stored in the file
    bool Keyboard_Lock = false;
    bool WIFI_Hide = false;
    // Percent, speed (MB/s), stage code, step argument: written by the running
    // function object, read by the GUI thread every 250 ms.
    JxKYRProgress Progress;
    // Whose the records above are: the GUI thread's, or, while a worker runs
    // an operation on this controller, that worker's (JxRecordOwner.h). Not
    // stored in the controller file.
    JxRecordOwner RecordOwner;
    // The name-list step of the last window or crop rectangle edit
    // (SetWinRect, SetCropRect): 0 when the processor's list already held
    // the name or took the new one (or the edit never got that far), else
    // that step's failure. The edit returns the rectangle's own result, so
    // a window can report the two apart. Not stored in the controller file.
    int NameListResult = 0;
    // The re-read of the parameter block that follows a single-window write
    // (SetWinRect, SetWinStatus, SetWinRecord): its result, or -1 when the
    // last such write made none. 0 means the records hold what the
    // processor holds now, whatever the write's own answer was (a write
    // whose answer was lost may still have been taken). Not stored in the
    // controller file.
    int RereadResult = -1;
    // The processor's custom-name file was found to be no file the program
    // can take whole as its list (RC_NAME_FILE_UNREADABLE; NameFileWhy says
    // why): the names show their defaults, and no write of names replaces
    // that file - a write answers 1012 and sends nothing - until the
    // operator agreed to (ReplaceNameFile), a read finds a list again, or
    // the file is gone. Not stored in the controller file.
    bool NameFileUnreadable = false;
    NameFileReport NameFileWhy;
    // The operator agreed to replace that file: writes of names go ahead
    // (the first one that succeeds ends the agreement, as does the next
    // read of the processor's names). Set it on the GUI thread before the
    // operation starts.
    bool ReplaceNameFile = false;

    // ---- construction ---------------------------------------------------------------
    // The default controller of an empty project: device type 0, model
    // "Unknown", a new id, never connected.
    JxKYRController();
    // A fresh controller for a device type: a new id, the model's capability
    // record loaded for the variant, the default parameter set of the family
    // (0 for a plain base controller; 65535 stands for -1), one empty user
    // mode per slot (at most 64). Connected when connect is set and the
    // model's capability file loaded.
    JxKYRController(uint16_t type, uint16_t variant, uint16_t family, bool connect);
    // A controller read from the "jxkyr" root element of a controller file,
    // never connected. The project sets id and custname afterwards.
    explicit JxKYRController(const boost::property_tree::wptree &element);

    JxKYRController(const JxKYRController &) = delete;
    JxKYRController &operator=(const JxKYRController &) = delete;

    // ---- virtual operations, in slot order ------------------------------------------
    // Slot 0: deletes everything owned.
    virtual ~JxKYRController();

    // Slot 1: a new function object of this family on the transport with the
    // given packet length and Address; null without a transport. Resets the
    // progress record's percent and step and hands the function object the
    // places of the four progress values. The caller owns the result; when it
    // is null the caller deletes the transport.
    virtual JxKYRFunc *GetCurKYRFunc(JxPeer *peer, uint16_t packetLength);
    // Slot 2: the same with the capability record's Package_Data_Len (512
    // without a record; above 65535 it is 65535).
    virtual JxKYRFunc *GetCurKYRFunc(JxPeer *peer);

    // Slots 3 to 14 run on an open function object (steps 1 to 4 done).
    virtual int ReadKYRParas(JxKYRFunc *func);                                    // 3
    virtual int WriteKYRParas(JxKYRFunc *func);                                   // 4
    virtual int ReadCropList(JxKYRFunc *func);                                    // 5
    virtual int WriteCrop(JxKYRFunc *func, uint16_t cropIndex);                   // 6
    virtual int ReadWinList(JxKYRFunc *func);                                     // 7
    virtual int ReadUserMode(JxKYRFunc *func, uint16_t index);                    // 8
    virtual int ReadUserModes(JxKYRFunc *func);                                   // 9
    virtual int WriteUserMode(JxKYRFunc *func, uint16_t index);                   // 10
    virtual int WriteUserModes(JxKYRFunc *func);                                  // 11
    virtual int ReadKYRCustNames(JxKYRFunc *func);                                // 12
    virtual int WriteKYRCustNames(JxKYRFunc *func);                               // 13
    // kind: 0 source (index = Source_ID), 1 user mode, 2 window, 3 crop.
    virtual int WriteKYRCustName(JxKYRFunc *func, int16_t kind, uint16_t index);  // 14

    // Slot 15: updates *paras from a register image of [address, address + length).
    virtual int DecodeRegisterImage(uint16_t address, const uint8_t *data, uint16_t length, JxKYRModeParas **paras);
    // Slot 16: 5008 in every class; never called.
    virtual int ReservedOperation(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    // Slot 17: the logo file type when the model lists none ("bmp").
    virtual std::wstring GetLOGOFileType();
    // Slot 18: the source id a window shows (a crop window: its crop's source).
    virtual int GetWindowSource(JxKYRModeParas **paras, uint16_t winIndex, uint16_t &sourceId);
    // Slot 19: binds a window to a source id or (isCrop) a crop position, records only.
    virtual int BindWindowSource(JxKYRModeParas **paras, uint16_t winIndex, uint16_t id, bool isCrop);
    // Slot 20: the family code: -1 base, 2, 3 or 4.
    virtual int GetProtocol();
    // Slot 22: puts the root element "jxkyr" with all its content into an
    // empty tree; shared by all families.
    virtual void WriteRecord(boost::property_tree::wptree &tree);

    // Slots 23 to 26: send the processor-wide setting of the same name.
    virtual int SetLCDLanguage();                                                 // 23
    virtual int SetLCDBrightness();                                               // 24
    virtual int SetKeyboardLock();                                                // 25
    virtual int SetWIFIHide();                                                    // 26
    // Slots 27 to 31: user modes by index.
    virtual int DeleteUserMode(uint16_t index);                                   // 27
    virtual int DeleteUserModes(std::vector<uint16_t> indexes);                   // 28
    virtual int ClearUserModes();                                                 // 29
    virtual int SaveUserMode(uint16_t index);                                     // 30
    virtual int RecallUserMode(uint16_t index);                                   // 31
    // Slot 32: the LED screen (worker operation 2).
    virtual int SetLEDParas();                                                    // 32
    virtual int SetSourceEDID(uint16_t sourceId);                                 // 33
    // Slots 34 to 38: crops.
    virtual int AddCrop(uint16_t sourceId, uint16_t &cropIndex, uint16_t &cropId); // 34
    virtual int DeleteCrop(uint16_t cropIndex);                                   // 35
    virtual int SetCropStatus(uint16_t cropIndex);                                // 36
    virtual int SetCropRect(uint16_t cropIndex, CropRange_Info range);            // 37
    virtual int ModifyCrop(uint16_t cropIndex, CropRange_Info range);             // 38
    // Slot 39: window mode, every window record and level in one write.
    virtual int SetWindowLayout();                                                // 39
    // Slots 40 to 48: one window, by index.
    virtual int SetWinRecord(uint16_t winIndex);                                  // 40
    virtual int SetWinStatus(uint16_t winIndex);                                  // 41
    virtual int SetWinSource(uint16_t winIndex, uint16_t id, bool isCrop);        // 42
    virtual int SetWinRect(uint16_t winIndex);                                    // 43
    virtual int SetWinRotation(uint16_t winIndex);                                // 44
    virtual int SetWinTransparent(uint16_t winIndex);                             // 45
    virtual int SetWinHotSpare(uint16_t winIndex);                                // 46
    virtual int SetWinBlackScreen(uint16_t winIndex);                             // 47
    virtual int SetWinStaticFrame(uint16_t winIndex);                             // 48
    virtual int SetWinLevels();                                                   // 49
    // Slots 50 to 63: one value of CurrentMode or of the controller.
    virtual int SetBrightness();                                                  // 50
    virtual int SetContrast();                                                    // 51
    virtual int SetSharpness();                                                   // 52
    virtual int SetSaturation();                                                  // 53
    virtual int SetDyContrast();                                                  // 54
    virtual int SetColorTempType();                                               // 55
    virtual int SetColorTempR();                                                  // 56
    virtual int SetColorTempG();                                                  // 57
    virtual int SetColorTempB();                                                  // 58
    virtual int SetAudioVolume();                                                 // 59
    virtual int SetAudioWindow();                                                 // 60
    virtual int SetOutputStatus();                                                // 61
    virtual int SetSwitchEffect();                                                // 62
    virtual int SetTestPattern();                                                 // 63
    virtual int FactoryResetDSP();                                                // 64
    // Slot 65: the processor's stored picture (header values, type, data).
    virtual int ReadDeviceImage(uint16_t &first, uint16_t &second, uint8_t &type, uint8_t *buffer,
                                int &length);                                     // 65
    virtual int SwitchCastDevice();                                               // 66
    virtual int ResetEDID();                                                      // 67
    virtual int ResetPicQuality();                                                // 68
    virtual int WriteVGADDC();                                                    // 69
    virtual int CorrectVGAADC();                                                  // 70
    // Slot 71: uploads the picture at LogoPath as the boot logo.
    virtual int WriteLOGO(LogoLimits limits);                                     // 71
    // Slot 72: positions of the source's crops in CurrentMode (base: empty).
    virtual std::vector<uint16_t> GetSourceCropList(uint16_t sourceId);           // 72
    // Slot 73: the live signal of a window of CurrentMode. Families that
    // override it add "using JxKYRController::GetWinSignal;" so the
    // five-argument form below stays visible on the family class.
    virtual int GetWinSignal(uint16_t winIndex, bool &present, SignalInfo &signal); // 73
    // Slots 74 to 77: the audio values and audio window, records only.
    virtual void GetCurAudio(bool &status, uint16_t &volume);                     // 74
    virtual void SetCurAudio(bool status, uint16_t volume);                       // 75
    virtual bool GetCurAudioWindow(uint16_t &winIndex);                           // 76
    virtual bool SetCurAudioWindow(uint16_t &winIndex, bool &status, uint16_t &volume); // 77
    // Slot 78: a new parameter set decoded from user mode index (owned by the caller).
    virtual int GetKYRUserModeParas(uint16_t index, bool &valid, JxKYRModeParas *&paras); // 78
    // Slot 79: 0 when the picture at path may be sent as the boot logo;
    // 7115 type not allowed, 1004 unreadable, 7116 wrong size.
    virtual int CheckLOGOFile(const std::wstring &path, LogoLimits limits);      // 79
    // Slots 80 to 84: LED size, splice type and output sizes of *paras, in
    // memory only.
    virtual void SetLEDWidth(JxKYRModeParas **paras, uint16_t width);            // 80
    virtual void SetLEDHeight(JxKYRModeParas **paras, uint16_t height);          // 81
    virtual void SetSplicType(JxKYRModeParas **paras, uint16_t type);            // 82
    virtual int SetOutputWidth(JxKYRModeParas **paras, uint16_t index, uint16_t width);   // 83
    virtual int SetOutputHeight(JxKYRModeParas **paras, uint16_t index, uint16_t height); // 84

    // Slot 79 keeping the picture it read: when the result is 0, picture
    // holds it decoded, so a caller that shows it reads the file once. A
    // picture whose header declares another size than the limits' is
    // refused (7116) before it is decoded.
    int CheckLOGOPicture(const std::wstring &path, const LogoLimits &limits, JxPicture &picture);

    // GetWinSignal (slot 73) in the form the user interface calls.
    int GetWinSignal(uint16_t winIndex, bool &present, uint16_t &width, uint16_t &height, uint16_t &freq);

    // ---- connection settings ----------------------------------------------------------
    // Each change clears the connected flag; a value equal to the stored one,
    // or a setter outside its mode, changes nothing (result 0 where there is
    // one). IP texts must be strict dotted IPv4 (5014, nothing changes).
    void SetCommMode(uint16_t mode, uint16_t netMode);
    int SetAPIP(const std::wstring &ip);            // CommMode 2
    int SetAPLocalIP(const std::wstring &ip);       // CommMode 2
    void SetAPPort(int port);                       // CommMode 2
    int SetNetIP(const std::wstring &ip);           // CommMode 1, NetMode 1
    int SetNetLocalIP(const std::wstring &ip);      // CommMode 1
    void SetNetPort(int port);                      // CommMode 1, NetMode 1
    void SetSerialPort(const std::wstring &name);   // CommMode 0

    // ---- copies between controllers -------------------------------------------------
    // Takes other's communication and network mode, local addresses and the
    // connection fields of its three settings records (making records this
    // controller lacks). Address is not taken.
    void CopyConnection(const JxKYRController *other);
    // Takes other's parameters, and with withConnection while this controller
    // is not connected also its connection, Address, id, BarCode, PID,
    // UserMode_Ord and connected flag. 1003 when other is null, 1005 when the
    // device types differ (nothing changes), else 0.
    int UpdateFrom(const JxKYRController *other, bool withConnection);

    // ---- accessors and record helpers ---------------------------------------------
    void GetProgress(float &percent, float &speed, int &stage, uint16_t &step) const;
    // Empties list (the former entries' parameter sets stay the caller's) and
    // appends one entry per user mode from slot 78; a failing call gives
    // {false, null}. Always 0.
    int GetKYRUserModeParasList(std::vector<UserMode_Info> &list);
    // The first window of CurrentMode whose Window_Status is not 1; false
    // (index unchanged) when every window is open or there is none.
    bool GetFreeWinIndex(uint16_t &index) const;
    // The custom-name field of an item: kind 0 a source by Source_ID, 1 a
    // user mode, 2 a window, 3 a crop, by position. name is null and the
    // result says why when there is no such item (7100, 7110, 7107, 7103;
    // 5102 without a parameter set; 7118 for another kind).
    int FindCustName(int16_t kind, uint16_t index, std::wstring *&name);
    // The catalogue's model name for Controller_Type; "Unknown" without entry.
    std::wstring LookupControllerName() const;

    // ---- transport and function selection ------------------------------------------
    // A new, opened transport for a communication mode, or null. Serial port
    // names are absolute device paths; network and WiFi module broadcasts use
    // UDP with fixed ports, otherwise TCP to the stored address. A transport
    // that is returned has reset the progress record. The caller owns it.
    JxPeer *CreatePeer(uint16_t mode, bool broadcast);
    // Where the transports of CreatePeer come from when not from the link
    // the settings name: a harness that stands in for the processor (the
    // connect fuzz harness) hands out its own. Process-wide; set it before
    // any device operation runs and leave it while they do. An empty source
    // restores the real transports.
    using PeerSource = std::function<JxPeer *(uint16_t mode, bool broadcast)>;
    static void SetPeerSource(PeerSource source);
    JxPeer *CreatePeer(bool broadcast);
    // The device-type check: 0 when the processor reports Controller_Type;
    // 5000 without a function object; 1005 clears the connected flag; other
    // results pass through.
    int PrepareFunc(JxKYRFunc *func);
    // Steps 2 and 3 of the common shape: a transport for CommMode (a
    // broadcast one when asked) and the family's function object on it, from
    // slot 2, or from slot 1 when a packet length is given. 5000 when either
    // cannot be made (a transport made is deleted). On 0, func owns the
    // function object (and through it the transport); otherwise it is empty.
    int OpenFunc(bool broadcast, std::unique_ptr<JxKYRFunc> &func,
                 std::optional<uint16_t> packetLength = std::nullopt);
    // Steps 1 to 4 of the common shape (the link without broadcast). On 0,
    // func owns the function object; on failure func is empty.
    int OpenDeviceFunc(std::unique_ptr<JxKYRFunc> &func, std::optional<uint16_t> packetLength = std::nullopt);
    // The packet length of slot 2: the capability record's Package_Data_Len,
    // at most 65535; 512 without a record.
    uint16_t CapsPacketLength() const;

    // ---- capability readers (no device traffic) ------------------------------------
    // The typed records of the model file named by Controller_Name, from the
    // configuration cache; null when it cannot be read. The readers below
    // take their model values from here.
    std::shared_ptr<const JxKYRModelCaps> ModelCaps() const;
    // Elements of the model capability file named by Controller_Name.
    bool GetCommonConfig(boost::property_tree::wptree &out) const;
    bool GetKYRConfig(boost::property_tree::wptree &out) const;
    // The Backend element for the catalogue's FPGA type of Controller_Type.
    bool GetTxConfig(boost::property_tree::wptree &out) const;
    int GetLEDRange(LEDRange_Info &range) const;                  // always 0
    int GetWinRange(WinRange_Info &range) const;                  // for CurrentMode's LED size; 0
    int GetWinRange(uint16_t ledWidth, uint16_t ledHeight, WinRange_Info &range) const; // 0
    // Appends the model's splice ranges; listType gets Range_Splic_List_Type.
    void GetSplicList(uint16_t &listType, std::vector<SplicRange> &list) const;
    // The splice range for an LED size: the first whose width range holds
    // the width; with mode 2 an earlier range whose height range holds the
    // height is preferred. False when the model has no splice list or no
    // range holds the width (out then untouched).
    bool GetSplicRange(uint16_t width, uint16_t height, SplicRange &out, uint16_t mode) const;
    // Splice modes 1 to 4 allowed for an LED size, ascending.
    std::vector<uint16_t> GetSplicTypeList(uint16_t width, uint16_t height) const;
    // Area limit of each FPGA of the model's Backend, in order.
    void GetFPGAList(std::vector<uint32_t> &list) const;
    // Clears the copied-output bit (bit 3) when width x height exceeds the
    // smallest of Max_Area and the FPGA areas.
    void CheckSplicArea(uint16_t width, uint16_t height, uint16_t &mask) const;
    // Crop limits of a source of paras: 7100 no such source, 7105 its input
    // type (or its size) allows no crop.
    int GetCropRange(const JxKYRModeParas *paras, uint16_t sourceId, CropRange_Info &range) const;
    // EDID limits and frame-rate levels of an input type; false when the
    // type has no EDID.
    bool GetEDIDRange(uint16_t type, EDIDRange_Info &range, std::vector<EDIDLevel_Info> &levels) const;
    void GetPicQualityRange(PictureRange_Info &range) const;
    // Logo limits and the allowed file types split from their text. Not
    // const: the default type comes from slot 17.
    void GetLogoLimits(LogoLimits &limits, std::vector<std::wstring> &types);
    void GetFirmwareConfig(JxFirmwareCaps &caps) const;

    // ---- controller file --------------------------------------------------------------
    // Writes the controller file to path (a backslash counts as "/"; missing
    // folders are created). The file is created with mode 0600 (it holds the WiFi
    // password) through a temporary file renamed over the old one. 0, or 1004
    // when it cannot be written; the previous file is then unchanged.
    int Save(const std::wstring &path);
    // The bytes of the controller file Save writes (the tree of slot 22 as
    // SaveXmlFile writes it), made without building the tree.
    std::string FileBytes();
    // The root element "jxkyr" with all its content (slot 22 and FileBytes
    // write through it).
    void WriteFile(XmlSink &out);
    // Fills a "kyr" element.
    void WriteKyrSection(XmlSink &out);
    // Applies a file's "kyr" element to this controller; 6000 without one.
    int ReadKyrSection(const boost::property_tree::wptree &root);

    // ---- parameter checks --------------------------------------------------------------
    // Brings a parameter set into the model's limits; nothing for null.
    void ClampToCapabilities(JxKYRModeParas *paras);
    // Brings the processor-wide settings into the model's limits.
    void CheckKYRSettings();
    // Sets splice mode and LED size of paras and keeps the outputs
    // consistent. entry: the splice range of the size, null when it has none.
    // resetLayout: give the windows the default layout when anything changed.
    void UpdateLEDSplic(const SplicRange *entry, JxKYRModeParas *paras, uint16_t mode, uint16_t width,
                        uint16_t height, bool resetLayout);
    // The default window layout of *paras.
    void ResetWindowLayout(JxKYRModeParas **paras);
    // ClampToCapabilities(CurrentMode), then CheckKYRSettings.
    void ClampCurrentParas();

    // ---- layout edits and capability fitting (records only) -------------------------
    void MoveWinUp(uint16_t winIndex);
    void MoveWinTop(uint16_t winIndex);
    void MoveWinDown(uint16_t winIndex);
    void MoveWinBottom(uint16_t winIndex);
    void SetWinLevel(uint16_t winIndex, uint16_t level);
    // Fits CurrentMode, the user modes, tasks and timed-switch lists to the
    // capability record.
    void AdaptToCaps();
    // AdaptToCaps, then ClampCurrentParas: what a start does with a
    // controller read from its file. A connect and a new controller end with
    // it too, so what they save is what the next start makes of it - the
    // constructor's defaults and whatever a processor left unread included.
    void FitToCapabilities();

    // ---- base device operations -----------------------------------------------------
    // The same for every family; the family work is done by the slots they
    // call. Unless noted they follow the common shape (7002, 5000, the
    // device-type check) and write the progress stage before each step.
    //
    // Whether the family has commands that change the processor's
    // parameters, user modes and custom names (only the fourth). Where it
    // has none, SendKYRParas and RenameKYRItem answer 5008 before anything
    // is opened or sent.
    bool CanWriteProcessor();
    // Worker operation 3: parameters (stage 9), user modes (0x804), custom
    // names (7); the first failure stops and is returned. A processor
    // without a custom-name file (1002), or with one that is no name list
    // (1012: NameFileUnreadable), counts as success.
    int QueryKYRParas();
    // Worker operation 4: parameters (stage 8), user modes (0x803), custom
    // names (6); the first failure stops and is returned (1012 when the names
    // were held back from a name file that is no list, see
    // NameFileUnreadable: all else was written).
    int SendKYRParas();
    // The parameters only (stage 9).
    int RefreshKYRParas();
    // User mode index (stage 0x804, step index + 1); 7110 for an index
    // beyond the list, before any link is opened.
    int RefreshUserMode(uint16_t index);
    // Sends the custom name the record holds for item kind (0 source, 1 user
    // mode, 2 window, 3 crop) and index.
    int RenameKYRItem(int16_t kind, uint16_t index);
    // Sets the processor's clock to the PC's local time.
    int SetDeviceTime();
    // Adds an entry per firmware part read (stage 0x8001, step the part):
    // the main unit always; with the model's firmware settings also DSP 1,
    // up to two transmitter cards and up to three FPGAs. A part already in
    // the map keeps its entry. A failed read does not stop the others; the
    // result is the last failure.
    int QueryFirmwareVersion(FirmwareVersionMap &versions);
    // Worker operation 1: 7002; 6000 without firmware settings; 7003 when
    // the settings do not allow CommMode; then the upgrade in the model's
    // large packets.
    int UpgradeFirmware(std::wstring path);
    // The processor's network settings, over a broadcast link of CommMode,
    // without the connected and device-type checks. BarCode takes the
    // device name; the network record takes the settings and the MAC text.
    // In TCP network mode a change of address, mask, gateway or port clears
    // the connected flag.
    int SearchKYRNet();
    // Sends new network settings (strict IPv4 texts, else 5014 and nothing
    // opened); on success the record takes them by the rule of SearchKYRNet.
    int SetKYRNet(std::wstring ip, std::wstring mask, std::wstring gateway, uint16_t port, bool broadcast);
    // The WiFi module, over a broadcast link of communication mode 2,
    // whatever CommMode, with a plain function set; no connected or
    // device-type check. The records change only on success.
    int SearchWifiModule();
    // version.text2 receives the formatted version text.
    int GetWifiVersion(WifiModuleVersion &version);
    int RestartWifiModule();
    int ResetWifiModule();
    // 5014 for apip and 5015 for texts that would break the command, before
    // anything is sent.
    int SetWifiModule(std::wstring apssid, int apsecret, std::wstring appassword, int apchannel, std::wstring apip,
                      int apport);

    // ---- used by the project's connect ---------------------------------------------
    // Clears the connected flag, reads the device information and, where the
    // model has one, the bar code.
    int QueryDeviceInfo(DeviceInfo &info, std::wstring &barCode);
    // The read that follows a successful connect.
    int ReadKYRAll();
    // Reads the processor's own capability block (and source list) into the
    // report (DeviceReport) and applies the report over the capability
    // record, which the connect has just loaded from the model file. A read
    // that fails keeps what an earlier connect read.
    int ReadDeviceCaps(JxKYRFunc *func);

    // What a read of the custom names means to the read it is part of: a
    // processor without a name file (1002), or with one that is no name list
    // (1012), has no names to read, and the read stands.
    static int NameReadResult(int rc);

protected:
    // The file constructor for a protocol family: family selects the default
    // parameter set a file without one gets (the public form uses -1).
    JxKYRController(const boost::property_tree::wptree &element, uint16_t family);

    // What slot 1 does with a new function object in every family: resets the
    // progress record's percent and step and hands func the places of the
    // four progress values. Returns func (null stays null).
    JxKYRFunc *AdoptFunc(JxKYRFunc *func);

private:
    // The network record takes a processor's settings; see SearchKYRNet.
    void AdoptNetworkSettings(const std::wstring &ip, const std::wstring &mask, const std::wstring &gateway, int port);

    // The members a fresh and a default controller share: new id, settings
    // records with their defaults, processor-wide settings at their defaults.
    void InitFresh(uint16_t type);
};
