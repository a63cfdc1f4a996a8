// The save that keeps the file standing at its path, and the start that
// finishes such a save when a kill cut it short (FileReplace.h).

#include "Protocol/Common/FileReplace.h"

#include "Protocol/Common/FileReplaceDetail.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace FileReplaceDetail;

namespace {

const char kSwapMark[] = ".swap-";

void (*g_stepHook)(KeepStep) = nullptr;
bool g_withoutExchange = false;

void reached(KeepStep step)
{
    if (g_stepHook)
        g_stepHook(step);
}

bool isWord(const char *why)
{
    if (!why || !*why)
        return false;
    for (const char *c = why; *c; ++c)
        if (*c < 'a' || *c > 'z')
            return false;
    return true;
}

std::string waitingName(const std::string &target, const char *why, ino_t inode)
{
    return target + kSwapMark + why + "-" + std::to_string(long(::getpid())) + "-" +
           std::to_string(std::uint64_t(inode));
}

// "<why>-<pid>-<inode>", why of letters a-z, the numbers decimal.
bool parseWaitingSuffix(const std::string &suffix, std::string &why, long &pid, std::uint64_t &inode)
{
    const size_t firstDash = suffix.find('-');
    if (firstDash == std::string::npos || firstDash == 0)
        return false;
    why = suffix.substr(0, firstDash);
    if (!isWord(why.c_str()))
        return false;
    const char *numbers = suffix.c_str() + firstDash + 1;
    char *end = nullptr;
    if (*numbers < '0' || *numbers > '9')
        return false;
    pid = std::strtol(numbers, &end, 10);
    if (*end != '-' || end[1] < '0' || end[1] > '9')
        return false;
    const char *inodeText = end + 1;
    inode = std::strtoull(inodeText, &end, 10);
    return *end == '\0' && pid > 0;
}

// Writes data to a file of its own in target's folder, flushes it and only
// then gives it its waiting name, in waiting (marked in flight). Unnamed
// while it is written where the file system allows, so a kill before then
// leaves nothing; elsewhere an ordinary temporary file, which the next save
// removes as a leftover.
FileReplaceResult writeWaitingFile(const std::string &target, const char *why, mode_t mode, const void *data,
                                   size_t size, bool durable, std::string &waiting)
{
    waiting.clear();
    for (const bool unnamed : {true, false}) {
        std::string tempPath;
        const int fd = unnamed ? ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode)
                               : createTempBeside(target, mode, tempPath);
        if (fd < 0) {
            if (unnamed)
                continue;
            return FileReplaceResult::CannotCreate;
        }
        struct stat st{};
        bool ok = writeAll(fd, static_cast<const char *>(data), size) && (!durable || syncFile(fd) == 0) &&
                  ::fstat(fd, &st) == 0;
        bool named = false;
        if (ok) {
            reached(KeepStep::Written);
            const std::string name = waitingName(target, why, st.st_ino);
            markInFlight(name, true);
            if (unnamed) {
                const std::string self = "/proc/self/fd/" + std::to_string(fd);
                named = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
            } else {
                named = renameNoReplace(tempPath, name);
            }
            if (named)
                waiting = name;
            else
                markInFlight(name, false);
        }
        ok = ::close(fd) == 0 && ok;
        if (!tempPath.empty()) {
            if (!named)
                ::unlink(tempPath.c_str());
            markInFlight(tempPath, false);
        }
        if (ok && named)
            return FileReplaceResult::Done;
        if (named) {
            ::unlink(waiting.c_str());
            markInFlight(waiting, false);
            waiting.clear();
        }
        // Written but not linked (no /proc, say): once more under a name.
        if (!(unnamed && ok))
            return FileReplaceResult::Failed;
    }
    return FileReplaceResult::Failed;
}

enum class Placed {
    Kept,      // the waiting file stands at target, the other file has a kept name
    Plain,     // nothing stood at target: the waiting file was renamed there
    Failed,    // target holds what it held; the waiting file is still waiting
    Left,      // target is empty, the other file kept; the waiting file waits for the next start
};

