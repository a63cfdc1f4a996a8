#pragma once
// Drawing of one window record, shared by the LED canvas and the user-mode
// preview painter: the colour fill, the frame, the title bar with its icons,
// the text block and the centred name. The canvas keeps one WindowPaintCache
// per record, so the title bar and the text block are laid out again only
// when what they show changes.

#include "ui/canvas/CanvasRecords.h"
#include "ui/canvas/CanvasStyle.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QRegion>
#include <QVector>

#include <optional>

class QPainter;

namespace WindowPainter {

// Where the black-screen and freeze marks of a text block stand: below the
// last text line (the canvas) or at the fixed places (5, 145) and (5, 175)
// (the preview painter).
enum class MarkPlacement { BelowText, Fixed };

// Inputs and result of one cached text block.
struct TextBlockCache
{
    bool valid = false;
    QSize size;
    WinText_Info texts;
    int mirror = 0;
    MarkPlacement placement = MarkPlacement::BelowText;
    QPixmap image;   // the drawn part of the block; null: nothing to draw
    QPoint offset;   // where that part stands in the block
};

// Inputs and result of one cached title bar (the white bar with the name and,
// where they fall inside the bar, its icons).
struct TitleBarCache
{
    bool valid = false;
    int width = 0;
    int height = 0;
    QString name;
    bool editable = false;
    bool lock = false;
    int index = 0;
    QPixmap image;
};

// Where a window's centred name stands (see placedName), and the inputs it
// was worked out from.
struct NamePlaceCache
{
    bool valid = false;
    QString name;
    QRect window;  // show_Rect
    QRect bounds;  // bounding rectangle of the handle points 0..7
    int angle = 0;
    QRect texts;   // drawn part of the text block, in canvas pixels
    bool shown = false;
    QPoint centre;
};

struct WindowPaintCache
{
    TitleBarCache titleBar;
    TextBlockCache textBlock;
    NamePlaceCache name;
};

// The window's polygon of handle points 0..7 filled with its palette colour
// (odd-even rule, no pen).
void fillWindow(QPainter &painter, const WinShow_Info &record);
// The pixels that fill covers (for a turned window, as near as whole pixels
// come to its smoothed edges).
QRegion fillArea(const WinShow_Info &record);

// The part of the window at z-order position m that no active window in
// front of it (positions 0 to m - 1, level 0 first) covers, or nothing when
// no such window overlaps it. A window's texts are drawn only there, so they
// never show through the translucent fill of a window in front and garble
// that one's own; wholly behind others, a window shows only its fill and
// frame.
std::optional<QRegion> uncoveredPart(const QVector<WinShow_Info> &windows, const QList<int> &zOrder, int m);

// The canvas frame: 3-pixel green lines inset by 3 when selected, 1-pixel grey
// lines inset by 1 otherwise.
void drawCanvasFrame(QPainter &painter, const WinShow_Info &record);

// The preview frame: 2-pixel lines along the rectangle's edges.
void drawPreviewFrame(QPainter &painter, const WinShow_Info &record);

// A white bar of width x height with the name in black, left and top aligned,
// drawn without antialiasing. With a nameWidth of 0 or more a longer name is
// elided to end before that x (where the bar's first icon stands).
QPixmap titleBarImage(int width, int height, const QString &name, const QFont &font, int nameWidth = -1);

// The canvas's title bar of a record at (x, y), width w, with the icons of an
// editable canvas (window icon, settings, edit, lock, full screen, close) as
// far as the bar's width shows them, and the name elided before the first.
void drawCanvasTitleBar(QPainter &painter, const WinShow_Info &record, bool editable,
                        const std::array<QPixmap, CanvasStyle::IconCount> &icons, const QFont &font,
                        TitleBarCache &cache);

// The text block image (source, resolution, crop, position, hot backup and the
// black and freeze marks), mirrored by `mirror`. Null when a side is not
// positive or the mirror mode is outside 0..3.
QImage textBlockImage(const WinText_Info &texts, const QSize &size, int mirror, MarkPlacement placement,
                      const QFont &font, const QPixmap &blackMark, const QPixmap &freezeMark);

// textBlockImage through a cache. Only the part of the block that holds
// something is kept, so drawing it blends no empty pixels.
const TextBlockCache &cachedTextBlock(TextBlockCache &cache, const WinText_Info &texts, const QSize &size, int mirror,
                               MarkPlacement placement, const QFont &font, const QPixmap &blackMark,
                               const QPixmap &freezeMark);

// White text centred in a rectangle.
void drawCentredText(QPainter &painter, const QRect &rect, const QString &text, const QFont &font);

// The record's name in white, centred on the bounding rectangle of its handle
// points 0..7 and turned about that centre by its angle.
void drawTurnedName(QPainter &painter, const WinShow_Info &record, const QFont &font);

// The name as placed by placedName.
void drawTurnedName(QPainter &painter, const WinShow_Info &record, const QFont &font, const NamePlaceCache &place);

// The top of a canvas window that its title bar may take, selected (bar at
// T + 4, 30 high) or not: the name keeps clear of it in either state, so
// selecting a window never moves its name.
constexpr int kTitleBarReach = 34;

// Where the centred name of a window with a title bar and a text block goes,
// through a cache. `texts` is the drawn part of the text block on the canvas
// (empty when nothing of it is drawn). At the centre of the handle points
// when the name meets neither the title bar nor those texts there; else
// centred in the free band of the window below both, when it fits there;
// else nowhere: a short window's lines would be unreadable under a white
// name, and the title bar and the window list still name the window.
// `device` is the one painted on, for the name's metrics.
const NamePlaceCache &placedName(NamePlaceCache &cache, const WinShow_Info &record, const QRect &texts,
                                 const QFont &font, QPaintDevice *device);

} // namespace WindowPainter
