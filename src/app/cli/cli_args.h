#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vellora::cli {

// The value of the option at args[i], which is the next argument: moves i onto it. Throws
// UsageError when the option is the last argument.
const std::string &optionValue(const std::vector<std::string> &args, std::size_t &i);

// A page named on the command line: "front" (0), "back" (1) or a number counted from 1.
// Throws UsageError for anything else or a page the document does not have.
int parsePage(const std::string &text, int pageCount);

// A resolution in DPI, above 0 and at most 9600. Throws UsageError otherwise.
double parseDpi(const std::string &text);

// A whole number within [low, high]. Throws UsageError naming `what` otherwise.
int parseInteger(const std::string &text, int low, int high, const char *what);

} // namespace vellora::cli
