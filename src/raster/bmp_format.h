#pragma once

#include "raster/raster.h"

#include <cstddef>
#include <cstdint>

namespace vellora {

// Windows bitmaps: our own reader (1, 4, 8, 16, 24 and 32 bits; uncompressed, RLE4,
// RLE8 and bit fields; bottom-up and top-down) and a 24-bit writer. Pictures read are
// opaque; with the bottom-left flag the colour of the bottom-left pixel becomes
// transparent black everywhere.
class BmpFormat final : public Raster {
public:
    BmpFormat();

    void readStream(std::istream *stream, Bitmap32 &bitmap, int page, MaxSize maxSize) override;
    void writeStream(std::ostream *stream, const Bitmap32 &bitmap) override;

    // Decodes a whole bitmap file held in memory; throws RasterError on damage.
    static void decode(const std::uint8_t *data, std::size_t size, Bitmap32 &bitmap);
};

extern const RasterClass kBmpFormatClass;

} // namespace vellora
