#pragma once
// Replacing a file whole, for every file the program writes (XML files, the
// raw buffers of the firmware read-back): the new content goes to a temporary
// file beside the old one and is renamed over it, so a crash, a full disk or
// a failed write leaves the old file or the new one, never a part of either.

#include <cstddef>
#include <string>

enum class FileReplaceResult {
    Done,
    CannotCreate,   // no temporary file could be made there, or path names something that is no file
    Failed,         // writing, flushing, renaming or syncing the folder failed
};

// Writes size bytes of data to a new temporary file in path's folder,
// flushes it to disk, renames it over path and syncs the folder, so the
// rename itself survives a crash.
//
// Permissions: a file that exists keeps its permission bits, so a save
// never widens them (a file once 0600 stays 0600); ownerOnly takes away
// what group and others have. A new file is created with 0600 when
// ownerOnly, otherwise 0666 less the umask.
//
// On CannotCreate nothing was written. On Failed the temporary file is
// removed and path keeps its old content, unless only the folder's sync
// failed after the rename: then the new content is in place but may not
// survive a crash. A file system that cannot sync folders counts as done.
FileReplaceResult ReplaceFileContents(const std::string &path, const void *data, size_t size, bool ownerOnly);
