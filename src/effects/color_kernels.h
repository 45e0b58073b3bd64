#pragma once

#include "gfx/bitmap32.h"

#include <cstdint>

namespace vellora {

// The per-pixel colour passes of the table and sepia effects over n pixels in place, with
// kernels chosen by the vector level. Every level gives the same bits; pixels of alpha 0
// are left exactly as they are, and alpha is never changed.

// Red, green and blue each through their own 256-entry table.
void mapChannels(Color32 *p, std::int64_t n, const std::uint8_t *red, const std::uint8_t *green,
                 const std::uint8_t *blue);

// y = (61 R + 174 G + 21 B) >> 8; the pixel becomes (y + 2 depth, y + depth, y), each clamped
// to 0..255.
void sepiaTone(Color32 *p, std::int64_t n, std::int32_t depth);

} // namespace vellora
