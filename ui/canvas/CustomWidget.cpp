#include "ui/canvas/CustomWidget.h"

#include "ui/canvas/CanvasControllerAccess.h"
#include "ui/canvas/CanvasEditRules.h"
#include "ui/canvas/CanvasGeometry.h"
#include "ui/canvas/SourceDragMime.h"
#include "ui/canvas/WindowTexts.h"
#include "ui/shell/Logging.h"
#include "ui/shell/RecordOwnership.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/Records/JxKYRParameter.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

using namespace CanvasEditRules;
namespace Access = CanvasControllerAccess;

namespace {

QString labelFor(int x, int y, int w, int h)
{
    return QStringLiteral("[%1,%2] %3x%4").arg(x).arg(y).arg(w).arg(h);
}

uint16_t toU16(int v)
{
    return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF));
}

} // namespace

CustomWidget::CustomWidget(JxKYRController *controller, int width, int height, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    m_titleFont = CanvasStyle::titleFont();
    m_nameFont = CanvasStyle::nameFont();
    m_icons = CanvasStyle::loadIcons(24);
    const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeHorCursor, Qt::SizeBDiagCursor,
                                       Qt::SizeVerCursor,   Qt::SizeFDiagCursor, Qt::SizeHorCursor,
                                       Qt::SizeBDiagCursor, Qt::SizeVerCursor};
    for (int i = 0; i < 8; ++i)
        m_handleCursors[static_cast<std::size_t>(i)] = QCursor(shapes[i]);
    setToolTip(QString());

    resize(width, height);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    setAttribute(Qt::WA_MouseTracking, true);
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);

    // Zoom controls: built and wired, but no owner shows them.
    m_zoomIn = new QPushButton(this);
    m_zoomIn->setGeometry(850, 400, 32, 32);
    m_zoomIn->setStyleSheet(QStringLiteral("image: url(:/Qss/KYR ICO/444.png);border:none;"));
    connect(m_zoomIn, &QPushButton::clicked, this, &CustomWidget::slot_screenMax);
    m_zoomOut = new QPushButton(this);
    m_zoomOut->setGeometry(850, 450, 32, 32);
    m_zoomOut->setStyleSheet(QStringLiteral("image: url(:/Qss/KYR ICO/555.png);border:none;"));
    connect(m_zoomOut, &QPushButton::clicked, this, &CustomWidget::slot_screenMin);
    m_zoomLabel = new QLabel(QStringLiteral("100%"), this);
    m_zoomLabel->setGeometry(850, 500, 40, 17);
    m_zoomLabel->setStyleSheet(QStringLiteral("border:none;"));
    m_zoomIn->hide();
    m_zoomOut->hide();
    m_zoomLabel->hide();

    RecordOwnership &ownership = RecordOwnership::instance();
    connect(&ownership, &RecordOwnership::handingOver, this, [this](JxKYRController *c) {
        if (c == m_controller)
            setHeld(true);
    });
    connect(&ownership, &RecordOwnership::takenBack, this, [this](JxKYRController *c) {
        if (c == m_controller)
            setHeld(false);
    });
}

CustomWidget::~CustomWidget() = default;

// ---- geometry -------------------------------------------------------------------

float CustomWidget::fitPercent(int ledWidth, int ledHeight, int areaWidth, int areaHeight)
{
    return static_cast<float>(CanvasGeometry::fitPercent(ledWidth, ledHeight, areaWidth, areaHeight));
}

void CustomWidget::applyScale(float percent)
{
    m_scale = CanvasGeometry::scaleFromPercent(percent);
    const QRect canvas = CanvasGeometry::ledToCanvasRounded(QRect(0, 0, m_ledWidth, m_ledHeight), m_scale);
    resize(std::max(canvas.width(), 0), std::max(canvas.height(), 0));
    m_drawRect = QRect((width() - canvas.width()) / 2, (height() - canvas.height()) / 2, canvas.width(),
                       canvas.height());
}

