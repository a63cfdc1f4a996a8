#pragma once
// Counts the paint events a widget handles (and the mouse moves it is
// given): a repaint a benchmark times rests on the paint events the widget
// took meanwhile, so a widget that is not shown, or a grab that painted
// nothing, is not timed as a repaint.
// Header only: every .cpp of this folder becomes a program of its own.

#include <QEvent>
#include <QObject>

namespace bench {

class PaintCounter : public QObject
{
public:
    PaintCounter() = default;
    explicit PaintCounter(QObject *widget) { widget->installEventFilter(this); }

    int count = 0;
    int moves = 0;

    bool eventFilter(QObject *, QEvent *e) override
    {
        count += e->type() == QEvent::Paint;
        moves += e->type() == QEvent::MouseMove;
        return false;
    }
};

} // namespace bench
