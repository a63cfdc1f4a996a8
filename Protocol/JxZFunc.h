#pragma once
// The device function set of the fourth protocol family, the register-map
// processors.
//
// A fourth-family processor exposes its parameters as a byte-addressed
// register space of 16-bit little-endian words. This function set reads and
// writes blocks of that space (requests 0x61 / 0x60 in packet-length pieces),
// follows every register write with the apply command, moves the stored
// user-mode images and the LCD picture, sends the action commands, and keeps
// the custom-name list as the device file "ALIS" (file transfer with MD5).
//
// Every operation makes its own JxZCommand addressed to the main unit
// (device address + 0xF100, type 8, port 0, mode 0, 2-second time-out, reply
// source checked, one retry) and returns an int: 0 success, transport and
// reply-check codes, the device's status byte, or the codes named at each
// operation. Nothing throws; an operation that fails leaves its outputs and
// the caller's records unchanged.
//
// Operations that report a stage write it into the stage target and clear
// stage and step again when they end, also after a failure.

#include "Protocol/JxKYRFunc.h"
#include "Protocol/Common/Md5.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class JxZCommand;

// ---- register map ------------------------------------------------------------------
// Every address the family uses. Words are 16-bit little-endian at even
// addresses; offsets below are byte offsets inside their record or area.
// Areas whose registers follow each other end where the next one begins, so
// an index beyond an area's count would write over its neighbour.
constexpr uint32_t kZParamBlockAddress = 0x100;       // readable parameter block 0x100 .. 0xA7F
constexpr uint32_t kZParamBlockSize = 2432;
constexpr uint32_t kZWritableBlockAddress = 0x300;    // the part of it written back whole
constexpr uint32_t kZWritableBlockSize = 1920;
constexpr uint32_t kZLiveSignalsAddress = 0x100;      // live signal of Source_ID s at 0x100 + 6s: W, H, rate
constexpr uint32_t kZLiveSignalRecordSize = 6;
constexpr uint32_t kZLiveSignalCount = 85;            // Source_ID 0 .. 84; the system words follow
constexpr uint32_t kZSourceTypesAddress = 0x600000;  // one input-type byte per source slot
constexpr uint32_t kZSourceTypesSize = 40;
constexpr uint32_t kZCapabilitiesAddress = 0x600040;  // the device's own limits
constexpr uint32_t kZSystemWordsAddress = 0x300;      // LCD language, brightness, key lock, WiFi hiding
constexpr uint32_t kZLcdLanguageOffset = 0;
constexpr uint32_t kZLcdBrightnessOffset = 2;
constexpr uint32_t kZKeyLockOffset = 4;               // bit 0
constexpr uint32_t kZWifiHideOffset = 6;              // bit 0
constexpr uint32_t kZCommandWordsAddress = 0x360;     // test pattern, recall and save triggers
constexpr uint32_t kZTestPatternOffset = 0;
constexpr uint32_t kZRecallOffset = 2;                // index + 1 of the user mode to recall
constexpr uint32_t kZSaveOffset = 4;                  // index + 1 of the slot to store into
constexpr uint32_t kZSourcesAddress = 0x380;          // 6 bytes per Source_ID (EDID W, H, rate)
constexpr uint32_t kZSourceRecordSize = 6;
constexpr uint32_t kZSourceCount = 80;                // Source_ID 0 .. 79; the screen record follows
constexpr uint32_t kZScreenAddress = 0x560;           // screen record (18 bytes used)
constexpr uint32_t kZScreenRecordSize = 18;
constexpr uint32_t kZScreenModeOffset = 0;            // splice mode
constexpr uint32_t kZScreenWidthOffset = 2;
constexpr uint32_t kZScreenHeightOffset = 4;
constexpr uint32_t kZScreenXOffset = 6;
constexpr uint32_t kZScreenYOffset = 8;
constexpr uint32_t kZGridColumnsOffset = 10;          // output-channel grid: columns, rows,
constexpr uint32_t kZGridRowsOffset = 12;             // cell width and cell height
constexpr uint32_t kZGridCellWidthOffset = 14;
constexpr uint32_t kZGridCellHeightOffset = 16;
constexpr uint32_t kZOutputLayoutHeader = 32;         // 0x560 .. 0x57F, read before the outputs
constexpr uint32_t kZOutputsAddress = 0x580;          // 8 bytes per output: X, Y, W, H
constexpr uint32_t kZOutputRecordSize = 8;
constexpr uint32_t kZOutputCount = 8;                 // the area ends where the crop table begins
constexpr uint32_t kZCropsAddress = 0x5C0;            // 10 bytes per crop: packed word, X, Y, W, H
constexpr uint32_t kZCropRecordSize = 10;
constexpr uint32_t kZCropCount = 64;                  // the table ends where the switch words begin
constexpr uint32_t kZCropRectOffset = 2;              // X, Y, W, H inside a crop record
constexpr uint16_t kZCropActiveBit = 0x8000;          // packed word: bit 15 active,
constexpr uint32_t kZCropIdShift = 8;                 // bits 8..14 SourceCrop_ID,
constexpr uint16_t kZCropIdMask = 0x7F;               // bits 0..7 Source_ID
constexpr uint16_t kZCropSourceMask = 0xFF;
constexpr uint32_t kZSwitchWordsAddress = 0x840;      // audio window, output switch, effect, VGA offsets
constexpr uint32_t kZSwitchWordsSize = 12;            // 0x842 is not the program's
constexpr uint32_t kZAudioWindowOffset = 0;
constexpr uint32_t kZOutputSwitchOffset = 4;
constexpr uint32_t kZSwitchEffectOffset = 6;
constexpr uint32_t kZVgaXOffset = 8;
constexpr uint32_t kZVgaYOffset = 10;
constexpr uint32_t kZPictureWordsAddress = 0x880;     // in register order:
constexpr uint32_t kZPictureWordsSize = 20;           // 0x890 .. 0x893 are not the program's
constexpr uint32_t kZBrightnessOffset = 0;
constexpr uint32_t kZContrastOffset = 2;              // contrast before sharpness
constexpr uint32_t kZSharpnessOffset = 4;
constexpr uint32_t kZSaturationOffset = 6;
constexpr uint32_t kZColorTempTypeOffset = 8;
constexpr uint32_t kZColorTempROffset = 10;
constexpr uint32_t kZColorTempGOffset = 12;
constexpr uint32_t kZColorTempBOffset = 14;
constexpr uint32_t kZLevelsAddress = 0x8A0;           // one layer word per window
constexpr uint32_t kZWindowModeAddress = 0x8DE;       // low byte significant
constexpr uint32_t kZWindowsAddress = 0x8E0;          // 26 bytes per window
constexpr uint32_t kZWindowRecordSize = 26;
constexpr uint32_t kZWindowCount = 16;                // the last record ends with the parameter block
constexpr uint32_t kZWindowStatusOffset = 0;          // whole word
constexpr uint32_t kZWindowTransparentOffset = 2;
constexpr uint32_t kZWindowRotationOffset = 4;
constexpr uint32_t kZWindowHotSpareOffset = 6;
constexpr uint32_t kZWindowSourceOffset = 8;          // low byte the source, bit 15 "a crop position"
constexpr uint32_t kZWindowRectOffset = 10;           // X, Y, W, H inside a window record
constexpr uint32_t kZWindowFlagsOffset = 18;          // bit 0 black screen, bit 1 frozen frame
constexpr uint32_t kZWindowAudioOffset = 20;          // low byte volume, bit 15 sound on
constexpr uint32_t kZWindowUsedSize = 22;             // words 22 and 24 are not the program's
constexpr uint16_t kZWindowShowsCropBit = 0x8000;
constexpr uint16_t kZWindowBlackBit = 0x0001;
constexpr uint16_t kZWindowFrozenBit = 0x0002;
constexpr uint16_t kZWindowAudioOnBit = 0x8000;

