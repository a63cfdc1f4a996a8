#include "ui/workers/KYRThread.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"

#include "ui/common/Logging.h"
#include "ui/widgets/ProgressBarWgt.h"
#include "ui/workers/RecordOwnership.h"
#include "ui/texts/StatusText.h"
#include "ui/common/UiServices.h"

#include <QApplication>
#include <QLabel>
#include <QMetaMethod>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <set>

const int g_nProgressInterval = 250;

std::atomic<int> KYRThread::s_nLive{0};

namespace {

// The order in which workers may talk to the processor: a place is taken in
// the GUI thread when a worker starts, and a worker's operation begins once
// every place before its own has ended.
class DeviceTurns
{
public:
    static DeviceTurns &instance()
    {
        static DeviceTurns turns;
        return turns;
    }

    uint64_t take()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.push_back({++m_nLast, false});
        return m_nLast;
    }

    // True once the turn has come (it has begun then); false when it was
    // given up meanwhile.
    bool waitFor(uint64_t turn)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_waiting.empty() || m_waiting.front().turn >= turn; });
        if (m_waiting.empty() || m_waiting.front().turn != turn)
            return false;
        m_waiting.front().begun = true;
        return true;
    }

    // Gives up a turn that has not begun; false when it has (it then ends
    // with end).
    bool withdraw(uint64_t turn)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            const auto at = find(turn);
            if (at != m_waiting.end() && at->begun)
                return false;
            if (at != m_waiting.end())
                m_waiting.erase(at);
        }
        m_changed.notify_all();
        return true;
    }

    void end(uint64_t turn)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            const auto at = find(turn);
            if (at == m_waiting.end())
                return;
            m_waiting.erase(at);
        }
        m_changed.notify_all();
    }

private:
    struct Turn
    {
        uint64_t turn;
        bool begun;
    };

    std::deque<Turn>::iterator find(uint64_t turn)
    {
        return std::find_if(m_waiting.begin(), m_waiting.end(), [turn](const Turn &t) { return t.turn == turn; });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Turn> m_waiting;   // ascending
    uint64_t m_nLast = 0;
};

// The workers that exist, so that the program's end can stop them all.
struct LiveWorkers
{
    std::mutex mutex;
    std::set<KYRThread *> workers;
    bool ending = false;

    static LiveWorkers &instance()
    {
        static LiveWorkers live;
        return live;
    }
};

} // namespace

void KYRThread::enterLive()
{
    // Connected before any owner's connection: the records are the GUI
    // thread's again before the owner's result step runs.
    connect(this, &KYRThread::resultReady, this, &KYRThread::giveBackRecords);
    ++s_nLive;
    LiveWorkers &live = LiveWorkers::instance();
    const std::lock_guard<std::mutex> lock(live.mutex);
    live.workers.insert(this);
    if (live.ending && m_nSendType != SENDTYPE_UPGRADE_FIRMWARE)
        m_stop.RequestStop();
}

void KYRThread::StopAll()
{
    LiveWorkers &live = LiveWorkers::instance();
    const std::lock_guard<std::mutex> lock(live.mutex);
    live.ending = true;
    // A firmware upgrade stopped halfway leaves a processor that does not
    // start: it runs to its end.
    for (KYRThread *worker : live.workers)
        if (worker->GetSendType() != SENDTYPE_UPGRADE_FIRMWARE)
            worker->requestStop();
}

void KYRThread::AllowAll()
{
    LiveWorkers &live = LiveWorkers::instance();
    const std::lock_guard<std::mutex> lock(live.mutex);
    live.ending = false;
}

KYRThread::KYRThread(JxKYRController *controller, uint16_t sendType)
    : m_pController(controller), m_nSendType(sendType), m_pRecords(controller)
{
    enterLive();
}

KYRThread::KYRThread(JxKYRController *controller, uint16_t sendType, const QString &path)
    : m_pController(controller), m_nSendType(sendType), m_strPath(path), m_pRecords(controller)
{
    enterLive();
}

KYRThread::KYRThread(JxKYRProject *project, uint16_t sendType)
    : m_pProject(project), m_nSendType(sendType), m_pRecordsProject(project)
{
    enterLive();
}

KYRThread::KYRThread(const QString &label, WorkerOperation operation, JxKYRController *records)
    : m_nSendType(SENDTYPE_WINDOW_OPERATION), m_strLabel(label), m_operation(std::move(operation)),
      m_pRecords(records)
{
    enterLive();
}

