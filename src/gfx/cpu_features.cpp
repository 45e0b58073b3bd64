/*
 * Settles which vector kernels may run: the processor's level is detected once and kept, and each
 * query lowers it to a cap that can change at run time.
 */
#include "gfx/cpu_features.h"

#include <algorithm>
#include <atomic>

namespace vellora {

namespace {
std::atomic<VectorLevel> g_cap{VectorLevel::Avx512};
} // namespace

VectorLevel processorVectorLevel()
{
    static const VectorLevel level = cpuHasAvx512() ? VectorLevel::Avx512
                                     : cpuHasAvx2() ? VectorLevel::Avx2
                                                    : VectorLevel::Baseline;
    return level;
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

bool cpuHasAvx512()
{
#if defined(__x86_64__) || defined(__i386__)
    // All five parts are required together; a processor lacking one falls back to the AVX2 level
    // or the baseline.
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                            __builtin_cpu_supports("avx512vbmi");
    return has;
#else
    return false;
#endif
}

// Taking the minimum relies on the enumerators being declared from narrowest to widest. Relaxed
// order is enough, since the cap guards no other data.
VectorLevel vectorLevel() { return std::min(g_cap.load(std::memory_order_relaxed), processorVectorLevel()); }

void setVectorLevelCap(VectorLevel cap) { g_cap.store(cap, std::memory_order_relaxed); }

VectorLevel vectorLevelCap() { return g_cap.load(std::memory_order_relaxed); }

bool wideVectorsEnabled() { return vectorLevel() >= VectorLevel::Avx2; }

void setWideVectorsEnabled(bool enabled) { setVectorLevelCap(enabled ? VectorLevel::Avx512 : VectorLevel::Baseline); }

} // namespace vellora