void CustomWidget::setLedSize(int ledWidth, int ledHeight, float percent)
{
    // A zero side leaves an empty canvas on which nothing is drawn.
    m_ledWidth = std::max(ledWidth, 0);
    m_ledHeight = std::max(ledHeight, 0);
    m_percent = percent;
    applyScale(percent);
    update();
    qCDebug(lcCanvas) << "fScale" << m_scale;
}

void CustomWidget::setScale(float percent)
{
    applyScale(percent);
    for (WinShow_Info &rec : m_windows) {
        rec.show_Rect = CanvasGeometry::ledToCanvas(rec.original_Rect, m_scale);
        buildHandles(rec.show_Rect, true);
        rec.outline = m_workOutline;
        rec.handlePoints = computeHandlePoints(rec.outline);
    }
    if (validIndex(m_selected)) {
        const WinShow_Info &rec = m_windows[m_selected];
        m_pressX = rec.show_Rect.x();
        m_pressY = rec.show_Rect.y();
        m_pressW = rec.show_Rect.width();
        m_pressH = rec.show_Rect.height();
        m_workHandles = rec.handlePoints;
        m_oldRect = rec.show_Rect;
        m_workOutline = rec.outline;
    }
    update();
}

void CustomWidget::slot_screenMax()
{
    if (!(m_scale > 1.5))
        setScale(static_cast<float>((m_scale + 0.1) * 100));
    m_zoomLabel->setText(QString::number(m_scale * 100, 'g', 6) + QStringLiteral("%"));
}

void CustomWidget::slot_screenMin()
{
    if (!(m_scale < 0.5))
        setScale(static_cast<float>((m_scale - 0.1) * 100));
    m_zoomLabel->setText(QString::number(m_scale * 100, 'g', 6) + QStringLiteral("%"));
}

void CustomWidget::addWindow(int x, int y, int w, int h, int angle, int mirror, QColor colour, QString name)
{
    WinShow_Info rec;
    rec.number = m_windows.size() + 1;
    rec.index = 0;
    rec.name = name;
    rec.original_Rect = QRect(x, y, w, h);
    rec.show_Rect = CanvasGeometry::ledToCanvas(rec.original_Rect, m_scale);
    rec.angle = angle;
    rec.mirror = mirror;
    rec.colour = colour;
    buildHandles(rec.show_Rect, true);
    rec.outline = m_workOutline;
    rec.handlePoints = computeHandlePoints(rec.outline);
    m_windows.append(rec);
    m_paintCache.emplace_back();
    update();
}

QPoint CustomWidget::mapToLed(int x, int y) const
{
    return CanvasGeometry::mapToLed(x, y, m_scale);
}

void CustomWidget::buildHandles(QRect rect, bool recentre)
{
    m_oldRect = rect;
    if (recentre)
        m_centre = CanvasGeometry::centreOf(rect);
    m_workOutline = CanvasGeometry::outlineOf(rect);
    m_rotationPoint = CanvasGeometry::rotationPointOf(rect);
}

HandlePoints CustomWidget::computeHandlePoints(QPolygon outline) const
{
    return CanvasGeometry::computeHandlePoints(outline, m_rotationPoint);
}

// ---- window setters ---------------------------------------------------------------

void CustomWidget::selectWindow(int index)
{
    if (!validIndex(index))
        return;
    m_selected = index;
    for (int i = 0; i < m_windows.size(); ++i)
        m_windows[i].selected = (i == index);
    const WinShow_Info &rec = m_windows[index];
    m_pressX = rec.show_Rect.x();
    m_pressY = rec.show_Rect.y();
    m_pressW = rec.show_Rect.width();
    m_pressH = rec.show_Rect.height();
    m_workHandles = rec.handlePoints;
}

