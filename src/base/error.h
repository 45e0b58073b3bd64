#pragma once

#include <stdexcept>
#include <string>

namespace vellora {

// Every failure the core reports carries one of the system's fixed messages; callers
// show the message as it stands. Subsystems derive their own kinds (RasterError, ...)
// so a caller can tell a damaged picture from a damaged container.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string &message) : std::runtime_error(message) {}
};

} // namespace vellora
