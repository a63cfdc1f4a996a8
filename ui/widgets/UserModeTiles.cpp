/*
 * Shared pieces of the user-mode lists. UserModeInfoList owns the parameter copies the controller
 * decodes, and frees them before each refresh and at destruction. The tile helpers draw a slot
 * picture from a cached, scaled resource and badge it. They skip any tile whose picture key
 * already matches. NewUserModeTile builds the bare tile, MakeUserModeTile fills it once, and
 * ShowUserModeSlot keeps it current.
 */
#include "ui/widgets/UserModeTiles.h"

#include "JxCore/JxKYRController.h"
#include "ui/common/ResourcePaths.h"
#include "ui/widgets/QImageButton.h"

#include <QPainter>
#include <QPixmapCache>

UserModeInfoList::UserModeInfoList() = default;

UserModeInfoList::~UserModeInfoList()
{
    clear();
}

void UserModeInfoList::clear()
{
    // Each entry owns its paras; deleting a null one (an entry without a copy) does nothing.
    for (UserMode_Info &entry : m_entries)
        delete entry.paras;
    m_entries.clear();
}

int UserModeInfoList::refresh(JxKYRController *controller)
{
    clear();
    return controller ? controller->GetKYRUserModeParasList(m_entries) : 0;
}

std::size_t UserModeInfoList::size() const
{
    return m_entries.size();
}

bool UserModeInfoList::used(std::size_t i) const
{
    // An out-of-range i answers false here and null from paras, instead of reading past the end.
    return i < m_entries.size() && m_entries[i].paras != nullptr;
}

const JxKYRModeParas *UserModeInfoList::paras(std::size_t i) const
{
    return i < m_entries.size() ? m_entries[i].paras : nullptr;
}

QString UserModeDisplayName(const JxKYRController *controller, std::size_t i)
{
    if (controller && i < controller->UserModes.size() && !controller->UserModes[i]->UserMode_CustName.empty())
        return QString::fromStdWString(controller->UserModes[i]->UserMode_CustName);
    // Numbered from 1, so index 0 shows as 用户模式1.
    return QString::fromUtf8("用户模式%1").arg(i + 1);
}

QPixmap UserModeTilePicture(bool used, int number, int numberX)
{
    // The slot picture is read from the resources and scaled once; every
    // tile paints its number on it.
    const QString path = QString::fromUtf8(used ? ResourcePaths::UserModeUsed : ResourcePaths::UserModeEmpty);
    const QString key = QStringLiteral("kyr-usermode-tile:") + path;
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        // Cached under a key built from the path, so the used and empty pictures each get their
        // own entry.
        picture = QPixmap(path).scaled(102, 90, Qt::KeepAspectRatio, Qt::FastTransformation);
        QPixmapCache::insert(key, picture);
    }
    // The painter paints on a copy of its own, never on the cached picture.
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, 30, 30), QColor(QStringLiteral("#1175d9")));
    painter.setPen(QColor(QStringLiteral("#FFFFFF")));
    QFont font(QStringLiteral("Microsoft YaHei"), 13, QFont::Normal, false);
    font.setUnderline(false);
    painter.setFont(font);
    painter.drawText(QRect(numberX, 0, 30, 30), 0, QString::number(number));
    return picture;
}

void ShowUserModeSlot(QImageUsermode &tile, bool used, int number, bool inUse)
{
    // The key joins the three inputs that decide the picture; a tile already showing that key is
    // left alone. numberX: slot 7 starts at x 10 and slot 12 at x 2, so two digits fit the
    // 30-pixel square.
    const QString key = QStringLiteral("%1/%2/%3").arg(used).arg(number).arg(inUse);
    if (tile.pictureKey() != key)
        tile.setPixmap(UserModeTilePicture(used, number, number > 9 ? 2 : 10), inUse, key);
}

QImageUsermode *NewUserModeTile(const QRect &textGeometry, QWidget *parent)
{
    auto *tile = new QImageUsermode(0, 0, 102, 90, true, 0, parent);
    tile->setGeometries(10, 2, 102, 72, textGeometry.x(), textGeometry.y(), textGeometry.width(),
                        textGeometry.height());
    tile->setCheckable(true);
    tile->setTextLayout(false);
    tile->setStyleSheet(QString::fromLatin1(kTileButtonStyle));
    return tile;
}

QImageUsermode *MakeUserModeTile(const QPixmap &picture, bool inUse, const QString &name, const QRect &textGeometry, QWidget *parent)
{
    QImageUsermode *tile = NewUserModeTile(textGeometry, parent);
    // This overload clears the picture key, so a later ShowUserModeSlot always redraws this tile.
    tile->setPixmap(picture, inUse);
    tile->setName(name);
    return tile;
}