// User-mode slots: slot n at 0x1000 * (n + 1), a mark word and a register
// image of 0x380 .. 0xA5F.
constexpr uint16_t kZUserModeCount = 80;
constexpr uint16_t kZUserModeMarkStored = 0xAAAA;
constexpr uint16_t kZUserModeMarkEmpty = 0xFFFF;
constexpr uint32_t kZUserModeDataSize = 1760;
constexpr uint32_t kZUserModeImageSize = 2 + kZUserModeDataSize;   // 1762
constexpr uint32_t kZUserModeRamAddress = 0x380;                   // 896: the base a storable image mirrors
inline uint32_t ZUserModeSlotAddress(uint16_t index) { return 0x1000u * (uint32_t(index) + 1); }

// LCD picture: 16-byte header, then the picture behind its own mark.
constexpr uint32_t kZLcdHeaderAddress = 0x800000;
constexpr uint32_t kZLcdPictureAddress = 0x800080;
constexpr uint16_t kZLcdMark = 0xAAAA;
constexpr uint32_t kZLcdWorkBufferSize = 1048576;   // the largest picture read, mark included
using ZLcdHeader = std::array<uint8_t, 16>;

// The custom-name device file and the buffer it is read into and written from.
constexpr const char *kZCustNamesFile = "ALIS";
constexpr uint32_t kZCustNamesBufferSize = kCustNameFileMaxSize;

