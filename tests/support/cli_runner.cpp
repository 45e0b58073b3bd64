#include "support/cli_runner.h"

#include <array>
#include <cstdio>

#include <sys/wait.h>

namespace vellora::test {

CliRun runCli(const std::string &args)
{
    const std::string command = std::string(VELLORA_CLI_PATH) + " " + args + " 2>&1";
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {-1, "popen failed"};
    std::string output;
    std::array<char, 4096> buffer;
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

} // namespace vellora::test
