#pragma once

#include <string>

namespace vellora::cli {

// A JSON string literal (quotes included) for the machine-readable outputs; control
// characters are escaped so any stream or shape name is safe to print.
std::string jsonString(const std::string &s);

} // namespace vellora::cli
