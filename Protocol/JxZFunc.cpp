/*
 * Implements the fourth-family operations of JxZFunc on top of JxZCommand. Each call makes a fresh
 * command object on m_pPeer, addresses it to the main unit, then reads or writes processor memory
 * at the kZ addresses, sends a set of control bits, or moves a named file. Memory writes mostly go
 * through writeAndApply: the bytes in chunks first, then the kZApply control bits, skipped when
 * the write failed. Files go open, chunked transfer with a running MD5, then close with that
 * digest or ask for the device's; a read file reaches the caller only once the digests agree.
 * Operations that mark a stage with StoreProgress clear it with ClearStage on every return path.
 */
#include "Protocol/JxZFunc.h"

#include "JxCore/Records/JxKYRCustName.h"
#include "Protocol/JxZCommand.h"
#include "Protocol/Common/DebugLog.h"
#include "Protocol/Common/ResultCodes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Time-out of the chunk phase of a file transfer: a chunk of a large packet
// length takes longer than the 2 s of the open and close requests.
constexpr int kFileChunkTimeoutSeconds = 5;

// Little-endian helpers over raw bytes: 34 12 reads as 0x1234, and putLe16 writes it back the same
// way.
uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void putLe16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Packet length of block reads, kept to replies that always unstuff whole.
uint32_t readChunk(uint16_t packetLength)
{
    // Block reads use the smaller of the two; the block writes in this file pass m_nPacketLen as
    // it is.
    return std::min<uint32_t>(packetLength, kMaxSafeBlockReadChunk);
}

void printDigest(const std::string &name, const Md5::DigestBytes &digest)
{
    // Four bytes hold two hex digits, a space and the terminator; the 16 digest bytes give 48
    // characters after the prefix.
    char hex[4];
    std::string line = "File " + name + " MD5: ";
    for (uint8_t b : digest) {
        std::snprintf(hex, sizeof hex, "%02X ", b);
        line += hex;
    }
    DebugLine(line);
}

} // namespace

JxZFunc::JxZFunc(JxPeer *peer, uint16_t packetLength, uint16_t deviceAddress)
    : JxKYRFunc(peer, packetLength, deviceAddress)
{
}

JxZFunc::~JxZFunc() = default;

// ---- helpers ---------------------------------------------------------------------------

void JxZFunc::AddressMain(JxZCommand &cmd, int timeoutSeconds) const
{
    AddressMainUnit(cmd, timeoutSeconds);
}

int JxZFunc::readBlock(uint32_t address, uint32_t length, uint8_t *buffer)
{
    JxZCommand cmd(m_pPeer);
    AddressMain(cmd);
    AttachProgress(cmd);
    return cmd.ReadMemoryChunked(readChunk(m_nPacketLen), address, length, buffer);
}

int JxZFunc::sendControlBits(ZControlBits bits)
{
    JxZCommand cmd(m_pPeer);
    AddressMain(cmd);
    return cmd.SetControlBits(bits.subCommand, bits.mask, 0, bits.mask);
}

int JxZFunc::writeAndApply(uint32_t address, const std::vector<uint8_t> &bytes)
{
    JxZCommand cmd(m_pPeer);
    AddressMain(cmd);
    AttachProgress(cmd);
    // The apply control bits go out only after the whole block is written, so a failed write is
    // never followed by an apply.
    const int rc = cmd.WriteMemoryChunked(m_nPacketLen, address, static_cast<uint32_t>(bytes.size()), bytes.data());
    if (rc != RC_OK)
        return rc;
    AddressMain(cmd);
    return cmd.SetControlBits(kZApply.subCommand, kZApply.mask, 0, kZApply.mask);
}

int JxZFunc::writeWordAndApply(uint32_t address, uint16_t word)
{
    std::vector<uint8_t> bytes(2);
    // Example: 0x1234 goes to the address as the two bytes 34 12.
    putLe16(bytes.data(), word);
    return writeAndApply(address, bytes);
}

