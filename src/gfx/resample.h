#pragma once

#include "gfx/bitmap32.h"

namespace vellora {

// Resamples srcRect of src into dstRect of dst (clipped to dstClip and to dst) with one of
// the stretch filters, then lays the result onto dst: copied for dmOpaque, otherwise
// combined with the given combine mode and master alpha. Channels are resampled as
// stored (not premultiplied), so colour kept under alpha 0 takes part like any other.
void stretchTransfer(Bitmap32 &dst, const PixelRect &dstRect, const PixelRect &dstClip, const Bitmap32 &src,
                     const PixelRect &srcRect, StretchFilter filter, DrawMode drawMode, CombineMode combineMode,
                     std::uint32_t masterAlpha);

// The kernel of a filter at distance x (in source pixels at unit scale) and its support
// radius; exposed for tests and for callers that build their own weights.
[[nodiscard]] double stretchKernel(StretchFilter filter, double x);
[[nodiscard]] double stretchKernelRadius(StretchFilter filter);

} // namespace vellora
