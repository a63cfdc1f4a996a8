#pragma once
// The owner pattern, once for every window that runs a worker (KYRThread.h):
// start, the progress line, the result steps, the sends that must not hold
// the operator up, and the close while an operation runs (with the question
// of CloseQuestion.h). Busy owners of every window are counted in
// WorkerActivity.h.

#include "ui/workers/KYRThread.h"
#include "ui/workers/WorkerActivity.h"

#include <QPointer>
#include <QString>

#include <deque>
#include <functional>

class CloseQuestion;
class ProgressBarWgt;
class QLabel;
class QRect;
class QTimer;
class QWidget;

// What an owner answers to a second start and to a close while its worker
// runs (the main window and the firmware dialog have their own close texts).
constexpr const char *kWorkerBusyText = "正在通讯中，请稍后再试！";
constexpr const char *kWorkerCloseBusyText = "正在通讯中，无法关闭当前页面!";

// Poll interval of every worker owner's progress line, in milliseconds.
extern const int g_nProgressInterval;

// A send of a window that must not hold the operator up: a slider's value
// after its wait, a mute, a chosen audio window. The window stays usable
// while it runs.
struct DeviceSend
{
    // Names the send in the progress line.
    QString label;
    // The controller whose records prepare writes and the operation sends:
    // they are the worker's while the send runs.
    JxKYRController *controller = nullptr;
    // In the GUI thread when the send's turn has come: writes into the
    // records what the operation sends. False: nothing to send (the send
    // ends here). None counts as true.
    std::function<bool()> prepare;
    // On a worker; none: the send was prepare alone.
    WorkerOperation operation;
    // In the GUI thread with the operation's result, before the processor
    // takes the next operation of any window.
    std::function<void(int)> then;
};

// The owner pattern, once for every window that runs a worker. The owner
// keeps one WorkerOwner, made in its constructor, and calls it from its own
// slots: start from a button, poll from slotTimeout, finish and done from
// threadResults, refuseClose from closeEvent.
class WorkerOwner : public QObject
{
    Q_OBJECT

public:
    // The timer is made here with the owner as parent; its timeout goes to
    // the owner's slot (SLOT(slotTimeout())).
    WorkerOwner(QWidget *owner, const char *timeoutSlot, ProgressBarWgt *progress, QLabel *status);
    // Stops the timer; a worker still set is handed to deleteLater.
    ~WorkerOwner() override;

    // The owner of a window whose form has a status label but no progress
    // line: the line is made in the label's place (one of the two shows at
    // a time), and run() polls the operation's controller.
    static WorkerOwner *overStatusLabel(QWidget *owner, QLabel *status);
    // The same for a window without a status label: the line lies at place
    // (over the button row, say) while an operation runs.
    static WorkerOwner *withProgressLine(QWidget *owner, const QRect &place);

    // The owner's operation runs: its worker, then its result on the way
    // to its result step.
    bool running() const;
    KYRThread *worker() const { return m_pThread; }
    QTimer *timer() const { return m_pTimer; }

    // Shows busyText in an information box when a worker runs and answers true
    // (the caller then starts nothing). The box has no parent unless boxParent
    // is given.
    bool refuseWhileRunning(const QString &busyText, QWidget *boxParent = nullptr);
    // Start steps 2 to 8: keeps the worker, disables the owner, shows the
    // empty progress line (or calls showProgress instead when given), connects
    // resultReady to the receiver's result slot (SLOT(threadResults(ushort,int)))
    // and finished to deleteLater, starts the worker and the timer. Owners
    // with a canvas emit stopPainter(true) before calling this.
    void start(KYRThread *worker, QObject *receiver, const char *resultSlot);
    // The poll with the four values of the progress record.
    void showProgress(float percent, float speed, int stage, uint16_t stepArg);
    // Runs one device operation of the window on a worker, with the whole
    // pattern: the owner disabled, stopPainterRequested(true), the progress
    // line at once with label and "中，请等待...", polled from controller
    // (when the owner gave no poll slot of its own). When the result arrives
    // in the GUI thread the timer stops, the progress line gives way to the
    // status label, stopPainterRequested(false), the owner is enabled again,
    // and then(result) runs (not when the owner is gone by then). The caller
    // refuses a start while running() first.
    void run(JxKYRController *controller, const QString &label, WorkerOperation operation,
             std::function<void(int)> then);
    // Queues a send. Sends run one after another in the order given, each
    // on a worker, while the owner stays enabled and its canvas paints; the
    // progress line shows the send's label while it runs (unless the owner's
    // own worker shows its own). None starts while a worker of any window
    // runs, a send included, since that may be changing the records a send
    // reads: they wait for it. A running send counts as a running worker
    // (WorkerActivity). With nothing ahead, prepare runs at once, before
    // send returns.
    void send(DeviceSend send);
    // A send runs or waits.
    bool sending() const { return m_pSendThread || !m_sends.empty(); }
    // The owner's worker or a send runs or waits.
    bool busy() const { return running() || sending(); }

