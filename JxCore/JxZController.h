#pragma once
// The controller of the fourth protocol family: processors that keep their
// whole state in one byte-addressed register space (function set JxZFunc).
//
// Every parameter operation of the family reads a block of that space into a
// byte buffer (a register image), decodes it into the controller's records,
// or encodes the records into an image and writes it back. The register map
// itself is the one table in Protocol/JxZFunc.h; the conversions between an
// image and a JxKYRModeParas are DecodeRegisterImage (slot 15) and
// EncodeRegisterImage (slot 85, this family's own slot).
//
// Where the code lives:
//   JxZController.cpp          constructors, slots 1, 2 (function factories), 20
//   JxZRegisterImage.cpp       slots 15, 85 and the record layouts below
//   JxZControllerRead.cpp      the device readers (slots 3, 5, 7, 8, 9, 12)
//                              and the record-only queries (18, 72 to 74,
//                              76, 78)
//   JxZControllerSources.cpp   EDID and crops (slots 6, 33 to 38) and the
//                              crop helpers below
//   JxZControllerSettings.cpp  single values, actions, boot logo, stored
//                              picture (slots 17, 23 to 26, 50 to 71, 75, 77)
//   JxZControllerLED.cpp       LED screen and outputs, writing all parameters
//                              (slots 4, 32, 80 to 84)
//   JxZOperation.h             the shapes those operations share
//   the other JxZController*.cpp files: windows and layout, user modes and
//   custom names. Slots 0, 16, 21, 22 and 79 are the base class's.
//
// Device operations with their own transport follow the common shape of
// JxKYRController (OpenZFunc does its steps 1 to 4 with a JxZFunc). Every
// register write is a block write followed by the apply command; operations
// that change crops, sources, a window's source, status or rectangle, or the
// whole layout read the parameter block back afterwards (ReadKYRParas), so
// the records show the processor's own corrections.

#include "JxCore/JxKYRController.h"
#include "Protocol/JxZFunc.h"   // complete: the factories return JxZFunc *

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class JxKYRWinLayout;

class JxZController : public JxKYRController
{
public:
    // From the "jxkyr" element of a controller file (the base class reads it;
    // a file without a parameter set gets the family's defaults).
    explicit JxZController(const boost::property_tree::wptree &element);
    // A fresh controller of family 4 for a device type and variant.
    JxZController(uint16_t type, uint16_t variant, bool connect);
    // Slot 0 is the base class's.
    ~JxZController() override;

    // ---- function objects (slots 1, 2) ------------------------------------------------
    // A new JxZFunc on the transport with the controller's Address; null
    // without a transport. Slot 2 uses CapsPacketLength(). The progress
    // record's percent and step are reset and the function object reports
    // into the record. The function object owns the transport.
    JxZFunc *GetCurKYRFunc(JxPeer *peer, uint16_t packetLength) override;   // 1
    JxZFunc *GetCurKYRFunc(JxPeer *peer) override;                          // 2

    // Steps 1 to 4 of the common shape with this family's function set: 7002
    // not connected, 5000 no transport or function object, the device-type
    // check's error. On 0, func owns the function object.
    // With a packet length the function object comes from slot 1 with it.
    int OpenZFunc(std::unique_ptr<JxZFunc> &func, std::optional<uint16_t> packetLength = std::nullopt);
    // The fourth-family function set behind a function object handed to
    // slots 3 to 14; null when func is null or of another family.
    static JxZFunc *AsZFunc(JxKYRFunc *func);