void KYRThread::takeRecords()
{
    if (m_bHoldsRecords)
        return;
    m_bHoldsRecords = true;
    // A connect works on the project and on whichever controller is current
    // when it starts (it may replace that one).
    if (m_pRecordsProject) {
        RecordOwnership::handToWorker(m_pRecordsProject);
        m_pRecords = m_pRecordsProject->GetCurController();
    }
    RecordOwnership::handToWorker(m_pRecords);
}

void KYRThread::giveBackRecords()
{
    if (!m_bHoldsRecords)
        return;
    m_bHoldsRecords = false;
    RecordOwnership::takeBack(m_pRecords);
    RecordOwnership::takeBack(m_pRecordsProject);
}

KYRThread::~KYRThread()
{
    // deleteLater runs after finished; wait() only guards a worker deleted
    // early, whose operation does not begin once its turn is given up.
    giveUpTurn();
    wait();
    // Gone without a result that reached the GUI thread.
    giveBackRecords();
    endTurn();
    {
        LiveWorkers &live = LiveWorkers::instance();
        const std::lock_guard<std::mutex> lock(live.mutex);
        live.workers.erase(this);
    }
    --s_nLive;
}

void KYRThread::startInTurn(bool ownerEndsTurn)
{
    takeRecords();
    m_nTurn = DeviceTurns::instance().take();
    if (!ownerEndsTurn) {
        // Also for a subclass whose run does not end it itself.
        connect(this, &QThread::finished, this, [this] { endTurn(); }, Qt::DirectConnection);
    }
    start(QThread::InheritPriority);
}

void KYRThread::giveUpTurn()
{
    if (m_nTurn != 0 && !m_bTurnEnded && DeviceTurns::instance().withdraw(m_nTurn))
        m_bTurnEnded = true;
}

void KYRThread::endTurn()
{
    if (m_nTurn != 0 && !m_bTurnEnded.exchange(true))
        DeviceTurns::instance().end(m_nTurn);
}

int KYRThread::LiveCount()
{
    return s_nLive.load();
}

int KYRThread::UnfinishedCount()
{
    LiveWorkers &live = LiveWorkers::instance();
    const std::lock_guard<std::mutex> lock(live.mutex);
    return int(std::count_if(live.workers.begin(), live.workers.end(),
                             [](const KYRThread *worker) { return !worker->isFinished(); }));
}

QString KYRThread::OperationLabel() const
{
    return m_operation ? m_strLabel : OperationShortName(m_nSendType);
}

void KYRThread::run()
{
    // An owner that went before the turn came wants no result.
    if (m_nTurn != 0 && !DeviceTurns::instance().waitFor(m_nTurn))
        return;
    // Asked to stop before it began: nothing of it is done.
    if (m_stop.StopRequested()) {
        m_bStoppedBeforeBegin = true;
        emit resultReady(m_nSendType, RC_OPERATION_STOPPED);
        return;
    }
    // The progress record starts from the operation as a whole: a stop then
    // names the stage this operation was in, never one an earlier operation
    // left behind.
    if (m_pRecords) {
        m_pRecords->Progress.Reset();
        m_stop.WatchStage(&m_pRecords->Progress.stage, &m_pRecords->Progress.stepArg);
    }
    // The operation's exchanges see the stop request from here on.
    const JxStopScope scope(&m_stop);
    const int result = m_operation ? RunGuarded(m_operation, "window operation")
                                   : RunWorkerOperation(m_pProject, m_pController, m_nSendType, m_strPath);
    emit resultReady(m_nSendType, result);
}

std::optional<StoppedOperation> KYRThread::stoppedOperation() const
{
    // Stopped after its last exchange it had nothing left to stop: it ended.
    if (!m_bStoppedBeforeBegin && !m_stop.KeptAnExchange())
        return std::nullopt;
    StoppedOperation op;
    op.label = OperationLabel();
    op.sentBefore = m_stop.ExchangesSent() > 0;
    op.stage = m_stop.StageWhenStopped();
    op.stepArg = m_stop.StepWhenStopped();
    for (int i = 0; i < m_stop.StagesSent(); ++i)
        op.stagesSent.push_back(m_stop.StageSent(i));
    return op;
}

// ---- owner pattern ------------------------------------------------------------

WorkerActivity &WorkerActivity::instance()
{
    static WorkerActivity activity;
    return activity;
}

void WorkerActivity::enter(bool send)
{
    ++m_nBusy;
    if (send)
        ++m_nSends;
}

void WorkerActivity::leave(bool send)
{
    if (send && m_nSends > 0)
        --m_nSends;
    if (m_nBusy > 0 && --m_nBusy == 0)
        emit becameIdle();
}

