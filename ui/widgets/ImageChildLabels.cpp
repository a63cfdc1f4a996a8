/*
 * Holds an owner's optional icon and text labels and places them from coordinates given in the
 * owner's parent by subtracting the owner's m_x and m_y. Every operation skips a label that is
 * null.
 */
#include "ui/widgets/ImageChildLabels.h"

#include <QLabel>
#include <QPixmap>

const char kImageButtonDefaultStyle[] =
    "QPushButton {border-width: 0px;border-color: #0c5194;border-style: solid;border-radius: 3;opacity: 1;}";

ImageChildLabels::~ImageChildLabels()
{
    delete text;
    delete icon;
}

// Operations on a label the kind does not have do nothing.
void ImageChildLabels::setText(const QString &value)
{
    if (text)
        text->setText(value);
}

void ImageChildLabels::setGeometries(int iconX, int iconY, int iconW, int iconH, int textX, int textY, int textW,
                                     int textH)
{
    setIconGeometry(iconX, iconY, iconW, iconH);
    if (text)
        text->setGeometry(textX - m_x, textY - m_y, textW, textH);
}

void ImageChildLabels::setIconGeometry(int x, int y, int w, int h)
{
    if (!icon)
        return;
    // Example: with the owner at x 100, an icon given at x 110 lands at 10 inside the owner.
    icon->move(x - m_x, y - m_y);
    icon->setFixedSize(w, h);
}

void ImageChildLabels::setPixmap(const QPixmap &pixmap)
{
    if (icon)
        icon->setPixmap(pixmap);
}
