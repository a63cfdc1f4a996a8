#include "ui/common/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

QRect UsableArea(const QWidget *near)
{
    const QScreen *screen = nullptr;
    if (near && near->window()->windowHandle())
        screen = near->window()->windowHandle()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize FitClientSize(const QSize &wanted, const QRect &area)
{
    if (area.isEmpty())
        return wanted;
    const QSize room(area.width() - 2 * kBorderAllowance, area.height() - kTitleBarAllowance - kBorderAllowance);
    return wanted.boundedTo(room.expandedTo(QSize(1, 1)));
}

QPoint CentredInside(const QSize &frameSize, const QRect &over, const QRect &area)
{
    QPoint topLeft(over.x() + (over.width() - frameSize.width()) / 2, over.y() + (over.height() - frameSize.height()) / 2);
    if (area.isEmpty())
        return topLeft;
    topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - frameSize.width())));
    topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - frameSize.height())));
    return topLeft;
}
