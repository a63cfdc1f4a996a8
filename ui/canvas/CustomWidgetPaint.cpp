// The LED canvas's painting: the LED area, the channel grid and the output
// frames above it (or the output areas in LED-output mode) and the windows in
// layer order, and the picture of the shown part a held canvas paints from.

#include "ui/canvas/CustomWidget.h"

#include "ui/canvas/CanvasControllerAccess.h"
#include "ui/canvas/CanvasGeometry.h"
#include "ui/workers/RecordOwnership.h"

#include "JxCore/Records/JxKYRParameter.h"

#include <QPaintEvent>
#include <QtMath>

#include <algorithm>

namespace Access = CanvasControllerAccess;

void CustomWidget::rebuildLayerOrder()
{
    m_layerMap.clear();
    m_zOrder.clear();
    const JxKYRModeParas *mode = Access::currentMode(m_controller);
    if (!mode)
        return;
    const int n = std::min<int>(Access::windowCountLimit(m_controller), static_cast<int>(mode->m_vecWindow.size()));
    for (int k = 0; k < n; ++k)
        m_layerMap[mode->m_vecWindow[static_cast<std::size_t>(k)]->Window_Level] = k;
    m_zOrder = m_layerMap.values();
}

bool CustomWidget::windowMayPaint(const WinShow_Info &rec, const QRegion &region) const
{
    if (rec.angle != 0)
        return true;  // the turned name can reach anywhere
    // Everything of a window but its turned name stays inside its rectangle.
    const QRect bounds = CanvasGeometry::handlePolygon(rec.handlePoints)
                             .boundingRect()
                             .united(rec.show_Rect)
                             .adjusted(-2, -2, 2, 2);
    return region.intersects(bounds);
}

void CustomWidget::paintEvent(QPaintEvent *event)
{
    if (m_held) {
        m_painter.begin(this);
        // What was shown at the hold; a part scrolled into view since then
        // shows the background colour until the records are back (a scroll
        // area counts its canvas as opaque: what is left unpainted shows
        // whatever its pixels held before).
        if (!m_heldArea.isEmpty()) {
            const qreal ratio = m_heldPicture.devicePixelRatio();
            m_painter.drawImage(QRectF(m_heldArea), m_heldPicture,
                                QRectF(0, 0, m_heldArea.width() * ratio, m_heldArea.height() * ratio));
        }
        const QBrush background = palette().brush(backgroundRole());
        for (const QRect &part : event->region().subtracted(m_heldArea))
            m_painter.fillRect(part, background);
        m_painter.setRenderHint(QPainter::Antialiasing, true);
        if (!m_ledOutMode)
            paintWindows(event->region());
        m_painter.end();
        return;
    }
    if (m_stopped)
        return;
    RecordOwnership::requireGuiOwns(m_controller, "CustomWidget::paintEvent");
    // The layer order first: a grid drawn as a fill leaves the windows' areas.
    if (!m_ledOutMode)
        rebuildLayerOrder();
    m_painter.begin(this);
    paintBackground(Access::currentMode(m_controller));
    if (!m_ledOutMode)
        paintWindows(event->region());
    m_painter.end();
}

void CustomWidget::paintBackground(const JxKYRModeParas *mode)
{
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(0, 0, width() - 1, height() - 1);
    m_painter.setRenderHint(QPainter::Antialiasing, true);
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(Qt::white);
    m_painter.drawRect(m_drawRect);
    if (!m_ledOutMode) {
        // The outputs above the grid: however dense a grid a processor
        // reports, their frames, names and the line between them stay in view.
        paintChannelGrid(mode);
        paintOutputFrames(mode);
    } else {
        paintLedOutAreas(mode);
    }
}

QRect CustomWidget::shownPart() const
{
    QRect part = rect();
    QPoint origin;  // the canvas's origin in the coordinates of w's parent
    for (const QWidget *w = this; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        origin += w->pos();
        part &= QRect(-origin, w->parentWidget()->size());
    }
    return part;
}

