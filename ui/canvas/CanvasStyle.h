#pragma once
// Colours, fonts and icons of the LED canvas, shared with the preview painter.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

#include <array>

namespace CanvasStyle {

// Window fill by window index; indexes 0..5 have a colour, every other index
// is black. Drawn with alpha 100.
constexpr std::array<const char *, 6> kWindowPalette = {"#9489F2", "#39A9CB", "#83E1EB",
                                                       "#EBA83A", "#FF96AD", "#A4EFCB"};
constexpr int kWindowAlpha = 100;

// The fill colour (alpha included) of a window index.
QColor windowFill(int index);

// Icons, in the order of the canvas's icon table.
enum Icon {
    IconWindow1, IconWindow2, IconWindow3, IconWindow4, IconWindow5, IconWindow6,
    IconSettings, IconEdit, IconFullScreen, IconClose, IconLocked, IconUnlocked,
    IconFreeze, IconBlack,
    IconCount
};

// Resource path of an icon (":/Qss/KYR ICO/...").
QString iconPath(Icon icon);

// Every icon loaded and scaled to `side` x `side` keeping its aspect ratio; a
// missing resource gives a null pixmap, which draws nothing.
std::array<QPixmap, IconCount> loadIcons(int side);

// "Microsoft YaHei" 10 point, normal, weight 50: title bar and text block.
QFont titleFont();
// "Microsoft YaHei" 13 point, absolute letter spacing 0: the centred name.
QFont nameFont();
// "Microsoft YaHei" 13 point, normal, weight 50: window numbers and simple names.
QFont numberFont();

// Frame colours.
inline QColor selectedFrameColour() { return QColor(QStringLiteral("#52C417")); }
inline QColor frameColour() { return QColor(QStringLiteral("#CCCCCC")); }

} // namespace CanvasStyle