int JxZFunc::runAction(int stage, ZControlBits bits)
{
    // The stage stands only for the one control request and is cleared whatever its result.
    StoreProgress(m_pStage, stage);
    const int rc = sendControlBits(bits);
    ClearStage();
    return rc;
}

// ---- slots 0 .. 15 ------------------------------------------------------------------------

int JxZFunc::ReadCapabilities(CapabilityBlock &block)
{
    // Read into a local copy so block keeps its earlier contents when the read fails.
    CapabilityBlock read{};
    const int rc = readBlock(kZCapabilitiesAddress, static_cast<uint32_t>(read.size()), read.data());
    if (rc == RC_OK)
        block = read;
    return rc;
}

int JxZFunc::ReadSourceList(std::vector<uint16_t> &sources)
{
    uint8_t types[kZSourceTypesSize] = {};
    const int rc = readBlock(kZSourceTypesAddress, kZSourceTypesSize, types);
    if (rc != RC_OK)
        return rc;
    // Slots after the last used one are not sources; a gap before it is.
    size_t count = kZSourceTypesSize;
    // Trailing zero types are dropped, at least one kept: types 3, 0, 5, 0, 0 and so on give
    // sources 3, 0, 5, and an all-zero table gives one source 0. Sources are appended to what the
    // list already held.
    while (count > 1 && types[count - 1] == 0)
        --count;
    for (size_t i = 0; i < count; ++i)
        sources.push_back(types[i]);
    return RC_OK;
}

int JxZFunc::ReadUserModeImage(uint16_t index, uint8_t *image, uint16_t &length)
{
    const uint32_t slot = ZUserModeSlotAddress(index);
    JxZCommand cmd(m_pPeer);
    AddressMain(cmd);
    uint8_t mark[2] = {};
    // The two-byte mark is read alone first; only a slot marked stored costs the full data read.
    int rc = cmd.ReadMemory(slot, 2, mark);
    if (rc != RC_OK)
        return rc;
    if (le16(mark) != kZUserModeMarkStored) {
        // Any other mark reads as an empty slot: image gets the empty mark and length 2, whatever
        // data the slot holds.
        putLe16(image, kZUserModeMarkEmpty);
        length = 2;
        return RC_OK;
    }
    std::vector<uint8_t> data(kZUserModeDataSize);
    rc = cmd.ReadMemoryChunked(readChunk(m_nPacketLen), slot + 2, kZUserModeDataSize, data.data());
    if (rc != RC_OK)
        return rc;
    // The image is the stored mark followed by the data, kZUserModeImageSize bytes, which image
    // must be able to hold.
    std::memcpy(image, mark, 2);
    std::memcpy(image + 2, data.data(), kZUserModeDataSize);
    length = static_cast<uint16_t>(kZUserModeImageSize);
    return RC_OK;
}

int JxZFunc::CommitUserModes()
{
    return sendControlBits(kZCommitUserModes);
}

int JxZFunc::ReadKYRCustNames(CustNameList &names)
{
    StoreProgress(m_pStage, STEP_READ_CUSTOM_NAMES);
    int rc = RC_OK;
    try {
        std::vector<uint8_t> bytes;
        uint32_t fileSize = 0;
        // readWholeFile answers RC_REPLY_DATA_SHORT with fileSize set when the file exceeds the
        // capacity; the size test below tells that case from a reply cut short during the read.
        rc = readWholeFile(kZCustNamesFile, KYR_FILE_TYPE_CUSTNAMES, kZCustNamesBufferSize, bytes, fileSize);
        if (rc == RC_REPLY_DATA_SHORT && fileSize > kZCustNamesBufferSize) {
            // More than any list this program writes, and the processor says
            // how much: not one byte of it is read. It is the processor's
            // file all the same, kept until the operator says otherwise.
            m_nameFileWhy = {NameFileReport::Why::TooLarge, fileSize};
            rc = RC_NAME_FILE_UNREADABLE;
        } else if (rc == RC_OK) {
            const std::string text(bytes.begin(), bytes.end());
            // Name by name: one name the records cannot take as it is keeps
            // the bytes it came with and spoils none of the others. A file
            // that is no name list at all appends nothing.
            m_nameFileWhy = {NameFileReport::Why::NoList, fileSize};
            // The report is preset to NoList before the parser gets it; a false return gives
            // RC_NAME_FILE_UNREADABLE.
            if (!JsonUtf8ToCustNames(text, names, m_nameFileWhy))
                rc = RC_NAME_FILE_UNREADABLE;
        }
    } catch (...) {
        // Any exception, an allocation failure among them, becomes RC_FILE_OPEN_FAILED, and the
        // stage is still cleared below.
        rc = RC_FILE_OPEN_FAILED;
    }
    ClearStage();
    return rc;
}

