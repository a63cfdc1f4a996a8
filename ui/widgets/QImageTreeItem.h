#pragma once
// One row of the source tree: icon, name and a smaller info line.

#include <QLabel>

class QImageTreeItem : public QLabel
{
    Q_OBJECT

public:
    QImageTreeItem(int x, int y, int w, int h, bool noStyle, QWidget *parent = nullptr);
    ~QImageTreeItem() override;

    // normal false greys the info out (a source without signal). Texts and
    // looks the row shows already are left as they are.
    void setTexts(const QString &name, const QString &info, bool normal);
    // Coordinates in the parent's system, made relative to this item.
    void setNameGeometry(int x, int y, int w, int h);
    void setInfoGeometry(int x, int y, int w, int h);
    void setIconGeometry(int x, int y, int w, int h);
    void setPixmap(const QPixmap &pixmap);
    // The picture at path (a resource) as the icon, read only when the row
    // does not show it already; an empty path leaves no icon.
    void setIconPath(const QString &path);

    QLabel *nameLabel() const { return m_pName; }
    QLabel *infoLabel() const { return m_pInfo; }
    QLabel *iconLabel() const { return m_pIcon; }

private:
    QLabel *m_pName;
    QLabel *m_pInfo;
    QLabel *m_pIcon;
    QString m_iconPath;
    int m_x;
    int m_y;
};
