#pragma once
// The order in which workers may talk to the processor: a place is taken in
// the GUI thread when a worker starts (KYRThread::startInTurn), and a
// worker's operation begins once every place before its own has ended. So
// two windows never talk to the processor at once, and operations run in
// the order the operator started them.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

class DeviceTurns
{
public:
    static DeviceTurns &instance();

    // A place at the end of the queue.
    uint64_t take();
    // Blocks until the turn has come (it has begun then): true; false when
    // it was given up meanwhile.
    bool waitFor(uint64_t turn);
    // Gives up a turn that has not begun; false when it has (it then ends
    // with end).
    bool withdraw(uint64_t turn);
    // The turn has ended: the next may begin.
    void end(uint64_t turn);

private:
    struct Turn
    {
        uint64_t turn;
        bool begun;
    };

    std::deque<Turn>::iterator find(uint64_t turn);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Turn> m_waiting;   // ascending
    uint64_t m_nLast = 0;
};
