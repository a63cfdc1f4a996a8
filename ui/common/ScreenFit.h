#pragma once
// Where windows go on the operator's screen, which may be as small as a
// 1366 x 768 laptop at an event: the room a screen has for windows, the
// client size that fits it, and a position centred over another window yet
// inside that room.

#include <QMargins>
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

// The window a dialog opens over: the main window where it is shown, else
// the active window (never the dialog itself); null when there is none.
const QWidget *PlacementAnchor(const QWidget *window);

// Whether the window manager has told window's frame. Qt reads a frame
// once, as the manager takes the window in; read while the manager was
// still sizing the frame, a margin comes out negative (a frame smaller than
// its window) and stays so: such a frame is not known.
bool FrameKnown(const QWidget *window);

// The frame the window manager adds around window: what it has told
// already; else, for a decorated window (one not mapped yet has told
// nothing), the frame of like (a window the same manager framed, such as
// the main window), or the common title bar above.
QMargins FrameAllowance(const QWidget *window, const QWidget *like = nullptr);

// Where window's frame stands, or will once the window manager frames it
// with margins (FrameAllowance).
QRect ExpectedFrame(const QWidget *window, const QMargins &margins);

// Moves window so that its frame - of margins, where the window manager has
// not told its own - has its top-left corner at topLeft. (Qt takes the
// position of a window whose frame it does not know yet as the position of
// its client area, which the manager then frames around it.)
void MoveFrameTo(QWidget *window, const QPoint &topLeft, const QMargins &margins);

// Where window stands on the screen, frame included. A maximised window
// fills its screen's usable area (a full-screen one its screen) from the
// moment it is told to: the window manager applies that later, and until
// then the window still has the geometry it had before.
QRect StandingFrame(const QWidget *window);
