#include "Protocol/JxFirmware.h"

#include "JxCore/Records/JxKYRDeviceList.h"
#include "Protocol/JxBackendPacket.h"
#include "Protocol/Common/Crc32.h"
#include "Protocol/Common/JxHelpers.h"
#include "Protocol/Common/RegularFile.h"
#include "Protocol/JxKYRCommand.h"
#include "Protocol/JxKYRFunc.h"
#include "Protocol/JxZCommand.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <new>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

uint16_t le16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Time-outs of the transmitter card requests: erasing, programming, reading
// back and the reset take longer than a plain request.
constexpr int kCardLongTimeoutSeconds = 5;
constexpr uint32_t kSectorSize = 4096;
// Buffer of the file's CRC check.
constexpr size_t kCrcPieceSize = 1 << 20;

// How each transmitter card is switched onto the link: control-bits
// sub-command and mask, and the port the card answers on.
struct TxCardSelect
{
    uint8_t subCommand;
    uint8_t mask;
    uint8_t port;
    const wchar_t *copyTag;
};

TxCardSelect txCardSelect(uint8_t part)
{
    if (part == FIRMWARE_PART_TXC1)
        return {9, 0x80, 1, L"TXC1 "};
    return {10, 0x10, 2, L"TXC2 "};
}

std::string pathBytes(const std::wstring &path)
{
    return WideToUtf8(path);
}

// A file opened by OpenRegularFile, closed with its owner.
struct OpenFile
{
    int fd = -1;
    uint64_t size = 0;
    OpenFile() = default;
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int open(const std::wstring &path) { return OpenRegularFile(pathBytes(path), fd, &size); }

    // Exactly length bytes from offset; false when the file ends before
    // them or cannot be read.
    bool readAt(uint64_t offset, uint8_t *out, size_t length) const { return ReadFileAt(fd, offset, out, length); }
};

} // namespace

// ---- records -------------------------------------------------------------------------

FirmwareFileHeader FirmwareFileHeader::FromBytes(const uint8_t *bytes)
{
    FirmwareFileHeader h;
    h.kind = bytes[0];
    h.formatVersion = bytes[1];
    h.flags = bytes[2];
    std::copy_n(bytes + 3, h.reserved.size(), h.reserved.begin());
    h.deviceType = le16(bytes + 18);
    std::copy_n(bytes + 20, h.version.size(), h.version.begin());
    std::copy_n(bytes + 28, h.created.size(), h.created.begin());
    h.segmentCount = le16(bytes + 47);
    return h;
}

FirmwareSegment FirmwareSegment::FromBytes(const uint8_t *bytes)
{
    FirmwareSegment s;
    s.part = bytes[0];
    s.length = le32(bytes + 1);
    s.offset = le32(bytes + 5);
    s.buildYear = bytes[9];
    s.buildMonth = bytes[10];
    s.buildDay = bytes[11];
    s.hardwareKind = bytes[12];
    s.version = bytes[13];
    s.variant = bytes[14];
    std::copy_n(bytes + 15, s.reserved.size(), s.reserved.begin());
    return s;
}

bool FirmwareVersionDiffers(FirmwareSegment segment, DeviceInfo info)
{
    if (segment.hardwareKind != info[4])
        return false; // made for other hardware: never "newer"
    return segment.buildYear != BcdToByte(info[8]) || segment.buildMonth != BcdToByte(info[7])
           || segment.buildDay != BcdToByte(info[6]) || segment.version != info[9] || segment.variant != info[5];
}

std::string FirmwareFileName(uint8_t part)
{
    switch (part) {
    case FIRMWARE_PART_MCU_FILE: return "FMCU";
    case FIRMWARE_PART_KERNEL_FILE: return "FKRN";
    case FIRMWARE_PART_BOOT_FILE: return "FBOT";
    default: return std::string();
    }
}

int CheckFirmwareFile(const std::wstring &path, uint16_t deviceType, FirmwareHeaderBytes &header)
{
    // Picked by the operator: a named pipe under the name must not hold the
    // dialog, so only a regular file is read.
    OpenFile file;
    if (file.open(path) != RC_OK)
        return RC_FILE_OPEN_FAILED;
    FirmwareHeaderBytes bytes{};
    // A file shorter than its header has no device type to compare.
    if (!file.readAt(0, bytes.data(), bytes.size()))
        return RC_FILE_OPEN_FAILED;
    header = bytes;
    // Only a firmware file has a device type to compare.
    if (bytes[0] != kFirmwareFileKind)
        return RC_FW_HEADER_KIND;
    if (bytes[1] != kFirmwareFormatVersion)
        return RC_FW_HEADER_VERSION;
    return le16(bytes.data() + 18) == deviceType ? RC_OK : RC_TYPE_MISMATCH;
}

