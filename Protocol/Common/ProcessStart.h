#pragma once
// When a process of this machine started, as /proc shows it: the one reading
// behind every judgement that asks whether a process is the one it seems to
// be - a save's leftover whose writer started after the file last changed,
// a folder's holder that started moments ago and may not answer yet.

#include <cstdint>

#include <sys/types.h>

// Reads a small /proc file whole into buf (NUL-terminated); its length, or
// -1 with errno when it cannot be opened or read.
ssize_t ReadProcFile(const char *path, char *buf, size_t size);

// When the machine started, in ns since the epoch by the wall clock (the
// clock file times are kept in), never later than it was; 0 when it cannot
// be told. The wall clock less the time since the boot (the clock a
// process's start is counted in), so it follows the wall clock when it is
// set.
std::int64_t BootTimeNs();

// What /proc/<pid>/stat says of a process.
struct ProcessStart
{
    char state = '?';          // its state letter: 'Z' a zombie, 'X' dead
    bool startKnown = false;   // startNs holds
    // When it started, in ns since the epoch (boot + its start ticks),
    // never later than it did: both are cut short. A boot of 0 leaves it
    // unknown.
    std::int64_t startNs = 0;
};

// One read of /proc/<pid>/stat; false (errno set, ESRCH for nothing there)
// when it cannot be read. bootNs: BootTimeNs(), read once for many.
bool ReadProcessStart(long pid, ProcessStart &out, std::int64_t bootNs);