void CustomWidget::setHeld(bool held)
{
    if (held == m_held)
        return;
    if (!held) {
        m_held = false;
        m_heldArea = QRect();
        m_heldRange.reset();
        update();
        return;
    }
    rebuildLayerOrder();
    takeHeldPicture(Access::currentMode(m_controller));
    m_heldRange = Access::windowRange(m_controller);
    m_held = true;
}

void CustomWidget::takeHeldPicture(const JxKYRModeParas *mode)
{
    // Only what is shown: a screen a processor reports can make the canvas
    // many times the size of its view (16000 x 700 at 100 %), and a picture
    // of all of it in fresh memory costs far more than a repaint at every
    // hand-over. The memory is kept for the next hold, as the view's size
    // seldom changes.
    m_heldArea = shownPart();
    if (m_heldArea.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(qCeil(m_heldArea.width() * ratio), qCeil(m_heldArea.height() * ratio));
    if (m_heldPicture.width() < pixels.width() || m_heldPicture.height() < pixels.height() ||
        !qFuzzyCompare(m_heldPicture.devicePixelRatio(), ratio)) {
        m_heldPicture = QImage();  // the old memory goes before the new comes
        m_heldPicture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_heldPicture.setDevicePixelRatio(ratio);
    }
    const QRect picture(QPoint(0, 0), m_heldArea.size());
    m_painter.begin(&m_heldPicture);
    m_painter.setCompositionMode(QPainter::CompositionMode_Source);
    m_painter.fillRect(picture, Qt::transparent);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.setClipRect(picture);
    m_painter.translate(-m_heldArea.topLeft());
    paintBackground(mode);
    m_painter.end();
}

QRegion CustomWidget::windowsArea() const
{
    QRegion area;
    const int count = std::min<int>(m_windows.size(), m_zOrder.size());
    for (int m = 0; m < count; ++m) {
        const int pos = m_zOrder[m];
        if (validIndex(pos) && m_windows[pos].texts.active)
            area += WindowPainter::fillArea(m_windows[pos]);
    }
    return area;
}

void CustomWidget::paintOutputFrames(const JxKYRModeParas *mode)
{
    m_outputFrames.clear();
    if (!mode || mode->m_vecOutput.size() < 2)
        return;
    for (std::size_t k = 0; k < mode->m_vecOutput.size(); ++k) {
        const JxKYROutput &o = *mode->m_vecOutput[k];
        m_outputFrames.append(OutShow_Info{o.Output_X, o.Output_Y, o.Output_W, o.Output_H,
                                           QStringLiteral("OUT") + QString::number(k + 1)});
    }
    m_painter.save();
    // Outlined only: the area is white below the grid already.
    m_painter.setBrush(Qt::NoBrush);
    QFont font;
    font.setPointSize(20);
    font.setWeight(75);
    for (const OutShow_Info &a : m_outputFrames) {
        m_painter.setPen(QPen(QColor(126, 42, 0), 1, Qt::SolidLine));
        m_painter.setFont(font);
        const QRect r = CanvasGeometry::ledToCanvasTruncated(QRect(a.x, a.y, a.w, a.h), m_scale);
        // The outline on the area's own edge pixels, whole: in the frame's
        // colour over whatever lies below (a smoothed line between pixels
        // would blend half of it into the grid), and the right and bottom
        // edges inside the canvas.
        m_painter.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
        const QString text = mode->LED_Mode == 4 ? QStringLiteral("OUT1-") + QString::number(m_outputFrames.size())
                                                 : a.name;
        m_painter.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, text);
    }
    m_painter.restore();
}

void CustomWidget::paintChannelGrid(const JxKYRModeParas *mode)
{
    m_gridDrawn = GridPainter::Drawn();
    if (mode && mode->m_pOCH)
        m_gridDrawn = GridPainter::paint(m_painter, *mode->m_pOCH,
                                         QRect(mode->LED_X, mode->LED_Y, mode->LED_W, mode->LED_H), m_drawRect.size(),
                                         windowsArea());
}

