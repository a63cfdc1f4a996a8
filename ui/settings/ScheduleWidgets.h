#pragma once
// Pieces the schedule forms share: their image buttons, laid out in the
// parent's coordinates, and their separator lines.

#include "ui/widgets/QImageButton.h"

#include <QFrame>
#include <QPixmap>
#include <QRect>
#include <QString>

// An icon-and-text image button (kind 0, default style); no text when text
// is empty.
inline QImageButton *ScheduleImageButton(QWidget *parent, const QRect &button, const QRect &icon, const QRect &text,
                                         const char *picture, const QString &label)
{
    auto *b = new QImageButton(button.x(), button.y(), button.width(), button.height(), false, 0, parent);
    b->setGeometries(icon.x(), icon.y(), icon.width(), icon.height(), text.x(), text.y(), text.width(),
                     text.height());
    b->setPixmap(QPixmap(QString::fromUtf8(picture)));
    b->setText(label);
    return b;
}

// A one-pixel separator; vertical when it is higher than wide.
inline QFrame *ScheduleLine(QWidget *parent, const QRect &geometry)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(geometry.height() > geometry.width() ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: #cccccc;"));
    line->setGeometry(geometry);
    return line;
}
