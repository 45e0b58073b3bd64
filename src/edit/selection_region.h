#pragma once

#include "gfx/pixel_rect.h"
#include "model/shape_geometry.h"

namespace vellora {

// Whether a shape's screen region and a window rectangle share any point: a corner of one
// inside the other, or two edges crossing.
bool regionMeetsRect(const ScreenPolygon &region, const PixelRect &rect);

} // namespace vellora
