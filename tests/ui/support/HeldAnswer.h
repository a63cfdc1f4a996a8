#pragma once
// Holds the emulated processor's answer to a request until the test lets it
// go. While it is held, the operation that sent the request is known to wait
// at that exchange, whatever the machine's load, so a test can look at what
// the window shows then (the progress line at its next poll, a refused
// close) instead of hoping to sample it in passing.
//
// The hold sits in the device's observer (one per device: the test sets no
// other meanwhile), which runs with the device's lock held before the answer
// goes out. Other requests wait for the lock meanwhile, and so would a test
// that calls the device: it only looks at the window until it releases.
//
// A hold that nobody releases (a test that waits for the device it holds,
// or forgot the release) ends after guardMs all the same: the answer goes,
// and the test fails, naming the request that was held too long.

#include "emulator/Device.h"

#include <QString>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace uitest {

class HeldAnswer
{
public:
    // pick: called for every request the device logs, in the device's
    // thread and in their order (so it may also record them); the answer to
    // a request it returns true for is held until release().
    HeldAnswer(emu::Device &device, std::function<bool(const emu::RequestRecord &)> pick,
               int guardMs = kHoldGuardMs)
        : m_device(device), m_pick(std::move(pick)), m_guardMs(guardMs)
    {
        m_device.setObserver([this](const emu::RequestRecord &record) {
            std::unique_lock<std::mutex> guard(m_mutex);
            if (!m_pick(record) || m_done)
                return;
            m_holding = true;
            if (!m_changed.wait_for(guard, std::chrono::milliseconds(m_guardMs), [this] { return !m_holding; })) {
                m_holding = false;
                m_heldTooLong = record.command;
            }
        });
    }
    // Lets every answer go and stops picking; fails the test when the guard
    // had to let one go.
    ~HeldAnswer()
    {
        int heldTooLong = -1;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_done = true;
            m_holding = false;
            heldTooLong = m_heldTooLong;
            m_changed.notify_all();
        }
        m_device.setObserver(nullptr);
        if (heldTooLong >= 0)
            QTest::qFail(qPrintable(QStringLiteral("the answer to a request (command 0x%1) was held for %2 ms and "
                                                   "never released: its guard let it go")
                                        .arg(heldTooLong, 2, 16, QLatin1Char('0'))
                                        .arg(m_guardMs)),
                         __FILE__, __LINE__);
    }
    HeldAnswer(const HeldAnswer &) = delete;
    HeldAnswer &operator=(const HeldAnswer &) = delete;

    // An answer is held right now.
    bool holding() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_holding;
    }
    // Lets the held answer go.
    void release()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_holding = false;
        m_changed.notify_all();
    }

    // Far longer than any test looks at a window while it holds an answer.
    static constexpr int kHoldGuardMs = 120000;

private:
    emu::Device &m_device;
    std::function<bool(const emu::RequestRecord &)> m_pick;
    int m_guardMs;
    int m_heldTooLong = -1;   // the command of a request the guard let go
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_done = false;
};

} // namespace uitest
