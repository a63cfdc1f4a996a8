/*
 * Draws a fixed preview of one user mode's windows, scaled from LED pixels into the widget.
 * setLedSize sets the scale and the centred drawing rectangle. It has to come before addWindow,
 * because each added window is converted with the scale current at that moment. The owner pairs
 * each addWindow with a picdata call for the same index, which fills texts, name and mirror from
 * the mode record and takes the rectangle just added. paintEvent rebuilds the stacking order from
 * the windows' levels on every paint. It draws only active windows, lowest layer first, clipping
 * each one's strip and text to the part other windows leave uncovered.
 */
#include "ui/canvas/PaintWinShow.h"

#include "ui/canvas/CanvasGeometry.h"
#include "ui/canvas/CanvasStyle.h"
#include "ui/canvas/WindowPainter.h"
#include "ui/canvas/WindowTexts.h"
#include "ui/workers/RecordOwnership.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/Records/JxKYRParameter.h"
#include "JxCore/Records/JxKYRRanges.h"

#include <QPainter>

#include <algorithm>

namespace {

// Canvas pixel sizes: the title strip is 24 high, the text block starts at 25 just below it, and
// the block is 30 pixels shorter than the window.
constexpr int kStripHeight = 24;
constexpr int kTextBlockTop = 25;
constexpr int kTextBlockCut = 30;

// Icons are shrunk to fit 16x16 keeping their aspect ratio; a missing file gives a null pixmap,
// which is returned unscaled.
QPixmap markIcon(CanvasStyle::Icon icon)
{
    QPixmap p(CanvasStyle::iconPath(icon));
    return p.isNull() ? p : p.scaled(16, 16, Qt::KeepAspectRatio, Qt::FastTransformation);
}

} // namespace

PaintWinShow::PaintWinShow(JxKYRModeParas *paras, int width, int height, QWidget *parent)
    : QWidget(parent), m_paras(paras)
{
    resize(width, height);
    m_font = CanvasStyle::titleFont();
    m_blackMark = markIcon(CanvasStyle::IconBlack);
    m_freezeMark = markIcon(CanvasStyle::IconFreeze);
}

PaintWinShow::~PaintWinShow() = default;

void PaintWinShow::setLedSize(int ledWidth, int ledHeight, float percent)
{
    // Negative LED sizes are clamped to zero. The widget is resized to the scaled screen and the
    // drawing rectangle is centred in whatever size results, which gives a zero offset when the
    // resize is honoured.
    m_ledRect = QRect(0, 0, std::max(ledWidth, 0), std::max(ledHeight, 0));
    m_percent = percent;
    m_scale = CanvasGeometry::scaleFromPercent(percent);
    const QRect canvas = CanvasGeometry::ledToCanvasRounded(m_ledRect, m_scale);
    resize(std::max(canvas.width(), 0), std::max(canvas.height(), 0));
    m_drawRect = QRect((width() - canvas.width()) / 2, (height() - canvas.height()) / 2, canvas.width(),
                       canvas.height());
    update();
}

void PaintWinShow::addWindow(int x, int y, int w, int h, int angle, int mirror, QColor colour, QString name)
{
    WinShow_Info rec;
    // Numbers start at 1 and follow the record count; index stays 0 until picdata sets it.
    rec.number = m_windowCount + 1;
    rec.index = 0;
    rec.name = name;
    rec.original_Rect = QRect(x, y, w, h);
    rec.show_Rect = CanvasGeometry::ledToCanvasRounded(rec.original_Rect, m_scale);
    rec.outline = CanvasGeometry::outlineOf(rec.show_Rect);
    rec.handlePoints =
        CanvasGeometry::computeHandlePoints(rec.outline, CanvasGeometry::rotationPointOf(rec.show_Rect));
    rec.angle = angle;
    rec.mirror = mirror;
    rec.colour = colour;
    m_windows.append(rec);
    // Remembered so that picdata can give this shape to the record it fills next.
    m_currentRect = rec.show_Rect;
    m_currentOutline = rec.outline;
    m_windowCount = m_windows.size();
    update();
}

