/*
 * A label drawing an icon label and a text label as its children. The constructor's origin is kept
 * in m_labels, and every setter forwards there, as QImageButton does.
 */
#include "ui/widgets/QImageLabel.h"

QImageLabel::QImageLabel(int x, int y, int w, int h, bool noStyle, QWidget *parent)
    : QLabel(parent), m_labels(x, y)
{
    setGeometry(x, y, w, h);
    if (!noStyle)
        setStyleSheet(QString::fromLatin1(kImageButtonDefaultStyle));
    m_labels.text = new QLabel(this);
    m_labels.text->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // Unlike the text label of a QImageButton, this one scales its contents.
    m_labels.text->setScaledContents(true);
    m_labels.icon = new QLabel(this);
    m_labels.icon->setScaledContents(true);
}

QImageLabel::~QImageLabel() = default;

void QImageLabel::setText(const QString &text) { m_labels.setText(text); }

void QImageLabel::setGeometries(int iconX, int iconY, int iconW, int iconH, int textX, int textY, int textW,
                                int textH)
{
    m_labels.setGeometries(iconX, iconY, iconW, iconH, textX, textY, textW, textH);
}

void QImageLabel::setIconGeometry(int x, int y, int w, int h) { m_labels.setIconGeometry(x, y, w, h); }

void QImageLabel::setPixmap(const QPixmap &pixmap) { m_labels.setPixmap(pixmap); }
