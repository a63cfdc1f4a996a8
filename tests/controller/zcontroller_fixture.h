#pragma once
// Shared set-up of the fourth-family controller tests: a controller of the
// shipped model KYR-T32 (device type 27730: 8 sources of types
// 2 2 3 3 4 8 1 5, 2 outputs, 16 windows, 32 crops, 32 user modes, LED
// 1920 x 1080 fits its first splice range) and register images written out
// as rows of hand-worked hex.

#include "JxCore/JxZController.h"
#include "JxCore/Records/JxKYRDeviceList.h"

#include "support/TestSupport.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace zfixture {

constexpr uint16_t kT32Type = 27730;

// The catalogue and model files shipped in Configuration/.
inline bool loadShippedCatalogue()
{
    const std::string dir = testsupport::sourcePath("");
    return InitDeviceCatalog(std::wstring(dir.begin(), dir.end()));
}

inline std::unique_ptr<JxZController> t32Controller(bool connect = false)
{
    return std::make_unique<JxZController>(kT32Type, 0, connect);
}

// One row of a register image: bytes from a register address on.
struct Row
{
    uint32_t address;
    const char *bytes;
};

// An image of [start, start + length) filled with `fill`, then the rows (each
// must lie inside the image).
inline std::vector<uint8_t> image(uint32_t start, uint32_t length, uint8_t fill, const std::vector<Row> &rows)
{
    std::vector<uint8_t> out(length, fill);
    for (const Row &r : rows) {
        const std::vector<uint8_t> bytes = testsupport::hex(r.bytes);
        for (size_t i = 0; i < bytes.size(); ++i)
            out.at(r.address - start + i) = bytes[i];
    }
    return out;
}

// "register 0x8FA: expected AA, got BB" for the first difference, else "".
inline QString firstDifference(uint32_t start, const std::vector<uint8_t> &expected, const std::vector<uint8_t> &got)
{
    if (expected.size() != got.size())
        return QString("sizes differ: %1 and %2").arg(expected.size()).arg(got.size());
    for (size_t i = 0; i < got.size(); ++i)
        if (expected[i] != got[i])
            return QString("register 0x%1: expected %2, got %3")
                .arg(start + i, 0, 16)
                .arg(expected[i], 2, 16, QChar('0'))
                .arg(got[i], 2, 16, QChar('0'));
    return QString();
}

// Window w in one line: open state, source (crop marked c), rectangle,
// signal shown, flags, sound, level.
inline QString window(const JxKYRModeParas &p, size_t w)
{
    const JxKYRWindow &x = *p.m_vecWindow.at(w);
    return QString("s%1 %2%3 %4,%5 %6x%7 sig %8x%9@%10 t%11 r%12 h%13 %14%15 v%16%17 L%18")
        .arg(x.Window_Status)
        .arg(x.Window_CropStatus ? "c" : "")
        .arg(x.Window_Source)
        .arg(x.Window_X)
        .arg(x.Window_Y)
        .arg(x.Window_W)
        .arg(x.Window_H)
        .arg(x.Window_SourceW)
        .arg(x.Window_SourceH)
        .arg(x.Window_SourceFreq)
        .arg(x.Window_Transparent)
        .arg(x.Window_Rotation)
        .arg(x.Window_HotSpare)
        .arg(x.Window_BlackScreen ? "B" : "-")
        .arg(x.Window_StaticFrame ? "F" : "-")
        .arg(x.Window_AudioVolume)
        .arg(x.Window_AudioStatus ? "+" : "")
        .arg(x.Window_Level);
}

inline QString crop(const JxKYRModeParas &p, size_t c)
{
    const JxKYRCrop &x = *p.m_vecCrop.at(c);
    return QString("%1 id%2 src%3 %4,%5 %6x%7")
        .arg(x.Crop_Status ? "on" : "off")
        .arg(x.SourceCrop_ID)
        .arg(x.Source_ID)
        .arg(x.Crop_X)
        .arg(x.Crop_Y)
        .arg(x.Crop_W)
        .arg(x.Crop_H);
}

inline QString source(const JxKYRModeParas &p, size_t s)
{
    const JxKYRSource &x = *p.m_vecSource.at(s);
    return QString("id%1 edid %2x%3@%4 live %5x%6@%7")
        .arg(x.Source_ID)
        .arg(x.Source_EDIDW)
        .arg(x.Source_EDIDH)
        .arg(x.Source_EDIDFreq)
        .arg(x.Signal_W)
        .arg(x.Signal_H)
        .arg(x.Signal_Freq);
}

} // namespace zfixture
