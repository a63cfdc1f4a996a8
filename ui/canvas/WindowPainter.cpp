/*
 * Paints one window record: polygon fill, frame lines, a title bar with icons, a text block and
 * the turned name. The title bar, the text block and the name placement each go through a cache
 * struct that the caller keeps per window. Each cached function compares its key inputs with the
 * stored copy, redraws or recomputes only on a change, and then stores the new inputs.
 * uncoveredPart and fillArea return regions the caller can clip to or repaint. Text block images
 * are trimmed to their ink before caching, so drawing them blends no empty pixels.
 */
#include "ui/canvas/WindowPainter.h"

#include "ui/canvas/CanvasEditRules.h"
#include "ui/canvas/CanvasGeometry.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextOption>
#include <QTransform>

#include <algorithm>

namespace WindowPainter {

namespace {

// This caption's horizontal advance (lw in textBlockImage) is the x at which the source and
// resolution texts start.
const QString kSourceCaption = QStringLiteral("信号源   :  ");
// Prefixed to the label text to form the window-parameters line.
const QString kWindowCaption = QStringLiteral("画面参数: ");
// Each line is placed by its ink rectangle, which can be a pixel or two
// narrower than the drawn glyphs: the rectangle places the text, it does not
// cut it.
constexpr int kTextFlags = Qt::AlignLeft | Qt::TextDontClip;

// Draws four lines spanning (l, t) to (r, b) with square caps, so the corners close even at width
// 3; the caller chooses the inset from the window's edges.
void drawFrameLines(QPainter &painter, const QColor &colour, int width, int l, int t, int r, int b)
{
    QPen pen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(pen);
    painter.drawLine(l, t, r, t);
    painter.drawLine(l, t, l, b);
    painter.drawLine(r, t, r, b);
    painter.drawLine(l, b, r, b);
}

// The icons a canvas title bar of width w shows, with their x offset from the
// bar's left edge.
struct BarIcon
{
    int x;
    CanvasStyle::Icon icon;
};

// Fills out with the window-number icon at x 100, then with each of the five buttons the bar width
// admits, and returns how many it wrote. Six slots hold the worst case. Button offsets count from
// the right: with w = 400 the close icon stands at 370 and settings at 235.
int barIcons(int w, int index, bool lock, BarIcon (&out)[6])
{
    using namespace CanvasStyle;
    using CanvasEditRules::HoverButton;
    struct Button
    {
        HoverButton button;
        BarIcon icon;
    };
    const Button buttons[5] = {{HoverButton::Settings, {w - 165, IconSettings}},
                               {HoverButton::Edit, {w - 130, IconEdit}},
                               {HoverButton::Lock, {w - 95, lock ? IconLocked : IconUnlocked}},
                               {HoverButton::FullScreen, {w - 65, IconFullScreen}},
                               {HoverButton::Close, {w - 30, IconClose}}};
    int n = 0;
    // The window icon is chosen by its offset from IconWindow1, so only indices 0 to 5 get one,
    // and only on a bar wide enough for it.
    if (CanvasEditRules::barShowsWindowIcon(w) && index >= 0 && index <= 5)
        out[n++] = BarIcon{100, static_cast<Icon>(IconWindow1 + index)};
    for (const Button &b : buttons)
        if (CanvasEditRules::barShowsButton(b.button, w))
            out[n++] = b.icon;
    return n;
}

// A null pixmap draws nothing; every icon is scaled into a 24 by 24 square at (x, y).
void drawIcon(QPainter &painter, int x, int y, const QPixmap &icon)
{
    if (!icon.isNull())
        painter.drawPixmap(QRect(x, y, 24, 24), icon);
}

// Returns a rectangle at (x, y) with only the size of the text's bounding box; the box's offset
// from the baseline is dropped, which is why some callers lower y by topOf.
QRect textRect(const QFontMetrics &fm, const QString &text, int x, int y)
{
    const QRect br = fm.boundingRect(text);
    return QRect(x, y, br.width(), br.height());
}

// Returns the bounding box's top relative to the baseline, negative for text above it, so y minus
// this value moves a line down past its ascent.
int topOf(const QFontMetrics &fm, const QString &text)
{
    return fm.boundingRect(text).top();
}

} // namespace

// zOrder lists window indices front first, so positions 0 to m - 1 lie in front of position m. m
// and zOrder[m] must be in range; the front entries are range-checked. Example: a front window at
// (0, 0), 100×100, over own at (50, 50), 100×100, leaves own minus the 50×50 overlap.
std::optional<QRegion> uncoveredPart(const QVector<WinShow_Info> &windows, const QList<int> &zOrder, int m)
{
    const QRect &own = windows[zOrder[m]].show_Rect;
    QRegion covered;
    for (int k = 0; k < m; ++k) {
        const int front = zOrder[k];
        if (front >= 0 && front < windows.size() && windows[front].texts.active &&
            windows[front].show_Rect.intersects(own))
            covered += windows[front].show_Rect;
    }
    // nullopt means no clip is needed. A non-empty cover that hides all of own instead yields an
    // empty region, meaning the window is wholly covered.
    if (covered.isEmpty())
        return std::nullopt;
    return QRegion(own).subtracted(covered);
}

namespace {

// The rectangle of whole pixels an upright window's polygon covers when it is
// filled smoothed, or nothing for a turned one.
std::optional<QRect> uprightFill(const QPolygon &polygon)
{
    const QRect bounds = polygon.boundingRect();
    // A polygon is upright when every vertex lies on an edge of its bounding box and vertices 0
    // and 4 are its top-left and bottom-right corners.
    const bool upright = std::all_of(polygon.cbegin(), polygon.cend(),
                                     [&bounds](const QPoint &pt) {
                                         return pt.x() == bounds.left() || pt.x() == bounds.right() ||
                                                pt.y() == bounds.top() || pt.y() == bounds.bottom();
                                     }) &&
                         polygon[0] == bounds.topLeft() && polygon[4] == bounds.bottomRight();
    if (!upright)
        return std::nullopt;
    // The bounding box includes the right and bottom vertices, while a smoothed fill stops at
    // them, hence the minus one. Example: corners (10, 10) and (109, 59) give bounds of 100×50 and
    // a fill of 99×49 from (10, 10).
    return QRect(bounds.left(), bounds.top(), bounds.width() - 1, bounds.height() - 1);
}

} // namespace

// Uses the same upright test as fillWindow regardless of the painter, returning the rectangle for
// an upright window and otherwise the odd-even region of the polygon.
QRegion fillArea(const WinShow_Info &record)
{
    const QPolygon polygon = CanvasGeometry::handlePolygon(record.handlePoints);
    if (const std::optional<QRect> upright = uprightFill(polygon))
        return QRegion(*upright);
    return QRegion(polygon, Qt::OddEvenFill);
}

void fillWindow(QPainter &painter, const WinShow_Info &record)
{
    const QColor fill = CanvasStyle::windowFill(record.index);
    const QPolygon polygon = CanvasGeometry::handlePolygon(record.handlePoints);
    // An upright rectangle with integer corners covers whole pixels when
    // antialiased: the same pixels as a rectangle fill, which is much cheaper.
    if (painter.testRenderHint(QPainter::Antialiasing) && painter.transform().type() <= QTransform::TxTranslate) {
        if (const std::optional<QRect> upright = uprightFill(polygon)) {
            painter.fillRect(*upright, fill);
            return;
        }
    }
    // With no pen the outline adds no pixels beyond the fill; the frame is drawn separately.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(fill));
    painter.drawPolygon(polygon, Qt::OddEvenFill);
}

void drawCanvasFrame(QPainter &painter, const WinShow_Info &record)
{
    const QRect &s = record.show_Rect;
    const int l = s.left(), t = s.top(), w = s.width(), h = s.height();
    // Antialiasing is switched on and left on for whatever the caller draws next.
    painter.setRenderHint(QPainter::Antialiasing, true);
    // For a show_Rect at (0, 0), 200×100, a selected frame runs from (3, 3) to (197, 97) and an
    // unselected one from (1, 1) to (199, 99).
    if (record.selected)
        drawFrameLines(painter, CanvasStyle::selectedFrameColour(), 3, l + 3, t + 3, l + w - 3, t + h - 3);
    else
        drawFrameLines(painter, CanvasStyle::frameColour(), 1, l + 1, t + 1, l + w - 1, t + h - 1);
}

void drawPreviewFrame(QPainter &painter, const WinShow_Info &record)
{
    const QRect &s = record.show_Rect;
    const QColor colour = record.selected ? CanvasStyle::selectedFrameColour() : CanvasStyle::frameColour();
    // The lines reach left + width and top + height, one pixel past QRect's right and bottom, and
    // each 2-pixel line straddles the edge.
    drawFrameLines(painter, colour, 2, s.left(), s.top(), s.left() + s.width(), s.top() + s.height());
}

QPixmap titleBarImage(int width, int height, const QString &name, const QFont &font, int nameWidth)
{
    // A null pixmap for an empty size, which drawCanvasTitleBar then draws as nothing.
    if (width <= 0 || height <= 0)
        return QPixmap();
    QPixmap bar(width, height);
    bar.fill(Qt::white);
    QPainter p(&bar);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font);
    p.setPen(Qt::black);
    // A name that would run under the bar's first icon ends in "…" before it.
    const QString shown =
        nameWidth >= 0 ? QFontMetrics(font, &bar).elidedText(name, Qt::ElideRight, std::max(nameWidth - 2, 0)) : name;
    p.drawText(QRectF(0, 0, width, height), shown, QTextOption());
    return bar;
}

