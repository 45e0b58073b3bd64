#pragma once

#include <cstdint>

namespace vellora {

// Resampling quality of cached rasters and stretch transfers, in file order.
enum StretchFilter : std::uint8_t { sfNearest, sfDraft, sfLinear, sfCosine, sfSpline, sfLanczos, sfMitchell };

constexpr int kStretchFilterCount = 7;

} // namespace vellora