// ---- the upgrade -----------------------------------------------------------------------

// One run of JxKYRFunc::UpgradeFirmware: the open file, the model's settings
// and the function object whose transport, addressing and progress targets
// it uses.
class JxFirmwareUpgrade
{
public:
    JxFirmwareUpgrade(JxKYRFunc &func, const JxFirmwareCaps &caps) : m_func(func), m_caps(caps) {}

    int Run(const std::wstring &path);

private:
    bool readAt(uint64_t offset, uint64_t length, std::vector<uint8_t> &out);
    bool crcOfFirst(uint64_t length, uint32_t &crc);
    int sendFilePart(const FirmwareSegment &segment, uint8_t &mask);
    int upgradeTxCard(const FirmwareSegment &segment, bool compareVersions);
    int flashTxCard(JxKYRCommand &cmd, const TxCardSelect &card, const std::vector<uint8_t> &image);
    void writeReadBackCopy(const TxCardSelect &card, const std::vector<uint8_t> &bytes) const;

    JxKYRFunc &m_func;
    JxFirmwareCaps m_caps;
    OpenFile m_file;
    // Device type of the last device information read successfully; it
    // names the read-back copies.
    uint16_t m_lastInfoType = 0;
};

bool JxFirmwareUpgrade::readAt(uint64_t offset, uint64_t length, std::vector<uint8_t> &out)
{
    out.clear();
    if (offset + length > m_file.size)
        return false;
    out.resize(static_cast<size_t>(length));
    return m_file.readAt(offset, out.data(), out.size());
}

// The CRC is computed piece by piece, so a file of any size is checked in
// the same small buffer; holes of a sparse file read as zeros, and their
// part of the CRC is computed instead of read.
bool JxFirmwareUpgrade::crcOfFirst(uint64_t length, uint32_t &crc)
{
    if (length > m_file.size)
        return false;
    const int fd = m_file.fd;
    std::vector<uint8_t> piece(kCrcPieceSize);
    uint32_t value = 0;
    uint64_t pos = 0;
    bool ok = true;
    while (ok && pos < length) {
        // No data after pos (ENXIO) means a hole up to the end; any other
        // answer that is no position is taken as data at pos.
        const off_t data = ::lseek(fd, off_t(pos), SEEK_DATA);
        uint64_t dataStart = pos;
        if (data >= 0)
            dataStart = std::min<uint64_t>(std::max<uint64_t>(uint64_t(data), pos), length);
        else if (errno == ENXIO)
            dataStart = length;
        value = UpdateCrc32Zeros(value, dataStart - pos);
        pos = dataStart;
        if (pos == length)
            break;
        const off_t hole = ::lseek(fd, off_t(pos), SEEK_HOLE);
        const uint64_t dataEnd = hole > off_t(pos) ? std::min<uint64_t>(uint64_t(hole), length) : length;
        while (pos < dataEnd) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(dataEnd - pos, piece.size()));
            if (!m_file.readAt(pos, piece.data(), n)) {
                ok = false; // shorter than it said, or unreadable
                break;
            }
            value = UpdateCrc32(value, piece.data(), n);
            pos += n;
        }
    }
    if (ok)
        crc = value;
    return ok;
}

