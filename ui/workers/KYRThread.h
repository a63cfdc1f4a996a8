#pragma once
// The worker thread of the long device operations: it runs exactly one
// operation of the project or a controller and reports its result code with
// resultReady, queued to its owner in the GUI thread. It owns nothing.
//
// Every window that runs a worker follows one pattern (WorkerOwner.h): it
// refuses a second start and its own close while the worker runs, shows a
// progress line polled every g_nProgressInterval ms, disables itself until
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
// Workers take turns on the processor (DeviceTurns.h): the operations of
// workers started through an owner run one at a time, in the order they
// were started, so two windows never talk to the processor at once (a
// popup's send and a window's operation started right after it, say); a
// worker waiting for its turn shows its progress line like one that runs.

#include "Protocol/Common/ExchangeGate.h"
#include "ui/texts/OperationTexts.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

class JxKYRController;
class JxKYRProject;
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
