#pragma once
// What the process holds in memory, for tests that open and close windows
// many times and must not grow.
//
// heapInUse() is exact: the bytes allocated and not yet freed (in a
// sanitizer build, blocks waiting in the sanitizer's quarantine after their
// free do not count). residentBytes() is what the system sees; in a
// sanitizer build it also grows with the quarantine of freed blocks, so
// there only its growth beside the heap's says something.

#include <cstddef>
#include <cstdio>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define KYR_TEST_SANITIZED 1
#else
#include <malloc.h>
#define KYR_TEST_SANITIZED 0
#endif

namespace uitest {

inline std::size_t heapInUse()
{
#if KYR_TEST_SANITIZED
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// The resident set size from /proc/self/statm, 0 when it cannot be read.
inline std::size_t residentBytes()
{
    std::FILE *statm = std::fopen("/proc/self/statm", "r");
    if (!statm)
        return 0;
    unsigned long size = 0, resident = 0;
    const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
    std::fclose(statm);
    return read == 2 ? std::size_t(resident) * std::size_t(sysconf(_SC_PAGESIZE)) : 0;
}

} // namespace uitest
