#pragma once
// Fourth-family (register-map) processor features of the emulator:
//
//   0xC0  device file store: named files with a type byte, written and read
//         whole through six sub-requests and proved by MD5:
//           01 open for writing  (01, u16 10, name, type, u32 size, flag)
//              -> 01, answer (0 ok, 1 refused, 2 too large for the store)
//           02 chunk             (02, name, u32 offset, u32 n, data)
//              -> 02; the offset must be where the last chunk ended and
//              the chunk must stay within the announced size (else status 2)
//           03 close with MD5    (03, name, digest)
//              -> 03, answer 0 when every byte arrived and the digest is the
//              MD5 of them (the file is then stored, replacing the old one);
//              otherwise 1 and the old file stays as it was
//           04 open for reading  (04, u16 5, name, type) -> 04, found, u32 size
//           05 chunk             (05, name, u32 offset, u32 n) -> 05, n bytes
//           06 MD5 of a file     (06, name) -> 06, digest
//
// Everything else of the family lives in the register store (requests
// 0x60 / 0x61) and the control-bits log (0xA0), both served by the core;
// this file adds helpers that lay out the family's areas:
//
//   0x1000 * (n + 1)   user-mode slot n (n < 80): u16 mark (0xAAAA stored,
//                      0xFFFF empty), then 1760 bytes
//   0x600000           40 input-type bytes, one per source slot
//   0x600040           42-byte capability block
//   0x800000           LCD picture header: u16 mark, u16, u16, .., byte 11,
//                      u32 length at 12; the picture at 0x800080 behind its
//                      own u16 mark
//
// and a reading of the 0xA0 log as the family's apply, commit and actions.
//
// Faults: FileStoreFaults below (refused open or close, a wrong digest from
// the verify, a reported size other than the file's); everything else is
// device state a test sets up (a missing file, an oversize or non-UTF-8 or
// malformed "ALIS", a slot or picture with a bad mark) or a core Fault
// (status, silence, short body ...) aimed at command 0xC0 or 0xA0.
//
// Fixture keywords:
//   file NAME TYPE HEX..          device file NAME (four characters) of TYPE
//   filetext NAME TYPE TEXT..     the same with the rest of the line as text
//   usermode N HEX..              slot N stored (mark 0xAAAA), data zero-filled to 1760
//   capabilities HEX..            the 42-byte capability block
//   sourcetypes HEX..             input-type bytes from 0x600000
//   lcdpicture HEX..              LCD picture with good marks and its length
//   signal S W H RATE             live input signal of Source_ID S (0..84)
//   strictapply                   parameter writes wait for the apply command
//   storedelay MS                 saves and recalls land MS milliseconds after their apply
//
// Register writes and the apply command (ZFamilyRegisters.cpp): a processor
// takes over written parameter registers on the apply command (0xA0 11 02).
// By default the emulator stores every write at once, so tests that only look
// at the register store need no apply. In strict mode writes below 0x1000
// (the parameter registers; the user-mode slots begin there) are held until
// the next apply, so a host that forgets the apply reads the old values back.
// An optional correction hook runs after each apply: the processor's own
// corrections of what it was sent, which the host's read-back must show.

#include "emulator/Device.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace emu {

// ---- device files ---------------------------------------------------------------------------

constexpr uint8_t kFileCommand = 0xC0;

struct DeviceFile
{
    uint8_t type = 0;
    std::vector<uint8_t> bytes;
    // MD5 of bytes, taken as the file was stored (the store keeps it so a
    // verify does not hash the whole file again).
    std::array<uint8_t, 16> digest{};
};

struct FileStoreFaults
{
    uint8_t openWriteAnswer = 0;            // non-zero: every open for writing answers it
    uint8_t closeAnswer = 0;                // non-zero: every close answers it (nothing stored)
    bool wrongVerifyDigest = false;         // verify answers the digest with its first byte inverted
    std::optional<uint8_t> openReadFound;   // answer this found byte instead of the truth
    std::optional<uint32_t> openReadSize;   // report this size instead of the file's
    std::optional<uint8_t> echo;            // answer every sub-request with this echo byte
};

// One line per file request, e.g. "open-write ALIS type 5 size 1300",
// "chunk ALIS 0+512", "close ALIS stored", "close ALIS refused: digest".
struct FileStoreLogEntry
{
    uint8_t sub = 0;
    std::string name;
    std::string text;
};

// Largest file the store takes (open for writing answers 2 beyond it).
constexpr uint32_t kFileStoreDefaultCapacity = 16u * 1024 * 1024;

// The store's content and knobs. Each takes the device lock.
void putFile(Device &device, const std::string &name, uint8_t type, std::vector<uint8_t> bytes);
std::optional<DeviceFile> getFile(Device &device, const std::string &name);
bool removeFile(Device &device, const std::string &name);
std::vector<std::string> fileNames(Device &device);
void setFileStoreFaults(Device &device, const FileStoreFaults &faults);
void setFileStoreCapacity(Device &device, uint32_t bytes);
std::vector<FileStoreLogEntry> fileStoreLog(Device &device);
// True while a write was opened and not yet closed.
bool fileUploadPending(Device &device);

// ---- register areas -------------------------------------------------------------------------

