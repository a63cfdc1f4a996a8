#pragma once
// What the process holds in memory, for tests that open and close windows
// many times and must not grow.
//
// heapInUse() is exact: the bytes allocated and not yet freed (in a
// sanitizer build, blocks waiting in the sanitizer's quarantine after their
// free do not count). residentBytes() is what the system sees; in a
// sanitizer build it also grows with the quarantine of freed blocks, so it
// is only bounded in a build without one, and even there it may take one
// step of some MB when the C library starts to serve big picture buffers
// from its heap instead of from fresh mappings.

#include <QApplication>
#include <QDir>
#include <QPixmapCache>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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

// What repeated rounds of opening and closing windows left behind.
struct RoundsGrowth
{
    int rounds = 0;
    std::size_t heapBefore = 0, heapAfter = 0;
    std::size_t residentBefore = 0, residentAfter = 0;
    int widgetsBefore = 0, widgetsAfter = 0;
    QStringList filesLeft;   // in the working folder

    QString text() const
    {
        return QStringLiteral("%1 rounds: heap %2 -> %3 bytes, resident %4 -> %5 bytes, widgets %6 -> %7")
            .arg(rounds)
            .arg(heapBefore)
            .arg(heapAfter)
            .arg(residentBefore)
            .arg(residentAfter)
            .arg(widgetsBefore)
            .arg(widgetsAfter);
    }

    // The heap grew by less than heapMargin; without a sanitizer the
    // resident set also by less than residentMargin.
    bool withinNoise(std::size_t heapMargin, std::size_t residentMargin) const
    {
        if (heapAfter >= heapBefore + heapMargin)
            return false;
        return KYR_TEST_SANITIZED || residentAfter < residentBefore + residentMargin;
    }
};

// Runs round() 25 times to warm up, then `rounds` times, each followed by
// the deferred deletions, in an empty scratch working folder; measures
// before and after the counted rounds. The warm-up matters: Qt's style-sheet
// caches are keyed by widget address and keep growing, ever more slowly,
// while new windows land on addresses not seen before (about 150 KB over the
// first 50 openings of a preview, 60 KB over the next 50).
template <class Round>
RoundsGrowth measureRounds(int rounds, Round round)
{
    auto oneRound = [&round] {
        round();
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // The style keeps what it drew for each new palette in the pixmap
        // cache, up to the cache's limit: not the windows' memory.
        QPixmapCache::clear();
    };
    QTemporaryDir work;
    const QString before = QDir::currentPath();
    QDir::setCurrent(work.path());
    for (int i = 0; i < 25; ++i)
        oneRound();
    RoundsGrowth g;
    g.rounds = rounds;
    g.widgetsBefore = QApplication::allWidgets().size();
    g.heapBefore = heapInUse();
    g.residentBefore = residentBytes();
    for (int i = 0; i < rounds; ++i)
        oneRound();
    g.heapAfter = heapInUse();
    g.residentAfter = residentBytes();
    g.widgetsAfter = QApplication::allWidgets().size();
    g.filesLeft = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QDir::setCurrent(before);
    return g;
}

} // namespace uitest