void CustomWidget::setWindowRect(int index, int x, int y, int w, int h)
{
    if (!validIndex(index))
        return;
    m_selected = index;
    WinShow_Info &rec = m_windows[index];
    rec.original_Rect = QRect(x, y, w, h);
    rec.show_Rect = CanvasGeometry::ledToCanvas(rec.original_Rect, m_scale);
    buildHandles(rec.show_Rect, true);
    rec.outline = m_workOutline;
    m_pressX = rec.show_Rect.x();
    m_pressY = rec.show_Rect.y();
    m_pressW = rec.show_Rect.width();
    m_pressH = rec.show_Rect.height();
    rec.handlePoints = computeHandlePoints(rec.outline);
}

void CustomWidget::setWindowName(int index, QString name)
{
    if (!validIndex(index))
        return;
    m_windows[index].name = name;
    update();
}

void CustomWidget::setWindowMirror(int index, int mode)
{
    if (validIndex(index)) {
        m_selected = index;
        m_windows[index].mirror = mode;
    }
    update();
}

void CustomWidget::setWindowBlack(int index, bool on)
{
    if (validIndex(index)) {
        m_selected = index;
        m_windows[index].texts.black = on;
    }
    update();
}

void CustomWidget::setWindowFreeze(int index, bool on)
{
    if (validIndex(index)) {
        m_selected = index;
        m_windows[index].texts.freeze = on;
    }
    update();
}

void CustomWidget::setWindowClosed(int index)
{
    if (validIndex(index))
        m_windows[index].texts.active = false;
    update();
}

// ---- data slots -------------------------------------------------------------------

void CustomWidget::fillTexts(int index, bool active, bool lock, bool simpleText, const QString &label)
{
    const JxKYRModeParas *mode = Access::currentMode(m_controller);
    WinShow_Info &rec = m_windows[index];
    WinText_Info &t = rec.texts;
    m_simpleText = simpleText;
    t.resolutionText = Access::signalText(m_controller, index);

    const int sourcePos = WindowTexts::fill(t, *mode, index, label);
    if (sourcePos >= 0)
        qCDebug(lcCanvas) << "m_index" << sourcePos << "singalsource " << t.sourceText;
    rec.index = index;
    t.lock = lock;
    t.active = active;
    rec.selected = false;
}

void CustomWidget::picdata(int index, bool active, bool lock, bool simpleText)
{
    const JxKYRModeParas *mode = Access::currentMode(m_controller);
    if (!validIndex(index) || !mode || !mode->GetWindow(static_cast<std::size_t>(index)))
        return;
    const JxKYRWindow &w = *mode->GetWindow(static_cast<std::size_t>(index));
    fillTexts(index, active, lock, simpleText, labelFor(w.Window_X, w.Window_Y, w.Window_W, w.Window_H));
    setWindowRect(index, w.Window_X, w.Window_Y, w.Window_W, w.Window_H);
    m_windows[index].name = WindowTexts::windowName(w, index);
    if (w.Window_Rotation <= 3) {
        m_windows[index].mirror = w.Window_Rotation;
        m_selected = index;
    }
    update();
}

void CustomWidget::tmppicdata(int index, bool active, bool lock, bool simpleText, ushort x, ushort y, ushort w,
                              ushort h)
{
    const JxKYRModeParas *mode = Access::currentMode(m_controller);
    if (!validIndex(index) || !mode || !mode->GetWindow(static_cast<std::size_t>(index)))
        return;
    fillTexts(index, active, lock, simpleText, labelFor(x, y, w, h));
    setWindowRect(index, x, y, w, h);
    const JxKYRWindow &win = *mode->GetWindow(static_cast<std::size_t>(index));
    if (win.Window_Rotation <= 3) {
        m_windows[index].mirror = win.Window_Rotation;
        m_selected = index;
    }
    update();
}

void CustomWidget::OUTpicdata(ushort x, ushort y, ushort w, ushort h, QString name)
{
    m_outAreas.append(OutShow_Info{x, y, w, h, name});
}

