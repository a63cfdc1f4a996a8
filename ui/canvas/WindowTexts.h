#pragma once
// The texts of a window's display record as the canvas and the user-mode
// preview build them from a parameter record.

#include "ui/canvas/CanvasRecords.h"

#include <QString>

class JxKYRModeParas;
class JxKYRWindow;

namespace WindowTexts {

// Fills the texts of window `index` of mode (which must be a window of it):
// the source name (a crop's name for a window that shows a crop) and the
// crop text, the label, the black-screen and freeze flags and the hot-backup
// text. A window whose source cannot be resolved keeps its source and crop
// texts, a hot-backup source that is not found its hot-backup text. Returns
// the source's position in the source list, -1 when it was not resolved.
int fill(WinText_Info &texts, const JxKYRModeParas &mode, int index, const QString &label);

// The window's custom name, else "画面<index + 1>".
QString windowName(const JxKYRWindow &window, int index);

} // namespace WindowTexts
