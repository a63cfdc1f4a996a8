#include "Protocol/Common/FileReplace.h"

#include "Protocol/Common/FileReplaceDetail.h"
#include "Protocol/Common/RegularFile.h"
#include "Protocol/Common/ResultCodes.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kTempMark[] = ".tmp-";

std::atomic<std::uint64_t> g_replaced{0};
std::atomic<std::uint64_t> g_synced{0};

// Temporary files this process is writing right now: a leftover with our
// own pid that is not among them belongs to a save that never finished.
std::mutex g_inFlightMutex;
std::set<std::string> g_inFlight;

// "<digits>-<digits>" and nothing else; pid receives the first number.
bool parseTempSuffix(const char *suffix, long &pid)
{
    char *end = nullptr;
    if (*suffix < '0' || *suffix > '9')
        return false;
    pid = std::strtol(suffix, &end, 10);
    if (*end != '-' || end[1] < '0' || end[1] > '9')
        return false;
    for (const char *p = end + 1; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return pid > 0;
}

} // namespace

namespace FileReplaceDetail {

int syncFile(int fd)
{
    g_synced.fetch_add(1, std::memory_order_relaxed);
    return ::fsync(fd);
}

void countReplaced()
{
    g_replaced.fetch_add(1, std::memory_order_relaxed);
}

bool isInFlight(const std::string &tempPath)
{
    std::lock_guard<std::mutex> lock(g_inFlightMutex);
    return g_inFlight.count(tempPath) != 0;
}

void markInFlight(const std::string &tempPath, bool inFlight)
{
    std::lock_guard<std::mutex> lock(g_inFlightMutex);
    if (inFlight)
        g_inFlight.insert(tempPath);
    else
        g_inFlight.erase(tempPath);
}

bool writeAll(int fd, const char *data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Creates a new temporary file beside target. The name is unique within the
// process by a counter and against others by O_EXCL; the kernel applies the
// umask to mode.
int createTempBeside(const std::string &target, mode_t mode, std::string &tempPath)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u", static_cast<long>(::getpid()),
                      counter.fetch_add(1, std::memory_order_relaxed));
        tempPath = target + suffix;
        markInFlight(tempPath, true);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        markInFlight(tempPath, false);
        if (errno != EEXIST)
            break;
    }
    tempPath.clear();
    return -1;
}