constexpr uint16_t kUserModeSlots = 80;
constexpr uint16_t kUserModeMarkStored = 0xAAAA;
constexpr uint16_t kUserModeMarkEmpty = 0xFFFF;
constexpr uint32_t kUserModeDataSize = 1760;
constexpr uint32_t userModeSlotAddress(uint16_t n) { return 0x1000u * (uint32_t(n) + 1); }

constexpr uint32_t kSourceTypesAddress = 0x600000;
constexpr uint32_t kSourceTypesSize = 40;
constexpr uint32_t kCapabilityAddress = 0x600040;
constexpr uint32_t kCapabilitySize = 42;
constexpr uint32_t kLcdHeaderAddress = 0x800000;
constexpr uint32_t kLcdPictureAddress = 0x800080;

// Slot n stored with data (zero-filled or cut to 1760 bytes).
void storeUserMode(Device &device, uint16_t n, const std::vector<uint8_t> &data);
// Slot n empty (mark 0xFFFF; the data bytes are left alone, as a processor does).
void clearUserMode(Device &device, uint16_t n);
void setUserModeMark(Device &device, uint16_t n, uint16_t mark);
uint16_t userModeMark(Device &device, uint16_t n);
std::vector<uint8_t> userModeData(Device &device, uint16_t n);

void setCapabilityBlock(Device &device, const std::vector<uint8_t> &block);
void setSourceTypes(Device &device, const std::vector<uint8_t> &types);

struct LcdPicture
{
    std::vector<uint8_t> bytes;
    uint16_t headerMark = 0xAAAA;
    uint16_t pictureMark = 0xAAAA;
    std::optional<uint32_t> length;   // header length; default bytes.size()
    uint16_t word2 = 0;
    uint16_t word4 = 0;
    uint8_t byte11 = 0;
};
void setLcdPicture(Device &device, const LcdPicture &picture);

// ---- parameter registers and the apply command -------------------------------------------------

constexpr uint32_t kParameterSpaceEnd = 0x1000;    // writes below wait for the apply in strict mode
constexpr uint32_t kLiveSignalsAddress = 0x100;    // W, H, rate of Source_ID s at 0x100 + 6s
constexpr uint16_t kLiveSignalCount = 85;          // Source_ID 0..84; the system words follow

void setStrictApply(Device &device, bool on);
bool strictApply(Device &device);
// Bytes written in strict mode and not yet taken over by an apply.
size_t pendingRegisterBytes(Device &device);
// Runs with the device lock held after every apply (strict or not), once the
// held writes are in the register store. An empty function removes it.
using ApplyCorrection = std::function<void(Device &)>;
void setApplyCorrection(Device &device, ApplyCorrection correction);
// Live signal of a source; false (nothing written) for a Source_ID beyond 84,
// whose record would lie over the system words.
bool setLiveSignal(Device &device, uint16_t sourceId, uint16_t width, uint16_t height, uint16_t rate);

// ---- storing and recalling user modes, the commit log (ZFamilyUserModes.cpp) -----------------
//
// The save trigger 0x364 and the recall trigger 0x362 act on the apply that
// follows a write of them (in strict mode too, once the write has landed):
// a value n of 1 .. 80 stores the live setup (registers 0x380 .. 0xA5F) into
// slot n - 1, or loads slot n - 1 into those registers when it holds a mode
// (an empty slot loads nothing). What is copied is taken at the apply; it
// lands after the store delay, like a processor busy writing its flash: until
// then the slot (or the registers) read as before. Copies that are due run
// before the next request is handled and in the helpers above that read a
// slot. The trigger registers keep the value written.
//
// The user-mode commit (0xA0 11 04) is logged with every slot whose mark word
// was written since the previous commit, each with its mark at the commit.

constexpr uint32_t kRecallTriggerAddress = 0x362;
constexpr uint32_t kSaveTriggerAddress = 0x364;
constexpr uint32_t kUserModeImageAddress = 0x380;   // the registers a slot's data mirrors

void setUserModeStoreDelay(Device &device, int milliseconds);
int userModeStoreDelay(Device &device);
// Copies taken at an apply and not yet landed (due ones land first).
size_t pendingUserModeCopies(Device &device);
// Lands the copies whose delay has passed.
void runDueUserModeCopies(Device &device);

struct UserModeCommitSlot
{
    uint16_t slot = 0;
    uint16_t mark = 0;
};
struct UserModeCommit
{
    std::vector<UserModeCommitSlot> written;   // in the order their marks were first written
};
std::vector<UserModeCommit> userModeCommits(Device &device);
// The log as text, one bracket per commit: "[3:aaaa 1:ffff] []".
std::string userModeCommitsText(Device &device);
void clearUserModeCommits(Device &device);

// ---- control bits as the family's commands ---------------------------------------------------

enum class ZAction {
    Apply,                 // 11, bit 1
    CommitUserModes,       // 11, bit 2
    FactoryReset,          // 16, bit 0
    ResetEdid,             // 16, bit 1
    CalibrateVgaAdc,       // 16, bit 2
    WriteVgaDdc,           // 16, bit 3
    ResetPictureQuality,   // 16, bit 4
    SwitchCastDevice,      // 17, bit 0
    Unknown,               // any other combination, or mask and value that differ
};
const char *zActionName(ZAction action);
ZAction zActionOf(const ControlBitsRecord &record);
// The 0xA0 log read as the family's commands, in order.
std::vector<ZAction> zActions(Device &device);

} // namespace emu
