#pragma once
// Push buttons made of a separate icon label and text label.
//
// kind 0: icon and text label; kind 1: icon label only; any other kind: no
// child labels (the text and icon operations then do nothing).

#include "ui/widgets/ImageChildLabels.h"

#include <QPointer>
#include <QPushButton>

#include <deque>
#include <functional>
#include <vector>

class QButtonGroup;
class QListWidget;

// The style sheet of the window-list and user-mode tiles.
extern const char kTileButtonStyle[];
// Tile colours of the windows by window index 0 to 5.
extern const char *const kWindowTileColours[6];

// A row of tiles: list view mode, left-to-right flow, both scroll bars off,
// horizontal scrolling per pixel.
void SetUpTileList(QListWidget *list);

// Brings a list of tiles to one tile per id of ids (ascending), one row
// each with the size hint rowSize, in id order, keeping every tile it
// already shows: the rows of ids that went (and rows without a tile, such as
// a notice) are removed, and make(id) makes the tile of a new id, which
// joins group with that id. A read that changes one row thus leaves the
// other rows' widgets as they are. The tiles are the group's buttons and
// the list's item widgets; nothing else may put rows into the list.
void SyncTileList(QListWidget *list, QButtonGroup *group, const std::vector<int> &ids, const QSize &rowSize,
                  const std::function<QAbstractButton *(int id)> &make);

// Tiles made before they are needed: hidden in a list's viewport (where
// the list shows its tiles) and already styled, so that a result which
// shows many tiles at once only fills them in. Working out a tile's style
// sheet is most of what making one costs; done while the window waits for
// the processor, it is not paid when the answer arrives.
class SpareTiles
{
public:
    // make(k) makes a tile in the list's viewport; k counts the tiles made
    // before it. Spares are taken in the order they were made.
    explicit SpareTiles(std::function<QAbstractButton *(int k)> make);
    SpareTiles(const SpareTiles &) = delete;
    SpareTiles &operator=(const SpareTiles &) = delete;
    ~SpareTiles();

    // Makes one spare when the list's rows and the spares together are
    // fewer than wanted; false when none was needed.
    bool makeOne(const QListWidget *list, int wanted);
    // A spare while one is left, else a new tile.
    QAbstractButton *take();
    int count() const;
    // Lets go of the spares not taken (deleted later).
    void clear();

private:
    std::function<QAbstractButton *(int k)> m_make;
    std::deque<QPointer<QAbstractButton>> m_spares;
    int m_nMade = 0;
};

class QImageButton : public QPushButton
{
    Q_OBJECT

public:
    QImageButton(int x, int y, int w, int h, bool noStyle, int kind, QWidget *parent = nullptr);
    ~QImageButton() override;

    // Sets the text label's text (not the push button's own text).
    void setText(const QString &text);
    // Coordinates in the parent's system, made relative to this button.
    void setGeometries(int iconX, int iconY, int iconW, int iconH, int textX, int textY, int textW, int textH);
    void setIconGeometry(int x, int y, int w, int h);
    void setPixmap(const QPixmap &pixmap);

    int kind() const { return m_nKind; }
    QLabel *textLabel() const { return m_labels.text; }
    QLabel *iconLabel() const { return m_labels.icon; }

protected:
    enum class Look { Button, Usermode };
    QImageButton(int x, int y, int w, int h, bool noStyle, int kind, QWidget *parent, Look look);

    ImageChildLabels m_labels;
    int m_nKind;
};

// The window-list and user-mode tiles: the text sits left, the icon is not
// scaled and a tile in use carries a badge.
class QImageUsermode : public QImageButton
{
    Q_OBJECT

public:
    QImageUsermode(int x, int y, int w, int h, bool noStyle, int kind, QWidget *parent = nullptr);

    using QImageButton::setPixmap;
    // The pixmap with "使用中" on a lime badge whose bottom-right corner sits
    // at (102, 72) when inUse; the pixmap unchanged otherwise.
    void setPixmap(const QPixmap &pixmap, bool inUse);
    // false: the text label aligned left and top.
    void setTextLayout(bool centred);
    // The tile's name, ending in "…" where it is wider than the text label,
    // and then shown whole as the tile's tooltip. The name the tile shows
    // already costs nothing.
    void setName(const QString &name);
    // What the tile's picture shows, as its maker keys it (empty: unknown).
    // A maker that finds its key there leaves the picture as it is.
    const QString &pictureKey() const { return m_pictureKey; }
    void setPixmap(const QPixmap &pixmap, bool inUse, const QString &key);

    static QPixmap withBadge(const QPixmap &pixmap, bool inUse);

private:
    QString m_name;
    bool m_bNamed = false;
    QString m_pictureKey;
};
