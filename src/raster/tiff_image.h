#pragma once

#include "raster/raster.h"

#include <string>
#include <vector>

namespace vellora {

// TIFF reading through libtiff: any page, as RGBA. The library's complaints about a
// damaged file are collected and reported as one error after reading as far as it can.
class TiffImage final : public Raster {
public:
    TiffImage();

    void readFile(const std::string &fileName, Bitmap32 &bitmap, int page, MaxSize maxSize) override;
    void readStream(std::istream *stream, Bitmap32 &bitmap, int page, MaxSize maxSize) override;

    // Whether this build contains the TIFF codec.
    [[nodiscard]] static bool isAvailable();

private:
    void readMemory(const std::uint8_t *data, std::size_t size, Bitmap32 &bitmap, int page);
};

extern const RasterClass kTiffImageClass;

} // namespace vellora
