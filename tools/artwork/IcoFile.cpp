/*
 * Packs a list of square images into a Windows icon container whose entries are PNG streams. Each
 * image is checked and encoded to PNG in memory first, so any failure returns an empty array
 * before any header byte is written. Then the 6-byte header, one 16-byte directory entry per image
 * and the PNG data follow, in the same image order, with each entry's offset counted from the
 * start of the file.
 */
#include "IcoFile.h"

#include <QBuffer>

namespace {

// Little-endian writers: putU16 emits the low byte first, and putU32 emits the low half first, so
// 0x12345678 becomes 78 56 34 12.
void putU8(QByteArray &out, int v) { out.append(char(v & 0xFF)); }
void putU16(QByteArray &out, int v)
{
    putU8(out, v);
    putU8(out, v >> 8);
}
void putU32(QByteArray &out, quint32 v)
{
    putU16(out, int(v & 0xFFFF));
    putU16(out, int(v >> 16));
}

}  // namespace

QByteArray icoFile(const std::vector<QImage> &images)
{
    std::vector<QByteArray> pngs;
    for (const QImage &image : images) {
        // An entry stores its side in one byte, 1 to 255, with 0 standing for 256, so wider images
        // have no encoding.
        if (image.isNull() || image.width() != image.height() || image.width() > 256)
            return {};
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Every entry below declares 32 bits per pixel, so each image is converted to ARGB32
        // before it is encoded.
        if (!image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG"))
            return {};
        pngs.push_back(png);
    }

    // ICONDIR (6 bytes), one ICONDIRENTRY (16 bytes) per image, then the data;
    // all little-endian.
    QByteArray out;
    putU16(out, 0);  // reserved
    putU16(out, 1);  // type: icon
    putU16(out, int(images.size()));
    // The data starts right after the directory: with three images the first PNG sits at 6 + 48 =
    // 54, and the second at 54 plus the first PNG's size.
    quint32 offset = quint32(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int side = images[i].width();
        putU8(out, side == 256 ? 0 : side);  // 0 means 256
        putU8(out, side == 256 ? 0 : side);
        putU8(out, 0);   // no palette
        putU8(out, 0);   // reserved
        putU16(out, 1);  // colour planes
        putU16(out, 32); // bits per pixel
        putU32(out, quint32(pngs[i].size()));
        putU32(out, offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray &png : pngs)
        out.append(png);
    return out;
}
