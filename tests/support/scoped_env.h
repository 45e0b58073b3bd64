#pragma once

#include <optional>
#include <string>

namespace vellora::test {

// Sets (or, given no value, removes) one environment variable for a scope and puts the old
// state back whatever happens, so one test's setting cannot leak into the next.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string> &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_saved;
};

} // namespace vellora::test
