#pragma once

#include "gfx/bitmap32.h"

#include <cstdint>
#include <vector>

namespace vellora {

struct SplitPart {
    std::int32_t start = 0;
    std::int32_t length = 0;
    friend bool operator==(const SplitPart &, const SplitPart &) = default;
};

// Count parts covering total, the remainder spread evenly: 10 into 4 gives 2, 3, 2, 3.
// An empty list for count <= 0.
[[nodiscard]] std::vector<SplitPart> splitEven(std::int32_t total, std::int32_t count);

// Area-average reduction of srcRect into dstRect: each destination pixel is, byte by
// byte, the truncated mean of its block of source pixels. Only reduction is meant; it
// does nothing when dstRect is larger than srcRect in either direction or srcRect lies
// outside src. Destination pixels outside dst are skipped.
void boxReduce(Bitmap32 &dst, const PixelRect &dstRect, const Bitmap32 &src, const PixelRect &srcRect);

// Averages when this is a plain opaque linear reduction, else the stretch transfer with
// the given filter and modes, clipped to dst.
void stretchOrReduce(Bitmap32 &dst, const PixelRect &dstRect, const Bitmap32 &src, const PixelRect &srcRect,
                     StretchFilter filter, DrawMode drawMode, CombineMode combineMode = cmBlend,
                     std::uint32_t masterAlpha = 255);

} // namespace vellora
