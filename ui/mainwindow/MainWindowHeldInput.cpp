// The main window's input while the processor's records are with a worker:
// a click or key on the views that show them is refused (with the reason in
// the status line) while another window's operation or send holds them, and
// the arrow keys that nudge the selected window while this window's own
// operation runs are added up and sent once it has ended.

#include "ui/mainwindow/MainWindow.h"

#include "ui/canvas/CustomWidget.h"
#include "ui/common/AppGlobals.h"
#include "ui/common/UiText.h"
#include "ui/workers/RecordOwnership.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_MainWindow.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWindow>

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (takeNudgeKey(watched, static_cast<QKeyEvent *>(event)) || refuseHeldInput(watched, event))
            return true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        if (refuseHeldInput(watched, event))
            return true;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::recordsWithOtherWorker() const
{
    // This window's own operation disables it and shows its progress.
    if (m_pWorker->running())
        return false;
    return RecordOwnership::withWorker(g_pProject) || RecordOwnership::withWorker(m_pController);
}

bool MainWindow::refuseHeldInput(QObject *watched, QEvent *event)
{
    // The rest of a gesture whose press was refused goes nowhere either: a
    // release or a drag reaching the canvas after the records came back
    // would act on a press it never had.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease) {
        if (!m_pRefusedGesture || watched != m_pRefusedGesture)
            return false;
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
            m_pRefusedGesture = nullptr;
        return true;
    }
    if (!watched->isWidgetType() || !recordsWithOtherWorker())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    // Scrolling reads nothing.
    if (qobject_cast<QScrollBar *>(target))
        return false;
    // The views that show the processor's records: a click there selects
    // (and reads) them, and the canvas would ignore it while it holds.
    bool view = false;
    for (QWidget *shown : {static_cast<QWidget *>(ui->scrollArea), static_cast<QWidget *>(ui->listPicArea),
                           static_cast<QWidget *>(ui->treeView), static_cast<QWidget *>(ui->listUserModle)})
        view = view || shown == target || shown->isAncestorOf(target);
    if (!view)
        return false;
    if (event->type() == QEvent::KeyPress) {
        // Only the keys the canvas acts on: a nudge of the selected window.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!m_pCanvas || target != m_pCanvas || m_pCanvas->keyStep(key->key()).isNull())
            return false;
    } else if (event->type() != QEvent::ContextMenu) {
        m_pRefusedGesture = target;
    }
    // Another window's operation or send holds the records: the click is
    // not carried out, and the operator is told why until they have ended.
    showRefusal(Text(kWorkerBusyText));
    return true;
}

bool MainWindow::takeNudgeKey(QObject *watched, QKeyEvent *key)
{
    // Only keys that would have reached the canvas: it had the keyboard when
    // the operation started, and the key is for this window.
    if (!m_pCanvas || !m_pCanvas->isHeld() || !m_pWorker->running() || m_pWorker->focusAtStart() != m_pCanvas)
        return false;
    const bool ours = watched == static_cast<QObject *>(windowHandle()) ||
                      (watched->isWidgetType() && (watched == this || isAncestorOf(static_cast<QWidget *>(watched))));
    if (!ours || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const QPoint step = m_pCanvas->keyStep(key->key());
    if (step.isNull())
        return false;
    const int index = m_pCanvas->selectedIndex();
    const QVector<WinShow_Info> before = m_pCanvas->getWindows();
    if (index < 0 || index >= before.size())
        return true;
    if (!m_heldNudge || m_heldNudge->index != index)
        m_heldNudge = HeldNudge{index, before[index].original_Rect.topLeft(), before[index].original_Rect.topLeft()};
    // Shown at once; sent once the running operation has ended.
    if (m_pCanvas->nudgeBy(step))
        m_heldNudge->to = m_pCanvas->getWindows()[index].original_Rect.topLeft();
    return true;
}

void MainWindow::sendHeldNudge()
{
    if (!m_heldNudge || m_pWorker->running())
        return;
    const HeldNudge nudge = *m_heldNudge;
    m_heldNudge.reset();
    const QPoint by = nudge.to - nudge.from;
    // The window where the processor has it now (the result may have put it
    // back), moved as far as the keys moved it.
    if (by.isNull() || !m_pCanvas || !m_bShowsConnected || !windowRecord(static_cast<uint16_t>(nudge.index)))
        return;
    m_winid = static_cast<uint16_t>(nudge.index);
    m_pCanvas->selectWindow(nudge.index);
    if (m_pCanvas->nudgeBy(by))
        winFullScreen(false);
}
