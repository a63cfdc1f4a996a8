// The LED canvas's edits: moving and resizing a window with the mouse, the
// title bar's buttons, the arrow-key nudge and the context menu, each ending
// in the LED rectangle the owner writes to the processor.

#include "ui/canvas/CustomWidget.h"

#include "ui/canvas/CanvasControllerAccess.h"
#include "ui/canvas/CanvasEditRules.h"
#include "ui/canvas/CanvasGeometry.h"
#include "ui/canvas/CustomWidgetInternal.h"
#include "ui/common/Logging.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

using namespace CanvasEditRules;
namespace Access = CanvasControllerAccess;
using CustomWidgetInternal::labelFor;

namespace {

uint16_t toU16(int v)
{
    return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF));
}

} // namespace

void CustomWidget::takeWorkingShape(const WinShow_Info &rec)
{
    m_pressX = rec.show_Rect.x();
    m_pressY = rec.show_Rect.y();
    m_pressW = rec.show_Rect.width();
    m_pressH = rec.show_Rect.height();
    m_workHandles = rec.handlePoints;
    m_oldRect = rec.show_Rect;
    m_workOutline = rec.outline;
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
    takeWorkingShape(rec);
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
