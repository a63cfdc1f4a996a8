#pragma once
// Opening a file of ours for reading. A named pipe or a device where a file
// belongs would hold a blocking open (or the first read) until someone
// writes to it, and with it the thread that opened it - the GUI thread when
// the operator picked the name. Every file is therefore opened without
// blocking, and what is no regular file is refused as a file that cannot be
// opened.

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/stat.h>

// Opens path (UTF-8) for reading: close-on-exec and not blocking (which a
// regular file ignores). 0 (RC_OK) with fd open and size its size in bytes;
// 1002 (RC_FILE_MISSING) no such file; 1004 (RC_FILE_OPEN_FAILED) it cannot
// be opened or is no regular file. fd is -1 unless the result is 0; the
// caller closes it.
int OpenRegularFile(const std::string &path, int &fd, std::uint64_t *size = nullptr);

// What is at path, symbolic links followed: 0 (RC_OK) something is there
// (st, when given, describes it); 1002 (RC_FILE_MISSING) nothing is (no such
// name, or a name on the way that is no folder); 1004 (RC_FILE_OPEN_FAILED)
// it cannot be told - a loop of symbolic links, a folder on the way that may
// not be searched, a name too long, an I/O error. Taking such a failure for
// a missing file would put a new file where the operator's file is only out
// of reach.
int StatFile(const std::string &path, struct stat *st = nullptr);

// Reads exactly length bytes at offset of an open file, going on after a
// short read or a signal. False when the file ends before them or cannot be
// read.
bool ReadFileAt(int fd, std::uint64_t offset, void *out, std::size_t length);

// Reads at most length bytes at the file's position, going on after a
// signal: the count read, 0 at its end, -1 when it cannot be read.
long ReadFileSome(int fd, void *out, std::size_t length);

// The bytes this thread has read through ReadFileAt and ReadFileSome so far.
// How much of a file a load reads is part of what it promises (a damaged
// file is not read past what can help); tests hold it to that.
std::uint64_t FileBytesReadOnThisThread();
