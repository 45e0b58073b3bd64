#pragma once

#include "effects/pixel_toolkit.h"

#include <array>
#include <cstdint>
#include <span>

namespace vellora {

// Shared between the pixel toolkit's plain passes and its sweeps (blur_sweeps.cpp).

// The window of a blur radius over n cells, or 0 when there is nothing to blur.
[[nodiscard]] std::int32_t blurWindow(double radius, std::int64_t n);

// cell = round(alpha x 256 x factor) for every alpha, ties to even, limited to 0..kMaxCell.
[[nodiscard]] std::array<std::int32_t, 256> alphaCellTable(float factor);

// The passes of rowOffsets along the rows (the linear array) and of columnOffsets down the
// columns (the transposed one), window b, over cache-sized strips. False, with s untouched,
// when the sizes or the sums do not suit the sweeps; the caller then runs the plain passes.
bool sweptBoxBlur(CellBuffer &s, int w, int h, std::int32_t b, std::span<const std::int32_t> rowOffsets,
                  std::span<const std::int32_t> columnOffsets);

} // namespace vellora
