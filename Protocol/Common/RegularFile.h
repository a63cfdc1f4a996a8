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

// Opens path (UTF-8) for reading: close-on-exec and not blocking (which a
// regular file ignores). 0 (RC_OK) with fd open and size its size in bytes;
// 1002 (RC_FILE_MISSING) no such file; 1004 (RC_FILE_OPEN_FAILED) it cannot
// be opened or is no regular file. fd is -1 unless the result is 0; the
// caller closes it.
int OpenRegularFile(const std::string &path, int &fd, std::uint64_t *size = nullptr);

// Reads exactly length bytes at offset of an open file, going on after a
// short read or a signal. False when the file ends before them or cannot be
// read.
bool ReadFileAt(int fd, std::uint64_t offset, void *out, std::size_t length);
