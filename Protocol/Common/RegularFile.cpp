/*
 * Opens and reads files through plain descriptors. Every byte that ReadFileAt and ReadFileSome
 * return is added to a per-thread total, so FileBytesReadOnThisThread shows only the calling
 * thread's reads.
 */
#include "Protocol/Common/RegularFile.h"

#include "Protocol/Common/ResultCodes.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
thread_local std::uint64_t t_bytesRead = 0;
} // namespace

int OpenRegularFile(const std::string &path, int &fd, std::uint64_t *size)
{
    // O_NONBLOCK keeps the open itself from waiting for a writer when path names a FIFO.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? RC_FILE_MISSING : RC_FILE_OPEN_FAILED;
    struct stat st{};
    // The check is made on the opened descriptor, so it describes the very file that was opened
    // even if the name changes meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        return RC_FILE_OPEN_FAILED;
    }
    if (size)
        *size = std::uint64_t(st.st_size);
    return RC_OK;
}

int StatFile(const std::string &path, struct stat *st)
{
    struct stat found{};
    if (::stat(path.c_str(), &found) == 0) {
        if (st)
            *st = found;
        return RC_OK;
    }
    return errno == ENOENT || errno == ENOTDIR ? RC_FILE_MISSING : RC_FILE_OPEN_FAILED;
}

bool ReadFileAt(int fd, std::uint64_t offset, void *out, std::size_t length)
{
    auto *to = static_cast<char *>(out);
    while (length > 0) {
        const ssize_t got = ::pread(fd, to, length, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // 0 means the file ended early; bytes already read stay counted in t_bytesRead and stay
        // written to out.
        if (got <= 0)
            return false;
        t_bytesRead += std::uint64_t(got);
        to += got;
        offset += std::uint64_t(got);
        length -= std::size_t(got);
    }
    return true;
}

long ReadFileSome(int fd, void *out, std::size_t length)
{
    for (;;) {
        const ssize_t got = ::read(fd, out, length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got > 0)
            t_bytesRead += std::uint64_t(got);
        return got < 0 ? -1 : long(got);
    }
}

std::uint64_t FileBytesReadOnThisThread()
{
    return t_bytesRead;
}