std::string folderOf(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Removes <target>.tmp-<pid>-<n> files beside target that no save will
// finish any more.
void removeLeftovers(const std::string &target)
{
    const std::string prefix = nameOf(target) + kTempMark;
    // Leftovers are named as createTempBeside names them: target + suffix.
    const std::string lead = target.substr(0, target.size() - nameOf(target).size());
    const std::string folder = folderOf(target);
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    // Taken once, for the first leftover: most saves find none.
    std::optional<WriterClock> clock;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        long pid = 0;
        if (!parseTempSuffix(entry->d_name + prefix.size(), pid))
            continue;
        const std::string path = lead + entry->d_name;
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (!clock)
            clock = writerClock(folder);
        // One a save may still write is left as it is, unnamed: no save
        // waits for it, and the next save looks again.
        if (writerOf(pid, path, st, *clock) == Writer::Gone)
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

// A rename is an entry in the folder; without this sync a crash soon after
// the save can bring back the old file.
bool syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = syncFile(fd) == 0 || errno == EINVAL; // EINVAL: the file system cannot
    ::close(fd);
    return synced;
}

// The file a symbolic link at path leads to; path itself when it is no
// link, or one that leads nowhere (that link is then replaced by the file).
std::string linkTarget(const std::string &path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char *resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

bool renameNoReplace(const std::string &from, const std::string &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    if (::unlink(from.c_str()) != 0) {
        const int why = errno;
        ::unlink(to.c_str());
        errno = why;
        return false;
    }
    return true;
}

bool nameAside(const std::string &from, const std::string &path, const char *why, bool keepFrom,
               std::string &movedTo)
{
    movedTo.clear();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char stamp[32] = "00000000-000000";
    if (::localtime_r(&now, &local))
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + "." + why + "-" + stamp;
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
        // A second name for the file, or its new one; refused when taken.
        const bool named =
            keepFrom ? ::link(from.c_str(), candidate.c_str()) == 0 : renameNoReplace(from, candidate);
        if (named) {
            movedTo = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace FileReplaceDetail

using namespace FileReplaceDetail;

namespace {

std::int64_t nanoseconds(const timespec &t)
{
    return std::int64_t(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The identity part of a fingerprint from stat; false when there is no file.
bool identityOf(const std::string &path, FileFingerprint &out)
{
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    TakeFileIdentity(st, out);
    return true;
}

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;

std::uint64_t rotl(std::uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}

} // namespace

std::uint64_t ContentHash(const void *data, size_t size)
{
    // One lane of the xxHash64 round and its final mix: every byte reaches
    // every bit of the result.
    const auto *p = static_cast<const unsigned char *>(data);
    std::uint64_t h = kPrime3 ^ (std::uint64_t(size) * kPrime1);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        h ^= rotl(word * kPrime2, 31) * kPrime1;
        h = rotl(h, 27) * kPrime1 + kPrime3;
    }
    for (; i < size; ++i) {
        h ^= std::uint64_t(p[i]) * kPrime3;
        h = rotl(h, 11) * kPrime1;
    }
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

FileFingerprint FingerprintOf(const std::string &path, const void *data, size_t size)
{
    FileFingerprint fingerprint;
    if (!identityOf(path, fingerprint))
        return FileFingerprint();
    fingerprint.path = path;
    fingerprint.hash = ContentHash(data, size);
    return fingerprint;
}

void TakeFileIdentity(const struct stat &st, FileFingerprint &out)
{
    out.device = std::uint64_t(st.st_dev);
    out.inode = std::uint64_t(st.st_ino);
    out.size = std::uint64_t(st.st_size);
    out.modifiedNs = nanoseconds(st.st_mtim);
    out.changedNs = nanoseconds(st.st_ctim);
}

FileFingerprint WhatStandsAt(const std::string &path)
{
    FileFingerprint fingerprint;
    if (path.empty())
        return fingerprint;
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? NothingStandsAt(path) : fingerprint;
    fingerprint.path = path;
    fingerprint.stood = FileFingerprint::Stood::Unread;
    TakeFileIdentity(st, fingerprint);
    return fingerprint;
}

FileFingerprint NothingStandsAt(const std::string &path)
{
    FileFingerprint fingerprint;
    fingerprint.path = path;
    fingerprint.stood = FileFingerprint::Stood::Nothing;
    return fingerprint;
}

namespace {

// The same file, not written since: a write in place keeps the inode and may
// keep the size, but not the times.
bool sameIdentity(const FileFingerprint &now, const FileFingerprint &then)
{
    return now.device == then.device && now.inode == then.inode && now.size == then.size &&
           now.modifiedNs == then.modifiedNs && now.changedNs == then.changedNs;
}

} // namespace

bool FileStillHolds(const FileFingerprint &fingerprint, const std::string &path, const void *data, size_t size)
{
    if (fingerprint.path.empty() || fingerprint.path != path || fingerprint.stood != FileFingerprint::Stood::Bytes ||
        fingerprint.size != size)
        return false;
    FileFingerprint now;
    if (!identityOf(path, now))
        return false;
    return sameIdentity(now, fingerprint) && ContentHash(data, size) == fingerprint.hash;
}

bool FileChangedSince(const FileFingerprint &fingerprint, const std::string &path)
{
    if (fingerprint.path.empty() || fingerprint.path != path)
        return false;
    // Only a plain file is someone's work to keep: a folder or a device put
    // there is no file a save could write either, and fails it.
    FileFingerprint now;
    if (!identityOf(path, now))
        return false;
    if (fingerprint.stood == FileFingerprint::Stood::Nothing)
        return true;
    if (sameIdentity(now, fingerprint))
        return false;
    // Without the bytes that stood there, another identity is all there is
    // to go by.
    if (fingerprint.stood == FileFingerprint::Stood::Unread || now.size != fingerprint.size)
        return true;
    // Touched, copied back or written in place: changed when the bytes are
    // others than those the fingerprint was taken of (the size is one this
    // program read or wrote, so reading it is bounded).
    int fd = -1;
    if (OpenRegularFile(path, fd) != RC_OK)
        return true;
    std::string bytes(static_cast<size_t>(now.size), '\0');
    const bool read = ReadFileAt(fd, 0, &bytes[0], bytes.size());
    ::close(fd);
    return !read || ContentHash(bytes.data(), bytes.size()) != fingerprint.hash;
}

void RemoveReplaceLeftovers(const std::string &path)
{
    if (!path.empty())
        removeLeftovers(linkTarget(path));
}

FileReplaceResult ReplaceFileContents(const std::string &linkOrFile, const void *data, size_t size,
                                      const FileReplaceOptions &options)
{
    return ReplaceFileContents(linkOrFile, data, size, options, nullptr);
}

FileReplaceResult ReplaceFileContents(const std::string &linkOrFile, const void *data, size_t size,
                                      const FileReplaceOptions &options, FileFingerprint *written)
{
    if (written)
        *written = FileFingerprint();
    if (linkOrFile.empty() || (data == nullptr && size != 0))
        return FileReplaceResult::CannotCreate;
    // A file reached through a symbolic link is replaced where the link
    // points: renaming over the link itself would turn it into a file of its
    // own, and whatever else reaches the file would keep the old content.
    const std::string path = linkTarget(linkOrFile);

    struct stat existing{};
    bool exists = false;
    if (::stat(path.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode))
            return FileReplaceResult::CannotCreate; // a folder or device is never replaced
        exists = true;
    }

    // Before the new temporary file, so a full disk gets the space back.
    removeLeftovers(path);

    // The temporary file starts owner-only whenever its final mode is not
    // the usual one, so the content is never readable by more than at the
    // end. FromUmask is the usual mode: the kernel applies the umask.
    const bool keeps = exists && options.mode != FileModeRule::FromUmask;
    const bool ownerOnly = options.mode == FileModeRule::OwnerOnly;
    std::string tempPath;
    const int fd = createTempBeside(path, (keeps || ownerOnly) ? 0600 : 0666, tempPath);
    if (fd < 0)
        return FileReplaceResult::CannotCreate;

    bool ok = true;
    if (keeps) {
        const mode_t mode = existing.st_mode & (ownerOnly ? 0700 : 0777);
        ok = ::fchmod(fd, mode) == 0;
    }
    ok = ok && writeAll(fd, static_cast<const char *>(data), size);
    // Flushed before the rename, so a crash leaves the old or the new file
    // and never an empty one.
    ok = ok && (!options.durable || syncFile(fd) == 0);
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tempPath.c_str(), path.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        markInFlight(tempPath, false);
        return FileReplaceResult::Failed;
    }
    markInFlight(tempPath, false);
    g_replaced.fetch_add(1, std::memory_order_relaxed);
    // Known by the name it was asked for: the link, when it was one. The
    // new file is in place from here on, whether the folder's sync works.
    if (written)
        *written = FingerprintOf(linkOrFile, data, size);
    if (options.durable && !syncFolder(folderOf(path)))
        return FileReplaceResult::Failed;
    return FileReplaceResult::Done;
}

FileReplaceResult ReplaceFileContents(const std::string &path, const void *data, size_t size, bool ownerOnly)
{
    FileReplaceOptions options;
    options.mode = ownerOnly ? FileModeRule::OwnerOnly : FileModeRule::KeepExisting;
    return ReplaceFileContents(path, data, size, options);
}

FileReplaceCounts FileReplaceTotals()
{
    FileReplaceCounts counts;
    counts.replaced = g_replaced.load(std::memory_order_relaxed);
    counts.synced = g_synced.load(std::memory_order_relaxed);
    return counts;
}

bool MoveFileAside(const std::string &path, std::string &movedTo, const char *why)
{
    movedTo.clear();
    struct stat st{};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return false;
    if (!nameAside(path, path, why, false, movedTo))
        return false;
    syncFolder(folderOf(path));
    return true;
}