// ---- command 0xA0: sub-code and bit ---------------------------------------------------
struct ZControlBits
{
    uint8_t subCommand;
    uint8_t mask;
};
constexpr ZControlBits kZApply{11, 0x02};              // take over the written registers
constexpr ZControlBits kZCommitUserModes{11, 0x04};    // store the user-mode slots
constexpr ZControlBits kZFactoryReset{16, 0x01};
constexpr ZControlBits kZResetEdid{16, 0x02};
constexpr ZControlBits kZCalibrateVgaAdc{16, 0x04};
constexpr ZControlBits kZWriteVgaDdc{16, 0x08};
constexpr ZControlBits kZResetPictureQuality{16, 0x10};
constexpr ZControlBits kZSwitchCastDevice{17, 0x01};


class JxZFunc : public JxKYRFunc
{
public:
    // As JxKYRFunc: takes ownership of peer.
    JxZFunc(JxPeer *peer, uint16_t packetLength, uint16_t deviceAddress);
    ~JxZFunc() override;

    // ---- slots 0..15 ---------------------------------------------------------------
    // Slot 0: the 42 bytes at 0x600040, byte for byte.
    int ReadCapabilities(CapabilityBlock &block) override;
    // Slot 1: the 40 input-type bytes at 0x600000; appends bytes 0 through the
    // last non-zero one, each as one entry (one entry 0 when all are 0).
    int ReadSourceList(std::vector<uint16_t> &sources) override;
    // Slot 2: user-mode slot index. An empty slot (mark not 0xAAAA) gives
    // length 2 and the mark FF FF; a stored one the 1762 bytes mark + data.
    // image must hold 1762 bytes. The index is the caller's to check.
    int ReadUserModeImage(uint16_t index, uint8_t *image, uint16_t &length) override;
    // Slot 4: the user-mode commit (0xA0 11 04 00 04).
    int CommitUserModes() override;
    // Slot 5: reads "ALIS" and appends its names, name by name: a name in
    // another encoding or with a lone surrogate shows U+FFFD and keeps the
    // bytes it was written with (JsonUtf8ToCustNames). A file that cannot be
    // taken whole as the list gives 1012, the list unchanged and
    // NameFileWhy saying why: not JSON or no "filename", another "filename",
    // or larger than the 64 KiB the reader takes (refused before any chunk is
    // read, whatever size the device reports). A device without the file
    // answers 1002. Stage 7.
    int ReadKYRCustNames(CustNameList &names) override;
    // Slot 6: writes the list as "ALIS" (compact UTF-8 JSON and a line feed,
    // type 5; a name with a token goes as its token, byte for byte). Nothing to name: 5102. A document larger than the 64 KiB the
    // reader takes: 1004, nothing sent. Stage 6.
    int WriteKYRCustNames(CustNameList names) override;
    // Slot 7: open, chunks in packet-length pieces, close with the MD5.
    int WriteFile(const std::string &name, uint8_t type, uint32_t size, const uint8_t *data,
                  uint8_t flag) override;
    // Slot 8: size in = capacity of buffer, out = the file's size. A file
    // larger than the buffer gives 5101 before any chunk is read. The read
    // ends with the device's MD5 compared to ours (7203 when they differ).
    // On failure buffer and size are untouched.
    int ReadFile(const std::string &name, uint8_t type, uint32_t &size, uint8_t *buffer) override;
    // Slots 9..14: actions (command 0xA0), each with its stage code
    // (STEP_ACTION_*; the cast switch only clears the stage before it).
    int SwitchCastDevice() override;
    int FactoryReset() override;
    int ResetEdid() override;
    int ResetPictureQuality() override;
    int WriteVgaDdc() override;
    int CalibrateVgaAdc() override;
    // Slot 15: the block, then the apply command.
    int WriteBlock(uint32_t address, uint32_t length, const uint8_t *data) override;

    // ---- slot 16 ------------------------------------------------------------------
    // Writes user-mode slot index (at most 79, else 7110 and nothing sent):
    //  - a storable image (mark 0xAAAA, length 1762, ramAddress 0x380): the
    //    data with the mark word 0, then the mark 0xAAAA - a slot never shows
    //    the stored mark over partly written data;
    //  - an image shorter than 2 bytes or without the mark: the empty mark
    //    0xFFFF only;
    //  - a marked image with another length or base: 7111, nothing is sent and
    //    the processor's slot keeps what it holds.
    // On success image and length follow the device (1762 bytes with the
    // mark, or FF FF and length 2); on failure they are unchanged. image must
    // hold at least 2 bytes (1762 for a storable image). No commit is sent.
    virtual int WriteUserModeImage(uint16_t index, uint8_t *image, uint16_t &length, uint32_t ramAddress);

