/*
 * Shared parsing for the subcommands' option values. A value must be consumed to its last
 * character and lie in range; otherwise UsageError carries the offending text to the dispatcher.
 */
#include "cli_args.h"

#include "cli_command.h"

#include <charconv>

namespace vellora::cli {

const std::string &optionValue(const std::vector<std::string> &args, std::size_t &i)
{
    if (i + 1 >= args.size())
        throw UsageError{args[i] + " needs a value"};
    return args[++i];
}

int parsePage(const std::string &text, int pageCount)
{
    if (text == "front")
        return 0;
    if (text == "back")
        return 1;
    int value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Comparing ptr with end rejects trailing characters: "2x" parses as 2 but stops before the x.
    if (ec != std::errc() || ptr != end || value < 1)
        throw UsageError{"invalid page '" + text + "' (pages count from 1; 'front' and 'back' work too)"};
    if (value > pageCount)
        throw UsageError{"the document has " + std::to_string(pageCount) + " page(s)"};
    // Callers work with zero-based indexes, so "3" returns 2.
    return value - 1;
}

double parseDpi(const std::string &text)
{
    double value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Written as !(value > 0) so that "nan", which from_chars accepts, is refused too; "inf" fails
    // the upper limit.
    if (ec != std::errc() || ptr != end || !(value > 0) || value > 9600)
        throw UsageError{"invalid resolution '" + text + "'"};
    return value;
}

int parseInteger(const std::string &text, int low, int high, const char *what)
{
    int value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < low || value > high)
        throw UsageError{std::string("invalid ") + what + " '" + text + "' (" + std::to_string(low) + " to " +
                         std::to_string(high) + ")"};
    return value;
}

} // namespace vellora::cli