    // The firmware dialog's poll: "中，请等待..." follows the stage text even
    // when that is empty.
    void setWaitSuffixAlways(bool always) { m_bWaitSuffixAlways = always; }
    // The poll on a controller (nothing without one).
    void poll(JxKYRController *controller);
    // Result steps 1 and 4: stops the timer, hides the progress line and shows
    // text in the status label.
    void finish(int result, const QString &text);
    // Result step 6: forgets the worker and enables the owner again.
    void done();
    // The close pattern: true (after the box with busyText) while a worker
    // runs or a send runs or waits. Only where stopping would do harm (a
    // firmware upgrade); every other window asks (askToStopForClose). The
    // box stands over the owner, so the owner stays in front of the windows
    // behind it while the operator reads why it cannot close.
    bool refuseClose(const QString &busyText);
    // The close of a window whose operation may be stopped: false when
    // nothing runs or waits (the window closes now). Otherwise the question
    // (确定 and 取消) and true, the close waits: 取消 lets the operation go
    // on; 确定 stops it (stopForClose), and the window closes once its result
    // has been handled. An operation that ends while the question is open
    // withdraws it: the close asked for is dropped, and the result step runs
    // once the close has returned, as it would have without the question (a
    // save that closes its window on success closes it then; a failure stays
    // with its text). Every result step that arrives while the question is
    // open waits for it the same way.
    bool askToStopForClose(const QString &question);
    // Stops the running operation and send at their next exchange (none is
    // cut in half); the sends still waiting and what the owner starts from
    // now on are stopped before they send. The result steps still run
    // (records are put back as after any failure) but show no box: the
    // window is going. Once nothing runs the owner window is closed again.
    void stopForClose();
    bool stoppingForClose() const { return m_bStopForClose; }
    // The end of a result step (run and send do it themselves): a result
    // that says the processor cannot be reached is told to every window
    // (WorkerActivity::processorLost); label names the operation.
    void noteResult(const QString &label, int result);
    // The widget that had the keyboard when the running operation started
    // (null when it was outside the owner).
    QWidget *focusAtStart() const;

signals:
    // Owners with a canvas forward it to their stopPainter.
    void stopPainterRequested(bool stop);

private:
    // The progress line makes way for the status line, as it was.
    void endProgress(int result);
    // Starts the sends whose turn has come.
    void pumpSends();
    void startSend(DeviceSend send);
    // After a stop for the close: the owner window closes once nothing runs.
    void closeOwnerIfStopped();
    // The result step of from's result: now, or, while the close's question
    // is open, once that close has returned (a close the step makes would
    // be refused inside it); the question is withdrawn when nothing else of
    // the owner runs.
    void deliver(const KYRThread *from, std::function<void()> step);
    // After the result step of worker's operation: an operation that a stop
    // cut short is told to every window (WorkerActivity::operationStopped),
    // whichever window ran it, so the operator learns what it did and what
    // it did not though its window has gone.
    void reportStop(const KYRThread *worker);
    // A result slot (ushort sendType, int result) for from's result that
    // runs step through deliver, and then reportStop: every result step of
    // the owner pattern comes this way.
    template <class Step>
    auto deliveredBy(const KYRThread *from, Step step)
    {
        return [this, from, step](ushort sendType, int result) {
            deliver(from, [this, from, guarded = QPointer<const KYRThread>(from), step, sendType, result] {
                m_pResultTaken = from;
                step(sendType, result);
                reportStop(guarded);
            });
        };
    }

    QWidget *m_pOwner;
    ProgressBarWgt *m_pProgress;
    QLabel *m_pStatus;
    QTimer *m_pTimer;
    QPointer<KYRThread> m_pThread;
    // The worker whose result step has begun (compared, never used): until
    // then its operation runs, though its thread may have finished.
    const KYRThread *m_pResultTaken = nullptr;
    // The widget that had the keyboard when the owner was disabled: it has
    // it again when the owner is enabled (the canvas keeps its arrow keys).
    QPointer<QWidget> m_pFocus;
    // The controller whose progress run() polls without an owner's slot.
    JxKYRController *m_pPolled = nullptr;
    bool m_bCounted = false;
    bool m_bSendCounted = false;
    bool m_bWaitSuffixAlways = false;
    // The send that runs, and those that wait.
    QPointer<KYRThread> m_pSendThread;
    std::deque<DeviceSend> m_sends;
    bool m_bPumping = false;
    bool m_bStopForClose = false;
    // The close's question, and the result steps that wait for it.
    CloseQuestion *m_pClose;
};
