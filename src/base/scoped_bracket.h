#pragma once

#include <exception>

namespace vellora {

// Holds one begin/end pair of a target for a scope, so no way out of the scope leaves a
// counter raised. Ending can announce changes held back meanwhile, and a listener may
// throw: on the normal way out that exception goes on to the caller; while another
// exception leaves the scope the end still happens and the first exception goes on.
// A null target holds nothing (a shape without a document has no bracket to hold).
template <class T, void (T::*Begin)(), void (T::*End)()>
class [[nodiscard]] ScopedBracket {
public:
    explicit ScopedBracket(T &target) : ScopedBracket(&target) {}
    explicit ScopedBracket(T *target) : m_target(target), m_uncaught(std::uncaught_exceptions())
    {
        if (m_target)
            (m_target->*Begin)();
    }
    ~ScopedBracket() noexcept(false)
    {
        if (!m_target)
            return;
        if (std::uncaught_exceptions() > m_uncaught) {
            try {
                (m_target->*End)();
            } catch (...) {
                // the exception already leaving the scope is the one reported
            }
            return;
        }
        (m_target->*End)();
    }
    ScopedBracket(const ScopedBracket &) = delete;
    ScopedBracket &operator=(const ScopedBracket &) = delete;

private:
    T *m_target;
    int m_uncaught;
};

} // namespace vellora