WorkerOwner::WorkerOwner(QWidget *owner, const char *timeoutSlot, ProgressBarWgt *progress, QLabel *status)
    : QObject(owner), m_pOwner(owner), m_pProgress(progress), m_pStatus(status), m_pTimer(new QTimer(owner))
{
    if (timeoutSlot)
        connect(m_pTimer, SIGNAL(timeout()), owner, timeoutSlot);
    else
        connect(m_pTimer, &QTimer::timeout, this, [this] { poll(m_pPolled); });
    // Sends held back by a worker go once every window's worker has
    // reported, after the result step that ended the last one.
    connect(&WorkerActivity::instance(), &WorkerActivity::becameIdle, this, &WorkerOwner::pumpSends,
            Qt::QueuedConnection);
}

namespace {

// While a window that is going handles the result of its stopped operation:
// a failure box would only stand in the way of the close.
class QuietNotices final : public InformationService
{
public:
    explicit QuietNotices(bool quiet) : m_previous(quiet ? InformationService::install(this) : nullptr), m_bQuiet(quiet) {}
    ~QuietNotices() override
    {
        if (m_bQuiet)
            InformationService::install(m_previous);
    }
    QuietNotices(const QuietNotices &) = delete;
    QuietNotices &operator=(const QuietNotices &) = delete;

    void information(QWidget *, const QString &, const QString &) override {}

private:
    InformationService *m_previous;
    bool m_bQuiet;
};

ProgressBarWgt *NewProgressLine(QWidget *parent, const QRect &place)
{
    auto *progress = new ProgressBarWgt(parent);
    progress->setGeometry(place);
    progress->setText(QString());
    progress->setProgress(false, 0, 0.0f);
    progress->hide();
    return progress;
}

} // namespace

WorkerOwner *WorkerOwner::overStatusLabel(QWidget *owner, QLabel *status)
{
    // At least the bar's own height, centred on the label's line.
    QRect place = status->geometry();
    const int height = std::max(place.height(), 20);
    place.setTop(place.top() + (place.height() - height) / 2);
    place.setHeight(height);
    return new WorkerOwner(owner, nullptr, NewProgressLine(status->parentWidget(), place), status);
}

WorkerOwner *WorkerOwner::withProgressLine(QWidget *owner, const QRect &place)
{
    return new WorkerOwner(owner, nullptr, NewProgressLine(owner, place), nullptr);
}

WorkerOwner::~WorkerOwner()
{
    m_pTimer->stop();
    m_sends.clear();
    for (QPointer<KYRThread> *worker : {&m_pThread, &m_pSendThread}) {
        if (*worker) {
            // It goes once it has finished; its result is dropped with the
            // owner. One still waiting for its turn never begins: the turns
            // before it may end before the deletion comes.
            (*worker)->giveUpTurn();
            (*worker)->deleteLater();
            *worker = nullptr;
        }
    }
    if (m_bCounted)
        WorkerActivity::instance().leave();
    if (m_bSendCounted)
        WorkerActivity::instance().leave(true);
}

bool WorkerOwner::running() const
{
    return m_pThread && (!m_pThread->isFinished() || m_pResultTaken != m_pThread.data());
}

bool WorkerOwner::refuseWhileRunning(const QString &busyText, QWidget *boxParent)
{
    if (!running())
        return false;
    ShowInformation(boxParent, busyText);
    return true;
}

void WorkerOwner::start(KYRThread *worker, QObject *receiver, const char *resultSlot)
{
    m_pThread = worker;
    m_pResultTaken = nullptr;
    // A window that is closing starts nothing that talks to the processor.
    if (m_bStopForClose)
        worker->requestStop();
    if (!m_bCounted) {
        m_bCounted = true;
        WorkerActivity::instance().enter();
    }
    QWidget *focus = QApplication::focusWidget();
    m_pFocus = focus && (focus == m_pOwner || m_pOwner->isAncestorOf(focus)) ? focus : nullptr;
    m_pOwner->setDisabled(true);
    if (m_pStatus)
        m_pStatus->hide();
    if (m_pProgress) {
        m_pProgress->setProgress(false, 0, 0.0f);
        m_pProgress->setText(QString());
        m_pProgress->show();
    }
    if (receiver && resultSlot) {
        // Through this owner, so that the result step waits for a close's
        // question that is open when it comes (deliver). The slot's name
        // follows SLOT()'s code character.
        const QMetaMethod slot = receiver->metaObject()->method(
            receiver->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(resultSlot + 1).constData()));
        if (!slot.isValid())
            qCWarning(lcWorker) << "no result slot" << (resultSlot + 1);
        QPointer<QObject> to(receiver);
        connect(worker, &KYRThread::resultReady, this,
                deliveredBy(worker, [to, slot](ushort sendType, int result) {
                    if (to && slot.isValid())
                        slot.invoke(to, Qt::DirectConnection, Q_ARG(ushort, sendType), Q_ARG(int, result));
                }),
                Qt::QueuedConnection);
    }
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->startInTurn();
    m_pTimer->start(g_nProgressInterval);
}