void CustomWidget::winEdit()
{
    const JxKYRModeParas *mode = Access::currentMode(m_controller);
    if (!validIndex(m_selected) || !mode || !mode->GetWindow(static_cast<std::size_t>(m_selected)))
        return;
    const int index = m_selected;
    const JxKYRWindow &w = *mode->GetWindow(static_cast<std::size_t>(index));
    setWindowRect(index, w.Window_X, w.Window_Y, w.Window_W, w.Window_H);
    m_windows[index].name = WindowTexts::windowName(w, index);
    update();
    m_windows[index].texts.labelText = labelFor(w.Window_X, w.Window_Y, w.Window_W, w.Window_H);
}

// ---- painting -----------------------------------------------------------------------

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
        m_painter.drawPixmap(0, 0, m_heldBackground);
        m_painter.setRenderHint(QPainter::Antialiasing, true);
        if (!m_ledOutMode)
            paintWindows(event->region());
        m_painter.end();
        return;
    }
    if (m_stopped)
        return;
    RecordOwnership::requireGuiOwns(m_controller, "CustomWidget::paintEvent");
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
        paintOutputFrames(mode);
        paintChannelGrid(mode);
    } else {
        paintLedOutAreas(mode);
    }
}

void CustomWidget::setHeld(bool held)
{
    if (held == m_held)
        return;
    if (!held) {
        m_held = false;
        m_heldBackground = QPixmap();
        m_heldRange.reset();
        update();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    m_heldBackground = QPixmap(size() * ratio);
    m_heldBackground.setDevicePixelRatio(ratio);
    m_heldBackground.fill(Qt::transparent);
    m_painter.begin(&m_heldBackground);
    paintBackground(Access::currentMode(m_controller));
    m_painter.end();
    rebuildLayerOrder();
    m_heldRange = Access::windowRange(m_controller);
    m_held = true;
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
    QFont font;
    font.setPointSize(20);
    font.setWeight(75);
    for (const OutShow_Info &a : m_outputFrames) {
        m_painter.setPen(QPen(QColor(126, 42, 0), 1, Qt::SolidLine));
        m_painter.setFont(font);
        const QRect r = CanvasGeometry::ledToCanvasTruncated(QRect(a.x, a.y, a.w, a.h), m_scale);
        m_painter.drawRect(r);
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
                                         QRect(mode->LED_X, mode->LED_Y, mode->LED_W, mode->LED_H), m_drawRect.size());
}

void CustomWidget::paintWindows(const QRegion &region)
{
    if (m_windows.isEmpty())
        return;
    if (!m_held)
        rebuildLayerOrder();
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

// ---- mouse and keyboard -------------------------------------------------------------

int CustomWidget::pickWindow(const QPoint &p) const
{
    // The lowest level wins: it is the one drawn in front. A window is hit on
    // every pixel it covers, its last column and row included.
    for (auto it = m_layerMap.cbegin(); it != m_layerMap.cend(); ++it) {
        const int pos = it.value();
        if (!validIndex(pos))
            continue;
        const WinShow_Info &rec = m_windows[pos];
        if (rec.texts.active && rec.show_Rect.contains(p))
            return pos;
    }
    return -1;
}

int CustomWidget::selectedHandleAt(const QPoint &p) const
{
    if (!m_editable || !validIndex(m_selected))
        return kNoHandle;
    const WinShow_Info &rec = m_windows[m_selected];
    if (!rec.texts.active || rec.texts.lock)
        return kNoHandle;
    const int code = hitHandle(rec.handlePoints, rec.show_Rect.size(), rec.outline, p);
    return code >= 0 && code < 8 ? code : kNoHandle;
}

void CustomWidget::setHoverState(const QCursor &cursor, const QString &tip)
{
    // Neither the cursor nor the tooltip is painted: hovering never repaints.
    if (cursor.shape() != m_cursorShape) {
        m_cursorShape = cursor.shape();
        setCursor(cursor);
    }
    if (tip != toolTip())
        setToolTip(tip);
}

QRect CustomWidget::overlayBounds() const
{
    if (!m_moved || !validIndex(m_selected))
        return QRect();
    return m_workOutline.boundingRect().adjusted(-2, -2, 2, 2);
}

void CustomWidget::updateOverlay(const QRect &before)
{
    const QRect after = overlayBounds();
    if (before == after)
        return;
    // Only the overlay moves while dragging; the windows under its old and
    // new place are drawn again from the records.
    if (!before.isEmpty())
        update(before);
    if (!after.isEmpty())
        update(after);
}

void CustomWidget::mousePressEvent(QMouseEvent *event)
{
    m_moved = false;
    if (m_windows.isEmpty())
        return;
    const QPoint p = event->pos();
    if (!m_stopped && !m_held)
        rebuildLayerOrder();
    // The selected window's handle boxes reach a few pixels beyond it, over
    // its neighbours: a press in one of them takes that window's handle, not
    // the neighbour below it.
    const int picked = selectedHandleAt(p) != kNoHandle ? m_selected : pickWindow(p);
    if (validIndex(m_selected)) {
        if (picked >= 0)
            m_selected = picked;
    } else if (picked >= 0) {
        selectWindow(picked);
    }
    if (!m_editable || !validIndex(m_selected))
        return;

    WinShow_Info &rec = m_windows[m_selected];
    m_pressPos = p;
    m_pressX = rec.show_Rect.x();
    m_pressY = rec.show_Rect.y();
    m_pressW = rec.show_Rect.width();
    m_pressH = rec.show_Rect.height();
    m_workHandles = rec.handlePoints;
    m_oldRect = rec.show_Rect;
    m_workOutline = rec.outline;
    m_pressAngle = rec.angle;
    if (!rec.texts.active)
        return;
    selectWindow(m_selected);
    const int selected = m_selected;
    emit winIdValue(selected);
    if (!validIndex(selected))
        return;  // the owner rebuilt the records meanwhile

    const HoverButton button = hoverButtonAt(m_windows[selected].show_Rect, p);
    if (button != HoverButton::None) {
        m_dragging = false;
        WinShow_Info &r = m_windows[selected];
        if (r.texts.lock && button != HoverButton::Lock)
            return;
        switch (button) {
        case HoverButton::Settings:
            popupMenu(event->globalPos());
            break;
        case HoverButton::Edit:
            emit winEditSignal();
            break;
        case HoverButton::Lock:
            r.texts.lock = !r.texts.lock;
            break;
        case HoverButton::FullScreen:
            emit winFullScreen(true);
            break;
        case HoverButton::Close:
            if (m_pressW > 30)
                emit winclose(selected);
            break;
        case HoverButton::None:
            break;
        }
        return;
    }
    if (m_windows[selected].texts.lock) {
        m_dragging = false;
        return;
    }
    const WinShow_Info &r = m_windows[selected];
    m_handle = hitHandle(r.handlePoints, r.show_Rect.size(), r.outline, p);
    if (m_handle >= 0 && m_handle < 8)
        setCursor(m_handleCursors[static_cast<std::size_t>(handleCursorIndex(m_handle, r.angle))]);
    else
        setCursor(m_handle == kBody ? Qt::SizeAllCursor : Qt::ArrowCursor);
    m_cursorShape = cursor().shape();
    update();
    m_dragging = true;
}

void CustomWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_editable || !validIndex(m_selected))
        return;  // nothing drawn depends on the pointer here
    const QPoint p = event->pos();
    const WinShow_Info &rec = m_windows[m_selected];
    if (!m_dragging) {
        const int code = hitHandle(rec.handlePoints, rec.show_Rect.size(), rec.outline, p);
        QCursor c(Qt::ArrowCursor);
        if (code >= 0 && code < 8)
            c = m_handleCursors[static_cast<std::size_t>(handleCursorIndex(code, rec.angle))];
        else if (code == kBody)
            c = QCursor(Qt::SizeAllCursor);
        setHoverState(c, hoverButtonTip(hoverButtonAt(rec.show_Rect, p)));
        return;
    }

    setHoverState(QCursor(Qt::CrossCursor), toolTip());
    const QRect before = overlayBounds();
    m_moved = true;
    if (m_handle >= 0 && m_handle < 8) {
        const QRect press(m_pressX, m_pressY, m_pressW, m_pressH);
        const std::optional<QRect> r = resizeByHandle(m_handle, press, p, m_drawRect);
        if (!r)
            return;  // a side would fall below the minimum: the last rectangle stays
        buildHandles(*r, false);
    } else if (m_handle == kBody) {
        const QRect press(m_pressX, m_pressY, m_pressW, m_pressH);
        buildHandles(moveClamped(press, p - m_pressPos, m_drawRect), false);
    }
    updateOverlay(before);
}