    // ---- plain operations ------------------------------------------------------------
    // 32 + 8 x count bytes at 0x560: the 18-byte screen record and the output
    // entries (appended). Outputs beyond the eighth have no registers: count
    // is taken as at most 8.
    int ReadOutputLayout(std::array<uint8_t, 18> &screen, uint16_t count,
                         std::vector<std::array<uint8_t, 8>> &outputs);
    // The 8 bytes at 0x300.
    int ReadSystemWords(std::array<uint8_t, 8> &words);
    // The header at 0x800000 and the picture behind its mark at 0x800080.
    // pictureLength: in = capacity of picture, out = the picture's length.
    // Header or picture mark not 0xAAAA: 5100. A length of 0, larger than the
    // caller's buffer or than the 1 MiB work buffer: 5101, checked before the
    // picture is read. Stage 4; progress when the progress flag is on.
    int ReadLcdImage(ZLcdHeader &header, uint8_t *picture, uint32_t &pictureLength);

    // The whole window layout at 0x8A0: 16 level words (levels[i], or i where
    // the list is shorter), zero words up to 0x8DC, the mode word at 0x8DE and
    // 26 bytes per window from 0x8E0; then the apply. No windows: 5102; more
    // than 16: 7107.
    int WriteWindowLayout(uint16_t mode, const std::vector<uint16_t> &levels,
                          const std::vector<std::array<uint8_t, 26>> &windows);
    // Crop i: X, Y, W, H (8 bytes at 0x5C2 + 10i); one word at 0x5C0 + 10i + k;
    // records of crops i.. (10 bytes each at 0x5C0 + 10i). Crops beyond the
    // 64th or a word outside the record: 7103.
    int WriteCropRect(uint16_t crop, const std::array<uint8_t, 8> &rect);
    int WriteCropWord(uint16_t crop, uint16_t offset, uint16_t word);
    int WriteCrop(uint16_t firstCrop, const std::vector<std::array<uint8_t, 10>> &crops);
    // Source records of sources i.. (6 bytes each at 0x380 + 6i). Beyond the
    // 80th: 7100.
    int WriteSourceList(uint16_t firstSource, const std::vector<std::array<uint8_t, 6>> &sources);
    // One word at 0x880 + k (picture), 0x300 + k (system), 0x840 + k
    // (switches), 0x360 + k (commands).
    int WritePictureWord(uint16_t offset, uint16_t word);
    int WriteSystemWord(uint16_t offset, uint16_t word);
    int WriteSwitchWord(uint16_t offset, uint16_t word);
    int WriteCommandWord(uint16_t offset, uint16_t word);
    // Splice mode, LED width and height (6 bytes at 0x560), then the output
    // rectangles (8 bytes each from 0x580) when there are any, then the
    // apply. Only the first eight outputs have registers; later ones are not
    // written, so the crop table behind them stays intact.
    int WriteOutputLayout(uint16_t spliceMode, uint16_t ledWidth, uint16_t ledHeight,
                          const std::vector<std::array<uint8_t, 8>> &outputs);
    // Window w: X, Y, W, H (8 bytes at 0x8EA + 26w; stage 15); layer words of
    // windows w.. (2 bytes each at 0x8A0 + 2w; stage 14); one word at
    // 0x8E0 + 26w + k; records of windows w.. (26 bytes each at 0x8E0 + 26w).
    // Empty lists: 5102. Windows beyond the 16th or a word outside the
    // record: 7107.
    int WriteWindowRect(uint16_t window, const std::array<uint8_t, 8> &rect);
    int WriteWindowLevels(uint16_t firstWindow, const std::vector<uint16_t> &levels);
    int WriteWindowWord(uint16_t window, uint16_t offset, uint16_t word);
    int WriteWindows(uint16_t firstWindow, const std::vector<std::array<uint8_t, 26>> &windows);

protected:
    // A JxZCommand addressed to the main unit.
    void AddressMain(JxZCommand &cmd, int timeoutSeconds = kUnitTimeoutSeconds) const;
    // Block write (request 0x60 in packet-length pieces) followed by the
    // apply; a failed write skips the apply.
    int writeAndApply(uint32_t address, const std::vector<uint8_t> &bytes);
    int writeWordAndApply(uint32_t address, uint16_t word);
    int readBlock(uint32_t address, uint32_t length, uint8_t *buffer);
    // Slot 8's transfer into bytes (exactly the file, once the device's MD5
    // has confirmed it). fileSize is what the device reported at the open,
    // also when it is larger than capacity, which gives 5101 before any
    // chunk is read.
    int readWholeFile(const std::string &name, uint8_t type, uint32_t capacity, std::vector<uint8_t> &bytes,
                      uint32_t &fileSize);
    int sendControlBits(ZControlBits bits);
    // An action: stage code, the command, stage cleared.
    int runAction(int stage, ZControlBits bits);
};
