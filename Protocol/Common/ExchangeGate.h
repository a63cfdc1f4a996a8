#pragma once
// Every exchange with a processor passes one gate before it sends. The gate
// does two things:
//
// - It lets a running operation be stopped between exchanges. The worker that
//   runs an operation installs a stop token for its thread; a window that is
//   closing asks the token to stop. The next exchange the operation begins on
//   that thread then sends nothing and fails with RC_OPERATION_STOPPED, and
//   the operation ends with that first failure. An exchange already under
//   way is never cut in half: the request is answered (or times out) first.
//
// - It counts exchanges begun on the thread that called MarkGuiThread (the
//   GUI thread). A window never waits on the processor, so the count stays 0
//   in a working program; tests read it instead of timing the event loop.

#include <atomic>
#include <cstdint>

// A stop request for one running operation. Any thread may ask; the thread
// that runs the operation sees it at its next exchange.
//
// The token also keeps what the stop did, so that the operator can be told
// what the operation had done and what it had not: how many exchanges went
// out before it, and the stage the operation was in when the first one was
// kept back (read from the progress values the operation reports into).
class JxStopToken
{
public:
    void RequestStop() { m_requested.store(true, std::memory_order_relaxed); }
    bool StopRequested() const { return m_requested.load(std::memory_order_relaxed); }

    // The operation's stage and step argument (either may be null); set
    // before the operation begins.
    void WatchStage(const std::atomic<int> *stage, const std::atomic<uint16_t> *step)
    {
        m_pStage = stage;
        m_pStep = step;
    }

    // Read once the operation has ended: whether the stop kept an exchange
    // from being sent, the exchanges sent before that (or in all), and the
    // stage (and its step argument) of the first exchange kept back.
    bool KeptAnExchange() const { return m_kept.load(std::memory_order_relaxed); }
    uint32_t ExchangesSent() const { return m_sent.load(std::memory_order_relaxed); }
    int StageWhenStopped() const { return m_stageStopped.load(std::memory_order_relaxed); }
    uint16_t StepWhenStopped() const { return m_stepStopped.load(std::memory_order_relaxed); }
    // The stages exchanges were sent in, each once, in their order (the
    // first kStagesKept of them).
    static constexpr int kStagesKept = 8;
    int StagesSent() const { return m_stagesSent.load(std::memory_order_relaxed); }
    int StageSent(int i) const { return m_sentStages[i].load(std::memory_order_relaxed); }

private:
    friend int BeginExchange();
    void NoteSent()
    {
        m_sent.fetch_add(1, std::memory_order_relaxed);
        const int stage = m_pStage ? m_pStage->load(std::memory_order_relaxed) : 0;
        const int n = m_stagesSent.load(std::memory_order_relaxed);
        for (int i = 0; i < n; ++i)
            if (m_sentStages[i].load(std::memory_order_relaxed) == stage)
                return;
        if (n < kStagesKept) {
            m_sentStages[n].store(stage, std::memory_order_relaxed);
            m_stagesSent.store(n + 1, std::memory_order_relaxed);
        }
    }
    void NoteKept()
    {
        if (m_kept.exchange(true, std::memory_order_relaxed))
            return;
        m_stageStopped.store(m_pStage ? m_pStage->load(std::memory_order_relaxed) : 0, std::memory_order_relaxed);
        m_stepStopped.store(m_pStep ? m_pStep->load(std::memory_order_relaxed) : 0, std::memory_order_relaxed);
    }

    std::atomic<bool> m_requested{false};
    std::atomic<bool> m_kept{false};
    std::atomic<uint32_t> m_sent{0};
    std::atomic<int> m_stageStopped{0};
    std::atomic<uint16_t> m_stepStopped{0};
    std::atomic<int> m_sentStages[kStagesKept] = {};
    std::atomic<int> m_stagesSent{0};
    const std::atomic<int> *m_pStage = nullptr;
    const std::atomic<uint16_t> *m_pStep = nullptr;
};

// Makes token the calling thread's stop token for the life of the scope
// (null: none). Scopes nest; the outer token is back when the inner ends.
class JxStopScope
{
public:
    explicit JxStopScope(JxStopToken *token);
    ~JxStopScope();
    JxStopScope(const JxStopScope &) = delete;
    JxStopScope &operator=(const JxStopScope &) = delete;

private:
    JxStopToken *m_previous;
};

// Called by every transport user right before it sends a request: RC_OK to
// go on, RC_OPERATION_STOPPED when the calling thread's operation was asked
// to stop (nothing may then be sent). Counts an exchange begun on the GUI
// thread, and notes the exchange in the thread's stop token.
int BeginExchange();

// True when the calling thread's operation was asked to stop.
bool ExchangeStopRequested();

// The thread whose exchanges GuiThreadExchanges counts: the GUI thread,
// marked once at start-up (and by tests).
void MarkGuiThread();
// Exchanges begun on the marked thread since the start (or the last reset).
uint64_t GuiThreadExchanges();
void ResetGuiThreadExchanges();
