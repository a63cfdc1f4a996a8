#pragma once
// A label made of a separate icon label and text label (both scaling), placed
// like those of QImageButton.

#include "ui/widgets/ImageChildLabels.h"

#include <QLabel>

class QImageLabel : public QLabel
{
    Q_OBJECT

public:
    QImageLabel(int x, int y, int w, int h, bool noStyle, QWidget *parent = nullptr);
    ~QImageLabel() override;

    void setText(const QString &text);
    void setGeometries(int iconX, int iconY, int iconW, int iconH, int textX, int textY, int textW, int textH);
    void setIconGeometry(int x, int y, int w, int h);
    void setPixmap(const QPixmap &pixmap);

    QLabel *textLabel() const { return m_labels.text; }
    QLabel *iconLabel() const { return m_labels.icon; }

private:
    ImageChildLabels m_labels;
};