bool CustomWidget::commitEdit(int index, const QRect &edited, bool isMove)
{
    WinShow_Info &rec = m_windows[index];
    // The processor gets only rectangles within its window limits.
    uint16_t x = toU16(edited.x()), y = toU16(edited.y()), w = toU16(edited.width()), h = toU16(edited.height());
    const Access::ClampOrder order = isMove ? Access::ClampOrder::SizeFirst : Access::ClampOrder::PositionFirst;
    if (m_held) {
        if (m_heldRange)
            Access::clampWindowRect(*m_heldRange, order, x, y, w, h);
    } else {
        Access::clampWindowRect(m_controller, order, x, y, w, h);
    }
    const QRect led(x, y, w, h);
    // Shown as the processor's numbers come back from it, so the owner's
    // refresh from the parameter record leaves the window where it is.
    const QRect shown = CanvasGeometry::ledToCanvas(led, m_scale);
    buildHandles(shown, true);
    const bool changed = led != rec.original_Rect;
    rec.original_Rect = led;
    rec.show_Rect = shown;
    rec.outline = m_workOutline;
    rec.handlePoints = computeHandlePoints(rec.outline);
    rec.texts.labelText = labelFor(led.x(), led.y(), led.width(), led.height());
    qCDebug(lcCanvas) << "original_Rect" << led;
    m_pressX = shown.x();
    m_pressY = shown.y();
    m_pressW = shown.width();
    m_pressH = shown.height();
    return changed;
}

