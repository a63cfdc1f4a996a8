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
class JxStopToken
{
public:
    void RequestStop() { m_requested.store(true, std::memory_order_relaxed); }
    bool StopRequested() const { return m_requested.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_requested{false};
};

// Makes token the calling thread's stop token for the life of the scope
// (null: none). Scopes nest; the outer token is back when the inner ends.
class JxStopScope
{
public:
    explicit JxStopScope(const JxStopToken *token);
    ~JxStopScope();
    JxStopScope(const JxStopScope &) = delete;
    JxStopScope &operator=(const JxStopScope &) = delete;

private:
    const JxStopToken *m_previous;
};

// Called by every transport user right before it sends a request: RC_OK to
// go on, RC_OPERATION_STOPPED when the calling thread's operation was asked
// to stop (nothing may then be sent). Counts an exchange begun on the GUI
// thread.
int BeginExchange();

// True when the calling thread's operation was asked to stop.
bool ExchangeStopRequested();

// The thread whose exchanges GuiThreadExchanges counts: the GUI thread,
// marked once at start-up (and by tests).
void MarkGuiThread();
// Exchanges begun on the marked thread since the start (or the last reset).
uint64_t GuiThreadExchanges();
void ResetGuiThreadExchanges();
