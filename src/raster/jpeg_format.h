#pragma once

#include "raster/raster.h"

namespace vellora {

// JPEG through libjpeg-turbo. Large pictures are decoded at 1/2, 1/4 or 1/8 of their
// size by the decoder itself to honour the maximum size; alpha is not kept.
class JpegFormat final : public Raster {
public:
    JpegFormat();

    int quality() const { return m_quality; }
    void setQuality(int quality) { m_quality = quality; }
    // The resolution written into the file's header, in dots per inch; 0 writes none (square
    // pixels without a size), so the picture prints at whatever size the reader picks.
    int density() const { return m_density; }
    void setDensity(int dotsPerInch) { m_density = dotsPerInch; }

    void readStream(std::istream *stream, Bitmap32 &bitmap, int page, MaxSize maxSize) override;
    void writeStream(std::ostream *stream, const Bitmap32 &bitmap) override;

    // The decoder's reduction for a picture and maximum: 1, 2, 4 or 8.
    [[nodiscard]] static int scaleFor(int width, int height, MaxSize maxSize);
    // The picture's size from its header alone (nothing decoded); false for damaged data.
    [[nodiscard]] static bool probeSize(const std::uint8_t *data, std::size_t size, int &width, int &height);

private:
    int m_quality = 90;
    int m_density = 0;
};

extern const RasterClass kJpegFormatClass;

} // namespace vellora
