/*
 * Starts a program with its output and error streams connected to pipes, collects both and reports
 * how the program ended. runProgram builds the argument and environment arrays, spawns the child,
 * drains the pipes through readBoth and then reaps it; runCli takes the same path with a fixed
 * program. Failing system calls throw, while a non-zero exit or a signal is an ordinary result in
 * CliRun.
 */
#include "support/cli_runner.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It must stand outside the namespace to name the C
// library's variable.
extern char **environ;

namespace vellora::test {

namespace {

// Both ends closed on every path out, including throws.
struct Pipe {
    Pipe()
    {
        // Close-on-exec keeps stray copies of the pipe ends out of spawned programs; a write end
        // left open in one would hold back end of file.
        if (::pipe2(fds.data(), O_CLOEXEC) != 0)
            throw std::system_error(errno, std::generic_category(), "pipe");
    }
    ~Pipe()
    {
        closeEnd(0);
        closeEnd(1);
    }
    // Marking the end as -1 makes a second call harmless, so the destructor can follow an early
    // close without closing a reused descriptor number.
    void closeEnd(int i)
    {
        if (fds[std::size_t(i)] >= 0)
            ::close(fds[std::size_t(i)]);
        fds[std::size_t(i)] = -1;
    }
    std::array<int, 2> fds{-1, -1};
};

// Inherited entries whose name is overridden are dropped before the overrides are added, so
// HOME=/nowhere replaces the inherited HOME instead of standing beside it.
std::vector<std::string> mergedEnvironment(const Environment &overrides)
{
    std::vector<std::string> merged;
    for (char **entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const std::string name(text.substr(0, text.find('=')));
        if (!overrides.contains(name))
            merged.emplace_back(text);
    }
    for (const auto &[name, value] : overrides)
        merged.push_back(name + "=" + value);
    return merged;
}

// The pointers borrow the strings' buffers, so the vector must outlive them unchanged. The closing
// null marks the end of the array for the spawn call.
std::vector<char *> pointersTo(std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    for (std::string &s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Drains both pipes together: a child that fills one while the parent waits on the other
// would otherwise never finish.
void readBoth(Pipe &out, Pipe &err, CliRun &run)
{
    std::array<pollfd, 2> watched{pollfd{out.fds[0], POLLIN, 0}, pollfd{err.fds[0], POLLIN, 0}};
    std::array<std::string *, 2> sinks{&run.out, &run.err};
    std::array<char, 65536> buffer;
    int open = 2;
    while (open > 0) {
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        for (std::size_t i = 0; i < watched.size(); ++i) {
            // poll skips negative descriptors, which is how a finished pipe drops out. Testing for
            // any event, not just POLLIN, also catches a bare hang-up, where read returns 0.
            if (watched[i].fd < 0 || watched[i].revents == 0)
                continue;
            const ssize_t n = ::read(watched[i].fd, buffer.data(), buffer.size());
            if (n > 0) {
                sinks[i]->append(buffer.data(), std::size_t(n));
            } else if (n == 0 || errno != EINTR) {
                watched[i].fd = -1; // end of output (or an error: nothing more will come)
                --open;
            }
        }
    }
}

} // namespace

CliRun runProgram(const std::string &program, const std::vector<std::string> &args, const Environment &env)
{
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp = mergedEnvironment(env);
    std::vector<char *> argvPointers = pointersTo(argv);
    std::vector<char *> envpPointers = pointersTo(envp);

    Pipe out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Duplicating onto 1 and 2 yields descriptors without the close-on-exec flag, so these survive
    // into the program.
    posix_spawn_file_actions_adddup2(&actions, out.fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fds[1], 2);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argvPointers.data(), envpPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself rather than setting errno.
    if (spawned != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(spawned));
    // The parent's write ends must be closed before reading, or the pipes would not reach end of
    // file and readBoth would wait forever.
    out.closeEnd(1);
    err.closeEnd(1);

    CliRun run;
    readBoth(out, err, run);
    int status = 0;
    // Reaping comes after draining, since a child blocked on a full pipe would not exit.
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "waitpid");
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    return run;
}

CliRun runCli(const std::vector<std::string> &args, const Environment &env)
{
    return runProgram(VELLORA_CLI_PATH, args, env);
}

} // namespace vellora::test
