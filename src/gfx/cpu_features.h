#pragma once

namespace vellora {

// Whether the processor-specific wide kernels (AVX2) may run: the processor has them and
// nobody switched them off. Tests switch them off to check the baseline kernels give the
// same bits.
bool wideVectorsEnabled();
void setWideVectorsEnabled(bool enabled);
bool cpuHasAvx2();

} // namespace vellora
