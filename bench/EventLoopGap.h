#pragma once
// The largest pause of the GUI thread's event loop while something runs: a
// 10 ms timer notes the longest time between two of its ticks. A window that
// waits on the processor in the GUI thread shows up as a gap as long as the
// processor's time-out; work done in the GUI thread after a read shows up as
// a gap as long as that work. A figure of the machine at that moment, so it
// is measured by the benchmarks, each beside the same loop left idle.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace bench {

class EventLoopGap : public QObject
{
public:
    EventLoopGap()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_bPaused)
                return;
            m_nLargest = std::max(m_nLargest, m_clock.restart());
            ++m_nTicks;
        });
    }

    // Starts measuring afresh.
    void start()
    {
        m_bPaused = false;
        m_nLargest = 0;
        m_nTicks = 0;
        m_clock.start();
        m_timer.start();
    }

    // Stops and gives the largest gap in milliseconds, the time since the
    // last tick included (a loop still blocked at the end counts too). Once
    // stopped it keeps its figure.
    qint64 stop()
    {
        if (m_timer.isActive() && !m_bPaused)
            m_nLargest = std::max(m_nLargest, m_clock.elapsed());
        m_timer.stop();
        m_bPaused = false;
        return m_nLargest;
    }

    // What the test itself does in between (a screenshot) is left out.
    void pause()
    {
        if (!m_timer.isActive() || m_bPaused)
            return;
        m_nLargest = std::max(m_nLargest, m_clock.elapsed());
        m_bPaused = true;
    }
    void resume()
    {
        if (!m_bPaused)
            return;
        m_bPaused = false;
        m_clock.restart();
    }

    qint64 largest() const { return m_nLargest; }
    int ticks() const { return m_nTicks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_nLargest = 0;
    int m_nTicks = 0;
    bool m_bPaused = false;
};

} // namespace bench