int JxZFunc::WriteKYRCustNames(CustNameList names)
{
    StoreProgress(m_pStage, STEP_SET_CUSTOM_NAMES);
    int rc = RC_OK;
    try {
        std::string text;
        if (!CustNamesToJsonUtf8(names, text))
            rc = RC_NOTHING_TO_WRITE;
        else if (text.size() > kZCustNamesBufferSize)
            rc = RC_FILE_OPEN_FAILED;   // the reader could never take it back
        else
            rc = WriteFile(kZCustNamesFile, KYR_FILE_TYPE_CUSTNAMES, static_cast<uint32_t>(text.size()),
                           reinterpret_cast<const uint8_t *>(text.data()), 1);
    } catch (...) {
        rc = RC_FILE_OPEN_FAILED;
    }
    ClearStage();
    return rc;
}

int JxZFunc::WriteFile(const std::string &name, uint8_t type, uint32_t size, const uint8_t *data, uint8_t flag)
{
    if (size > 0 && data == nullptr)
        return RC_NOTHING_TO_WRITE;
    JxZCommand cmd(m_pPeer);
    AddressMain(cmd);
    // Open, chunks and close run in that order; a failure at any step returns at once, so a file
    // whose chunks failed is never closed.
    int rc = cmd.FileOpenWrite(name, type, size, flag);
    if (rc != RC_OK)
        return rc;

    // Only the chunk phase gets the 5-second time-out; the close below is addressed again with the
    // default.
    AddressMain(cmd, kFileChunkTimeoutSeconds);
    AttachProgress(cmd);
    Md5::DigestBytes digest{};
    // m_nPacketLen is only the requested chunk; FileWriteChunked clamps it to what one frame
    // holds.
    rc = cmd.FileWriteChunked(m_nPacketLen, name, size, data, digest);
    if (rc != RC_OK)
        return rc;
    printDigest(name, digest);

    AddressMain(cmd);
    // The digest was computed from the bytes as they were sent; the device answers not 0 (5105)
    // when it refuses the close or the MD5.
    return cmd.FileCloseWrite(name, digest);
}

int JxZFunc::ReadFile(const std::string &name, uint8_t type, uint32_t &size, uint8_t *buffer)
{
    std::vector<uint8_t> bytes;
    uint32_t fileSize = 0;
    // Without a buffer the capacity is 0, so any non-empty file fails with RC_REPLY_DATA_SHORT
    // before a chunk is read, while an empty file succeeds with size 0.
    const int rc = readWholeFile(name, type, buffer ? size : 0, bytes, fileSize);
    // The caller's buffer receives the file only once the device's MD5 has
    // confirmed it, so a failed read leaves it as it was.
    if (rc == RC_OK) {
        std::copy(bytes.begin(), bytes.end(), buffer);
        // size becomes the file's true length, which may be less than the buffer held.
        size = static_cast<uint32_t>(bytes.size());
    }
    return rc;
}

