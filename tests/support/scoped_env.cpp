#include "support/scoped_env.h"

#include <cstdlib>

namespace vellora::test {

namespace {
void apply(const std::string &name, const std::optional<std::string> &value)
{
    if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name.c_str());
}
} // namespace

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string> &value) : m_name(std::move(name))
{
    if (const char *old = std::getenv(m_name.c_str()))
        m_saved = old;
    apply(m_name, value);
}

ScopedEnv::~ScopedEnv() { apply(m_name, m_saved); }

} // namespace vellora::test
