/*
 * Holds the edit state that the LED screen dialogs share. begin() takes the controller's current
 * mode record, which the dialog edits in place, along with a kept copy of it and the size last
 * seen, so it must run before any edit. Width and height edits go through the controller, and
 * syncSize then shows the normalised size in the spin boxes and marks a change. send() runs the
 * screen-parameter send on the worker. finishSend then restores the kept copy on failure, or on
 * success makes the sent values the new baseline and closes or hands over to the layout editor.
 * close() puts the kept copy back when an unsent change remains.
 */
#include "ui/canvas/LedScreenEdit.h"

#include "JxCore/JxKYRController.h"
#include "ui/canvas/PictureLayout.h"
#include "ui/dialogs/DialogBehaviour.h"
#include "ui/workers/WorkerOwner.h"

#include <QCloseEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QWidget>

namespace {

const char kBusy[] = "正在通讯中，请稍后再试！";

// Sets the box with its signals blocked, so the dialog's value handler does not fire again for a
// value it caused; an equal value is left untouched.
void ShowValue(QSpinBox *spin, uint16_t value)
{
    if (spin->value() == value)
        return;
    const QSignalBlocker blocker(spin);
    spin->setValue(value);
}

} // namespace

LedScreenEdit::LedScreenEdit(QWidget *dialog, JxKYRController *controller, ProgressBarWgt *progress, QLabel *status,
                             const QString &resultPrefix)
    : QObject(dialog),
      m_pDialog(dialog),
      m_pController(controller),
      m_pWorker(new WorkerOwner(dialog, SLOT(slotTimeout()), progress, status)),
      m_strResultPrefix(resultPrefix)
{
}

LedScreenEdit::~LedScreenEdit() = default;

void LedScreenEdit::begin()
{
    if (!m_pController)
        return;
    // The LED limits are read only when a controller exists, and before the mode check, so range()
    // is filled even when there is no current mode.
    m_pController->GetLEDRange(m_range);
    m_pParas = m_pController->CurrentMode.get();
    if (!m_pParas)
        return;
    m_nLastWidth = m_pParas->LED_W;
    m_nLastHeight = m_pParas->LED_H;
    // The kept copy is what finishSend restores on failure and close restores after an unsent
    // edit; without a current mode it stays null, and every use is guarded by m_pParas.
    m_pKept = std::make_unique<JxKYRModeParas>(m_pParas);
}

bool LedScreenEdit::syncSize(QSpinBox *width, QSpinBox *height)
{
    if (!m_pParas)
        return false;
    bool sizeChanged = false;
    // A width that differs from the last one seen counts as a change; e.g. 1920 last seen and 1024
    // now records 1024 and sets the flag. The boxes are refreshed either way, so they show the
    // stored value rather than what was typed.
    if (m_pParas->LED_W != m_nLastWidth) {
        m_nLastWidth = m_pParas->LED_W;
        sizeChanged = true;
    }
    ShowValue(width, m_pParas->LED_W);
    if (m_pParas->LED_H != m_nLastHeight) {
        m_nLastHeight = m_pParas->LED_H;
        sizeChanged = true;
    }
    ShowValue(height, m_pParas->LED_H);
    if (sizeChanged)
        m_bChanged = true;
    return sizeChanged;
}

bool LedScreenEdit::editWidth(int value)
{
    if (!m_pParas || value == m_pParas->LED_W)
        return false;
    // The controller gets the address of the pointer, so it can both normalise the value and
    // repoint m_pParas; syncSize afterwards shows the result.
    m_pController->SetLEDWidth(&m_pParas, static_cast<uint16_t>(value));
    return true;
}

bool LedScreenEdit::editHeight(int value)
{
    if (!m_pParas || value == m_pParas->LED_H)
        return false;
    m_pController->SetLEDHeight(&m_pParas, static_cast<uint16_t>(value));
    return true;
}

void LedScreenEdit::send()
{
    if (m_pWorker->refuseWhileRunning(QString::fromUtf8(kBusy)))
        return;
    // The painter is paused for the whole send; finishSend resumes it before anything else.
    emit stopPainter(true);
    // The worker reports to the dialog's threadResults slot, which forwards to finishSend.
    m_pWorker->start(new KYRThread(m_pController, SENDTYPE_SET_LED_SCREEN), m_pDialog,
                     SLOT(threadResults(ushort, int)));
}

void LedScreenEdit::poll()
{
    m_pWorker->poll(m_pController);
}

void LedScreenEdit::finishSend(ushort sendType, int result)
{
    emit stopPainter(false);
    m_pWorker->finish(result, m_strResultPrefix + QString::fromUtf8(result == 0 ? "成功!" : "失败!"));
    // Before the follow-up, so that a close in it is not refused.
    m_pWorker->done();
    m_pWorker->noteResult(m_strResultPrefix, result);
    // Other send types only update the status; the record and the kept copy stay as they are.
    if (sendType != SENDTYPE_SET_LED_SCREEN || !m_pParas)
        return;

    if (result != 0) {
        // The edited values did not reach the processor: the records go back
        // to what they were before the edit, the main window reports the
        // failure and reads the processor's own values over them, and the
        // close has nothing left to restore.
        m_pParas->CopyFrom(m_pKept.get());
        m_bChanged = false;
        emit KYRledChange(result, false);
        m_pDialog->close();
        return;
    }

    // On success the sent values become the baseline, so a later close has nothing to restore.
    m_pKept->CopyFrom(m_pParas);
    m_bChanged = false;
    emit KYRledChange(0, false);
    // A device without caps counts as zero layout modes. With one mode or none the dialog just
    // closes; with two or more the layout editor takes over.
    const uint16_t modes = m_pController->DeviceCaps ? m_pController->DeviceCaps->Range_WinMode_Type : 0;
    if (modes <= 1)
        m_pDialog->close();
    else
        handOver();
}

void LedScreenEdit::handOver()
{
    // A layout editor that cannot work here has told the operator why; the
    // dialog then ends as after an editor closed without applying.
    PictureLayout *editor = PictureLayout::open(m_pController);
    if (!editor) {
        // Reported as result 0 with cancel, which KYRledwinChangeSlot does not pass on, so only
        // the dialog closes.
        KYRledwinChangeSlot(0, true);
        return;
    }
    connect(editor, &PictureLayout::KYRwindowChange, this, &LedScreenEdit::KYRledwinChangeSlot);
    m_pDialog->hide();
    editor->show();
}

void LedScreenEdit::KYRledwinChangeSlot(int result, bool bcancel)
{
    // A plain cancel (0 with bcancel) is swallowed, while an applied layout or a failure is passed
    // on; the dialog closes in every case.
    if (!(result == 0 && bcancel))
        emit KYRledwinChange(result, bcancel);
    m_pDialog->close();
}

void LedScreenEdit::close(QCloseEvent *event)
{
    CommitFieldBeingEdited(m_pDialog);
    if (m_pWorker->askToStopForClose(QString::fromUtf8(kStopAndCloseQuestion))) {
        event->ignore();
        return;
    }
    // Only an edit that was never sent is undone, because finishSend has already cleared the flag
    // after a send; the restore is reported with bcancel set.
    if (m_bChanged && m_pParas) {
        m_bChanged = false;
        m_pParas->CopyFrom(m_pKept.get());
        emit KYRledChange(0, true);
    }
    event->accept();
}
