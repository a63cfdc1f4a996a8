/*
 * Keeps a per-thread stop token installed by JxStopScope and the id of the marked GUI thread.
 * BeginExchange checks the token, records each sent or kept-back exchange, and counts calls made
 * on the GUI thread.
 */
#include "Protocol/Common/ExchangeGate.h"

#include "Protocol/Common/ResultCodes.h"

#include <thread>

namespace {

// Because this is thread_local, each worker sees only the token its own scope installed.
thread_local JxStopToken *t_stopToken = nullptr;

// The marked thread's id; a default id matches no running thread.
std::atomic<std::thread::id> g_guiThread{std::thread::id()};
std::atomic<uint64_t> g_guiThreadExchanges{0};

} // namespace

// The previous token is saved here and restored by the destructor, which is what lets scopes nest.
JxStopScope::JxStopScope(JxStopToken *token) : m_previous(t_stopToken) { t_stopToken = token; }

JxStopScope::~JxStopScope() { t_stopToken = m_previous; }

bool ExchangeStopRequested() { return t_stopToken != nullptr && t_stopToken->StopRequested(); }

int BeginExchange()
{
    if (ExchangeStopRequested()) {
        // A refused exchange is recorded as kept back and not as sent, so ExchangesSent counts
        // only requests that actually went out.
        t_stopToken->NoteKept();
        return RC_OPERATION_STOPPED;
    }
    if (t_stopToken)
        t_stopToken->NoteSent();
    // Until MarkGuiThread runs, the stored default id matches no thread and nothing is counted.
    if (std::this_thread::get_id() == g_guiThread.load(std::memory_order_relaxed))
        g_guiThreadExchanges.fetch_add(1, std::memory_order_relaxed);
    return RC_OK;
}

void MarkGuiThread() { g_guiThread.store(std::this_thread::get_id(), std::memory_order_relaxed); }

uint64_t GuiThreadExchanges() { return g_guiThreadExchanges.load(std::memory_order_relaxed); }

void ResetGuiThreadExchanges() { g_guiThreadExchanges.store(0, std::memory_order_relaxed); }