int JxFirmwareUpgrade::Run(const std::wstring &path)
{
    m_func.m_nBytesDone = 0;
    m_func.m_nBytesTotal = 0;

    if (m_file.open(path) != RC_OK)
        return RC_FILE_OPEN_FAILED;

    std::vector<uint8_t> bytes;
    if (!readAt(0, kFirmwareHeaderSize, bytes))
        return RC_FILE_OPEN_FAILED; // shorter than its header
    const FirmwareFileHeader header = FirmwareFileHeader::FromBytes(bytes.data());
    if (header.kind != kFirmwareFileKind)
        return RC_FW_HEADER_KIND;
    if (header.formatVersion != kFirmwareFormatVersion)
        return RC_FW_HEADER_VERSION;

    if (m_func.m_bProgress == 1)
        m_func.SetStage(STEP_QUERY_VERSION, 0);
    DeviceInfo mainInfo{};
    int result = m_func.ReadDeviceInfo(mainInfo);
    if (result != RC_OK)
        return result;
    if (header.deviceType != DeviceInfoType(mainInfo))
        return RC_TYPE_MISMATCH;
    m_lastInfoType = DeviceInfoType(mainInfo);
    if (header.segmentCount == 0)
        return RC_OK;

    // The records, each checked against the file in 64 bits, so no offset
    // and length can wrap around to look like they fit.
    if (!readAt(kFirmwareHeaderSize, uint64_t(header.segmentCount) * kFirmwareSegmentSize, bytes))
        return RC_FW_SEGMENT;
    std::vector<FirmwareSegment> segments;
    segments.reserve(header.segmentCount);
    uint64_t covered = 0;
    bool appFilePresent = false;
    bool appFileUpdate = true;
    for (uint16_t i = 0; i < header.segmentCount; ++i) {
        const FirmwareSegment segment = FirmwareSegment::FromBytes(bytes.data() + size_t(i) * kFirmwareSegmentSize);
        if (segment.End() > m_file.size)
            return RC_FW_SEGMENT;
        covered = std::max(covered, segment.End());
        if (segment.part == FIRMWARE_PART_MCU_FILE) {
            appFilePresent = true;
            if (header.CompareVersions())
                appFileUpdate = FirmwareVersionDiffers(segment, mainInfo);
        }
        segments.push_back(segment);
    }

    // The CRC-32 trails the data only in a file of exactly E + 4 bytes.
    if (m_file.size == covered + 4) {
        uint32_t crc = 0;
        if (!crcOfFirst(covered, crc) || !readAt(covered, 4, bytes))
            return RC_FILE_OPEN_FAILED;
        if (crc != le32(bytes.data()))
            return RC_FW_CHECKSUM;
    }
    bytes.clear();
    bytes.shrink_to_fit();

    uint8_t mask = 0;
    for (const FirmwareSegment &segment : segments) {
        if (segment.part == FIRMWARE_PART_MCU_FILE || segment.part == FIRMWARE_PART_KERNEL_FILE
            || segment.part == FIRMWARE_PART_BOOT_FILE) {
            // Kernel and boot files go with the application file: without
            // one, or when it is sent.
            const bool send = segment.part == FIRMWARE_PART_MCU_FILE ? appFileUpdate
                                                                     : (!appFilePresent || appFileUpdate);
            if (!send)
                continue;
            result = sendFilePart(segment, mask);
        } else if (segment.part == FIRMWARE_PART_TXC1 || segment.part == FIRMWARE_PART_TXC2) {
            result = upgradeTxCard(segment, header.CompareVersions());
        } else {
            continue;
        }
        if (result != RC_OK)
            break;
    }

    // Files that reached the device are applied even after a later failure.
    if (mask != 0) {
        JxKYRCommand cmd(m_func.m_pPeer);
        m_func.AddressMainUnit(cmd, kUnitTimeoutSeconds);
        const int applied = cmd.SetControlBits(kFirmwareApplySubCommand, mask, 0, mask);
        if (applied != RC_OK)
            result = applied;
    }
    return result;
}

int JxFirmwareUpgrade::sendFilePart(const FirmwareSegment &segment, uint8_t &mask)
{
    std::vector<uint8_t> data;
    if (!readAt(segment.offset, segment.length, data))
        return RC_FILE_OPEN_FAILED;
    m_func.SetStage(STEP_UPGRADE_PART, segment.part);
    const int result = m_func.WriteFile(FirmwareFileName(segment.part), kFirmwareFileType, segment.length,
                                        data.data(), 1);
    if (result == RC_OK)
        mask = static_cast<uint8_t>(mask | (1u << (segment.part - FIRMWARE_PART_MCU_FILE)));
    return result;
}

int JxFirmwareUpgrade::upgradeTxCard(const FirmwareSegment &segment, bool compareVersions)
{
    if (m_caps.TxcFound == 0)
        return RC_CONFIG_UNREADABLE;
    const TxCardSelect card = txCardSelect(segment.part);

    if (compareVersions) {
        DeviceInfo cardInfo{};
        if (m_func.ReadTxCardInfo(card.port, cardInfo) == RC_OK) {
            m_lastInfoType = DeviceInfoType(cardInfo);
            if (!FirmwareVersionDiffers(segment, cardInfo))
                return RC_OK; // the card already runs this image
        }
    }

    m_func.SetStage(STEP_UPGRADE_PART, segment.part);
    uint64_t imageOffset = segment.offset;
    uint64_t imageLength = segment.length;
    if (m_caps.FcgHeaderEnabled == 0) {
        // The image header is not programmed; its length field must stay
        // inside the segment, or the image would take bytes of whatever
        // follows in the file.
        std::vector<uint8_t> imageHeader;
        if (segment.length < kTxImageHeaderSize || !readAt(segment.offset, kTxImageHeaderSize, imageHeader))
            return RC_FW_SEGMENT;
        imageLength = le32(imageHeader.data() + kTxImageLengthOffset);
        if (imageLength > segment.length - kTxImageHeaderSize)
            return RC_FW_SEGMENT;
        imageOffset += kTxImageHeaderSize;
    }
    std::vector<uint8_t> image;
    if (!readAt(imageOffset, imageLength, image))
        return RC_FILE_OPEN_FAILED;

    // Once the select was asked for, the card is switched off the link again
    // whatever happens, so a failed upgrade does not leave the link on it.
    JxKYRCommand cmd(m_func.m_pPeer);
    m_func.AddressMainUnit(cmd, kUnitTimeoutSeconds);
    int result = cmd.SetControlBits(card.subCommand, card.mask, 0, card.mask);
    if (result == RC_OK)
        result = flashTxCard(cmd, card, image);
    m_func.AddressMainUnit(cmd, kUnitTimeoutSeconds);
    const int deselected = cmd.SetControlBits(card.subCommand, card.mask, 0, 0);
    return result != RC_OK ? result : deselected;
}

