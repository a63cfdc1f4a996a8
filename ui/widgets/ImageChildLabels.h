#pragma once
// The icon and text labels of the image buttons and labels. Their geometry is
// given in the coordinate system of the owner's parent (where the owner's own
// x and y were given), so a window can lay out a row of such buttons by hand.

#include <QString>

class QLabel;
class QPixmap;
class QWidget;

// Applied to the image buttons and labels unless they are made with noStyle.
extern const char kImageButtonDefaultStyle[];

class ImageChildLabels
{
public:
    ImageChildLabels(int x, int y) : m_x(x), m_y(y) {}
    ImageChildLabels(const ImageChildLabels &) = delete;
    ImageChildLabels &operator=(const ImageChildLabels &) = delete;
    // The labels are children of the owner; the text label goes first.
    ~ImageChildLabels();

    void setText(const QString &text);
    void setGeometries(int iconX, int iconY, int iconW, int iconH, int textX, int textY, int textW, int textH);
    void setIconGeometry(int x, int y, int w, int h);
    void setPixmap(const QPixmap &pixmap);

    QLabel *text = nullptr;   // none for kinds without a text
    QLabel *icon = nullptr;   // none for kinds without an icon
    int m_x;
    int m_y;
};
