#pragma once
// What the two halves of the file replacement share (FileReplace.cpp: the
// plain replace, fingerprints, leftovers; FileReplaceKeep.cpp: the save that
// keeps the file standing at its path). Nothing outside them uses it.

#include <cstddef>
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

// Whether a leftover of process pid at path (st: what lstat says of it)
// may still be a save running: this process's saves in flight, or - written
// since the machine booted - a live process of this program as the file's
// owner, or one whose program or user cannot be told.
bool mayStillBeWritten(long pid, const std::string &path, const struct stat &st);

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