void CustomWidget::mouseReleaseEvent(QMouseEvent *)
{
    bool changed = false;
    if (m_editable) {
        if (m_dragging && m_handle == kNoHandle) {
            // The press hit neither a handle nor the body: the selection ends.
            m_selected = -1;
        } else if (validIndex(m_selected) && m_dragging) {
            WinShow_Info &rec = m_windows[m_selected];
            rec.angle = m_pressAngle;
            qCDebug(lcCanvas) << "show_Rect" << rec.show_Rect << "m_oldRect" << m_oldRect;
            if (m_moved) {
                const QSize canvasSize = m_drawRect.size(), ledSize(m_ledWidth, m_ledHeight);
                const bool isMove = m_handle == kBody;
                // Only the edges the operator dragged take new LED numbers.
                const QRect led =
                    isMove ? CanvasGeometry::movedToLed(m_oldRect, rec.show_Rect, rec.original_Rect, m_scale,
                                                        canvasSize, ledSize)
                           : CanvasGeometry::resizedToLed(m_oldRect, rec.show_Rect, rec.original_Rect, m_scale,
                                                          canvasSize, ledSize);
                changed = commitEdit(m_selected, led, isMove);
            } else {
                buildHandles(rec.show_Rect, true);
            }
        }
        setCursor(Qt::ArrowCursor);
        m_cursorShape = Qt::ArrowCursor;
        m_dragging = false;
        m_moved = false;
    }
    qCDebug(lcCanvas) << "mouseReleaseEvent fselAreaIndex" << m_selected;
    const int selected = m_selected;
    update();
    // The owner takes the selection first, and fills its panel from the
    // records while they are still its own: the write it starts on
    // winFullScreen makes them the worker's until its result. The canvas's
    // record is complete (rectangle, label, handles) before either runs.
    const QPointer<CustomWidget> alive(this);
    if (validIndex(selected) && m_windows[selected].texts.active)
        emit SelectArea(selected);
    if (changed && alive)
        emit winFullScreen(false);
}

