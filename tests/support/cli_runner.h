#pragma once

#include <map>
#include <string>
#include <vector>

namespace vellora::test {

struct CliRun {
    int status = -1; // the exit status, or -1 when the program did not exit by itself
    int signal = 0;  // the signal that ended it, if one did
    std::string out; // standard output
    std::string err; // standard error
};

// Variables laid over the test's own environment for one run.
using Environment = std::map<std::string, std::string>;

// Runs `program` with `args` as its own argument vector: no shell sees them, so paths and
// arguments with spaces, quotes or dollars arrive as they are. Standard input is empty.
// Throws std::runtime_error when the program cannot be started at all.
CliRun runProgram(const std::string &program, const std::vector<std::string> &args, const Environment &env = {});

// The same for the built vellora-cli.
CliRun runCli(const std::vector<std::string> &args, const Environment &env = {});

} // namespace vellora::test
