#pragma once

#include "gfx/color32.h"

#include <cstddef>
#include <cstdint>

namespace vellora::detail {

// The offsets of a row's pixels from its first one in 24.8 source units: a total spread
// evenly over m steps, the i-th being floor(i * |total| / m), negated for a negative total.
// Below 65536 steps it has a closed form (a 32.32 step); longer rows read a table.
struct OffsetSpread {
    std::uint64_t step = 0;
    bool negative = false;
    const std::int32_t *table = nullptr;

    [[nodiscard]] std::int32_t at(int i) const
    {
        if (table)
            return table[i];
        const auto v = std::int32_t((std::uint64_t(i) * step) >> 32);
        return negative ? -v : v;
    }
};

// A run of destination pixels sampled 2 x 2 through an affine map: sub-sample k of pixel i
// sits at (startX[k] + offX.at(i), startY[k] + offY.at(i)) in 24.8 source positions.
struct QuadRun {
    const Color32 *bits;
    int width;
    int height;
    const std::int32_t *startX; // four entries
    const std::int32_t *startY;
    OffsetSpread offX;
    OffsetSpread offY;
    // From a pixel of this row to the one a few destination rows on, in source pixels: a hint
    // to fetch the source ahead of use (0: none).
    std::ptrdiff_t prefetchAhead = 0;
    // Where the run's first pixel will be laid once sampled (the others follow it), so that
    // the destination can be fetched while they are computed; null: nothing to fetch.
    const Color32 *destination = nullptr;
};

// Averages the four bilinear sub-samples of pixels [first, last), every one of which lies
// strictly inside the source (the caller checks). Uses the widest vector unit the
// processor offers (see gfx/cpu_features.h); every kernel gives the same bits.
void sampleInteriorQuads(const QuadRun &run, int first, int last, Color32 *out);

// The AVX-512 kernel for runs whose pixel pairs each fit a 4 x 4 block of the source
// (blockKernelFits); returns how many pixels from first it sampled, a multiple of eight.
[[nodiscard]] bool blockKernelFits(const QuadRun &run);
[[nodiscard]] int sampleQuadBlocksAvx512(const QuadRun &run, int first, int last, Color32 *out);

} // namespace vellora::detail
