#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace vellora::cli {

// A subcommand of vellora-cli. Each lives in its own source file and registers itself
// with a static CommandRegistration, so adding one never touches the dispatcher.
struct Command {
    std::string name;
    std::string usage;   // arguments after the name, e.g. "IN OUT [--page N]"
    std::string summary; // one line for --help
    // Returns the exit status; throws UsageError for bad arguments.
    std::function<int(const std::vector<std::string> &args, std::ostream &out)> run;
};

// Wrong or missing arguments: the dispatcher prints the message and the command's usage.
struct UsageError {
    std::string message;
};

const std::vector<Command> &commands();

struct CommandRegistration {
    explicit CommandRegistration(Command command);
};

} // namespace vellora::cli
