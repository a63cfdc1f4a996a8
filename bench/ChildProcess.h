#pragma once
// A benchmark that times whole processes spawns itself again in a child
// mode: the child does the work and prints what it measured on standard
// output; the parent collects that, its exit status and its resource use,
// and knows when it spawned it.

#include <string>
#include <utility>
#include <vector>

#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace bench {

inline long long MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct ChildOutput
{
    bool ran = false;          // spawned and waited for
    long long spawnedNs = 0;   // MonotonicNs() just before the spawn
    std::string out;           // its standard output
    int status = 0;            // as wait4 gives it
    rusage usage{};
};

// Runs this program (/proc/self/exe) with args after its name, the
// environment as it is but for the variables in env (name, value), its
// standard error to /dev/null; waits for it.
inline ChildOutput SpawnSelf(const std::vector<std::string> &args,
                             const std::vector<std::pair<std::string, std::string>> &env)
{
    ChildOutput child;
    int out[2];
    if (::pipe(out) != 0)
        return child;
    std::vector<std::string> envStrings;
    for (char **e = environ; *e; ++e) {
        bool replaced = false;
        for (const auto &variable : env)
            replaced = replaced || (std::strncmp(*e, variable.first.c_str(), variable.first.size()) == 0 &&
                                    (*e)[variable.first.size()] == '=');
        if (!replaced)
            envStrings.emplace_back(*e);
    }
    for (const auto &variable : env)
        envStrings.push_back(variable.first + "=" + variable.second);
    std::vector<char *> envp;
    for (std::string &s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::vector<std::string> argStrings = args;
    std::vector<char *> argv{self.data()};
    for (std::string &arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    child.spawnedNs = MonotonicNs();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return child;
    }
    char buffer[256];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        child.out.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    child.ran = ::wait4(pid, &child.status, 0, &child.usage) == pid;
    return child;
}

// The processor time (user and system) a child's resource use names.
inline double CpuSeconds(const rusage &usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Whether the child ended by itself with status 0.
inline bool EndedWell(const ChildOutput &child)
{
    return child.ran && WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0;
}

} // namespace bench
