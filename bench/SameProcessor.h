#pragma once
// Where the threads of a comparison run. A benchmark that measures our
// exchanges beside a raw baseline has a client and a peer thread on each
// side; where the scheduler puts them decides what a figure shows: a peer
// woken on another processor than its client costs a wake-up across
// processors a side, one that shares its client's does not, and a quiet
// machine and a busy one settle them differently. So every thread of such a
// comparison is held to one processor, the one its client runs on when the
// benchmark begins, and the figures are refused unless they did run there.
//
// SameProcessor holds the thread that makes it; the threads it starts
// while it lives (the peers, the emulated processor's links) take that hold
// from it. What it checks is what was in force, not what was asked: the
// affinity of every thread of this process (the emulated processor's links
// too, which note nothing), and where the threads noted they ran while they
// worked (NoteProcessor, called by the loopback peers on every exchange and
// by the client). A thread that may run elsewhere, or a note taken
// elsewhere, fails the benchmark: "not placed alike", with a line for what
// was found apart.
// Header only: every .cpp of this folder becomes a program of its own.

#include "bench/RunBenchmarks.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/types.h>

namespace bench {

namespace detail {

constexpr char kNotPlacedAlike[] =
    "not placed alike: ours and its baseline did not all run on the one processor held for them";

// The processor the threads of the comparison running now are held to (-1
// while none is), and what they noted of where they ran.
struct Placement
{
    std::atomic<int> held{-1};
    std::atomic<long long> noted{0};
    std::atomic<long long> apart{0};
    std::atomic<int> lastApart{-1};
};

inline Placement &CurrentPlacement()
{
    static Placement placement;
    return placement;
}

inline std::string ProcessorList(const cpu_set_t &set)
{
    std::string list;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set))
            continue;
        int last = cpu;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set))
            ++last;
        list += (list.empty() ? "" : ",") + std::to_string(cpu) + (last > cpu ? "-" + std::to_string(last) : "");
        cpu = last;
    }
    return list.empty() ? "none" : list;
}

inline bool OnlyProcessor(const cpu_set_t &set, int cpu)
{
    return CPU_COUNT(&set) == 1 && CPU_ISSET(cpu, &set);
}

inline std::vector<std::string> ThreadIds()
{
    std::vector<std::string> ids;
    if (DIR *tasks = ::opendir("/proc/self/task")) {
        while (const dirent *entry = ::readdir(tasks))
            if (entry->d_name[0] != '.')
                ids.push_back(entry->d_name);
        ::closedir(tasks);
    }
    return ids;
}

} // namespace detail

// Notes where the calling thread runs now, while a SameProcessor holds the
// comparison's threads; nothing otherwise. A few nanoseconds (the
// processor number is read without a system call).
inline void NoteProcessor()
{
    detail::Placement &placement = detail::CurrentPlacement();
    const int held = placement.held.load(std::memory_order_relaxed);
    if (held < 0)
        return;
    const int cpu = ::sched_getcpu();
    placement.noted.fetch_add(1, std::memory_order_relaxed);
    if (cpu != held) {
        placement.apart.fetch_add(1, std::memory_order_relaxed);
        placement.lastApart.store(cpu, std::memory_order_relaxed);
    }
}

// Holds the thread that makes it, and every thread it starts while this
// lives, to the processor it runs on now; gives it back its former
// processors at the end. Made first in a benchmark, before its peers. When
// the hold cannot be had the benchmark fails; held() says so.
class SameProcessor
{
public:
    explicit SameProcessor(benchmark::State &state)
    {
        CPU_ZERO(&m_former);
        if (::pthread_getaffinity_np(::pthread_self(), sizeof m_former, &m_former) != 0) {
            Fail(state, "placement: the client's processors could not be read");
            return;
        }
        m_cpu = ::sched_getcpu();
        cpu_set_t one;
        CPU_ZERO(&one);
        if (m_cpu >= 0 && m_cpu < CPU_SETSIZE)
            CPU_SET(m_cpu, &one);
        const int error = m_cpu < 0 ? errno : ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
        if (error != 0) {
            Fail(state, "placement: the client could not be held to processor " + std::to_string(m_cpu) + ": " +
                            std::strerror(error));
            return;
        }
        // Held: the call moved this thread before it returned.
        m_restore = true;
        detail::Placement &placement = detail::CurrentPlacement();
        placement.noted = 0;
        placement.apart = 0;
        placement.lastApart = -1;
        placement.held = m_cpu;
    }

    ~SameProcessor()
    {
        detail::CurrentPlacement().held = -1;
        if (m_restore)
            ::pthread_setaffinity_np(::pthread_self(), sizeof m_former, &m_former);
    }

    SameProcessor(const SameProcessor &) = delete;
    SameProcessor &operator=(const SameProcessor &) = delete;

    bool held() const { return detail::CurrentPlacement().held == m_cpu && m_cpu >= 0; }
    int processor() const { return m_cpu; }

    // True when every thread of this process is held to the processor (its
    // affinity in force) and every note so far was taken there. Otherwise
    // the benchmark fails, with a line for what was found apart; false.
    // Called after the loop, before its figures, while the peers still live.
    bool check(benchmark::State &state) const
    {
        if (!held())
            return false;
        NoteProcessor();
        std::vector<std::string> apart;
        for (const std::string &tid : detail::ThreadIds()) {
            cpu_set_t inForce;
            CPU_ZERO(&inForce);
            if (::sched_getaffinity(pid_t(std::atoi(tid.c_str())), sizeof inForce, &inForce) != 0)
                continue;   // ended meanwhile
            if (!detail::OnlyProcessor(inForce, m_cpu))
                apart.push_back("thread " + tid + " may run on processors " + detail::ProcessorList(inForce));
        }
        const detail::Placement &placement = detail::CurrentPlacement();
        if (placement.apart > 0)
            apart.push_back(std::to_string(placement.apart.load()) + " of " + std::to_string(placement.noted.load()) +
                            " notes found a thread on another processor (the last on " +
                            std::to_string(placement.lastApart.load()) + ")");
        if (apart.empty())
            return true;
        Fail(state, detail::kNotPlacedAlike);
        for (const std::string &what : apart)
            Fail(state, "placement: " + what + "; the one held is " + std::to_string(m_cpu));
        return false;
    }

private:
    cpu_set_t m_former;
    int m_cpu = -1;
    bool m_restore = false;
};

} // namespace bench
