#pragma once

#include "gfx/bitmap32.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vellora {

// A picture reduced to at most 256 colours. Pictures with few colours keep them exactly;
// others get a median-cut palette and Floyd–Steinberg dithering. Pixels whose alpha is
// below the threshold take no part (their index is 0 and meaningless).
struct PalettePicture {
    std::vector<std::uint8_t> indices; // one per pixel, rows top-down
    std::array<Color32, 256> palette{};
    int colorCount = 0; // entries in use by the palette
};

[[nodiscard]] PalettePicture quantizeToPalette(const Bitmap32 &bitmap, std::uint32_t alphaThreshold);

} // namespace vellora