// The waiting file takes target's place; what stands there is kept under
// its kept name (keptAs).
Placed putInPlace(const std::string &waiting, const std::string &target, const char *why, std::string &keptAs)
{
    keptAs.clear();
    struct stat st{};
    if (::lstat(target.c_str(), &st) != 0 && errno == ENOENT)
        return ::rename(waiting.c_str(), target.c_str()) == 0 ? Placed::Plain : Placed::Failed;
    if (!g_withoutExchange) {
        if (::renameat2(AT_FDCWD, waiting.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
            reached(KeepStep::Swapped);
            // The other file now has the waiting name, whose inode tells it
            // from the save's own file: should this rename fail, the next
            // start gives it its kept name.
            if (nameAside(waiting, target, why, false, keptAs))
                reached(KeepStep::KeptAside);
            else
                keptAs = waiting;
            return Placed::Kept;
        }
        if (errno != EINVAL && errno != ENOSYS)
            return Placed::Failed;
    }
    // No exchanging rename here: the other file gets its kept name as a
    // second name first, so it is kept whatever comes next.
    if (nameAside(target, target, why, true, keptAs)) {
        reached(KeepStep::Linked);
        if (::rename(waiting.c_str(), target.c_str()) != 0) {
            ::unlink(keptAs.c_str());
            keptAs.clear();
            return Placed::Failed;
        }
        reached(KeepStep::Swapped);
        return Placed::Kept;
    }
    // Nor second names: the other file is renamed aside, then the waiting
    // one into place. A kill between the two leaves the waiting file,
    // which the next start puts in place.
    if (!nameAside(target, target, why, false, keptAs))
        return Placed::Failed;
    reached(KeepStep::KeptAside);
    if (::rename(waiting.c_str(), target.c_str()) == 0) {
        reached(KeepStep::Swapped);
        return Placed::Kept;
    }
    if (renameNoReplace(keptAs, target)) {
        keptAs.clear();
        return Placed::Failed;
    }
    return Placed::Left;
}

} // namespace

FileReplaceResult ReplaceKeepingFile(const std::string &linkOrFile, const void *data, size_t size,
                                     const FileReplaceOptions &options, const char *why, std::string &keptAs,
                                     FileFingerprint *written)
{
    keptAs.clear();
    if (written)
        *written = FileFingerprint();
    if (linkOrFile.empty() || (data == nullptr && size != 0) || !isWord(why))
        return FileReplaceResult::CannotCreate;
    const std::string path = linkTarget(linkOrFile);
    struct stat existing{};
    if (::stat(path.c_str(), &existing) != 0) {
        if (errno != ENOENT)
            return FileReplaceResult::CannotCreate;
        // Nothing to keep.
        return ReplaceFileContents(linkOrFile, data, size, options, written);
    }
    if (!S_ISREG(existing.st_mode))
        return FileReplaceResult::CannotCreate;

    removeLeftovers(path);
    // The save's file is a new one: the file that gives way keeps its mode.
    const mode_t mode = options.mode == FileModeRule::OwnerOnly ? 0600 : 0666;
    std::string waiting;
    const FileReplaceResult made = writeWaitingFile(path, why, mode, data, size, options.durable, waiting);
    if (made != FileReplaceResult::Done)
        return made;
    reached(KeepStep::Named);
    const Placed placed = putInPlace(waiting, path, why, keptAs);
    markInFlight(waiting, false);
    if (placed == Placed::Failed)
        ::unlink(waiting.c_str());
    if (placed == Placed::Failed || placed == Placed::Left)
        return FileReplaceResult::Failed;
    countReplaced();
    if (written)
        *written = FingerprintOf(linkOrFile, data, size);
    if (options.durable && !syncFolder(folderOf(path)))
        return FileReplaceResult::Failed;
    return FileReplaceResult::Done;
}

namespace {

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What a start makes of a save's own file by its name and inode (st, as
// lstat found it): Take it, Leave it with why, or Skip it (gone, or another
// file under the name since: a later start looks again).
enum class Verdict { Take, Leave, Skip };

Verdict judgeOwnFile(const std::string &waiting, const struct stat &st, const WaitingFileCheck &check,
                     UnusedWaitingFile::Why &why)
{
    // Name and inode are all anyone needs to pass a file off as the save's.
    // What a save wrote is the user's own and whole (written and flushed
    // before it was named).
    why = UnusedWaitingFile::Why::OtherUser;
    if (st.st_uid != ::geteuid())
        return Verdict::Leave;
    why = UnusedWaitingFile::Why::NotWhole;
    if (!check)
        return Verdict::Leave;
    // Opened without following a link and without waiting for a writer, and
    // read through the open file: the check reads the very file looked at
    // here, whatever the name leads to meanwhile.
    const int fd = ::open(waiting.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return Verdict::Skip;
        why = errno == EACCES || errno == EPERM ? UnusedWaitingFile::Why::Unreadable
              : errno == ELOOP                  ? UnusedWaitingFile::Why::NotPlainFile
                                                : UnusedWaitingFile::Why::NotWhole;
        return Verdict::Leave;
    }
    struct stat opened{};
    Verdict verdict = Verdict::Skip;
    if (::fstat(fd, &opened) == 0 && sameFile(opened, st) && S_ISREG(opened.st_mode)) {
        std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::access(self.c_str(), R_OK) != 0)
            self = waiting;   // no /proc: by its name, checked again below
        const std::optional<UnusedWaitingFile::Why> notWhole = check(self);
        verdict = notWhole ? Verdict::Leave : Verdict::Take;
        if (notWhole)
            why = *notWhole;
    }
    ::close(fd);
    // Still that file under its name as it takes the path.
    struct stat now{};
    if (verdict == Verdict::Take && (::lstat(waiting.c_str(), &now) != 0 || !sameFile(now, st)))
        verdict = Verdict::Skip;
    return verdict;
}

} // namespace

