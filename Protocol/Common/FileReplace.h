#pragma once
// Replacing a file whole, for every file the program writes (XML files, the
// raw buffers of the firmware read-back, the file association): the new
// content goes to a temporary file beside the old one and is renamed over
// it, so a crash, a full disk or a failed write leaves the old file or the
// new one, never a part of either.
//
// The temporary file is named <file>.tmp-<pid>-<n>. A save that was killed
// between writing it and the rename leaves it behind; the next save of the
// same file removes every such leftover of a process that is gone (or of
// this process, when it is not one of its saves in flight), so no copy of
// a controller file - which holds the WiFi password - stays behind for good.
// A leftover of a live process of the same program is its save in flight
// and is left alone.

#include <cstddef>
#include <string>

enum class FileReplaceResult {
    Done,
    CannotCreate,   // no temporary file could be made there, or path names something that is no file
    Failed,         // writing, flushing, renaming or syncing the folder failed
};

// The permission bits the file gets.
enum class FileModeRule {
    KeepExisting,   // a file that exists keeps its bits; a new one 0666 less the umask
    OwnerOnly,      // a file that exists keeps what its owner has; group and others get nothing (new: 0600)
    FromUmask,      // 0666 less the umask, whatever the old file had
};

struct FileReplaceOptions
{
    FileModeRule mode = FileModeRule::KeepExisting;
    // Flushed to disk before the rename, and the folder synced after it, so
    // the rename itself survives a crash. Files that are written again at
    // every start anyway may skip it.
    bool durable = true;
};

// Writes size bytes of data to a new temporary file in path's folder,
// renames it over path and removes leftovers of earlier saves (above). A
// symbolic link at path stays a link: the file it leads to is replaced.
//
// On CannotCreate nothing was written. On Failed the temporary file is
// removed and path keeps its old content, unless only the folder's sync
// failed after the rename: then the new content is in place but may not
// survive a crash. A file system that cannot sync folders counts as done.
FileReplaceResult ReplaceFileContents(const std::string &path, const void *data, size_t size,
                                      const FileReplaceOptions &options);

// The same with KeepExisting, or OwnerOnly when ownerOnly is set (files
// holding a password): a file once 0600 stays 0600, a save never widens it.
FileReplaceResult ReplaceFileContents(const std::string &path, const void *data, size_t size, bool ownerOnly);

// Renames the file at path to path + ".unreadable-" + the local time as
// yyyyMMdd-HHmmss, so a file the program could not read is kept before a
// new one takes its name. Never over an existing file: when the name is
// taken, "-2", "-3" ... follow it. True with the new path in movedTo; false
// (movedTo empty) when there is no such file or it cannot be renamed.
bool MoveFileAside(const std::string &path, std::string &movedTo);
