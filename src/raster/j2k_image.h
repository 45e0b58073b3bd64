#pragma once

#include "raster/raster.h"

#include <string>

namespace vellora {

// JPEG 2000 through OpenJPEG, by file only. Pictures of one component read as grey,
// three or more as RGB (the first three); two components give an empty picture. Writing
// stores a lossless 24-bit JP2.
class J2kImage final : public Raster {
public:
    J2kImage();

    void readFile(const std::string &fileName, Bitmap32 &bitmap, int page, MaxSize maxSize) override;
    void writeFile(const std::string &fileName, const Bitmap32 &bitmap) override;

    // Whether this build contains the JPEG 2000 codec.
    [[nodiscard]] static bool isAvailable();
};

extern const RasterClass kJ2kImageClass;

} // namespace vellora
