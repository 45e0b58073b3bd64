#include "gfx/cpu_features.h"

#include <atomic>

namespace vellora {

namespace {
std::atomic<bool> g_wideEnabled{true};
}

bool cpuHasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

bool wideVectorsEnabled() { return g_wideEnabled.load(std::memory_order_relaxed) && cpuHasAvx2(); }

void setWideVectorsEnabled(bool enabled) { g_wideEnabled.store(enabled, std::memory_order_relaxed); }

} // namespace vellora