int JxZFunc::readWholeFile(const std::string &name, uint8_t type, uint32_t capacity, std::vector<uint8_t> &bytes,
                           uint32_t &fileSize)
{
    JxZCommand cmd(m_pPeer);
    AddressMain(cmd);
    // Reset so a failed open reports size 0; an open answer that carries no size (found neither 0
    // nor 1) then reads as an empty file.
    fileSize = 0;
    int rc = cmd.FileOpenRead(name, type, fileSize);
    if (rc != RC_OK)
        return rc;
    // The device says how long its file is; it must fit before a byte is read.
    if (fileSize > capacity)
        return RC_REPLY_DATA_SHORT;

    // Received apart: bytes takes the file only once its MD5 is confirmed.
    std::vector<uint8_t> received(std::max<uint32_t>(fileSize, 1));
    AddressMain(cmd, kFileChunkTimeoutSeconds);
    AttachProgress(cmd);
    Md5::DigestBytes digest{};
    rc = cmd.FileReadChunked(m_nPacketLen, name, fileSize, received.data(), digest);
    if (rc != RC_OK)
        return rc;
    printDigest(name, digest);

    AddressMain(cmd);
    // The device gives its own digest of the stored file; a mismatch with the digest of the
    // received bytes gives 7203 and bytes stays as it was.
    rc = cmd.FileVerifyMd5(name, digest);
    if (rc == RC_OK) {
        // Drops the one spare byte an empty file was given, then hands the bytes over by swap.
        received.resize(fileSize);
        bytes.swap(received);
    }
    return rc;
}

int JxZFunc::SwitchCastDevice()
{
    // This action sets no stage of its own; clearing first leaves none standing during it.
    ClearStage();
    return sendControlBits(kZSwitchCastDevice);
}

int JxZFunc::FactoryReset() { return runAction(STEP_ACTION_FACTORY_RESET, kZFactoryReset); }
// ResetEdid and ResetPictureQuality report the same stage.
int JxZFunc::ResetEdid() { return runAction(STEP_ACTION_RESET, kZResetEdid); }
int JxZFunc::ResetPictureQuality() { return runAction(STEP_ACTION_RESET, kZResetPictureQuality); }
int JxZFunc::WriteVgaDdc() { return runAction(STEP_ACTION_VGA_DDC, kZWriteVgaDdc); }
int JxZFunc::CalibrateVgaAdc() { return runAction(STEP_ACTION_VGA_ADC, kZCalibrateVgaAdc); }

int JxZFunc::WriteBlock(uint32_t address, uint32_t length, const uint8_t *data)
{
    if (length > 0 && data == nullptr)
        return RC_NOTHING_TO_WRITE;
    return writeAndApply(address, std::vector<uint8_t>(data, data + length));
}

// ---- user-mode slots --------------------------------------------------------------------------

int JxZFunc::WriteUserModeImage(uint16_t index, uint8_t *image, uint16_t &length, uint32_t ramAddress)
{
    if (index >= kZUserModeCount)
        return RC_USERMODE_INDEX;
    // marked means the first two bytes, little-endian, equal the stored mark; storable adds the
    // exact image size and the one RAM address the slot takes. A null image, one shorter than 2
    // bytes or one without the mark clears the slot instead.
    const bool marked = image != nullptr && length >= 2 && le16(image) == kZUserModeMarkStored;
    const bool storable = marked && length == kZUserModeImageSize && ramAddress == kZUserModeRamAddress;
    // A marked image of another shape is a fault of the caller; clearing the
    // slot for it would throw away the mode the processor holds.
    if (marked && !storable)
        return RC_USERMODE_IMAGE;

    const uint32_t slot = ZUserModeSlotAddress(index);
    JxZCommand cmd(m_pPeer);
    AddressMain(cmd);
    if (storable) {
        // Data first behind a cleared mark; the stored mark goes last.
        std::vector<uint8_t> block(image, image + kZUserModeImageSize);
        // ReadUserModeImage ignores a slot's data until its mark equals the stored mark, so
        // writing the data behind a zero mark and the mark last means an interrupted write never
        // leaves a half-written mode marked stored.
        block[0] = 0;
        block[1] = 0;
        const int rc = cmd.WriteMemoryChunked(m_nPacketLen, slot, kZUserModeImageSize, block.data());
        if (rc != RC_OK)
            return rc;
    }
    uint8_t mark[2];
    putLe16(mark, storable ? kZUserModeMarkStored : kZUserModeMarkEmpty);
    const int rc = cmd.WriteMemory(slot, 2, mark);
    if (rc != RC_OK)
        return rc;
    if (!storable) {
        // For a cleared slot the caller gets the empty mark back with length 2, the same image
        // ReadUserModeImage returns for it.
        if (image)
            std::memcpy(image, mark, 2);
        length = 2;
    }
    return RC_OK;
}

