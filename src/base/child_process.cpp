/*
 * Finds programs on PATH and runs one to its end, collecting what it writes to standard error. The
 * child gets an empty standard input, and its standard output is discarded. The parent loop first
 * drains the error pipe until it closes and then polls for the exit, asking the cancel callback on
 * each round of both phases. Cancelling sends SIGTERM and still waits for the child, so a normal
 * return means it has been reaped.
 */
#include "base/child_process.h"

#include "base/error.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace vellora {

namespace {

// Text beyond this is read and dropped rather than left in the pipe, where it could block the
// child.
constexpr std::size_t kMaxErrorText = 64 * 1024;

// Closes what it holds when the scope ends, whichever way it ends.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        // Forgetting the number keeps the destructor from closing it a second time, when it may
        // already belong to another file.
        fd = -1;
    }
};

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};

// Sets either the exit status or the signal; the other keeps its default from ChildResult.
ChildResult resultOf(int status)
{
    ChildResult r;
    if (WIFEXITED(status))
        r.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    return r;
}

} // namespace

std::string findExecutableOnPath(const std::string &name)
{
    // Only bare names are looked up; anything with a slash gives an empty result, as does a name
    // that is not found.
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    const char *path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        // Skipping empty and relative entries keeps the current folder out of the search and makes
        // every result absolute, as runChildProcess requires.
        if (folder.empty() || folder.front() != '/')
            continue;
        const std::string candidate = folder + "/" + name;
        struct stat st {};
        // Folders can pass the X_OK test too, hence the check for a regular file.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

ChildResult runChildProcess(const std::string &program, const std::vector<std::string> &args,
                            const std::function<bool()> &cancelled)
{
    if (program.empty() || program.front() != '/')
        throw Error("Cannot start " + program + ": not an absolute path");
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the started program; the copy that dup2 makes as
    // descriptor 2 does not carry the flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw Error("Cannot start " + program + ": " + std::strerror(errno));
    Fd readEnd{pipeFds[0]}, writeEnd{pipeFds[1]};

    SpawnActions spawn;
    posix_spawn_file_actions_addopen(&spawn.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&spawn.actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&spawn.actions, writeEnd.fd, 2);

    std::vector<std::string> argvText;
    argvText.reserve(args.size() + 1);
    argvText.push_back(program);
    argvText.insert(argvText.end(), args.begin(), args.end());
    // Pointers are taken only after argvText is complete, since growing it could move the strings.
    std::vector<char *> argv;
    for (std::string &a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &spawn.actions, nullptr, argv.data(), environ);
    // posix_spawn returns the error number itself instead of setting errno.
    if (spawned != 0)
        throw Error("Cannot start " + program + ": " + std::strerror(spawned));
    // While the parent held a write end, reading would never reach the end of the pipe.
    writeEnd.close();

    std::string errorText;
    bool stopped = false, open = true;
    int status = 0;
    for (;;) {
        // The signal is sent once. The pid cannot have been reused, because the child has not been
        // waited for yet.
        if (!stopped && cancelled && cancelled()) {
            ::kill(pid, SIGTERM);
            stopped = true;
        }
        if (open) {
            pollfd p{readEnd.fd, POLLIN, 0};
            // Waits at most 100 ms, so a silent child does not hold up the next look at cancelled.
            const int ready = ::poll(&p, 1, 100);
            if (ready > 0) {
                char chunk[4096];
                const ssize_t got = ::read(readEnd.fd, chunk, sizeof chunk);
                if (got > 0) {
                    if (errorText.size() < kMaxErrorText)
                        errorText.append(chunk,
                                         std::min<std::size_t>(std::size_t(got), kMaxErrorText - errorText.size()));
                    continue;
                }
                if (got < 0 && errno == EINTR)
                    continue;
                open = false; // the end of its standard error, or an error reading it
            } else if (ready < 0 && errno != EINTR) {
                open = false;
            }
            if (open)
                continue;
        }
        // Does not block, because a child may close its standard error and run on, and cancelling
        // must still work then.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            throw Error("Cannot wait for " + program + ": " + std::strerror(errno));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ChildResult r = resultOf(status);
    // Says that SIGTERM was sent, not that it ended the child, which may still have exited with a
    // status of its own.
    r.cancelled = stopped;
    r.errorText = std::move(errorText);
    return r;
}

} // namespace vellora
