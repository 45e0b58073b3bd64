#pragma once

namespace vellora {

// The widest processor-specific kernels that may run. Each level's kernels give the same
// bits as the baseline ones; tests cap the level to check that.
enum class VectorLevel { Baseline, Avx2, Avx512 };

// The processor's own level, lowered to the cap.
[[nodiscard]] VectorLevel vectorLevel();
// Caps the level (Avx512: no cap). The processor's level still bounds it.
void setVectorLevelCap(VectorLevel cap);

// Whether the AVX2 kernels may run (the level is Avx2 or above).
[[nodiscard]] bool wideVectorsEnabled();
// true lifts the cap, false caps to the baseline.
void setWideVectorsEnabled(bool enabled);
[[nodiscard]] bool cpuHasAvx2();
// AVX-512 with the byte and word, vector-length, doubleword and byte-permute parts.
[[nodiscard]] bool cpuHasAvx512();

} // namespace vellora