    // ---- slots 3 to 14: on an open function object -------------------------------------
    // Reads the 2432-byte parameter block at 0x100 and decodes it into
    // CurrentMode, then the processor-wide settings from the same block
    // (re-clamped by CheckKYRSettings). Stage 9. A failed read changes nothing.
    int ReadKYRParas(JxKYRFunc *func) override;                                    // 3
    int WriteKYRParas(JxKYRFunc *func) override;                                   // 4
    // Refreshes the existing crops (10 bytes each at 0x5C0; stage 13) or
    // windows (26 bytes each at 0x8E0; stage 12). The lists keep their length;
    // at most 64 crops and 16 windows have registers.
    int ReadCropList(JxKYRFunc *func) override;                                    // 5
    int WriteCrop(JxKYRFunc *func, uint16_t cropIndex) override;                   // 6
    int ReadWinList(JxKYRFunc *func) override;                                     // 7
    // User mode index from its slot: the stored form (1762 bytes, mark
    // 0xAAAA) or the empty form (FF FF, length 2). 7110 for an index beyond
    // the list. A failed read leaves the local copy as it was.
    int ReadUserMode(JxKYRFunc *func, uint16_t index) override;                    // 8
    // Every user mode in order; stops at the first failure (7110: no list).
    int ReadUserModes(JxKYRFunc *func) override;                                   // 9
    int WriteUserMode(JxKYRFunc *func, uint16_t index) override;                   // 10
    int WriteUserModes(JxKYRFunc *func) override;                                  // 11
    // The device's custom-name list: an empty list clears every name; names
    // of items that do not exist are ignored; unnamed items keep theirs.
    // Stage 7. A failed read changes no name. A file that is no name list
    // (1012) leaves every name at its default and sets NameFileUnreadable.
    int ReadKYRCustNames(JxKYRFunc *func) override;                                // 12
    // The whole list, every item named or not. A name the last read could
    // not take as it is, and that has not changed since, goes back as the
    // processor held it, byte for byte. Over a name file that is no list,
    // 1012 and nothing sent unless ReplaceNameFile.
    int WriteKYRCustNames(JxKYRFunc *func) override;                               // 13
    // Renames one item without losing names given elsewhere: the device's
    // list is read first (names unchanged when it is no list), and the
    // whole list written when the item's name differs there, or when the
    // device has no list (1002) or one that is no list (then as
    // WriteKYRCustNames allows).
    int WriteKYRCustName(JxKYRFunc *func, int16_t kind, uint16_t index) override;  // 14

    // ---- register images (slots 15, 85) ---------------------------------------------
    // Updates *paras from an image of registers [address, address + length).
    // Only regions lying wholly inside the image are converted; a list stops
    // at its first element past the image's end. Never adds or removes list
    // entries except the output-channel grid. Re-clamps the record when
    // anything was converted. 7112 for an empty image or no record, else 0.
    int DecodeRegisterImage(uint16_t address, const uint8_t *data, uint16_t length,
                            JxKYRModeParas **paras) override;                       // 15
    // Writes the record into data, an image of registers [address, address +
    // length) that already holds what the device returned for them; every
    // word the record has no say in is left as read. 7112 when paras (or
    // data) is null, else 0.
    virtual int EncodeRegisterImage(uint16_t address, JxKYRModeParas *paras, uint16_t length,
                                    uint8_t *data);                                 // 85

    // ---- slots 17 to 20 -----------------------------------------------------------------
    std::wstring GetLOGOFileType() override;                                       // 17
    // The source id a window of *paras shows: Window_Source, or for a crop
    // window its crop's Source_ID. 7107 window index, 7103 crop index.
    int GetWindowSource(JxKYRModeParas **paras, uint16_t winIndex, uint16_t &sourceId) override; // 18
    int BindWindowSource(JxKYRModeParas **paras, uint16_t winIndex, uint16_t id, bool isCrop) override; // 19
    int GetProtocol() override;                                                    // 20: 4

