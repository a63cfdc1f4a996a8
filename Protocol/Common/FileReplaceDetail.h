#pragma once
// What the two halves of the file replacement share (FileReplace.cpp: the
// plain replace, fingerprints, leftovers; FileReplaceKeep.cpp: the save that
// keeps the file standing at its path). Nothing outside them uses it.

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

struct stat;

namespace FileReplaceDetail {

// fsync, counted in FileReplaceTotals().synced.
int syncFile(int fd);
// One more file renamed into place (FileReplaceTotals().replaced).
void countReplaced();

// Names of this process's saves in flight: a leftover with our own pid that
// is not among them belongs to a save that never finished.
void markInFlight(const std::string &path, bool inFlight);

bool writeAll(int fd, const char *data, size_t size);

// A new temporary file <target>.tmp-<pid>-<n>, open for writing, marked in
// flight; -1 (tempPath empty) when none could be made.
int createTempBeside(const std::string &target, mode_t mode, std::string &tempPath);

std::string folderOf(const std::string &path);
std::string nameOf(const std::string &path);

// The file a symbolic link at path leads to; path itself when it is no
// link, or one that leads nowhere.
std::string linkTarget(const std::string &path);

// Whether tempPath is one of this process's saves in flight.
bool isInFlight(const std::string &tempPath);

// ---- who may still write a leftover (FileReplaceWriter.cpp) ---------------------
// What a look at one folder's leftovers knows once for all of them: when
// the machine booted, as file times count it, and how much later than its
// stamp a file of that folder's file system may have changed.
struct WriterClock
{
    bool known = false;        // false: no file there is judged by when its writer started
    std::int64_t bootNs = 0;   // the boot in ns since the epoch, never later than it was
    std::int64_t slackNs = 0;
};
WriterClock writerClock(const std::string &folder);

enum class Writer {
    Gone,       // no save will write the file any more
    Saving,     // one of this process's saves in flight
    MayWrite,   // the process its name carries may still be writing it
};

// Who may still write the leftover at path of process pid (st: what lstat
// says of it; clock: its folder's). Gone when the process is gone or a
// zombie, runs as another user than the file's (a /proc that hides other
// users' processes: refuses a signal, for a file of this user), or started
// after the file last changed - where that can be told. Nothing else of the
// process (its program, its path) decides.
Writer writerOf(long pid, const std::string &path, const struct stat &st, const WriterClock &clock);

// Removes the <target>.tmp-<pid>-<n> files no save will finish any more.
void removeLeftovers(const std::string &target);

// fsync of a folder's entries; a file system that cannot counts as done.
bool syncFolder(const std::string &folder);

// Renames from to to, never over a file there (false, errno EEXIST, when
// one is); where the file system has no such rename, a second name is made
// and the old one removed. False, with from as it was, when it could not be.
bool renameNoReplace(const std::string &from, const std::string &to);

// Gives the file at from the name path + "." + why + "-" + local time
// (yyyyMMdd-HHmmss, "-2", "-3" ... when taken), never over another file.
// With keepFrom the file keeps its old name as well (a second link);
// otherwise it is renamed. False (movedTo empty) when it could not be.
bool nameAside(const std::string &from, const std::string &path, const char *why, bool keepFrom,
               std::string &movedTo);

} // namespace FileReplaceDetail
