/*
 * A tree row built from three child labels: name, info and icon. Its geometry setters take the
 * parent's coordinates and subtract the origin stored at construction. setTexts and setIconPath
 * compare against what the row already shows, so repeated refreshes skip restyling and rereading
 * pictures. setPixmap forgets the path, so the next setIconPath reads again.
 */
#include "ui/widgets/QImageTreeItem.h"

#include "ui/widgets/ImageChildLabels.h"

QImageTreeItem::QImageTreeItem(int x, int y, int w, int h, bool noStyle, QWidget *parent)
    : QLabel(parent), m_pName(new QLabel(this)), m_pInfo(new QLabel(this)), m_pIcon(new QLabel(this)), m_x(x), m_y(y)
{
    setGeometry(x, y, w, h);
    if (!noStyle)
        setStyleSheet(QString::fromLatin1(kImageButtonDefaultStyle));
    m_pName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pInfo->setStyleSheet(QStringLiteral(
        "QLabel {  font-size: 10px;font-family: Microsoft YaHei, Microsoft YaHei-Regular;font-weight: 400;color: #333333;}"));
    m_pIcon->setScaledContents(true);
}

QImageTreeItem::~QImageTreeItem() = default;

namespace {

// A style sheet set again, even the same, is parsed and applied anew.
void SetStyleSheetOnce(QWidget *widget, const QString &sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

} // namespace

void QImageTreeItem::setTexts(const QString &name, const QString &info, bool normal)
{
    SetStyleSheetOnce(m_pName, QStringLiteral("font: 75 14px ;font-family: Microsoft YaHei, Microsoft YaHei-Regular;"));
    m_pName->setText(name);
    SetStyleSheetOnce(m_pInfo, normal ? QStringLiteral("font: 75 12px ;color:black;")
                                      : QStringLiteral("font: 75 12px ;color:#999999;"));
    m_pInfo->setText(info);
}

void QImageTreeItem::setNameGeometry(int x, int y, int w, int h) { m_pName->setGeometry(x - m_x, y - m_y, w, h); }

void QImageTreeItem::setInfoGeometry(int x, int y, int w, int h) { m_pInfo->setGeometry(x - m_x, y - m_y, w, h); }

void QImageTreeItem::setIconGeometry(int x, int y, int w, int h)
{
    m_pIcon->move(x - m_x, y - m_y);
    // A fixed size, so the scaled pixmap is drawn at exactly w by h.
    m_pIcon->setFixedSize(w, h);
}

void QImageTreeItem::setPixmap(const QPixmap &pixmap)
{
    m_iconPath.clear();
    m_pIcon->setPixmap(pixmap);
}

void QImageTreeItem::setIconPath(const QString &path)
{
    // Skips only when nothing would change: the same non-empty path, or an empty path while no
    // pixmap shows. After setPixmap (path cleared, pixmap shown), an empty path still goes on and
    // clears the icon.
    if (path == m_iconPath && (!path.isEmpty() || m_pIcon->pixmap(Qt::ReturnByValue).isNull()))
        return;
    if (path.isEmpty())
        m_pIcon->clear();
    else
        m_pIcon->setPixmap(QPixmap(path));
    m_iconPath = path;
}