void drawCanvasTitleBar(QPainter &painter, const WinShow_Info &record, bool editable,
                        const std::array<QPixmap, CanvasStyle::IconCount> &icons, const QFont &font,
                        TitleBarCache &cache)
{
    const QRect &s = record.show_Rect;
    // A selected bar is inset 4 to clear the 3-pixel frame drawn at inset 3, and an unselected bar
    // 1 past the 1-pixel frame. For a 200-wide show_Rect, a selected bar is 192 wide and an
    // unselected one 198.
    const int x = record.selected ? s.left() + 4 : s.left() + 1;
    const int y = record.selected ? s.top() + 4 : s.top() + 1;
    const int w = record.selected ? s.width() - 8 : s.width() - 2;
    constexpr int kBarHeight = 30;
    const bool lock = record.texts.lock;

    // Every icon a bar shows lies inside it: icons and bar are composed once.
    if (!cache.valid || cache.width != w || cache.height != kBarHeight || cache.name != record.name ||
        cache.editable != editable || cache.lock != lock || cache.index != record.index) {
        cache.image = titleBarImage(w, kBarHeight, record.name, font,
                                    editable ? CanvasEditRules::barNameWidth(w, true) : -1);
        if (editable && !cache.image.isNull()) {
            QPainter p(&cache.image);
            BarIcon list[6];
            const int n = barIcons(w, record.index, lock, list);
            for (int i = 0; i < n; ++i)
                drawIcon(p, list[i].x, 3, icons[list[i].icon]);
        }
        cache.valid = true;
        cache.width = w;
        cache.height = kBarHeight;
        cache.name = record.name;
        cache.editable = editable;
        cache.lock = lock;
        cache.index = record.index;
    }
    // When the bar would be no wider than the frame insets, the image is null and nothing is
    // drawn.
    if (!cache.image.isNull())
        painter.drawPixmap(x, y, cache.image);
}

