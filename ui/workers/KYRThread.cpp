#include "ui/workers/KYRThread.h"

#include "JxCore/JxKYRController.h"
#include "JxCore/JxKYRProject.h"

#include "ui/workers/DeviceTurns.h"
#include "ui/workers/RecordOwnership.h"

#include <algorithm>
#include <mutex>
#include <set>

std::atomic<int> KYRThread::s_nLive{0};

namespace {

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
