/*
 * A QLabel that turns blue under the hovering mouse and emits clicked when the left button is
 * released over it.
 */
#include "ui/widgets/MyClickLabel.h"

#include <QMouseEvent>

MyClickLabel::MyClickLabel(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("labelClick"));
    setStyleSheet(QStringLiteral("QLabel:hover{color:blue;}"));
}

void MyClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}
