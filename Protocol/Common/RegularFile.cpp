#include "Protocol/Common/RegularFile.h"

#include "Protocol/Common/ResultCodes.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFile(const std::string &path, int &fd, std::uint64_t *size)
{
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? RC_FILE_MISSING : RC_FILE_OPEN_FAILED;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fd = -1;
        return RC_FILE_OPEN_FAILED;
    }
    if (size)
        *size = std::uint64_t(st.st_size);
    return RC_OK;
}