QPoint CustomWidget::keyStep(int key) const
{
    QPoint step(0, 0);
    switch (key) {
    case Qt::Key_Left: step = QPoint(-1, 0); break;
    case Qt::Key_Up: step = QPoint(0, -1); break;
    case Qt::Key_Right: step = QPoint(1, 0); break;
    case Qt::Key_Down: step = QPoint(0, 1); break;
    default: return step;
    }
    // One step is what one canvas pixel is worth in LED pixels (2 at 50 %).
    return mapToLed(step.x(), step.y());
}

bool CustomWidget::mayNudge() const
{
    // Only where the mouse could move the window.
    if (!validIndex(m_selected) || !m_editable)
        return false;
    const WinShow_Info &rec = m_windows[m_selected];
    return rec.texts.active && !rec.texts.lock;
}

bool CustomWidget::nudgeBy(QPoint ledStep)
{
    if (!mayNudge())
        return false;
    const int index = m_selected;
    // Taken on the LED numbers, so repeated steps add up exactly.
    QRect led = m_windows[index].original_Rect.translated(ledStep);
    led.moveLeft(std::clamp(led.left(), 0, std::max(m_ledWidth - led.width(), 0)));
    led.moveTop(std::clamp(led.top(), 0, std::max(m_ledHeight - led.height(), 0)));
    const bool changed = commitEdit(index, led, true);
    update();
    return changed;
}

void CustomWidget::keyPressEvent(QKeyEvent *event)
{
    const QPoint step = keyStep(event->key());
    // A nudge is a full edit: clamped like a move and reported like one.
    if (step.isNull() || !mayNudge()) {
        event->ignore();
        return;
    }
    const int index = m_selected;
    if (nudgeBy(step)) {
        emit winIdValue(index);
        emit winFullScreen(false);
    }
}

void CustomWidget::contextMenuEvent(QContextMenuEvent *event)
{
    popupMenu(event->globalPos());
}

void CustomWidget::popupMenu(const QPoint &globalPos)
{
    if (!m_menu)
        return;
    // The open menu takes the pointer, so the release of the press that
    // opened it never reaches the canvas: no drag may go on under the menu
    // once it closes, and the owner is told now which window the menu acts
    // on, so its list and panel show that window.
    const QRect before = overlayBounds();
    m_dragging = false;
    m_moved = false;
    updateOverlay(before);
    if (validIndex(m_selected) && m_windows[m_selected].texts.active)
        emit SelectArea(m_selected);
    // Not a nested event loop inside the mouse handler.
    m_menu->popup(globalPos);
}

void CustomWidget::dragEnterEvent(QDragEnterEvent *event)
{
    qCDebug(lcCanvas) << "dragEnterEvent";
    if (m_controller && event->source() != this && event->mimeData() &&
        event->mimeData()->hasFormat(sourceTreeMimeType()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CustomWidget::dragMoveEvent(QDragMoveEvent *event)
{
    qCDebug(lcCanvas) << "dragMoveEvent";
    Q_UNUSED(event);
}

void CustomWidget::dropEvent(QDropEvent *event)
{
    if (!m_controller || event->source() == this || !event->mimeData() ||
        !event->mimeData()->hasFormat(sourceTreeMimeType())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (!m_stopped && !m_held)
        rebuildLayerOrder();
    // The window under the drop takes the source, also when a click beside
    // the windows had ended the selection: the owner would otherwise give it
    // to the window it selected last.
    const int picked = pickWindow(event->pos());
    if (!validIndex(m_selected) && picked < 0) {
        emit dropevent();
        return;
    }
    if (picked >= 0)
        selectWindow(picked);
    emit SelectArea(m_selected);
    emit dropevent();
}