QString PaintWinShow::userModeSignalText(const JxKYRModeParas &mode, int index, const JxKYRController *controller)
{
    const QString none = QStringLiteral("无信号");
    RecordOwnership::requireGuiOwns(controller, "PaintWinShow::userModeSignalText");
    const JxKYRModeParas *live = controller ? controller->CurrentMode.get() : nullptr;
    // Without a live record, or for an index outside the 16-bit window range, the text is the
    // no-signal one.
    if (!live || index < 0 || index > 0xFFFF)
        return none;
    uint16_t sourceId = 0, cropIndex = 0, position = 0;
    bool isCrop = false;
    // The user mode maps the window to a source id, and possibly to a crop. That id is then looked
    // up in the live record, so a source the processor does not list gives no signal.
    if (mode.ResolveWindowSource(static_cast<uint16_t>(index), sourceId, isCrop, cropIndex) != 0 ||
        !live->FindSourceIndex(sourceId, position))
        return none;
    SignalInfo signal;
    if (!live->m_vecSource[position]->GetSignal(signal))
        return none;
    // A crop shows its own size at the source's rate; e.g. a 1920x1080 60 Hz source cropped to
    // 960x540 reads 960x540@60Hz.
    if (isCrop) {
        const JxKYRCrop &crop = *mode.GetCrop(cropIndex);
        signal.Width = crop.Crop_W;
        signal.Height = crop.Crop_H;
    }
    return QStringLiteral("%1x%2@%3Hz").arg(signal.Width).arg(signal.Height).arg(signal.Freq);
}

void PaintWinShow::picdata(int index, bool active, JxKYRController *fcurControl1)
{
    // The index has to name both an added record and a window of the mode; otherwise nothing
    // changes.
    if (!m_paras || !validIndex(index) || !m_paras->GetWindow(static_cast<std::size_t>(index)))
        return;
    const JxKYRModeParas &mode = *m_paras;
    WinShow_Info &rec = m_windows[index];
    WinText_Info &t = rec.texts;
    t.resolutionText = userModeSignalText(mode, index, fcurControl1);

    const JxKYRWindow &w = *mode.GetWindow(static_cast<std::size_t>(index));
    WindowTexts::fill(t, mode, index,
                      QStringLiteral("[%1,%2] %3x%4").arg(w.Window_X).arg(w.Window_Y).arg(w.Window_W).arg(w.Window_H));
    rec.index = index;
    t.lock = false;
    t.active = active;
    rec.selected = false;
    rec.original_Rect = QRect(w.Window_X, w.Window_Y, w.Window_W, w.Window_H);
    // The owner fills each window right after adding it, so the window added
    // last is this one.
    rec.show_Rect = m_currentRect;
    rec.outline = m_currentOutline;
    m_selected = index;
    rec.name = WindowTexts::windowName(w, index);
    // Only rotation values 0 to 3 are copied into mirror; any other value leaves what addWindow
    // set.
    if (w.Window_Rotation <= 3)
        rec.mirror = w.Window_Rotation;
    update();
}

void PaintWinShow::rebuildLayerOrder()
{
    // The map is keyed by Window_Level, so values() lists window positions by ascending level; two
    // windows on one level leave only the later position.
    m_layerMap.clear();
    m_zOrder.clear();
    if (!m_paras)
        return;
    for (std::size_t k = 0; k < m_paras->m_vecWindow.size(); ++k)
        m_layerMap[m_paras->m_vecWindow[k]->Window_Level] = static_cast<int>(k);
    m_zOrder = m_layerMap.values();
}

void PaintWinShow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(x(), y(), width() - 1, height() - 1);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(m_drawRect);

    rebuildLayerOrder();
    // The layer order comes from the mode's windows and can be shorter than the record list; only
    // the shorter length is walked.
    const int count = std::min<int>(m_windows.size(), m_zOrder.size());
    // Level 0 is the top layer: the highest level first, level 0 last.
    for (int m = count - 1; m >= 0; --m) {
        const int pos = m_zOrder[m];
        if (!validIndex(pos))
            continue;
        const WinShow_Info &rec = m_windows[pos];
        // Inactive windows are skipped entirely, with no fill or frame.
        if (!rec.texts.active)
            continue;
        const QRect &s = rec.show_Rect;
        painter.save();
        WindowPainter::fillWindow(painter, rec);
        WindowPainter::drawPreviewFrame(painter, rec);
        // Fill and frame are drawn before this check, so a fully covered window still paints them
        // and only its strip and text block are skipped; no region at all means no clipping.
        const std::optional<QRegion> visible = WindowPainter::uncoveredPart(m_windows, m_zOrder, m);
        if (visible && visible->isEmpty()) {
            painter.restore();
            continue;
        }
        if (visible)
            painter.setClipRegion(*visible);
        // Inset by one pixel on each side so the frame stays visible around the strip and the text
        // block.
        const QPixmap strip = WindowPainter::titleBarImage(s.width() - 2, kStripHeight, rec.name, m_font);
        if (!strip.isNull())
            painter.drawPixmap(s.left() + 1, s.top() + 1, strip);
        const QImage block =
            WindowPainter::textBlockImage(rec.texts, QSize(s.width() - 2, s.height() - kTextBlockCut), rec.mirror,
                                          WindowPainter::MarkPlacement::Fixed, m_font, m_blackMark, m_freezeMark);
        if (!block.isNull())
            painter.drawImage(s.left() + 1, s.top() + kTextBlockTop, block);
        painter.restore();
    }
}