std::vector<KeptFile> FinishInterruptedSaves(const std::string &linkOrFile, const WaitingFileCheck &check,
                                             std::vector<UnusedWaitingFile> *unused)
{
    if (unused)
        unused->clear();
    std::vector<KeptFile> kept;
    if (linkOrFile.empty())
        return kept;
    const std::string path = linkTarget(linkOrFile);
    const std::string prefix = nameOf(path) + kSwapMark;
    const std::string lead = path.substr(0, path.size() - nameOf(path).size());
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(folderOf(path).c_str())) {
        while (const dirent *entry = ::readdir(dir))
            if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
                names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    const auto leave = [unused](const std::string &waiting, UnusedWaitingFile::Why why, long pid = 0) {
        if (unused)
            unused->push_back(UnusedWaitingFile{waiting, why, pid});
    };
    // Taken once, for the first waiting file: most paths have none.
    std::optional<WriterClock> clock;
    for (const std::string &name : names) {
        std::string why;
        long pid = 0;
        std::uint64_t inode = 0;
        if (!parseWaitingSuffix(name.substr(prefix.size()), why, pid, inode))
            continue;
        const std::string waiting = lead + name;
        struct stat st{};
        if (::lstat(waiting.c_str(), &st) != 0)
            continue;
        // A save names nothing but a plain file so. A link is not followed,
        // nor a pipe or a device opened (either could hold the start).
        if (!S_ISREG(st.st_mode)) {
            leave(waiting, UnusedWaitingFile::Why::NotPlainFile);
            continue;
        }
        // Judged before the path is looked at: a save that is still running
        // may swap the two files in between.
        if (!clock)
            clock = writerClock(folderOf(path));
        const Writer writer = writerOf(pid, waiting, st, *clock);
        if (writer == Writer::Saving)
            continue;
        if (writer == Writer::MayWrite) {
            leave(waiting, UnusedWaitingFile::Why::MayStillBeWritten, pid);
            continue;
        }
        struct stat there{};
        const bool thereIsSomething = ::stat(path.c_str(), &there) == 0;
        // The path's own file under a second name is neither the save's nor
        // one that gave way: renaming it would leave that name alone, and
        // call the file at the path kept.
        if (thereIsSomething && sameFile(there, st)) {
            leave(waiting, UnusedWaitingFile::Why::PathsOwnFile);
            continue;
        }
        // A file that gave way holds the waiting name only while the save's
        // own, whose inode the name carries, stands at the path.
        const bool gaveWay = thereIsSomething && S_ISREG(there.st_mode) && there.st_dev == st.st_dev &&
                             std::uint64_t(there.st_ino) == inode;
        KeptFile file;
        file.why = why;
        if (std::uint64_t(st.st_ino) == inode) {
            // The save's own file, by its name and inode, that never took
            // its place: it does now, and what stands there is kept as the
            // save would have kept it. A folder or a device there is no file
            // to replace.
            if (thereIsSomething && !S_ISREG(there.st_mode)) {
                leave(waiting, UnusedWaitingFile::Why::PathNotPlainFile);
                continue;
            }
            UnusedWaitingFile::Why notTaken = UnusedWaitingFile::Why::NotWhole;
            const Verdict verdict = judgeOwnFile(waiting, st, check, notTaken);
            if (verdict == Verdict::Leave)
                leave(waiting, notTaken);
            if (verdict != Verdict::Take)
                continue;
            const Placed placed = putInPlace(waiting, path, why.c_str(), file.keptAs);
            if (placed == Placed::Failed || file.keptAs.empty())
                continue;
        } else if (gaveWay) {
            // The file that gave way: the name the save would have given it.
            if (!nameAside(waiting, path, why.c_str(), false, file.keptAs))
                continue;
        } else {
            // Neither: copied with its folder (a new inode under the old
            // name), or the path's file replaced since the swap. Which
            // save's file it is, or whether it ever stood at the path,
            // cannot be told - it is named, not called kept.
            leave(waiting, UnusedWaitingFile::Why::NamesAnotherFile);
            continue;
        }
        kept.push_back(file);
    }
    if (!kept.empty())
        syncFolder(folderOf(path));
    return kept;
}

void SetKeepStepHook(void (*hook)(KeepStep))
{
    g_stepHook = hook;
}

void SetKeepWithoutExchange(bool without)
{
    g_withoutExchange = without;
}
