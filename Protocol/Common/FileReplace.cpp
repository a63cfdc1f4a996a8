#include "Protocol/Common/FileReplace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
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

// A rename is an entry in the folder; without this sync a crash soon after
// the save can bring back the old file.
bool syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL; // EINVAL: the file system cannot
    ::close(fd);
    return synced;
}

} // namespace

FileReplaceResult ReplaceFileContents(const std::string &path, const void *data, size_t size, bool ownerOnly)
{
    if (path.empty() || (data == nullptr && size != 0))
        return FileReplaceResult::CannotCreate;

    struct stat existing{};
    bool exists = false;
    if (::stat(path.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode))
            return FileReplaceResult::CannotCreate; // a folder or device is never replaced
        exists = true;
    }

    // The temporary file starts owner-only whenever its final mode is not
    // the usual one, so the content is never readable by more than at the end.
    std::string tempPath;
    const int fd = createTempBeside(path, (exists || ownerOnly) ? 0600 : 0666, tempPath);
    if (fd < 0)
        return FileReplaceResult::CannotCreate;

    bool ok = true;
    if (exists) {
        const mode_t mode = existing.st_mode & (ownerOnly ? 0700 : 0777);
        ok = ::fchmod(fd, mode) == 0;
    }
    ok = ok && writeAll(fd, static_cast<const char *>(data), size);
    // Flushed before the rename, so a crash leaves the old or the new file
    // and never an empty one.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(tempPath.c_str(), path.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return FileReplaceResult::Failed;
    }
    return syncFolder(folderOf(path)) ? FileReplaceResult::Done : FileReplaceResult::Failed;
}
