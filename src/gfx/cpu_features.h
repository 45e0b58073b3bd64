#pragma once

namespace vellora {

// The widest processor-specific kernels that may run. Each level's kernels give the same
// bits as the baseline ones; tests cap the level to check that.
enum class VectorLevel { Baseline, Avx2, Avx512 };

// The processor's own level, lowered to the cap.
[[nodiscard]] VectorLevel vectorLevel();
// The processor's own level, whatever the cap.
[[nodiscard]] VectorLevel processorVectorLevel();
// Caps the level (Avx512: no cap). The processor's level still bounds it.
void setVectorLevelCap(VectorLevel cap);
[[nodiscard]] VectorLevel vectorLevelCap();

// Caps the level for one scope and puts the previous cap back when it ends, so a check that
// fails half-way cannot leave the rest of the program on narrower kernels.
class [[nodiscard]] ScopedCpuLevelCap {
public:
    [[nodiscard]] explicit ScopedCpuLevelCap(VectorLevel cap) : m_previous(vectorLevelCap()) { setVectorLevelCap(cap); }
    ~ScopedCpuLevelCap() { setVectorLevelCap(m_previous); }
    ScopedCpuLevelCap(const ScopedCpuLevelCap &) = delete;
    ScopedCpuLevelCap &operator=(const ScopedCpuLevelCap &) = delete;

private:
    VectorLevel m_previous;
};

// Whether the AVX2 kernels may run (the level is Avx2 or above).
[[nodiscard]] bool wideVectorsEnabled();
// true lifts the cap, false caps to the baseline.
void setWideVectorsEnabled(bool enabled);
[[nodiscard]] bool cpuHasAvx2();
// AVX-512 with the byte and word, vector-length, doubleword and byte-permute parts.
[[nodiscard]] bool cpuHasAvx512();

} // namespace vellora
