#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vellora {

// How a helper program ended.
struct ChildResult {
    int exitStatus = -1;    // the status it exited with, or -1 when a signal ended it
    int signal = 0;         // the signal that ended it
    bool cancelled = false; // stopped because the caller asked
    std::string errorText;  // what it wrote to its standard error (at most 64 KiB)

    bool succeeded() const { return exitStatus == 0 && !cancelled; }
};

// The absolute path of an executable regular file named `name` in one of the folders of
// $PATH; empty when there is none. Relative PATH entries are skipped: a helper must never
// be picked up from whatever folder the program was started in.
[[nodiscard]] std::string findExecutableOnPath(const std::string &name);

// Starts `program` (an absolute path) with `args` as its own argument vector, no shell in
// between, so paths with blanks, quotes or dollars reach it as they are. Standard input and
// output are empty; standard error is collected. Waits for it to end; while waiting,
// `cancelled` is asked a few times a second and a true answer stops the program.
// Throws Error when the program cannot be started.
ChildResult runChildProcess(const std::string &program, const std::vector<std::string> &args,
                            const std::function<bool()> &cancelled = {});

} // namespace vellora
