#pragma once

#include "color/proof_transform.h"

#include <array>
#include <cstdint>
#include <optional>

namespace vellora {

// Cyan, magenta, yellow and black coverage in whole percent, 0..100.
struct CmykPercent {
    int c = 0, m = 0, y = 0, k = 0;
    friend bool operator==(const CmykPercent &, const CmykPercent &) = default;
};
using Rgb8 = std::array<std::uint8_t, 3>;

// round(p × 255 ÷ 100) and round(b × 100 ÷ 255), ties to even; out-of-range input is clamped.
std::uint8_t percentToByte(int percent);
int byteToPercent(int byte);

// One colour through the RGB and CMYK profiles of the settings (Little CMS, no
// precalculated table, black-point compensation when asked). Nothing when a profile does
// not open or is of the wrong colour space.
std::optional<Rgb8> cmykToRgb(const ProofSettings &settings, CmykPercent cmyk);
std::optional<CmykPercent> rgbToCmyk(const ProofSettings &settings, Rgb8 rgb);

} // namespace vellora
