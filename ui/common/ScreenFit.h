#pragma once
// Where windows go on the operator's screen, which may be as small as a
// 1366 x 768 laptop at an event: the room a screen has for windows, the
// client size that fits it, and a position centred over another window yet
// inside that room.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The window manager's title bar (and thin borders) around a window's client
// area. It is known only once a window is on the screen, so placement and
// sizing reckon with the tallest common one (some desktops draw 37 px).
constexpr int kTitleBarAllowance = 40;
constexpr int kBorderAllowance = 0;

// The available geometry (panels left out) of the screen that shows near, or
// of the primary screen when near is null or not shown yet.
QRect UsableArea(const QWidget *near);

// The largest client size not bigger than wanted whose window, title bar
// included, fits area.
QSize FitClientSize(const QSize &wanted, const QRect &area);

// Top-left corner of a window frame of frameSize centred over over and moved
// inside area as far as it fits (the top-left corner wins when it is larger).
QPoint CentredInside(const QSize &frameSize, const QRect &over, const QRect &area);