void CustomWidget::paintWindows(const QRegion &region)
{
    if (m_windows.isEmpty())
        return;
    const int count = std::min<int>(m_windows.size(), m_zOrder.size());
    const QFont numberFont = CanvasStyle::numberFont();
    // Level 0 is the top layer: the highest level is painted first, level 0
    // last, so the window in front is the one a click picks.
    for (int m = count - 1; m >= 0; --m) {
        const int pos = m_zOrder[m];
        if (!validIndex(pos))
            continue;
        const WinShow_Info &rec = m_windows[pos];
        if (!rec.texts.active || !windowMayPaint(rec, region))
            continue;
        WindowPainter::WindowPaintCache &cache = m_paintCache[static_cast<std::size_t>(pos)];
        m_painter.save();
        WindowPainter::fillWindow(m_painter, rec);
        const std::optional<QRegion> visible = WindowPainter::uncoveredPart(m_windows, m_zOrder, m);
        if (!visible) {
            paintWindowTexts(rec, cache, numberFont);
        } else if (!visible->isEmpty()) {
            m_painter.save();
            m_painter.setClipRegion(*visible);
            paintWindowTexts(rec, cache, numberFont);
            m_painter.restore();
        }
        WindowPainter::drawCanvasFrame(m_painter, rec);
        m_painter.restore();
    }
    if (m_moved && validIndex(m_selected)) {
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(QColor(0, 0, 255, 128));
        m_painter.drawPolygon(m_workOutline);
    }
}

void CustomWidget::paintWindowTexts(const WinShow_Info &rec, WindowPainter::WindowPaintCache &cache,
                                    const QFont &numberFont)
{
    if (m_layoutPreview) {
        WindowPainter::drawCentredText(m_painter, rec.show_Rect, QString::number(rec.index + 1), numberFont);
        return;
    }
    if (m_simpleText) {
        WindowPainter::drawCentredText(m_painter, rec.show_Rect, rec.name, numberFont);
        WindowPainter::drawTurnedName(m_painter, rec, m_nameFont);
        return;
    }
    WindowPainter::drawCanvasTitleBar(m_painter, rec, m_editable, m_icons, m_titleFont, cache.titleBar);
    const QRect &s = rec.show_Rect;
    const WindowPainter::TextBlockCache &block = WindowPainter::cachedTextBlock(
        cache.textBlock, rec.texts, QSize(s.width() - 6, s.height() - 30), rec.mirror,
        WindowPainter::MarkPlacement::BelowText, m_titleFont, m_icons[CanvasStyle::IconBlack],
        m_icons[CanvasStyle::IconFreeze]);
    QRect texts;
    if (!block.image.isNull()) {
        texts = QRect(QPoint(s.left() + 6, s.top() + 30) + block.offset, block.image.size());
        m_painter.drawPixmap(texts.topLeft(), block.image);
    }
    // The name goes where it covers none of the window's own texts.
    const WindowPainter::NamePlaceCache &name = WindowPainter::placedName(cache.name, rec, texts, m_nameFont, this);
    if (name.shown)
        WindowPainter::drawTurnedName(m_painter, rec, m_nameFont, name);
}

void CustomWidget::paintLedOutAreas(const JxKYRModeParas *mode)
{
    QFont font;
    font.setPointSize(9);
    for (const OutShow_Info &a : m_outAreas) {
        m_painter.save();
        m_painter.setPen(QPen());
        m_painter.setFont(font);
        const QRect r = CanvasGeometry::ledToCanvasTruncated(QRect(a.x, a.y, a.w, a.h), m_scale);
        m_painter.drawRect(r);
        const QString text = mode && mode->LED_Mode == 4 ? QStringLiteral("OUT1-") + QString::number(m_outAreas.size())
                                                         : a.name;
        m_painter.drawText(r, Qt::AlignHCenter | Qt::AlignVCenter, text);
        m_painter.drawText(r, 0, QStringLiteral("%1x%2").arg(a.w).arg(a.h));
        m_painter.restore();
    }
}
