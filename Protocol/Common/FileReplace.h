#pragma once
// Replacing a file whole, for every file the program writes (XML files, the
// raw buffers of the firmware read-back, the file association): the new
// content goes to a temporary file beside the old one and is renamed over
// it, so a crash, a full disk or a failed write leaves the old file or the
// new one, never a part of either.
//
// The temporary file is named <file>.tmp-<pid>-<n>. A save that was killed
// between writing it and the rename leaves it behind; the next save of the
// same file removes every such leftover whose writer has given it up, so no
// copy of a controller file - which holds the WiFi password - stays behind
// for good. The writer is the process with the pid in the name, and it has
// given the file up when that process is gone or a zombie, runs as another
// user than the file's, or started after the file last changed (a process
// id taken again is always a later process, and after a reboot every one
// is); for this process, when the file is none of its saves in flight.
// Nothing else of the process decides: a copy of this program in another
// folder, saving the same file through a symbolic link, is a writer like
// any other. Where that cannot be told - the process started within the
// clocks' steps of the change, the file system's times come from another
// machine's clock - the writer may still write, and the leftover stays.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct stat;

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

// What stood at a path when the program last read or wrote it: its identity
// on disk (device, inode, size, modification and status-change times) and,
// where its bytes were read or written whole, a hash of them - or that
// nothing stood there. A save whose bytes hash the same, to a file that is
// still that very file untouched, has nothing to write; a save that finds
// something else there than what stood there knows it is not its own.
struct FileFingerprint
{
    enum class Stood {
        Bytes,     // a file whose bytes were read or written whole: identity and hash
        Unread,    // something whose bytes were not (too large, no plain file, out of reach): identity alone
        Nothing,   // no file at all
    };
    std::string path;   // as it was read or written; empty: nothing known
    Stood stood = Stood::Bytes;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    std::uint64_t hash = 0;
};

// A 64-bit hash of bytes. Not cryptographic: it tells one serialisation of
// a file from another.
std::uint64_t ContentHash(const void *data, size_t size);

// The identity of what path names now (a link followed), with the hash of
// the bytes it was read or written with; path empty when there is no such
// file.
FileFingerprint FingerprintOf(const std::string &path, const void *data, size_t size);

// The identity part of a fingerprint (device, inode, size, times) from
// what stat or fstat said of a file.
void TakeFileIdentity(const struct stat &st, FileFingerprint &out);

// What stands at path now, without reading it: its identity (Unread; a
// symbolic link that leads nowhere or in a loop is taken itself), or
// Nothing; path empty when that cannot be told (a folder on the way that
// may not be searched).
FileFingerprint WhatStandsAt(const std::string &path);

// That nothing stands at path.
FileFingerprint NothingStandsAt(const std::string &path);

// True when the file at path is still the one fingerprint describes (same
// file, not written since) and holds the size bytes of data: writing data
// there would change nothing.
bool FileStillHolds(const FileFingerprint &fingerprint, const std::string &path, const void *data, size_t size);

// True when someone else put a file at path since fingerprint was taken of
// it: a plain file is there (a link followed) and it is not what stood
// there. Where nothing stood, any file is; where something stood whose
// bytes were not read, any other identity (size, times) is; where a file
// was read or written, one of another identity that also holds other bytes
// than it did. False when nothing is known of it (another path, no
// fingerprint), when it is gone or no plain file, and when it was only
// touched or copied back unchanged.
bool FileChangedSince(const FileFingerprint &fingerprint, const std::string &path);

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

// The same, and the new file's fingerprint in written (for a later
// FileStillHolds) once it is in place - also when only the folder's sync
// failed after the rename; otherwise written is emptied.
FileReplaceResult ReplaceFileContents(const std::string &path, const void *data, size_t size,
                                      const FileReplaceOptions &options, FileFingerprint *written);

// What a save of path removes before it writes: the temporary files of
// earlier saves of it that no save will finish any more. A save that finds
// nothing to write calls it, so such a leftover goes all the same.
void RemoveReplaceLeftovers(const std::string &path);

// The same with KeepExisting, or OwnerOnly when ownerOnly is set (files
// holding a password): a file once 0600 stays 0600, a save never widens it.
FileReplaceResult ReplaceFileContents(const std::string &path, const void *data, size_t size, bool ownerOnly);

// What the replacements of this process have done so far: files renamed
// into place, and flushes to disk (a file's content, a folder's entries).
// Tests and benchmarks read them to tell a save that wrote from one that
// found nothing to write.
struct FileReplaceCounts
{
    std::uint64_t replaced = 0;
    std::uint64_t synced = 0;
};
FileReplaceCounts FileReplaceTotals();

// Renames the file at path to path + "." + why + "-" + the local time as
// yyyyMMdd-HHmmss ("default.jxvppr.unreadable-20240102-030405"), so a file
// the program could not read, or one someone else changed ("changed"), is
// kept before a new one takes its name. Never over an existing file: when
// the name is taken, "-2", "-3" ... follow it. True with the new path in
// movedTo; false (movedTo empty) when there is no such file or it cannot be
// renamed.
bool MoveFileAside(const std::string &path, std::string &movedTo, const char *why = "unreadable");

