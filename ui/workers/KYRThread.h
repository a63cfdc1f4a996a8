#pragma once
// The worker thread of the long device operations: it runs exactly one
// operation of the project or a controller and reports its result code with
// resultReady, queued to its owner in the GUI thread. It owns nothing.
//
// Every window that runs a worker follows one pattern (WorkerOwner below):
// it refuses a second start and its own close while the worker runs, shows
// a progress line polled every g_nProgressInterval ms, disables itself until
// the result, and lets the worker delete itself after it has finished.
//
// Besides the five long operations a worker runs any single device
// operation a window starts (a window never waits on the processor): it is
// made with the operation, the label its progress line shows and the
// controller whose records the operation works on.
//
// From its start until the GUI thread takes its result, the records of the
// controller it works on (a connect: the project and its current
// controller) are the worker's (RecordOwnership.h).
//
// Workers take turns on the processor: the operations of workers started
// through an owner run one at a time, in the order they were started, so
// two windows never talk to the processor at once (a popup's send and a
// window's operation started right after it, say); a worker waiting for
// its turn shows its progress line like one that runs.

#include "Protocol/Common/ExchangeGate.h"
#include "ui/texts/OperationTexts.h"

#include <QPointer>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class JxKYRController;
class JxKYRProject;
class ProgressBarWgt;
class QLabel;
class QRect;
class QTimer;
class QWidget;
class QuestionWithdrawal;

// What an owner answers to a second start and to a close while its worker
// runs (the main window and the firmware dialog have their own close texts).
constexpr const char *kWorkerBusyText = "正在通讯中，请稍后再试！";
constexpr const char *kWorkerCloseBusyText = "正在通讯中，无法关闭当前页面!";

// Poll interval of every worker owner's progress line, in milliseconds.
extern const int g_nProgressInterval;

// The result of an operation that ended with an exception instead of a
// result code (the core should never throw; if it does, the worker reports
// this and the program goes on).
constexpr int RC_WORKER_EXCEPTION = 9000;

// One device operation of a window, run on the worker; its result code.
using WorkerOperation = std::function<int()>;
// The send type of a worker made with an operation of its own: none of the
// five codes, so it has no label of the table.
constexpr uint16_t SENDTYPE_WINDOW_OPERATION = 0xFFFF;

class KYRThread : public QThread
{
    Q_OBJECT

public:
    KYRThread(JxKYRController *controller, uint16_t sendType);
    KYRThread(JxKYRController *controller, uint16_t sendType, const QString &path);
    KYRThread(JxKYRProject *project, uint16_t sendType);
    // Runs operation (send type SENDTYPE_WINDOW_OPERATION); label names it
    // in the progress line; records (may be null) is the controller it works on.
    KYRThread(const QString &label, WorkerOperation operation, JxKYRController *records = nullptr);
    ~KYRThread() override;

    // Starts the thread, which takes the records it works on; its operation
    // waits until every worker started this way before it has ended its turn. The turn ends when the thread
    // finishes, or, with ownerEndsTurn, when the owner calls endTurn (after
    // it has handled the result) or deletes the worker.
    void startInTurn(bool ownerEndsTurn = false);
    // Ends the turn (or gives up one not yet begun); once only, any thread.
    void endTurn();
    // Gives up a turn that has not begun, so the operation never begins; one
    // already begun runs on and its turn ends as usual. For an owner that
    // goes before the worker is deleted (deleteLater runs only later, and
    // meanwhile the turns before it may end).
    void giveUpTurn();

    uint16_t GetSendType() const { return m_nSendType; }
    // The text of progress stage 0: the own label, else the send type's.
    QString OperationLabel() const;

    // Workers that exist right now (made and not yet deleted), in any window.
    static int LiveCount();
    // Workers whose operation has not ended yet (started or not); they are
    // deleted only later, once the event loop they were ended in returns.
    static int UnfinishedCount();

    // Asks the operation to stop at its next exchange: that exchange sends
    // nothing and the operation ends with its failure (RC_OPERATION_STOPPED).
    // An exchange under way is answered first. Any thread, any time; an
    // operation whose turn has not come yet does not begin.
    void requestStop() { m_stop.RequestStop(); }
    bool stopRequested() const { return m_stop.StopRequested(); }
    // The program is ending: every worker that exists is asked to stop, and
    // every worker made from now on is made stopped; a firmware upgrade
    // alone runs to its end. GUI thread.
    static void StopAll();
    // Workers made from now on run as usual again (a session end that did
    // not end the program).
    static void AllowAll();
    // How the operation ended when a stop cut it short (the stop kept back
    // an exchange, or the whole operation when it came before its turn):
    // what it had sent, and the stage it was stopped in; none when it ran
    // to its end. GUI thread, once the result has come.
    std::optional<StoppedOperation> stoppedOperation() const;

signals:
    void resultReady(ushort sendtype, int s);

protected:
    void run() override;

private:
    // Counts the worker among the live ones (stopped when the program is
    // ending); the GUI thread takes the records back with the result.
    void enterLive();
    void takeRecords();
    void giveBackRecords();

    JxKYRProject *m_pProject = nullptr;
    JxKYRController *m_pController = nullptr;
    uint16_t m_nSendType = 0;
    QString m_strPath;
    QString m_strLabel;
    WorkerOperation m_operation;
    // The place in the turns; 0 when started without one.
    uint64_t m_nTurn = 0;
    std::atomic<bool> m_bTurnEnded{false};
    JxStopToken m_stop;
    // Asked to stop before its turn came: nothing of it ran.
    std::atomic<bool> m_bStoppedBeforeBegin{false};
    // What the operation works on, held from the start to the result.
    JxKYRController *m_pRecords = nullptr;
    JxKYRProject *m_pRecordsProject = nullptr;
    bool m_bHoldsRecords = false;

    static std::atomic<int> s_nLive;
};

// Runs one send type on the project or controller; 0 for a send type that
// runs nothing. Every exception becomes RC_WORKER_EXCEPTION.
int RunWorkerOperation(JxKYRProject *project, JxKYRController *controller, uint16_t sendType, const QString &path);
// Runs operation; every exception becomes RC_WORKER_EXCEPTION.
int RunGuarded(const WorkerOperation &operation, const char *what);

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
    void runPostponed();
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
    // The close's question while it is open, and the result steps that wait
    // for it.
    QuestionWithdrawal *m_pQuestion = nullptr;
    std::vector<std::function<void()>> m_postponed;
};

// Counts the owners, in every window, whose worker runs, and the sends that
// run: views that share a controller with a running worker wait for
// becameIdle before they rebuild.
class WorkerActivity : public QObject
{
    Q_OBJECT

public:
    static WorkerActivity &instance();
    // Owners whose worker runs, and sends that run.
    int busyOwners() const { return m_nBusy; }
    // Of those, the sends.
    int sendsRunning() const { return m_nSends; }

signals:
    void becameIdle();
    // An operation of owner's window (label names it) ended with a result
    // that says the processor cannot be reached (LinkIsGone): the main
    // window shows it not connected.
    void processorLost(QWidget *owner, const QString &label, int result);
    // An operation of owner's window was stopped before its end (at a
    // close, or at the program's end): the main window says what it did
    // and what it did not, and stops showing values it did not read back.
    void operationStopped(QWidget *owner, const StoppedOperation &op);

private:
    friend class WorkerOwner;
    void enter(bool send = false);
    void leave(bool send = false);

    int m_nBusy = 0;
    int m_nSends = 0;
};
