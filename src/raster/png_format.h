#pragma once

#include "raster/raster.h"

namespace vellora {

// PNG through libpng: every colour type is read as ARGB with its alpha (palette
// transparency included); pictures are written as 8-bit RGBA at compression level 9, large
// ones deflated in bands of rows side by side.
class PngFormat final : public Raster {
public:
    PngFormat();

    void readStream(std::istream *stream, Bitmap32 &bitmap, int page, MaxSize maxSize) override;
    void writeStream(std::ostream *stream, const Bitmap32 &bitmap) override;
};

extern const RasterClass kPngFormatClass;

} // namespace vellora
