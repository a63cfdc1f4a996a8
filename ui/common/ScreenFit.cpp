/*
 * Works out where top-level windows go and how big they may be. It finds the usable area of a
 * screen, caps a client size to that area less a title-bar allowance, and centres a frame over
 * another rectangle while keeping it inside the area. Frame margins come from the window system
 * once it has reported them, and are estimated before that. ExpectedFrame and MoveFrameTo both use
 * PlacedByClientArea, so they must be given the same margins, usually from FrameAllowance.
 * StandingFrame treats a requested maximise or full-screen state as already applied.
 */
#include "ui/common/ScreenFit.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

QRect UsableArea(const QWidget *near)
{
    const QScreen *screen = nullptr;
    // windowHandle() is null until the native window exists, so a widget not yet shown falls back
    // to the primary screen.
    if (near && near->window()->windowHandle())
        screen = near->window()->windowHandle()->screen();
    if (!screen)
        screen = QApplication::primaryScreen();
    // With no screen at all the area is an empty rect, which FitClientSize and CentredInside treat
    // as no limit.
    return screen ? screen->availableGeometry() : QRect();
}

QSize FitClientSize(const QSize &wanted, const QRect &area)
{
    if (area.isEmpty())
        return wanted;
    // Example: a 1366 x 768 area with allowances 40 and 0 gives a room of 1366 x 728, so a wanted
    // 1400 x 900 becomes 1366 x 728.
    const QSize room(area.width() - 2 * kBorderAllowance, area.height() - kTitleBarAllowance - kBorderAllowance);
    // expandedTo keeps the room at least 1 x 1, so a tiny area never yields a zero or negative
    // size.
    return wanted.boundedTo(room.expandedTo(QSize(1, 1)));
}

QPoint CentredInside(const QSize &frameSize, const QRect &over, const QRect &area)
{
    // Integer division: an over 100 wide and a frame 51 wide put the frame 24 px in from over's
    // left edge.
    QPoint topLeft(over.x() + (over.width() - frameSize.width()) / 2, over.y() + (over.height() - frameSize.height()) / 2);
    if (area.isEmpty())
        return topLeft;
    // right() is left + width - 1, hence the + 1. max is applied after min, so the left edge wins
    // for a frame wider than the area. Example: area 0..1365, frame 400 wide, x 1200 becomes
    // min(1200, 966) = 966.
    topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - frameSize.width())));
    topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - frameSize.height())));
    return topLeft;
}

const QWidget *PlacementAnchor(const QWidget *window)
{
    // The first visible QMainWindow in topLevelWidgets() order wins.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && qobject_cast<QMainWindow *>(top))
            return top;
    const QWidget *active = QApplication::activeWindow();
    return active != window ? active : nullptr;
}

bool FrameKnown(const QWidget *window)
{
    if (!window->windowHandle())
        return false;
    const QMargins margins = window->windowHandle()->frameMargins();
    // All-zero margins also count as unknown, so a frame of zero width is never known.
    return !margins.isNull() && margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0 &&
           margins.bottom() >= 0;
}

namespace {

// Qt places window's client area where it is moved to (see MoveFrameTo).
bool PlacedByClientArea(const QWidget *window)
{
    // A window without a native window yet takes its position as its frame's. Only a created
    // window whose frame is unknown is placed by its client area.
    return window->testAttribute(Qt::WA_WState_Created) && !FrameKnown(window);
}

} // namespace

QMargins FrameAllowance(const QWidget *window, const QWidget *like)
{
    if (FrameKnown(window))
        return window->windowHandle()->frameMargins();
    // Frameless windows and popups get no margins at all.
    const bool decorated = !(window->windowFlags() & Qt::FramelessWindowHint) && window->windowType() != Qt::Popup;
    if (!decorated)
        return QMargins();
    // A borrowed frame with no title bar (top 0) is passed over for the allowance.
    if (like && FrameKnown(like) && like->windowHandle()->frameMargins().top() > 0)
        return like->windowHandle()->frameMargins();
    return QMargins(kBorderAllowance, kTitleBarAllowance, kBorderAllowance, kBorderAllowance);
}

QRect ExpectedFrame(const QWidget *window, const QMargins &margins)
{
    if (FrameKnown(window))
        return window->frameGeometry();
    // Example: margins top 40 and left 0, and a created window at (100, 140), give a frame whose
    // top-left is (100, 100) and which is 40 px taller.
    const QPoint topLeft = PlacedByClientArea(window) ? window->pos() - QPoint(margins.left(), margins.top())
                                                      : window->pos();
    return QRect(topLeft, window->size().grownBy(margins));
}

void MoveFrameTo(QWidget *window, const QPoint &topLeft, const QMargins &margins)
{
    // The inverse of ExpectedFrame's shift, so moving to ExpectedFrame's top-left leaves the
    // window where it is.
    window->move(PlacedByClientArea(window) ? topLeft + QPoint(margins.left(), margins.top()) : topLeft);
}

QRect StandingFrame(const QWidget *window)
{
    // windowState() is the requested state, so this holds before the window manager has resized
    // the window.
    if (window->isWindow() && (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QScreen *screen = window->windowHandle() ? window->windowHandle()->screen() : nullptr;
        if (!screen)
            screen = QApplication::primaryScreen();
        if (screen)
            return window->windowState() & Qt::WindowFullScreen ? screen->geometry() : screen->availableGeometry();
    }
    // Without a known frame this is only the client area, with no title bar.
    return FrameKnown(window) ? window->frameGeometry() : window->geometry();
}