QImage textBlockImage(const WinText_Info &texts, const QSize &size, int mirror, MarkPlacement placement,
                      const QFont &font, const QPixmap &blackMark, const QPixmap &freezeMark)
{
    if (size.width() <= 0 || size.height() <= 0 || mirror < 0 || mirror > 3)
        return QImage();
    QImage block(size, QImage::Format_ARGB32_Premultiplied);
    // A transparent background means only text and marks count as ink for inkBounds.
    block.fill(Qt::transparent);
    {
        QPainter p(&block);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        QFont f = font;
        // The block always uses 10 points, whatever the size of the caller's font.
        f.setPointSize(10);
        p.setFont(f);
        p.setPen(Qt::black);
        const QFontMetrics fm(f, &block);
        const int lw = fm.horizontalAdvance(kSourceCaption);
        const int ls = static_cast<int>(fm.lineSpacing());
        const QString windowLine = kWindowCaption + texts.labelText;

        // The caption stands half a line down, between the source line at y 5 and the resolution
        // line below it, both of which start at lw.
        p.drawText(QRect(2, ls / 2 + 5, lw, ls), kTextFlags, kSourceCaption);
        p.drawText(textRect(fm, texts.sourceText, lw, 5), kTextFlags, texts.sourceText);
        p.drawText(textRect(fm, texts.resolutionText, lw, 5 - topOf(fm, texts.resolutionText)), kTextFlags,
                   texts.resolutionText);
        // Each further line starts 10 pixels plus the ascent of the text above it lower: with
        // every top at −12, y1 = 17 and y2 = 39.
        const int y1 = 5 - topOf(fm, texts.sourceText);
        const int y2 = y1 - topOf(fm, texts.resolutionText) + 10;
        p.drawText(textRect(fm, texts.cropText, 2, y2), kTextFlags, texts.cropText);
        const int y3 = y2 - topOf(fm, texts.cropText) + 10;
        p.drawText(textRect(fm, windowLine, 2, y3), kTextFlags, windowLine);
        const int y4 = y3 - topOf(fm, windowLine) + 10;
        p.drawText(textRect(fm, texts.hotBackupText, 2, y4), kTextFlags, texts.hotBackupText);
        const int y5 = y4 - topOf(fm, texts.hotBackupText) + 10;

        // With Fixed placement the marks stand at y 145 and 175; otherwise the black mark stands
        // at y5 and the freeze mark 30 below it, each 24 high.
        const int blackY = placement == MarkPlacement::Fixed ? 145 : y5;
        const int freezeY = placement == MarkPlacement::Fixed ? 175 : y5 + 30;
        if (texts.black)
            drawIcon(p, 5, blackY, blackMark);
        if (texts.freeze)
            drawIcon(p, 5, freezeY, freezeMark);
    }
    // Mirroring is applied after drawing, so texts and marks flip together: mode 1 flips
    // horizontally, 2 vertically and 3 both, while 0 returns the block as drawn.
    switch (mirror) {
    case 1: return block.mirrored(true, false);
    case 2: return block.mirrored(false, true);
    case 3: return block.mirrored(true, true);
    default: return block;
    }
}

