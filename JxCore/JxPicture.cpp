#include "JxCore/JxPicture.h"

#include "Protocol/Common/RegularFile.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/TextCodec.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cstdlib>

#include <unistd.h>

namespace {

uint32_t le16(const unsigned char *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

uint32_t le32(const unsigned char *p)
{
    return le16(p) | le16(p + 2) << 16;
}

// Qt's BMP reader stops quietly where the file ends and leaves the missing
// rows blank, so the file must also be long enough for every row the header
// declares (or, for run-length data, for the declared image size). Asked
// before the picture is decoded: a header of a few bytes can declare a
// picture of a gigabyte, which the reader would allocate and fill.
bool bmpIsWhole(QFile &file)
{
    if (!file.seek(0))
        return false;
    const QByteArray head = file.read(54);
    const auto *b = reinterpret_cast<const unsigned char *>(head.constData());
    if (head.size() < 26)
        return false;
    const uint64_t dataOffset = le32(b + 10);
    const uint32_t headerSize = le32(b + 14);
    uint64_t width = 0, height = 0, bits = 0;
    uint32_t compression = 0, imageSize = 0;
    if (headerSize == 12) {   // the old OS/2 header: 16-bit sizes
        width = le16(b + 18);
        height = le16(b + 20);
        bits = le16(b + 24);
    } else {
        if (head.size() < 38)
            return false;
        // Height is negative for top-down pictures; 64 bits so -2^31 has a magnitude.
        width = uint64_t(std::llabs(int64_t(int32_t(le32(b + 18)))));
        height = uint64_t(std::llabs(int64_t(int32_t(le32(b + 22)))));
        bits = le16(b + 28);
        compression = le32(b + 30);
        imageSize = le32(b + 34);
    }
    const uint64_t fileSize = uint64_t(file.size());
    if (fileSize < dataOffset)
        return false;
    const uint64_t available = fileSize - dataOffset;
    constexpr uint32_t kRgb = 0, kBitFields = 3, kAlphaBitFields = 6;
    if (compression == kRgb || compression == kBitFields || compression == kAlphaBitFields) {
        // Rows padded to 4 bytes; at most 2^47 bytes a row, so no overflow,
        // and the rows are compared by division.
        const uint64_t row = (width * bits + 31) / 32 * 4;
        return height == 0 || row <= available / height;
    }
    return imageSize <= available;
}

// Qt's JPEG reader fills a picture cut short with grey and still succeeds. A
// whole JPEG has its end-of-image marker (FF D9) after its last scan header
// (FF DA); entropy-coded data never holds either pair, bytes 0xFF in it being
// followed by 0x00 or a restart marker.
bool jpegIsWhole(QFile &file)
{
    if (!file.seek(0))
        return false;
    int64_t pos = 0, lastScan = -1, lastEnd = -1;
    bool afterFF = false;
    while (true) {
        const QByteArray chunk = file.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        for (char c : chunk) {
            const auto u = static_cast<unsigned char>(c);
            if (afterFF && u == 0xDA)
                lastScan = pos;
            else if (afterFF && u == 0xD9)
                lastEnd = pos;
            afterFF = u == 0xFF;
            ++pos;
        }
    }
    return lastEnd > lastScan;
}

// The picture Qt's GIF reader makes for the first frame: the logical screen,
// grown to hold the frame where the frame reaches beyond it (or where the
// screen is 0). The reader's own size() can name much less than it then
// allocates, so the header is read here. False for a file that ends, or
// holds something else, before its first frame.
bool gifCanvas(QFile &file, QSize &canvas)
{
    if (!file.seek(0))
        return false;
    const QByteArray head = file.read(13);
    if (head.size() < 13)
        return false;
    const auto *b = reinterpret_cast<const unsigned char *>(head.constData());
    const uint32_t screenWidth = le16(b + 6);
    const uint32_t screenHeight = le16(b + 8);
    qint64 pos = 13;
    if (b[10] & 0x80)
        pos += 3 * (2 << (b[10] & 7));   // the global colour table
    for (;;) {
        char tag = 0;
        if (!file.seek(pos) || !file.getChar(&tag))
            return false;
        if (static_cast<unsigned char>(tag) == 0x2C) {
            const QByteArray frame = file.read(8);
            if (frame.size() < 8)
                return false;
            const auto *f = reinterpret_cast<const unsigned char *>(frame.constData());
            canvas = QSize(int(std::max(screenWidth, le16(f) + le16(f + 4))),
                           int(std::max(screenHeight, le16(f + 2) + le16(f + 6))));
            return true;
        }
        if (static_cast<unsigned char>(tag) != 0x21)
            return false;
        // An extension: its label, then sub-blocks up to one of length 0.
        pos += 2;
        for (;;) {
            char length = 0;
            if (!file.seek(pos) || !file.getChar(&length))
                return false;
            pos += 1 + static_cast<unsigned char>(length);
            if (length == 0)
                break;
        }
    }
}

// What a picture file may hold besides its pixels: headers, palettes,
// metadata.
constexpr uint64_t kHeaderAllowance = 1024 * 1024;

// The formats a boot logo may have: those whose header tells, before
// anything is decoded, how large a picture the reader will make.
bool isKnownFormat(const QByteArray &format)
{
    return format == "bmp" || format == "png" || format == "jpeg" || format == "gif";
}

} // namespace

bool JxPicture::Load(const std::wstring &path)
{
    return load(path, false, 0, 0);
}

bool JxPicture::Load(const std::wstring &path, uint32_t width, uint32_t height)
{
    return load(path, true, width, height);
}

bool JxPicture::load(const std::wstring &path, bool sized, uint32_t width, uint32_t height)
{
    m_valid = false;
    m_sizeDiffers = false;
    m_width = m_height = 0;
    m_format.clear();
    m_error.clear();
    m_image.reset();

    // A picked name can be a named pipe: opened without blocking, and only
    // a regular file is read.
    int fd = -1;
    if (OpenRegularFile(WideToUtf8(path), fd) != RC_OK) {
        m_error = L"the file cannot be opened or is no regular file";
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        m_error = file.errorString().toStdWString();
        return false;
    }
    QByteArray format;
    QSize declared;
    {
        // Format and size come from the header alone.
        QImageReader probe(&file);
        probe.setDecideFormatFromContent(true);
        format = probe.format().toLower();
        if (!isKnownFormat(format)) {
            m_error = L"unknown picture format";
            return false;
        }
        declared = probe.size();
    }
    if (format == "gif" && !gifCanvas(file, declared)) {
        m_error = L"the picture's data ends early";
        return false;
    }
    if (!declared.isValid() || declared.isEmpty()) {
        m_error = L"the picture's size cannot be read";
        return false;
    }
    if (sized && (uint32_t(declared.width()) != width || uint32_t(declared.height()) != height)) {
        m_sizeDiffers = true;
        m_error = QStringLiteral("the picture is %1 x %2").arg(declared.width()).arg(declared.height()).toStdWString();
        return false;
    }
    const uint64_t pixels = uint64_t(declared.width()) * uint64_t(declared.height());
    if (pixels > kMaxPixels) {
        m_error = L"the picture is too large";
        return false;
    }
    // No encoding of such a picture takes more than 8 bytes a pixel (16-bit
    // RGBA stored raw) and some headers: a larger file is not this picture
    // alone, and is not read through (nor sent whole to the processor).
    if (uint64_t(file.size()) > pixels * 8 + kHeaderAllowance) {
        m_error = L"the file is larger than its picture can be";
        return false;
    }
    // A file cut short is refused before it is decoded (the readers would
    // decode it anyway).
    const bool whole = format == "bmp" ? bmpIsWhole(file) : format == "jpeg" || format == "jpg" ? jpegIsWhole(file) : true;
    if (!whole) {
        m_error = L"the picture's data ends early";
        return false;
    }
    auto image = std::make_shared<QImage>();
    if (!file.seek(0)) {
        m_error = file.errorString().toStdWString();
        return false;
    }
    QImageReader reader(&file, format);
    if (!reader.read(image.get()) || image->isNull()) {
        m_error = reader.errorString().toStdWString();
        if (m_error.empty())
            m_error = L"the picture cannot be read";
        return false;
    }
    // A header can claim one size and the data give another.
    if (image->size() != declared) {
        m_sizeDiffers = sized;
        m_error = L"the picture's data does not match its header";
        return false;
    }
    m_valid = true;
    m_width = static_cast<uint32_t>(image->width());
    m_height = static_cast<uint32_t>(image->height());
    m_format = format.toStdString();
    m_image = std::move(image);
    return true;
}
