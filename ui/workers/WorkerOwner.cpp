#include "ui/workers/WorkerOwner.h"

#include "JxCore/JxKYRController.h"

#include "ui/common/Logging.h"
#include "ui/common/UiServices.h"
#include "ui/texts/StatusText.h"
#include "ui/widgets/ProgressBarWgt.h"
#include "ui/workers/CloseQuestion.h"
#include "ui/workers/RecordOwnership.h"

#include <QApplication>
#include <QLabel>
#include <QMetaMethod>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

const int g_nProgressInterval = 250;

WorkerOwner::WorkerOwner(QWidget *owner, const char *timeoutSlot, ProgressBarWgt *progress, QLabel *status)
    : QObject(owner), m_pOwner(owner), m_pProgress(progress), m_pStatus(status), m_pTimer(new QTimer(owner)),
      m_pClose(new CloseQuestion(this))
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

void WorkerOwner::poll(JxKYRController *controller)
{
    if (!controller)
        return;
    float percent = 0;
    float speed = 0;
    int stage = 0;
    uint16_t stepArg = 0;
    controller->GetProgress(percent, speed, stage, stepArg);
    showProgress(percent, speed, stage, stepArg);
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
    if (m_bStopForClose || m_pClose->isOpen())
        return true;
    // Withdrawn: the operation ended, and its result step decides.
    if (m_pClose->ask(m_pOwner, question) != CloseQuestion::Answer::Stop)
        return true;
    // It may have ended as the operator answered, its result not yet taken.
    if (!busy())
        return false;
    stopForClose();
    return true;
}

void WorkerOwner::deliver(const KYRThread *from, std::function<void()> step)
{
    const bool othersRun = (m_pThread && m_pThread != from) || (m_pSendThread && m_pSendThread != from);
    m_pClose->deliver(std::move(step), !othersRun);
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