// ---- plain operations ---------------------------------------------------------------------------

int JxZFunc::ReadOutputLayout(std::array<uint8_t, 18> &screen, uint16_t count,
                              std::vector<std::array<uint8_t, 8>> &outputs)
{
    // count is clamped to kZOutputCount; the layout header and n records are read as one block.
    const uint32_t n = std::min<uint32_t>(count, kZOutputCount);
    std::vector<uint8_t> block(kZOutputLayoutHeader + kZOutputRecordSize * n);
    const int rc = readBlock(kZScreenAddress, static_cast<uint32_t>(block.size()), block.data());
    if (rc != RC_OK)
        return rc;
    // screen takes the first 18 bytes of the block; each output takes the first 8 bytes of its
    // record and is appended to outputs.
    std::copy(block.begin(), block.begin() + screen.size(), screen.begin());
    for (uint32_t i = 0; i < n; ++i) {
        std::array<uint8_t, 8> entry;
        std::copy_n(block.begin() + kZOutputLayoutHeader + kZOutputRecordSize * i, entry.size(), entry.begin());
        outputs.push_back(entry);
    }
    return RC_OK;
}

int JxZFunc::ReadSystemWords(std::array<uint8_t, 8> &words)
{
    // As in ReadCapabilities, words changes only when the read succeeds.
    std::array<uint8_t, 8> read{};
    const int rc = readBlock(kZSystemWordsAddress, static_cast<uint32_t>(read.size()), read.data());
    if (rc == RC_OK)
        words = read;
    return rc;
}

int JxZFunc::ReadLcdImage(ZLcdHeader &header, uint8_t *picture, uint32_t &pictureLength)
{
    StoreProgress(m_pStage, STEP_READ_LCD_IMAGE);
    // A null picture gives capacity 0, which fails any length below.
    const uint32_t capacity = picture ? pictureLength : 0;
    JxZCommand cmd(m_pPeer);
    AddressMain(cmd);
    AttachProgress(cmd);

    int rc = RC_OK;
    ZLcdHeader head{};
    uint32_t length = 0;
    std::vector<uint8_t> work;
    rc = cmd.ReadMemoryChunked(readChunk(m_nPacketLen), kZLcdHeaderAddress, static_cast<uint32_t>(head.size()), head.data());
    if (rc == RC_OK) {
        // The header carries the mark at byte 0 and the picture length as a u32 at byte 12.
        length = le32(head.data() + 12);
        if (le16(head.data()) != kZLcdMark)
            rc = RC_BLOCK_BAD_MARK;
        // The length comes from the device: it must fit the caller's buffer
        // and the work buffer before anything is read with it.
        else if (length == 0 || length > capacity || length > kZLcdWorkBufferSize - 2)
            rc = RC_REPLY_DATA_SHORT;
    }
    if (rc == RC_OK) {
        work.resize(length + 2);
        // The picture area also starts with the mark: length 1000 reads 1002 bytes and copies
        // bytes 2 to 1001.
        rc = cmd.ReadMemoryChunked(readChunk(m_nPacketLen), kZLcdPictureAddress, length + 2, work.data());
        if (rc == RC_OK && le16(work.data()) != kZLcdMark)
            rc = RC_BLOCK_BAD_MARK;
    }
    if (rc == RC_OK) {
        // header, picture and pictureLength change only when both reads and both marks passed.
        std::memcpy(picture, work.data() + 2, length);
        pictureLength = length;
        header = head;
    }
    ClearStage();
    return rc;
}