int JxFirmwareUpgrade::flashTxCard(JxKYRCommand &cmd, const TxCardSelect &card, const std::vector<uint8_t> &image)
{
    const uint32_t length = static_cast<uint32_t>(image.size());
    int result = RC_OK;

    if (m_caps.PARA1_Addr != 0 && m_caps.PARA1_Sector > 0) {
        m_func.AddressTxCard(cmd, card.port, kCardLongTimeoutSeconds);
        result = cmd.EraseSectors(m_caps.PARA1_Addr, m_caps.PARA1_Sector);
        if (result != RC_OK)
            return result;
    }

    const uint32_t imageSectors = static_cast<uint32_t>((uint64_t(length) + kSectorSize - 1) / kSectorSize);
    m_func.AddressTxCard(cmd, card.port, kCardLongTimeoutSeconds);
    m_func.AttachProgress(cmd);
    result = cmd.EraseSectors(m_caps.APP0_Addr, std::max<uint32_t>(imageSectors, m_caps.APP0_Sector));
    if (result != RC_OK)
        return result;

    m_func.AddressTxCard(cmd, card.port, kCardLongTimeoutSeconds);
    m_func.AttachProgress(cmd);
    result = cmd.WriteFlashChunked(m_func.m_nPacketLen, m_caps.APP0_Addr, length, image.data());
    if (result != RC_OK)
        return result;

    if (m_caps.Enable_TXCCheck == 1) {
        // An image that could not be read back is not verified: the card
        // must not be marked and rebooted into it.
        // The model's read-back unit is cut to what one reply can always
        // carry; a larger piece could never be unstuffed.
        std::vector<uint8_t> readBack(image.size());
        const uint32_t readUnit = std::min<uint32_t>(m_caps.SendUnit_Len, kMaxSafeBlockReadChunk);
        m_func.AddressTxCard(cmd, card.port, kCardLongTimeoutSeconds);
        m_func.AttachProgress(cmd);
        if (cmd.ReadFlashChunked(readUnit, m_caps.APP0_Addr, length, readBack.data()) != RC_OK)
            return RC_FW_VERIFY;
        writeReadBackCopy(card, readBack);
        if (readBack != image)
            return RC_FW_VERIFY;
    }

    const uint8_t zero = 0;
    m_func.AddressTxCard(cmd, card.port, kUnitTimeoutSeconds);
    result = cmd.WriteFlash(m_caps.PARA1_Addr, 1, &zero);
    if (result != RC_OK)
        return result;

    m_func.m_nBytesDone = 0;
    m_func.m_nBytesTotal = 0;
    m_func.AddressTxCard(cmd, card.port, kCardLongTimeoutSeconds);
    result = cmd.ResetDevice();
    if (result != RC_OK)
        return result;
    SleepMs(kTxCardRebootWaitMs);
    return RC_OK;
}

void JxFirmwareUpgrade::writeReadBackCopy(const TxCardSelect &card, const std::vector<uint8_t> &bytes) const
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const std::wstring path = g_wstrAppDir + L"debugging/firmware/" + std::to_wstring(m_lastInfoType) + card.copyTag
                              + AnsiToWide(stamp) + L".fcg";
    // A copy for debugging only: when the folder is missing nothing is
    // written and the comparison goes on without it.
    WriteBufferToFile(bytes.data(), bytes.size(), pathBytes(path));
}

int JxKYRFunc::UpgradeFirmware(const std::wstring &path, JxFirmwareCaps caps)
{
    // The file's parts are read whole; a file too large for memory is
    // reported as unreadable rather than ending the program.
    try {
        JxFirmwareUpgrade upgrade(*this, caps);
        return upgrade.Run(path);
    } catch (const std::bad_alloc &) {
        return RC_FILE_OPEN_FAILED;
    }
}