void WorkerOwner::showProgress(float percent, float speed, int stage, uint16_t stepArg)
{
    qCDebug(lcWorker) << "progress speed" << percent << speed;
    if (!m_pProgress)
        return;
    m_pProgress->show();
    // Truncated towards zero; a value no device reports stays in int range.
    const float bounded = std::isfinite(percent) ? std::clamp(percent, -1.0e6f, 1.0e6f) : 0.0f;
    m_pProgress->setProgress(bounded > 0, static_cast<int>(bounded), std::isfinite(speed) ? speed : 0.0f);
    const uint16_t sendType = m_pThread ? m_pThread->GetSendType() : 0;
    const QString name = stage == STEP_OPERATION && m_pThread ? m_pThread->OperationLabel()
                                                              : OperationName(sendType, stage, stepArg);
    m_pProgress->setText(m_bWaitSuffixAlways || !name.isEmpty() ? name + QString::fromUtf8(kProgressWaitSuffix)
                                                                : QString());
}

void WorkerOwner::run(JxKYRController *controller, const QString &label, WorkerOperation operation,
                      std::function<void(int)> then)
{
    auto *worker = new KYRThread(label, std::move(operation), controller);
    m_pPolled = controller;
    emit stopPainterRequested(true);
    // Queued to this object: a result that comes after the owner has gone
    // goes with it.
    connect(
        worker, &KYRThread::resultReady, this,
        deliveredBy(worker, [this, label, then = std::move(then)](ushort, int result) {
            // The result step shows its own text; until it does, the line
            // shows what it said before, in the colour it had then.
            endProgress(result);
            emit stopPainterRequested(false);
            m_pPolled = nullptr;
            const bool closing = m_bStopForClose;
            done();
            if (then) {
                const QuietNotices quiet(closing);
                then(result);
            }
            noteResult(label, result);
            closeOwnerIfStopped();
        }),
        Qt::QueuedConnection);
    start(worker, nullptr, nullptr);
    if (m_pProgress)
        m_pProgress->setText(label + QString::fromUtf8(kProgressWaitSuffix));
}

void WorkerOwner::finish(int result, const QString &text)
{
    endProgress(result);
    // A window that is going says nothing of the operation it stopped.
    if (!m_bStopForClose)
        ShowStatusText(m_pStatus, text, result == 0);
}

void WorkerOwner::endProgress(int result)
{
    m_pTimer->stop();
    qCDebug(lcWorker) << "result" << result;
    if (m_pProgress)
        m_pProgress->hide();
    if (m_pStatus)
        m_pStatus->show();
}

void WorkerOwner::done()
{
    m_pThread = nullptr;
    m_pOwner->setDisabled(false);
    // Disabling moved the keyboard away (within the owner, or nowhere).
    QWidget *now = QApplication::focusWidget();
    if (m_pFocus && m_pFocus->isEnabled() && m_pFocus->isVisible() &&
        (!now || now == m_pOwner || m_pOwner->isAncestorOf(now)))
        m_pFocus->setFocus(Qt::OtherFocusReason);
    m_pFocus = nullptr;
    if (m_bCounted) {
        m_bCounted = false;
        WorkerActivity::instance().leave();
    }
    closeOwnerIfStopped();
}

bool WorkerOwner::refuseClose(const QString &busyText)
{
    if (!busy())
        return false;
    ShowInformation(m_pOwner, busyText);
    return true;
}

QWidget *WorkerOwner::focusAtStart() const
{
    return m_pFocus;
}

bool WorkerOwner::askToStopForClose(const QString &question)
{
    if (!busy())
        return false;
    if (m_bStopForClose || m_pQuestion)
        return true;
    QuestionWithdrawal withdrawal;
    m_pQuestion = &withdrawal;
    const bool stop = AskConfirmation(m_pOwner, QString::fromUtf8(kNoticeTitle), question, &withdrawal);
    m_pQuestion = nullptr;
    // Results that came meanwhile are handled once this close has returned.
    if (!m_postponed.empty())
        QMetaObject::invokeMethod(this, [this] { runPostponed(); }, Qt::QueuedConnection);
    // Withdrawn: the operation ended, and its result step decides.
    if (!stop || withdrawal.isWithdrawn())
        return true;
    // It may have ended as the operator answered, its result not yet taken.
    if (!busy())
        return false;
    stopForClose();
    return true;
}