int JxZFunc::WriteWindowLayout(uint16_t mode, const std::vector<uint16_t> &levels,
                               const std::vector<std::array<uint8_t, 26>> &windows)
{
    if (windows.empty())
        return RC_NOTHING_TO_WRITE;
    if (windows.size() > kZWindowCount)
        return RC_WINDOW_INDEX;
    // 0x8A0: 16 level words, zeros to 0x8DC, the mode word at 0x8DE, then the windows.
    const uint32_t head = kZWindowsAddress - kZLevelsAddress;
    // The block spans the level words, the mode word and the given windows; window records past
    // them are not written.
    std::vector<uint8_t> block(head + kZWindowRecordSize * windows.size(), 0);
    // Every level word is written: a missing level i becomes i, so levels 5, 2 give 5, 2, 2, 3, 4
    // and so on, and levels past kZWindowCount are ignored.
    for (uint16_t i = 0; i < kZWindowCount; ++i)
        putLe16(block.data() + 2 * i, i < levels.size() ? levels[i] : i);
    putLe16(block.data() + (kZWindowModeAddress - kZLevelsAddress), mode);
    for (size_t w = 0; w < windows.size(); ++w)
        std::copy(windows[w].begin(), windows[w].end(), block.begin() + head + kZWindowRecordSize * w);
    return writeAndApply(kZLevelsAddress, block);
}

// The rect lands kZCropRectOffset bytes into the crop's record; crop 2's record starts two records
// past kZCropsAddress.
int JxZFunc::WriteCropRect(uint16_t crop, const std::array<uint8_t, 8> &rect)
{
    if (crop >= kZCropCount)
        return RC_CROP_INDEX;
    return writeAndApply(kZCropsAddress + kZCropRecordSize * crop + kZCropRectOffset,
                         std::vector<uint8_t>(rect.begin(), rect.end()));
}

int JxZFunc::WriteCropWord(uint16_t crop, uint16_t offset, uint16_t word)
{
    // offset + 2 must stay inside the record, so the word never reaches into the next crop.
    if (crop >= kZCropCount || uint32_t(offset) + 2 > kZCropRecordSize)
        return RC_CROP_INDEX;
    return writeWordAndApply(kZCropsAddress + kZCropRecordSize * crop + offset, word);
}

int JxZFunc::WriteCrop(uint16_t firstCrop, const std::vector<std::array<uint8_t, 10>> &crops)
{
    if (crops.empty())
        return RC_NOTHING_TO_WRITE;
    // The crops go out as one block from firstCrop's record: firstCrop 3 with 2 crops needs
    // kZCropCount of at least 5.
    if (uint32_t(firstCrop) + crops.size() > kZCropCount)
        return RC_CROP_INDEX;
    std::vector<uint8_t> block;
    for (const auto &c : crops)
        block.insert(block.end(), c.begin(), c.end());
    return writeAndApply(kZCropsAddress + kZCropRecordSize * firstCrop, block);
}

int JxZFunc::WriteSourceList(uint16_t firstSource, const std::vector<std::array<uint8_t, 6>> &sources)
{
    if (sources.empty())
        return RC_NOTHING_TO_WRITE;
    // An out-of-range list reports RC_SOURCE_NOT_FOUND here, not an index code.
    if (uint32_t(firstSource) + sources.size() > kZSourceCount)
        return RC_SOURCE_NOT_FOUND;
    std::vector<uint8_t> block;
    for (const auto &s : sources)
        block.insert(block.end(), s.begin(), s.end());
    return writeAndApply(kZSourcesAddress + kZSourceRecordSize * firstSource, block);
}

int JxZFunc::WritePictureWord(uint16_t offset, uint16_t word)
{
    // offset counts bytes from kZPictureWordsAddress, as for the other word writers below.
    return writeWordAndApply(kZPictureWordsAddress + offset, word);
}

int JxZFunc::WriteSystemWord(uint16_t offset, uint16_t word)
{
    return writeWordAndApply(kZSystemWordsAddress + offset, word);
}

int JxZFunc::WriteSwitchWord(uint16_t offset, uint16_t word)
{
    return writeWordAndApply(kZSwitchWordsAddress + offset, word);
}

int JxZFunc::WriteCommandWord(uint16_t offset, uint16_t word)
{
    return writeWordAndApply(kZCommandWordsAddress + offset, word);
}