namespace {

// The smallest rectangle holding every pixel that is not fully transparent.
QRect inkBounds(const QImage &image)
{
    // The image's size is asked once: every pixel of the block is looked at.
    const int width = image.width();
    const int height = image.height();
    // The sentinels leave right at −1 when no pixel has alpha, giving a null rectangle. bottom
    // needs no max because rows are scanned downward.
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        // Reading scanlines as QRgb requires a 32-bit image, which textBlockImage provides.
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if (qAlpha(line[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
    }
    // The two-corner QRect is inclusive: ink only at (3, 4) gives a 1×1 rectangle.
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

const TextBlockCache &cachedTextBlock(TextBlockCache &cache, const WinText_Info &texts, const QSize &size, int mirror,
                               MarkPlacement placement, const QFont &font, const QPixmap &blackMark,
                               const QPixmap &freezeMark)
{
    // The key is the size, mirror, placement and the compared text fields; the font and the two
    // mark pixmaps are not compared.
    const bool same = cache.valid && cache.size == size && cache.mirror == mirror && cache.placement == placement &&
                      cache.texts.sourceText == texts.sourceText &&
                      cache.texts.resolutionText == texts.resolutionText && cache.texts.cropText == texts.cropText &&
                      cache.texts.labelText == texts.labelText && cache.texts.hotBackupText == texts.hotBackupText &&
                      cache.texts.black == texts.black && cache.texts.freeze == texts.freeze;
    if (!same) {
        const QImage image = textBlockImage(texts, size, mirror, placement, font, blackMark, freezeMark);
        // A null block (bad size or mirror) or one with no ink caches a null pixmap, which means
        // there is nothing to draw.
        const QRect ink = image.isNull() ? QRect() : inkBounds(image);
        cache.image = ink.isEmpty() ? QPixmap() : QPixmap::fromImage(image.copy(ink));
        // offset is the top-left of the trimmed part within the block, to be added to the block's
        // position when drawing.
        cache.offset = ink.topLeft();
        cache.valid = true;
        cache.size = size;
        cache.texts = texts;
        cache.mirror = mirror;
        cache.placement = placement;
    }
    return cache;
}

void drawCentredText(QPainter &painter, const QRect &rect, const QString &text, const QFont &font)
{
    // Sets the pen and font on the painter without restoring them.
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(rect, Qt::AlignHCenter | Qt::AlignVCenter, text);
}

namespace {

void drawNameAt(QPainter &painter, const QString &name, int angle, const QFont &font, const QPoint &centre,
                const QSize &box)
{
    // save and restore undo the translate and rotate as well as the pen and font that
    // drawCentredText sets.
    painter.save();
    painter.translate(centre);
    painter.rotate(angle);
    // The box is centred on the origin, so the rotation turns the name about the given centre.
    drawCentredText(painter, QRect(-box.width() / 2, -box.height() / 2, box.width(), box.height()), name, font);
    painter.restore();
}

} // namespace

void drawTurnedName(QPainter &painter, const WinShow_Info &record, const QFont &font)
{
    // Builds the polygon on every call; the overload below uses the centre placedName has already
    // found, which may lie below the bounds' centre.
    const QRect bounds = CanvasGeometry::handlePolygon(record.handlePoints).boundingRect();
    drawNameAt(painter, record.name, record.angle, font, bounds.center(), bounds.size());
}

void drawTurnedName(QPainter &painter, const WinShow_Info &record, const QFont &font, const NamePlaceCache &place)
{
    // place.shown is not consulted here; the caller decides whether to draw.
    drawNameAt(painter, record.name, record.angle, font, place.centre, place.bounds.size());
}

const NamePlaceCache &placedName(NamePlaceCache &cache, const WinShow_Info &record, const QRect &texts,
                                 const QFont &font, QPaintDevice *device)
{
    // The handle points' bounds, as their polygon's, without making one.
    const HandlePoints &points = record.handlePoints;
    int left = points[0].x(), right = left, top = points[0].y(), bottom = top;
    for (std::size_t i = 1; i < 8; ++i) {
        left = std::min(left, points[i].x());
        right = std::max(right, points[i].x());
        top = std::min(top, points[i].y());
        bottom = std::max(bottom, points[i].y());
    }
    const QRect bounds(QPoint(left, top), QPoint(right, bottom));
    const QRect &s = record.show_Rect;
    // A cache hit needs the same name, show_Rect, handle bounds, angle and text rectangle; the
    // font and device are not compared.
    if (cache.valid && cache.name == record.name && cache.window == s && cache.bounds == bounds &&
        cache.angle == record.angle && cache.texts == texts)
        return cache;
    cache.valid = true;
    cache.name = record.name;
    cache.window = s;
    cache.bounds = bounds;
    cache.angle = record.angle;
    cache.texts = texts;

    // The name's ink centred on the origin as drawCentredText lays it out,
    // with a pixel or two to spare for rounding and antialiasing.
    const QFontMetrics fm(font, device);
    // boundingRect is relative to the start of the baseline. Shifting it by half the advance and
    // by ascent − height/2 puts it where centred drawing around the origin lands. Example: an
    // advance of 60, height 16 and ascent 12 shift it by (−30, 4).
    const QRectF ink = QRectF(fm.boundingRect(record.name))
                           .translated(-fm.horizontalAdvance(record.name) / 2.0, -fm.height() / 2.0 + fm.ascent())
                           .adjusted(-2, -2, 2, 2);
    // Applies the same translate-then-rotate as drawNameAt and returns the whole-pixel box of the
    // turned ink.
    auto inkAt = [&ink, &record](const QPoint &centre) {
        QTransform t;
        t.translate(centre.x(), centre.y());
        t.rotate(record.angle);
        return t.mapRect(ink).toAlignedRect();
    };

    // The bar is kTitleBarReach high whether or not the window is selected, so the choice below
    // never changes with selection.
    const QRect bar(s.left(), s.top(), s.width(), kTitleBarReach);
    const QPoint middle = bounds.center();
    const QRect atMiddle = inkAt(middle);
    // The first choice is the handle centre, taken when the turned ink touches neither the bar nor
    // the texts.
    if (!atMiddle.intersects(bar) && !atMiddle.intersects(texts)) {
        cache.shown = true;
        cache.centre = middle;
        return cache;
    }
    // Below the texts, inside the frame lines (up to 5 pixels in from the
    // window's edges when it is selected).
    constexpr int kFrame = 5;
    // The band starts one row below the lower of the bar and the texts, and empty texts count as
    // the bar. Example: a show_Rect at (0, 0), 200×150, with the texts' bottom at 80 gives a band
    // spanning y 81 to 144 and x 5 to 194, with centre y 112.
    const int bandTop = std::max(bar.bottom(), texts.isEmpty() ? bar.bottom() : texts.bottom()) + 1;
    const QRect band(QPoint(s.left() + kFrame, bandTop), QPoint(s.right() - kFrame, s.bottom() - kFrame));
    const QPoint below(middle.x(), band.center().y());
    // The name is shown only when the band is valid and wholly holds the turned ink; the centre is
    // stored even when it is not shown.
    cache.shown = band.isValid() && band.contains(inkAt(below));
    cache.centre = below;
    return cache;
}

} // namespace WindowPainter
