/*
 * Turns one window of a mode's parameter record into the texts the canvas shows: fill looks up the
 * window's source through the mode, names it or its crop, and copies the window's flags and
 * hot-backup name into the caller's record.
 */
#include "ui/canvas/WindowTexts.h"

#include "ui/texts/SourceDisplayName.h"

#include "JxCore/Records/JxKYRParameter.h"

namespace WindowTexts {

namespace {

// A custom name first, for every type; the group rule without one.
QString sourceNameAt(const JxKYRModeParas &mode, uint16_t position)
{
    return SourceDisplayName(mode.m_vecSource, position, SourceNameRule::CustomNameFirst);
}

} // namespace

int fill(WinText_Info &t, const JxKYRModeParas &mode, int index, const QString &label)
{
    int resolved = -1;
    uint16_t sourceId = 0, cropIndex = 0, position = 0;
    bool isCrop = false;
    // Both lookups must succeed for the source to count; otherwise the source and crop texts keep
    // what the record already held.
    if (mode.ResolveWindowSource(static_cast<uint16_t>(index), sourceId, isCrop, cropIndex) == 0 &&
        mode.FindSourceIndex(sourceId, position)) {
        resolved = position;
        t.sourceText = sourceNameAt(mode, position);
        if (isCrop) {
            const JxKYRCrop &c = *mode.GetCrop(cropIndex);
            // A crop's custom name comes first; without one, DefaultCropName builds it from the
            // source's name and the crop's id.
            t.sourceText = c.Crop_CustName.empty() ? DefaultCropName(t.sourceText, c.SourceCrop_ID)
                                                   : QString::fromStdWString(c.Crop_CustName);
            t.cropText = QStringLiteral("截取参数：[%1,%2] %3 x%4").arg(c.Crop_X).arg(c.Crop_Y).arg(c.Crop_W).arg(c.Crop_H);
        } else {
            t.cropText.clear();
        }
    }

    const JxKYRWindow &w = *mode.GetWindow(static_cast<std::size_t>(index));
    t.labelText = label;
    t.black = w.Window_BlackScreen;
    t.freeze = w.Window_StaticFrame;
    if (w.Window_HotSpare == 0) {
        t.hotBackupText.clear();
    } else {
        uint16_t backup = 0;
        // Window_HotSpare holds a source id plus one, 0 meaning none: 3 looks up id 2, and an id
        // not found leaves the old text.
        if (mode.FindSourceIndex(static_cast<uint16_t>(w.Window_HotSpare - 1), backup))
            t.hotBackupText = QStringLiteral("热备份: ") + sourceNameAt(mode, backup);
    }
    return resolved;
}

QString windowName(const JxKYRWindow &window, int index)
{
    if (!window.Window_CustName.empty())
        return QString::fromStdWString(window.Window_CustName);
    return QStringLiteral("画面") + QString::number(index + 1);
}

} // namespace WindowTexts