int JxZFunc::WriteOutputLayout(uint16_t spliceMode, uint16_t ledWidth, uint16_t ledHeight,
                               const std::vector<std::array<uint8_t, 8>> &outputs)
{
    JxZCommand cmd(m_pPeer);
    AddressMain(cmd);
    uint8_t screen[6];
    // Screen head: splice mode, LED width and LED height, two little-endian bytes each, written
    // before the outputs.
    putLe16(screen, spliceMode);
    putLe16(screen + 2, ledWidth);
    putLe16(screen + 4, ledHeight);
    int rc = cmd.WriteMemoryChunked(m_nPacketLen, kZScreenAddress, sizeof screen, screen);
    if (rc != RC_OK)
        return rc;
    // Outputs past kZOutputCount are dropped; with none, only the screen head is written.
    const size_t n = std::min<size_t>(outputs.size(), kZOutputCount);
    if (n > 0) {
        std::vector<uint8_t> block;
        for (size_t i = 0; i < n; ++i)
            block.insert(block.end(), outputs[i].begin(), outputs[i].end());
        rc = cmd.WriteMemoryChunked(m_nPacketLen, kZOutputsAddress, static_cast<uint32_t>(block.size()),
                                    block.data());
        if (rc != RC_OK)
            return rc;
    }
    // One apply covers both writes and is sent only when both succeeded.
    AddressMain(cmd);
    return cmd.SetControlBits(kZApply.subCommand, kZApply.mask, 0, kZApply.mask);
}

int JxZFunc::WriteWindowRect(uint16_t window, const std::array<uint8_t, 8> &rect)
{
    StoreProgress(m_pStage, STEP_SET_WINDOW_RECT);
    int rc = RC_WINDOW_INDEX;
    // The index is checked inside the stage, so a refused index still clears it.
    if (window < kZWindowCount)
        rc = writeAndApply(kZWindowsAddress + kZWindowRecordSize * window + kZWindowRectOffset,
                           std::vector<uint8_t>(rect.begin(), rect.end()));
    ClearStage();
    return rc;
}

int JxZFunc::WriteWindowLevels(uint16_t firstWindow, const std::vector<uint16_t> &levels)
{
    StoreProgress(m_pStage, STEP_SET_WINDOW_LEVELS);
    int rc;
    if (levels.empty()) {
        rc = RC_NOTHING_TO_WRITE;
    } else if (uint32_t(firstWindow) + levels.size() > kZWindowCount) {
        rc = RC_WINDOW_INDEX;
    } else {
        std::vector<uint8_t> block(2 * levels.size());
        for (size_t i = 0; i < levels.size(); ++i)
            putLe16(block.data() + 2 * i, levels[i]);
        // Window i's level word sits 2*i bytes past kZLevelsAddress: firstWindow 3 with 2 levels
        // writes bytes 6 to 9.
        rc = writeAndApply(kZLevelsAddress + 2u * firstWindow, block);
    }
    ClearStage();
    return rc;
}

int JxZFunc::WriteWindowWord(uint16_t window, uint16_t offset, uint16_t word)
{
    // Same bounds as WriteCropWord: the window must exist and the word must end inside its record.
    if (window >= kZWindowCount || uint32_t(offset) + 2 > kZWindowRecordSize)
        return RC_WINDOW_INDEX;
    return writeWordAndApply(kZWindowsAddress + kZWindowRecordSize * window + offset, word);
}

int JxZFunc::WriteWindows(uint16_t firstWindow, const std::vector<std::array<uint8_t, 26>> &windows)
{
    if (windows.empty())
        return RC_NOTHING_TO_WRITE;
    // The records go out as one block from firstWindow's record, followed by a single apply.
    if (uint32_t(firstWindow) + windows.size() > kZWindowCount)
        return RC_WINDOW_INDEX;
    std::vector<uint8_t> block;
    for (const auto &w : windows)
        block.insert(block.end(), w.begin(), w.end());
    return writeAndApply(kZWindowsAddress + kZWindowRecordSize * firstWindow, block);
}
