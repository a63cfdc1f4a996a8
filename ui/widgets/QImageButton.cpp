#include "ui/widgets/QImageButton.h"

#include <QButtonGroup>
#include <QLabel>
#include <QListWidget>
#include <QPainter>

#include <algorithm>

const char kTileButtonStyle[] =
    "QPushButton{border:0px solid blue;background:white;}"
    "QPushButton:hover{border:0px;background-color:rgba(220, 220, 220, 255);}"
    "QPushButton:pressed{border:0px;background-color: #d0d67c;}"
    "QPushButton:checked{background-color:#D5E5FF;}";

const char *const kWindowTileColours[6] = {"#bbb5f7", "#82c8df", "#b0ecf2", "#f2c883", "#ffbdcc", "#c5f5df"};

void SetUpTileList(QListWidget *list)
{
    list->setViewMode(QListView::ListMode);
    list->setFlow(QListView::LeftToRight);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void SyncTileList(QListWidget *list, QButtonGroup *group, const std::vector<int> &ids, const QSize &rowSize,
                  const std::function<QAbstractButton *(int id)> &make)
{
    // From the end, so the rows still to be looked at keep their numbers.
    for (int row = list->count() - 1; row >= 0; --row) {
        QListWidgetItem *item = list->item(row);
        auto *tile = qobject_cast<QAbstractButton *>(list->itemWidget(item));
        const int id = tile ? group->id(tile) : -1;
        if (id >= 0 && std::binary_search(ids.begin(), ids.end(), id))
            continue;
        // The view lets go of the row's widget with the row (later, as its
        // own deletion does); out of the group and out of sight now.
        if (tile) {
            group->removeButton(tile);
            tile->hide();
        }
        delete list->takeItem(row);
    }
    // The rows left hold a part of ids in the same order: new ids go
    // between them, each run of new ones as one insertion (the view lays
    // out its row widgets again after every insertion).
    const auto shownAt = [list, group](int row) {
        auto *tile = row < list->count() ? qobject_cast<QAbstractButton *>(list->itemWidget(list->item(row))) : nullptr;
        return tile ? group->id(tile) : -1;
    };
    int row = 0;
    for (std::size_t k = 0; k < ids.size();) {
        const int shown = shownAt(row);
        if (shown == ids[k]) {
            ++row;
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < ids.size() && ids[end] != shown)
            ++end;
        const int run = static_cast<int>(end - k);
        list->model()->insertRows(row, run);
        for (; k < end; ++k, ++row) {
            QListWidgetItem *item = list->item(row);
            item->setSizeHint(rowSize);
            QAbstractButton *tile = make(ids[k]);
            list->setItemWidget(item, tile);
            group->addButton(tile, ids[k]);
        }
    }
}

SpareTiles::SpareTiles(std::function<QAbstractButton *(int k)> make) : m_make(std::move(make)) {}

SpareTiles::~SpareTiles()
{
    for (const QPointer<QAbstractButton> &tile : m_spares)
        delete tile.data();
}

bool SpareTiles::makeOne(const QListWidget *list, int wanted)
{
    if (list->count() + count() >= wanted)
        return false;
    QAbstractButton *tile = m_make(m_nMade++);
    tile->hide();
    tile->ensurePolished();
    m_spares.emplace_back(tile);
    return true;
}

QAbstractButton *SpareTiles::take()
{
    while (!m_spares.empty()) {
        QPointer<QAbstractButton> tile = m_spares.front();
        m_spares.pop_front();
        if (tile)
            return tile.data();
    }
    return m_make(m_nMade++);
}

int SpareTiles::count() const
{
    return static_cast<int>(std::count_if(m_spares.begin(), m_spares.end(),
                                          [](const QPointer<QAbstractButton> &tile) { return !tile.isNull(); }));
}

void SpareTiles::clear()
{
    for (const QPointer<QAbstractButton> &tile : m_spares)
        if (tile)
            tile->deleteLater();
    m_spares.clear();
    m_nMade = 0;
}

namespace {

const char kUsermodeIconFrame[] =
    "QLabel {border-width: 1px;border-color: #0000FF;border-style: solid;border-radius: 0;opacity: 1;}";
const char kInUseBadge[] = "使用中";

} // namespace

QImageButton::QImageButton(int x, int y, int w, int h, bool noStyle, int kind, QWidget *parent)
    : QImageButton(x, y, w, h, noStyle, kind, parent, Look::Button)
{
}

QImageButton::QImageButton(int x, int y, int w, int h, bool noStyle, int kind, QWidget *parent, Look look)
    : QPushButton(parent), m_labels(x, y), m_nKind(kind)
{
    setGeometry(x, y, w, h);
    if (!noStyle)
        setStyleSheet(QString::fromLatin1(kImageButtonDefaultStyle));

    const bool usermode = look == Look::Usermode;
    if (kind == 0) {
        m_labels.text = new QLabel(this);
        m_labels.text->setAlignment(usermode ? (Qt::AlignLeft | Qt::AlignTop) : (Qt::AlignTop | Qt::AlignHCenter));
    }
    if (kind == 0 || kind == 1) {
        m_labels.icon = new QLabel(this);
        m_labels.icon->setScaledContents(!usermode);
        if (usermode && kind == 0)
            m_labels.icon->setStyleSheet(QString::fromLatin1(kUsermodeIconFrame));
    }
}

QImageButton::~QImageButton() = default;

void QImageButton::setText(const QString &text)
{
    m_labels.setText(text);
}

void QImageButton::setGeometries(int iconX, int iconY, int iconW, int iconH, int textX, int textY, int textW,
                                 int textH)
{
    m_labels.setGeometries(iconX, iconY, iconW, iconH, textX, textY, textW, textH);
}

void QImageButton::setIconGeometry(int x, int y, int w, int h)
{
    m_labels.setIconGeometry(x, y, w, h);
}

void QImageButton::setPixmap(const QPixmap &pixmap)
{
    m_labels.setPixmap(pixmap);
}

QImageUsermode::QImageUsermode(int x, int y, int w, int h, bool noStyle, int kind, QWidget *parent)
    : QImageButton(x, y, w, h, noStyle, kind, parent, Look::Usermode)
{
}

QPixmap QImageUsermode::withBadge(const QPixmap &pixmap, bool inUse)
{
    // Only the mode in use wears the badge; the others show their picture
    // as it is, without a copy.
    if (!inUse)
        return pixmap;
    QPixmap result(pixmap.size());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.drawPixmap(0, 0, pixmap);

    const QString text = QString::fromUtf8(kInUseBadge);
    QFont font(QString::fromUtf8("黑体"));
    font.setPointSize(10);
    const QFontMetrics metrics(font);
    QPixmap badge(metrics.horizontalAdvance(text), metrics.height());
    badge.fill(QColor(QStringLiteral("lime")));
    {
        QPainter badgePainter(&badge);
        badgePainter.setFont(font);
        badgePainter.setPen(Qt::black);
        badgePainter.drawText(badge.rect(), Qt::AlignCenter, text);
    }
    // The corner is fixed by the tile's layout, whatever the picture's size.
    painter.drawPixmap(102 - badge.width(), 72 - badge.height(), badge);
    return result;
}

void QImageUsermode::setPixmap(const QPixmap &pixmap, bool inUse)
{
    m_pictureKey.clear();
    QImageButton::setPixmap(withBadge(pixmap, inUse));
}

void QImageUsermode::setPixmap(const QPixmap &pixmap, bool inUse, const QString &key)
{
    QImageButton::setPixmap(withBadge(pixmap, inUse));
    m_pictureKey = key;
}

void QImageUsermode::setTextLayout(bool centred)
{
    if (m_labels.text && !centred)
        m_labels.text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void QImageUsermode::setName(const QString &name)
{
    QLabel *label = textLabel();
    if (!label || (m_bNamed && name == m_name))
        return;
    m_name = name;
    m_bNamed = true;
    // Measured in the font the label is shown in (the style sheet's); a name
    // cut at the label's edge could read as another one ("用户模式1" of 10).
    // The label may reach beyond the tile's right edge: only the part of it
    // inside the tile shows.
    label->ensurePolished();
    const int room = std::max(std::min(label->width(), width() - label->x()), 0);
    // A name whose ink fits stays whole, even where its advance reaches a
    // pixel or two further.
    const QFontMetrics metrics = label->fontMetrics();
    const QString shown = metrics.tightBoundingRect(name).right() < room
                              ? name
                              : metrics.elidedText(name, Qt::ElideRight, room);
    label->setText(shown);
    setToolTip(shown == name ? QString() : name);
}
