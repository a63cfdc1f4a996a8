// The main window's device operations: the runner every operation of the
// window goes through (the worker, the refusal while one runs, the re-read
// after the processor refused an edit), the worker's poll, the end of the
// result of a worker the window started itself (a read of all parameters,
// an import's send), and what any window's operation leaves to this window:
// a processor that was lost, an operation stopped before its end, values
// changed but not read back.

#include "ui/mainwindow/MainWindow.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"
#include "Protocol/Common/ResultCodes.h"
#include "ui/common/AppGlobals.h"
#include "ui/common/UiServices.h"
#include "ui/common/UiText.h"
#include "ui/texts/OperationTexts.h"
#include "ui/workers/RecordOwnership.h"
#include "ui/workers/WorkerOwner.h"

#include "ui_MainWindow.h"

bool MainWindow::refuseWhileBusy()
{
    if (m_pWorker->refuseWhileRunning(Text(kWorkerBusyText)))
        return true;
    // Another window's operation (the connection dialog's connect, say)
    // holds the records until its result. A popup's send is short: an
    // operation started meanwhile waits its turn after it.
    const WorkerActivity &activity = WorkerActivity::instance();
    const bool otherOperation = activity.busyOwners() > activity.sendsRunning();
    if (!RecordOwnership::withWorker(g_pProject) && !(otherOperation && RecordOwnership::withWorker(m_pController)))
        return false;
    ShowInformation(nullptr, Text(kWorkerBusyText));
    return true;
}

bool MainWindow::runDeviceOperation(const QString &label, std::function<int(JxKYRController *)> operation,
                                    std::function<void(int)> then)
{
    if (!m_pController || refuseWhileBusy())
        return false;
    JxKYRController *controller = m_pController;
    // The canvas keeps showing (a nudge meanwhile too) without reading the
    // records the operation may change (it holds while the worker has
    // them); arrow keys meant for it are taken while the window is disabled
    // (eventFilter).
    m_pWorker->run(
        controller, label, [controller, operation = std::move(operation)] { return operation(controller); },
        [this, then = std::move(then)](int result) {
            if (then)
                then(result);
            // Keys pressed meanwhile go to the processor as one edit; not
            // to one that is gone, nor from a window that is closing.
            if (LinkIsGone(result) || m_pWorker->stoppingForClose())
                m_heldNudge.reset();
            sendHeldNudge();
        });
    return true;
}

bool MainWindow::rereadAfterRefusal(const QString &label, const QString &failure, std::function<void()> showViews)
{
    showStatus(failure, false);
    return runDeviceOperation(label, [](JxKYRController *c) { return c->RefreshKYRParas(); },
                              [this, failure, showViews = std::move(showViews)](int result) {
                                  if (result == RC_OK)
                                      valuesReadWhole();
                                  showStatus(failure, false);
                                  showViews();
                              });
}

void MainWindow::endWorkerResult(int result, const QString &text)
{
    const bool closing = m_pWorker->stoppingForClose();
    m_pWorker->done();
    if (LinkIsGone(result) && !closing)
        showProcessorLost(text);
}

void MainWindow::slotTimeout()
{
    m_pWorker->poll(m_pController);
}

void MainWindow::showProcessorLost(const QString &text)
{
    // While another window's operation still runs on the records, the views
    // are rebuilt once it has reported.
    if (WorkerActivity::instance().busyOwners() > 0 || m_pWorker->running()) {
        m_strLostPending = text;
        return;
    }
    m_strLostPending.clear();
    // The processor did not answer: it is not connected any more, and the
    // window says so everywhere (device box, controls, views) until the
    // operator connects again. The line keeps what happened.
    if (JxKYRController *current = g_pProject ? g_pProject->GetCurController() : nullptr)
        current->Connected = false;
    if (m_bShowsConnected)
        connectControl();
    showStatus(text, false);
}

void MainWindow::processorLostElsewhere(QWidget *owner, const QString &label, int result)
{
    // Only for the processor the views show (not an imported file on show).
    if (!g_pProject || m_pImported || !m_pController || m_pController != g_pProject->GetCurController())
        return;
    // Another model answers where the processor was (the device-type check
    // then leaves it not connected): that is what the operator must know,
    // whichever operation found it. A mismatch that leaves the processor
    // connected is a file's (a firmware image of another model): the
    // processor is still there. Otherwise the window's own operations have
    // put their failure into the line.
    if (result == RC_TYPE_MISMATCH) {
        if (!m_pController->Connected)
            showProcessorLost(Text(kModelMismatchText));
        return;
    }
    showProcessorLost(owner == this ? ui->label_tishi->text() : label + Text("失败!"));
}

void MainWindow::noteStoppedOperation(QWidget *, const StoppedOperation &op)
{
    if (m_bEnding)
        return;
    m_stoppedTexts << StoppedOperationText(op);
    // The records of the processor the views show missed what it now holds.
    m_bStoppedBeforeReadBack = m_bStoppedBeforeReadBack || op.readBackMissing();
    // After the result steps that follow it (a re-read the stop's window
    // asked for, say), which would otherwise put their line over it.
    QMetaObject::invokeMethod(this, [this] { showStoppedOperations(); }, Qt::QueuedConnection);
}

void MainWindow::showStoppedOperations()
{
    // Once every window's operation has reported (becameIdle comes back here).
    if (m_stoppedTexts.isEmpty() || WorkerActivity::instance().busyOwners() > 0)
        return;
    const QString text = m_stoppedTexts.join(QString());
    m_stoppedTexts.clear();
    const bool unread = m_bStoppedBeforeReadBack;
    m_bStoppedBeforeReadBack = false;
    // A window that shows no processor (a stopped connect left it not
    // connected) says so already, and what to do.
    if (!showsDeviceValues())
        return;
    if (unread) {
        // What was not read back is not shown as if it were: unknown, as the
        // not-connected window shows it, until the values are read whole.
        m_pValuesUnread = m_pController;
        picqualityBirght();
    }
    showStatus(text, false);
}

bool MainWindow::valuesUnread() const
{
    return m_pController && m_pValuesUnread == m_pController;
}

void MainWindow::valuesReadWhole()
{
    if (!m_pValuesUnread)
        return;
    m_pValuesUnread = nullptr;
    // The info bar shows them again whatever else the result rebuilds.
    picqualityBirght();
}
