#pragma once

#include "gfx/color32.h"

#include <cstdint>

namespace vellora::detail {

// A run of destination pixels sampled 2 x 2 through an affine map: sub-sample k of pixel i
// sits at (startX[k] + offX[i], startY[k] + offY[i]) in 24.8 source positions.
struct QuadRun {
    const Color32 *bits;
    int width;
    const std::int32_t *startX; // four entries
    const std::int32_t *startY;
    const std::int32_t *offX;
    const std::int32_t *offY;
};

// Averages the four bilinear sub-samples of pixels [first, last), every one of which lies
// strictly inside the source (the caller checks). Uses the widest vector unit the
// processor offers (see gfx/cpu_features.h); every kernel gives the same bits.
void sampleInteriorQuads(const QuadRun &run, int first, int last, Color32 *out);

} // namespace vellora::detail
