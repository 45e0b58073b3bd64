#pragma once

#include <string>

namespace vellora::test {

struct CliRun {
    int status;
    std::string output; // standard output and standard error together
};

// Runs the built vellora-cli with arguments that need no quoting (temporary paths and options).
CliRun runCli(const std::string &args);

} // namespace vellora::test
