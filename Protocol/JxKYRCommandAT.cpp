// The WiFi module's text dialogue of JxKYRCommand: plain texts on the
// command's transport, no framing. See Protocol/JxWifiModule.h.

#include "Protocol/JxKYRCommand.h"

#include "Protocol/JxWifiModule.h"
#include "Protocol/Common/ExchangeGate.h"
#include "Protocol/Common/ResultCodes.h"
#include "Protocol/Common/Sleep.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

namespace {

// A control character (NUL included) would end or bend the command on the
// module's side; such a text is never sent.
bool hasControlByte(const std::string &text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const unsigned char b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

// When the last text exchange got no answer at all, the module may still
// answer it: until this moment (steady clock, nanoseconds since its epoch;
// 0: no answer is owed). Process-wide, as the link to the module is: every
// operation opens its own transport on the same local port, and one device
// exchange runs at a time.
std::atomic<int64_t> g_textAnswerOwedUntil{0};

using Clock = std::chrono::steady_clock;

int64_t ticks(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// One text exchange: sends text, then reads the answer from what the
// transport collected. The transport's result is not used: the module's
// answers carry no end byte, so a complete answer normally ends by time-out
// and is still in the buffer. Only the received bytes are read, up to the
// first NUL.
//
// The module's answers carry no sequence number, so an answer is only known
// to be this command's when no other can arrive while it is awaited. An
// answer that comes after its exchange's time-out and before the next
// command goes out is discarded by the transport before that send. When an
// exchange got nothing at all, its answer is allowed one more time-out to
// come: the next exchange starting within that time first waits for the
// rest of it with its port open, discards what came, and only then sends.
// So a write is reported done only on its own answer.
int exchangeText(JxPeer *peer, int timeoutSeconds, const std::string &text, std::string &answer)
{
    answer.clear();
    if (text.size() > kWifiMaxCommandLength || hasControlByte(text))
        return RC_BAD_TEXT;
    if (peer == nullptr)
        return RC_NO_INTERFACE;
    if (const int gate = BeginExchange())
        return gate;

    const int64_t owedUntil = g_textAnswerOwedUntil.exchange(0);
    const int64_t now = ticks(Clock::now());
    if (owedUntil > now)
        peer->WaitOutBeforeNextSend(uint32_t((owedUntil - now + 999999) / 1000000));

    uint8_t *buffer = peer->ExchangeBuffers().receive;
    uint32_t received = JxExchangeBuffers::kReceiveCapacity;
    const int result = peer->SendRecv(reinterpret_cast<const uint8_t *>(text.data()),
                                      static_cast<uint32_t>(text.size()), buffer, received, timeoutSeconds);
    received = std::min<uint32_t>(received, JxExchangeBuffers::kReceiveCapacity);
    if (result == RC_TRANSPORT_ERROR && received == 0)
        g_textAnswerOwedUntil.store(ticks(Clock::now() + std::chrono::seconds(std::max(timeoutSeconds, 0))));
    const uint8_t *end = std::find(buffer, buffer + received, uint8_t(0));
    answer.assign(reinterpret_cast<const char *>(buffer), static_cast<size_t>(end - buffer));

    SleepMs(kWifiPauseMs);
    return RC_OK;
}

} // namespace

int JxKYRCommand::GetATParam(const std::string &name, std::string &value)
{
    value.clear();
    std::string answer;
    const int sent = exchangeText(m_pPeer, m_nTimeout, "AT+" + name, answer);
    if (sent != RC_OK)
        return sent;

    // The answer is split at every "="; the value is the piece after the
    // first one, so a value cannot hold "=" itself.
    std::vector<std::string> pieces;
    size_t from = 0;
    for (;;) {
        const size_t at = answer.find('=', from);
        pieces.push_back(answer.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            break;
        from = at + 1;
    }
    if (pieces.size() < 2)
        return RC_AT_UNEXPECTED;
    if (pieces[0] == "OK+" + name) {
        value = pieces[1];
        return RC_OK;
    }
    if (pieces[0] == "ERR+" + name)
        return RC_AT_ERROR;
    return RC_AT_UNEXPECTED;
}

int JxKYRCommand::SetATParam(const std::string &value, const std::string &name)
{
    std::string answer;
    const int sent = exchangeText(m_pPeer, m_nTimeout, "AT+" + name + "=" + value, answer);
    if (sent != RC_OK)
        return sent;
    if (answer == "OK+" + name)
        return RC_OK;
    if (answer == "ERR+" + name)
        return RC_AT_ERROR;
    return RC_AT_UNEXPECTED;
}

int JxKYRCommand::ATRestart()
{
    std::string answer;
    const int sent = exchangeText(m_pPeer, m_nTimeout, "AT+RST", answer);
    if (sent != RC_OK)
        return sent;
    return answer == "OK" ? RC_OK : RC_AT_UNEXPECTED;
}

int JxKYRCommand::ATRestore()
{
    std::string answer;
    const int sent = exchangeText(m_pPeer, m_nTimeout, "AT+RESTORE", answer);
    if (sent != RC_OK)
        return sent;
    return answer == "OK" ? RC_OK : RC_AT_UNEXPECTED;
}
