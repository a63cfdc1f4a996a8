#pragma once
// What the start benchmarks put beside a controller file: files under a
// save's own waiting name, torn (looked at, and left), each at an inode of
// its own, named with a writer's pid; and processes of this program that
// stand for live writers (this user's, started before the files).
// Header only: every .cpp of this folder becomes a program of its own.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

// Processes of this program that wait to be ended; ended and reaped with
// the object, and with this program however it ends (a failed repetition
// ends it without running its destructors). pids is short of count where
// no more could be made.
struct Waiters
{
    std::vector<pid_t> pids;
    explicit Waiters(int count)
    {
        for (int i = 0; i < count; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() == 1)
                    ::_exit(0);
                for (;;)
                    ::pause();
            }
            if (child < 0)
                return;
            pids.push_back(child);
        }
    }
    ~Waiters()
    {
        for (const pid_t pid : pids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    Waiters(const Waiters &) = delete;
    Waiters &operator=(const Waiters &) = delete;
};

// count torn files beside controller under its waiting name
// (<controller>.swap-changed-<pid>-<inode>), the i-th named with pidOf(i);
// false where one could not be made.
inline bool MakeWaitingFiles(const std::string &controller, int count, const std::function<pid_t(int)> &pidOf)
{
    const std::string torn = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<jxkyr><Address>";
    for (int i = 0; i < count; ++i) {
        const std::string made = controller + ".made";
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        struct stat st{};
        const bool written =
            fd >= 0 && ::write(fd, torn.data(), torn.size()) == ssize_t(torn.size()) && ::fstat(fd, &st) == 0;
        if (fd >= 0)
            ::close(fd);
        const std::string waiting = controller + ".swap-changed-" + std::to_string(pidOf(i)) + "-" +
                                    std::to_string(std::uint64_t(st.st_ino));
        if (!written || ::rename(made.c_str(), waiting.c_str()) != 0)
            return false;
    }
    return true;
}

} // namespace bench