    // ---- device operations with their own transport -----------------------------------
    int SetLCDLanguage() override;                                                 // 23
    int SetLCDBrightness() override;                                               // 24
    int SetKeyboardLock() override;                                                // 25
    int SetWIFIHide() override;                                                    // 26
    int DeleteUserMode(uint16_t index) override;                                   // 27
    int DeleteUserModes(std::vector<uint16_t> indexes) override;                   // 28
    int ClearUserModes() override;                                                 // 29
    int SaveUserMode(uint16_t index) override;                                     // 30
    int RecallUserMode(uint16_t index) override;                                   // 31
    int SetLEDParas() override;                                                    // 32
    int SetSourceEDID(uint16_t sourceId) override;                                 // 33
    int AddCrop(uint16_t sourceId, uint16_t &cropIndex, uint16_t &cropId) override; // 34
    int DeleteCrop(uint16_t cropIndex) override;                                   // 35
    int SetCropStatus(uint16_t cropIndex) override;                                // 36
    int SetCropRect(uint16_t cropIndex, CropRange_Info range) override;            // 37
    int ModifyCrop(uint16_t cropIndex, CropRange_Info range) override;             // 38
    int SetWindowLayout() override;                                                // 39
    int SetWinRecord(uint16_t winIndex) override;                                  // 40
    int SetWinStatus(uint16_t winIndex) override;                                  // 41
    int SetWinSource(uint16_t winIndex, uint16_t id, bool isCrop) override;        // 42
    int SetWinRect(uint16_t winIndex) override;                                    // 43
    int SetWinRotation(uint16_t winIndex) override;                                // 44
    int SetWinTransparent(uint16_t winIndex) override;                             // 45
    int SetWinHotSpare(uint16_t winIndex) override;                                // 46
    int SetWinBlackScreen(uint16_t winIndex) override;                             // 47
    int SetWinStaticFrame(uint16_t winIndex) override;                             // 48
    int SetWinLevels() override;                                                   // 49
    int SetBrightness() override;                                                  // 50
    int SetContrast() override;                                                    // 51
    int SetSharpness() override;                                                   // 52
    int SetSaturation() override;                                                  // 53
    int SetDyContrast() override;                                                  // 54
    int SetColorTempType() override;                                               // 55
    int SetColorTempR() override;                                                  // 56
    int SetColorTempG() override;                                                  // 57
    int SetColorTempB() override;                                                  // 58
    int SetAudioVolume() override;                                                 // 59
    int SetAudioWindow() override;                                                 // 60
    int SetOutputStatus() override;                                                // 61
    int SetSwitchEffect() override;                                                // 62
    int SetTestPattern() override;                                                 // 63
    int FactoryResetDSP() override;                                                // 64
    // length: in, what buffer holds; out, the picture's length. A picture
    // longer than the buffer is refused (5101) before it is read.
    int ReadDeviceImage(uint16_t &first, uint16_t &second, uint8_t &type, uint8_t *buffer,
                        int &length) override;                                     // 65
    int SwitchCastDevice() override;                                               // 66
    int ResetEDID() override;                                                      // 67
    int ResetPicQuality() override;                                                // 68
    int WriteVGADDC() override;                                                    // 69
    int CorrectVGAADC() override;                                                  // 70
    int WriteLOGO(LogoLimits limits) override;                                     // 71

    // ---- record-only queries -------------------------------------------------------------
    // Positions of the active crops of a source in CurrentMode, in the order
    // of their SourceCrop_ID (equal ids by position). Duplicate ids are
    // renumbered first: a later duplicate takes the smallest id none of the
    // source's active crops holds, written into CurrentMode.
    std::vector<uint16_t> GetSourceCropList(uint16_t sourceId) override;           // 72
    // The live signal a window of CurrentMode shows (a crop window: the crop's
    // size at its source's rate). Outputs zeroed first; 7107, 7103, 7100.
    int GetWinSignal(uint16_t winIndex, bool &present, SignalInfo &signal) override; // 73
    using JxKYRController::GetWinSignal;   // (index, present, width, height, rate)
    // Sound of the audio window (Audio_Output, or window 0 when that is no
    // window); without windows the mode's own values.
    void GetCurAudio(bool &status, uint16_t &volume) override;                     // 74
    void SetCurAudio(bool status, uint16_t volume) override;                       // 75
    // Audio_Output, first reset to 0 when it names no window or a closed one;
    // false without windows (index 0).
    bool GetCurAudioWindow(uint16_t &winIndex) override;                           // 76
    bool SetCurAudioWindow(uint16_t &winIndex, bool &status, uint16_t &volume) override; // 77
    // A new parameter set (owned by the caller): a copy of CurrentMode with
    // the user mode's stored image decoded into it. No stored image: valid
    // false, null, 0. 7110 for an index beyond the list.
    int GetKYRUserModeParas(uint16_t index, bool &valid, JxKYRModeParas *&paras) override; // 78

