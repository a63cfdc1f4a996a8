// What lies under the pointer on the LED canvas: the window a press or a drop
// picks, the selected window's handle, the hover cursor and tooltip, and the
// drops of a source onto a window.

#include "ui/canvas/CustomWidget.h"

#include "ui/canvas/CanvasEditRules.h"
#include "ui/canvas/SourceDragMime.h"
#include "ui/common/Logging.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

using namespace CanvasEditRules;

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
