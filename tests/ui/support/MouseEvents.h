#pragma once
// Mouse input as the operator's hand makes it, for the window tests: a press,
// moves with the button held and a release (a held button is only in events
// made by hand), and a right click delivered to the child under the pointer.

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

namespace mouse {

inline void press(QWidget *w, const QPoint &p)
{
    QMouseEvent e(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void dragTo(QWidget *w, const QPoint &p)
{
    QMouseEvent e(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void release(QWidget *w, const QPoint &p)
{
    QMouseEvent e(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A right click at a point of widget, delivered to the child under it.
inline void rightClick(QWidget *widget, const QPoint &at)
{
    QWidget *target = widget->childAt(at);
    if (!target)
        target = widget;
    const QPoint local = target->mapFrom(widget, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
    QApplication::sendEvent(target, &event);
}

} // namespace mouse