    // ---- LED screen editors, records only (slots 80 to 84) --------------------------------
    void SetLEDWidth(JxKYRModeParas **paras, uint16_t width) override;            // 80
    void SetLEDHeight(JxKYRModeParas **paras, uint16_t height) override;          // 81
    void SetSplicType(JxKYRModeParas **paras, uint16_t type) override;            // 82
    int SetOutputWidth(JxKYRModeParas **paras, uint16_t index, uint16_t width) override;   // 83
    int SetOutputHeight(JxKYRModeParas **paras, uint16_t index, uint16_t height) override; // 84

    // ---- helpers of the family's operations (not virtual) -------------------------------
    // Layout editor: a new layout (owned by the caller) from the capability
    // record and paras, also stored in layout; and the layout copied back into
    // the windows of *paras.
    JxKYRWinLayout *CreateLayout(const JxKYRModeParas *paras, JxKYRWinLayout *&layout);
    void CopyLayoutToParas(JxKYRModeParas **paras, const JxKYRWinLayout *layout);
    // Crops of CurrentMode, records only: the first free crop made a crop of
    // the source covering its whole picture (7103 when none is free); a crop
    // freed and its windows switched to the whole source; the number for a
    // new crop of a source (after the renumbering of GetSourceCropList).
    int AllocateCrop(uint16_t sourceId, uint16_t &cropIndex, uint16_t &cropId);
    void ClearCrop(uint16_t cropIndex);
    uint16_t NextCropId(uint16_t sourceId);
    // Whether the processor's screen record or output rectangles differ from
    // the given ones (also when they cannot be read).
    bool LEDParasChanged(JxZFunc *func, uint16_t mode, uint16_t width, uint16_t height,
                         const std::vector<std::array<uint8_t, 8>> &outputs);

    // ---- record layouts of the register map ---------------------------------------------
    // The bytes one record occupies in the register space, little-endian, as
    // the single-record writes send them (built from scratch: the unused
    // words 22 and 24 of a window record are 0).
    // Window record word 8: Window_Source, bit 15 = bit 0 of Window_CropStatus.
    static uint16_t WindowSourceWord(const JxKYRWindow &window);
    // Window record word 18: bit 0 black screen, bit 1 frozen frame.
    static uint16_t WindowFlagsWord(const JxKYRWindow &window);
    // Window record word 20: volume (low byte), bit 15 sound on.
    static uint16_t WindowAudioWord(const JxKYRWindow &window);
    static std::array<uint8_t, 26> WindowRecord(const JxKYRWindow &window);
    static std::array<uint8_t, 8> WindowRect(const JxKYRWindow &window);
    // Packed crop word: bit 15 active, bits 8..14 SourceCrop_ID, bits 0..7 Source_ID.
    static uint16_t CropWord(const JxKYRCrop &crop);
    static std::array<uint8_t, 10> CropRecord(const JxKYRCrop &crop);
    static std::array<uint8_t, 8> CropRect(const JxKYRCrop &crop);
    // EDID width, height and frame rate of a source (6 bytes at 0x380 + 6 x Source_ID).
    static std::array<uint8_t, 6> SourceEdidRecord(const JxKYRSource &source);
    static std::array<uint8_t, 8> OutputRect(const JxKYROutput &output);

private:
    // Slot 12's read; a file that is no list leaves the names as they are
    // unless defaultsWhenUnreadable.
    int readCustNames(JxKYRFunc *func, bool defaultsWhenUnreadable);
    // Every custom name of the records cleared.
    void clearCustNames();

    // The names the processor's file held in a form the records cannot keep
    // as they are (CustNameEntry::token), as last read or written: a write
    // of names sends such a name as these bytes while its record still shows
    // what was read. In memory only.
    CustNameList m_nameTokens;
};