void WorkerOwner::deliver(const KYRThread *from, std::function<void()> step)
{
    if (!m_pQuestion) {
        step();
        return;
    }
    m_postponed.push_back(std::move(step));
    const bool othersRun = (m_pThread && m_pThread != from) || (m_pSendThread && m_pSendThread != from);
    if (!othersRun)
        m_pQuestion->withdraw();
}

void WorkerOwner::runPostponed()
{
    std::vector<std::function<void()>> steps;
    steps.swap(m_postponed);
    for (const std::function<void()> &step : steps)
        step();
}

void WorkerOwner::stopForClose()
{
    m_bStopForClose = true;
    // Sends still waiting go their usual way, stopped before they send: the
    // popups that posted them learn of each one's end.
    for (const QPointer<KYRThread> &worker : {m_pThread, m_pSendThread})
        if (worker)
            worker->requestStop();
    closeOwnerIfStopped();
}

void WorkerOwner::closeOwnerIfStopped()
{
    if (!m_bStopForClose || busy())
        return;
    // After the result step that got here has ended.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_bStopForClose || busy())
                return;
            m_bStopForClose = false;
            if (m_pOwner->isVisible())
                m_pOwner->close();
        },
        Qt::QueuedConnection);
}

void WorkerOwner::noteResult(const QString &label, int result)
{
    // Not while a follow-up of the result step (a re-read) is on its way:
    // its own result tells.
    if (LinkIsGone(result) && !running())
        emit WorkerActivity::instance().processorLost(m_pOwner, label, result);
}

void WorkerOwner::reportStop(const KYRThread *worker)
{
    if (!worker)
        return;
    if (const std::optional<StoppedOperation> op = worker->stoppedOperation())
        emit WorkerActivity::instance().operationStopped(m_pOwner, *op);
}

// ---- sends ---------------------------------------------------------------------------

void WorkerOwner::send(DeviceSend send)
{
    m_sends.push_back(std::move(send));
    pumpSends();
}

void WorkerOwner::pumpSends()
{
    // A prepare that queues another send comes back here: the loop below
    // keeps the order.
    if (m_bPumping)
        return;
    m_bPumping = true;
    while (!m_pSendThread && !m_sends.empty() && !m_pThread && WorkerActivity::instance().busyOwners() == 0) {
        DeviceSend next = std::move(m_sends.front());
        m_sends.pop_front();
        // No worker holds the records here: none runs, not even a send.
        RecordOwnership::requireGuiOwns(next.controller, "a send's preparation (WorkerOwner::pumpSends)");
        if (next.prepare && !next.prepare())
            continue;
        if (next.operation)
            startSend(std::move(next));
    }
    m_bPumping = false;
}

void WorkerOwner::startSend(DeviceSend send)
{
    auto *worker = new KYRThread(send.label, std::move(send.operation), send.controller);
    m_pSendThread = worker;
    // A send is a running worker for every window: its records are the
    // worker's, and no other send prepares meanwhile.
    m_bSendCounted = true;
    WorkerActivity::instance().enter(true);
    QPointer<KYRThread> guarded(worker);
    connect(
        worker, &KYRThread::resultReady, this,
        deliveredBy(worker, [this, guarded, label = send.label, then = std::move(send.then)](ushort, int result) {
            m_pSendThread = nullptr;
            qCDebug(lcWorker) << "send result" << result;
            // The owner's own worker keeps the line while it waits its turn.
            if (!m_pThread) {
                if (m_pProgress)
                    m_pProgress->hide();
                if (m_pStatus)
                    m_pStatus->show();
            }
            if (then) {
                const QuietNotices quiet(m_bStopForClose);
                then(result);
            }
            // What the result step read of the records is read: the next
            // operation may change them.
            if (guarded)
                guarded->endTurn();
            if (m_bSendCounted) {
                m_bSendCounted = false;
                WorkerActivity::instance().leave(true);
            }
            noteResult(label, result);
            pumpSends();
            closeOwnerIfStopped();
        }),
        Qt::QueuedConnection);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    if (m_bStopForClose)
        worker->requestStop();
    if (!m_pThread && m_pProgress) {
        if (m_pStatus)
            m_pStatus->hide();
        m_pProgress->setProgress(false, 0, 0.0f);
        m_pProgress->setText(send.label + QString::fromUtf8(kProgressWaitSuffix));
        m_pProgress->show();
    }
    worker->startInTurn(true);
}
