#pragma once

#include "raster/raster.h"

#include <cstdint>

namespace vellora {

// GIF through giflib. Reading draws the first frame onto transparent white; writing
// quantises to a palette and marks pixels below the alpha threshold transparent.
class GifFormat final : public Raster {
public:
    GifFormat();

    std::uint32_t alphaThreshold() const { return m_alphaThreshold; }
    void setAlphaThreshold(std::uint32_t threshold) { m_alphaThreshold = threshold; }
    // The colour the transparent palette entry is written with (0x00BBGGRR).
    std::uint32_t transparentColor() const { return m_transparentColor; }
    void setTransparentColor(std::uint32_t color) { m_transparentColor = color; }

    void readStream(std::istream *stream, Bitmap32 &bitmap, int page, MaxSize maxSize) override;
    void writeStream(std::ostream *stream, const Bitmap32 &bitmap) override;

private:
    std::uint32_t m_alphaThreshold = 32;
    std::uint32_t m_transparentColor = 0;
};

extern const RasterClass kGifFormatClass;

} // namespace vellora
