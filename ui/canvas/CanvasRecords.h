#pragma once
// Display records of the LED canvas, shared with the user-mode preview
// painter: one WinShow_Info per window (its text part WinText_Info) and one
// OutShow_Info per output area. Plain values: copied, assigned and destroyed
// as such.

#include <QColor>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QString>

#include <array>

// Number of handle points of a window: 0..7 round the rectangle (see
// CanvasGeometry.h), 8 the rotation point above the top edge.
constexpr int kHandlePointCount = 9;
using HandlePoints = std::array<QPoint, kHandlePointCount>;

// Text part of a window record; copied whole into the text painters.
struct WinText_Info
{
    QString sourceText;      // source or crop display name
    QString resolutionText;  // "1920x1080@60Hz" or "无信号"
    QString cropText;        // "截取参数：[x,y] w xh" for a window showing a crop, else empty
    QString labelText;       // "[x,y] wxh" of the window in LED pixels
    bool black = false;      // black screen on
    bool freeze = false;     // freeze frame on
    bool lock = false;       // locked against mouse editing
    bool active = false;     // window open; inactive records are neither drawn nor hit
    QString hotBackupText;   // "热备份: " + source name, or empty
};

// Display record of one window.
struct WinShow_Info
{
    int number = 0;          // running number: record count + 1 when added
    int index = 0;           // position in the processor's window list: palette colour and icon
    bool selected = false;
    QString name;            // shown in the title bar
    QRect original_Rect;     // LED pixels
    QRect show_Rect;         // canvas pixels
    QColor colour;           // given when added; kept, not painted
    HandlePoints handlePoints{};
    QPolygon outline;        // top-left, top-right, bottom-right, bottom-left, top-left
    int angle = 0;           // degrees; the centred name is turned by it
    int mirror = 0;          // text block: 0 none, 1 left-right, 2 top-bottom, 3 both
    WinText_Info texts;
};

// One output area of the LED screen, in LED pixels.
struct OutShow_Info
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    QString name;
};
