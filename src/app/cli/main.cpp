/*
 * Holds the table of commands, prints the help and hands the arguments to the command named first.
 * Command files fill the table through CommandRegistration objects during static initialisation,
 * and main registers the built-ins before runMain looks a command up. A UsageError or standard
 * exception thrown by a command becomes a message on stderr and exit code 1.
 */
#include "cli_command.h"

#include "app/builtins.h"

#include "vellora_version.h"

#include <algorithm>
#include <exception>
#include <iostream>

namespace vellora::cli {

namespace {

std::vector<Command> &registry()
{
    // Being local to the function, the list is built on first use, so registrations in other
    // source files can append to it whatever order their initialisers run in.
    static std::vector<Command> list;
    return list;
}

void printUsage(std::ostream &out)
{
    out << "Usage: vellora-cli [--help | --version] COMMAND [ARGS]\n\n"
           "Options:\n"
           "  --help      show this help and exit\n"
           "  --version   print the version and exit\n";
    // A copy is sorted, which leaves the table in registration order.
    std::vector<Command> sorted = commands();
    std::sort(sorted.begin(), sorted.end(), [](const Command &a, const Command &b) { return a.name < b.name; });
    if (!sorted.empty()) {
        out << "\nCommands:\n";
        for (const Command &c : sorted)
            out << "  " << c.name << (c.usage.empty() ? "" : " ") << c.usage << "\n      " << c.summary << "\n";
    }
}

} // namespace

const std::vector<Command> &commands() { return registry(); }

CommandRegistration::CommandRegistration(Command command) { registry().push_back(std::move(command)); }

int runMain(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        printUsage(std::cerr);
        return 1;
    }
    const std::string &first = args.front();
    if (first == "--help" || first == "-h") {
        printUsage(std::cout);
        return 0;
    }
    if (first == "--version") {
        std::cout << "vellora-cli " << VELLORA_VERSION << "\n";
        return 0;
    }
    auto it = std::find_if(commands().begin(), commands().end(), [&](const Command &c) { return c.name == first; });
    if (it == commands().end()) {
        std::cerr << "vellora-cli: unknown " << (first.starts_with("-") ? "option" : "command") << " '" << first
                  << "'\n";
        printUsage(std::cerr);
        return 1;
    }
    // A UsageError also repeats the command's usage line, as the arguments were at fault; other
    // exceptions show only their own text.
    try {
        return it->run(std::vector<std::string>(args.begin() + 1, args.end()), std::cout);
    } catch (const UsageError &e) {
        std::cerr << "vellora-cli " << it->name << ": " << e.message << "\n"
                  << "Usage: vellora-cli " << it->name << " " << it->usage << "\n";
        return 1;
    } catch (const std::exception &e) {
        std::cerr << "vellora-cli " << it->name << ": " << e.what() << "\n";
        return 1;
    }
}

} // namespace vellora::cli

int main(int argc, char **argv)
{
    vellora::registerBuiltins();
    return vellora::cli::runMain(argc, argv);
}