// ---- keeping the file that stands at a path ------------------------------------
// A save that must not write over the file standing at its path (another
// program's file, or the damaged file this program could not read) keeps it
// without ever leaving the path empty: the save's own file is written and
// flushed first and gets its name only once it is whole -
// <file>.swap-<why>-<pid>-<inode>, the inode being its own; then the two
// change places in one step (an exchanging rename; where the file system
// has none, the other file gets a second name, its kept name, before the
// new file is renamed over it), and only then does the other file take its
// kept name path + "." + why + "-" + time (as MoveFileAside names it). A
// kill at any instant leaves the path holding one whole file - the other
// one or the save's - and the other file's bytes under a name; what the
// kill left is finished at the next start (FinishInterruptedSaves). The
// waiting name tells what it holds: the inode it names before the swap
// (the save's own file); after it, the file that gave way, while the file
// at the path has the inode named. A copy of the folder keeps the names and
// not the inodes: a file under such a name that neither is tells nothing.

// Writes size bytes of data to path, as ReplaceFileContents does, keeping
// the file that stands there (a link followed: the file is replaced where
// the link points, and kept beside it there). keptAs receives the name the
// other file's bytes have afterwards - empty when, by then, no file stood
// there and the save was a plain replace. why names the kept file: letters
// a-z only ("changed", "unreadable"). The new file gets the mode a new file
// would (options.mode: 0600 owner-only, otherwise 0666 less the umask).
// CannotCreate when nothing was written or path names something that is no
// plain file; Failed as for ReplaceFileContents, the path then holding the
// other file as it did - or, should only the folder's sync fail, the new
// one, the other kept; or, on a file system with neither the exchanging
// rename nor second names, where the last rename failed, nothing, the other
// file kept and the new one waiting for the next start.
FileReplaceResult ReplaceKeepingFile(const std::string &path, const void *data, size_t size,
                                     const FileReplaceOptions &options, const char *why, std::string &keptAs,
                                     FileFingerprint *written = nullptr);

// A file a save kept that a kill had left under its waiting name.
struct KeptFile
{
    std::string keptAs;   // the kept name it has now
    std::string why;      // the word the save named it with
};

// A file under a waiting name that a start did not put in place nor give its
// kept name, and why: it stays as it is, and so does the file at the path.
struct UnusedWaitingFile
{
    enum class Why {
        NotWhole,          // it does not read as a whole file of its kind
        OtherUser,         // another user owns it
        Unreadable,        // the user may not read it
        TooLarge,          // larger than the reader of its kind takes
        NotPlainFile,      // a symbolic link, a named pipe, a folder, a device
        PathsOwnFile,      // a second name of the very file at the path
        PathNotPlainFile,  // what stands at the path is no file it could replace
        MayStillBeWritten, // the process its name carries may still be writing it (pid)
        NamesAnotherFile,  // neither it nor the file at the path has the inode its name carries
    };
    std::string path;   // where it stays
    Why why = Why::NotWhole;
    long pid = 0;       // MayStillBeWritten: that process
};

// Whether the file at file - the save's own file by its name, opened
// already and handed over by a name that reaches that very file - reads as
// a whole file of the kind path holds: nothing when it does, else why not
// (NotWhole, TooLarge). Only the caller knows that kind; without a check
// no waiting file is taken for whole.
using WaitingFileCheck = std::function<std::optional<UnusedWaitingFile::Why>(const std::string &file)>;

// Finishes what a kill left of the saves of path that kept a file (path a
// link followed), where the writer has given the waiting file up (as for a
// temporary file, above): a save's own file still under its waiting name
// (its inode the one the name carries) takes its place, whatever stands
// there then being kept - only when it is the user's own (owned by the
// effective user), can be read and check says it reads whole; a file that
// gave way but still has the waiting name (the file at the path has the
// inode the name carries: the save's own took its place) takes its kept
// name, whoever owns it and whatever it holds: it was the file at the path,
// a damaged one or another's, and goes on being kept. Anything else under
// such a name stays as it is, untouched, and is listed in unused (when
// given) with why: no plain file (never followed, nor opened), a file whose
// writer may still write it (with that process), a second name of the file
// at the path, one whose inode neither it nor the path's file has (copied
// with its folder, say, or the path's file replaced since: which save's it
// is cannot be told), another user's, one the user may not read, or one
// check does not take. Only this process's own saves in flight are passed
// over unlisted.
// Returns the files kept; both lists are in the order of the waiting names.
std::vector<KeptFile> FinishInterruptedSaves(const std::string &path, const WaitingFileCheck &check,
                                             std::vector<UnusedWaitingFile> *unused = nullptr);

// For tests: the steps of a save that keeps a file, in order, and a hook
// called at each (a test ends its process there, as a kill would).
enum class KeepStep {
    Written,     // the save's own file is whole and flushed
    Named,       // it has its waiting name
    Linked,      // (no exchanging rename) the other file has its kept name too
    Swapped,     // the save's own file stands at the path
    KeptAside,   // the other file has its kept name alone
};
void SetKeepStepHook(void (*hook)(KeepStep));
// For tests: saves behave as on a file system without the exchanging rename.
void SetKeepWithoutExchange(bool without);
