#pragma once

#include "gfx/color32.h"

#include <cstdint>

namespace vellora::detail {

// The merge rule over whole blocks of eight pixels with AVX2; returns how many pixels it
// merged (a multiple of eight), leaving the rest to the caller. Only call when
// wideVectorsEnabled() holds. Bit-identical to mergePixel.
[[nodiscard]] int mergeBlocksAvx2(const Color32 *src, Color32 *dst, int count, std::uint32_t master);
// The same with one colour laid over every pixel at master 255.
[[nodiscard]] int mergeColorBlocksAvx2(Color32 color, Color32 *dst, int count);
// Both again over blocks of sixteen with AVX-512; only call at VectorLevel::Avx512.
[[nodiscard]] int mergeBlocksAvx512(const Color32 *src, Color32 *dst, int count, std::uint32_t master);
[[nodiscard]] int mergeColorBlocksAvx512(Color32 color, Color32 *dst, int count);

} // namespace vellora::detail
