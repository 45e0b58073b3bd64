#pragma once

#include "gfx/bitmap32.h"

#include <string>

namespace vellora {

class Document;

// The pixel size of a page of `millimetres` at `dpi` dots per inch.
[[nodiscard]] int pageImagePixels(float millimetres, double dpi);

// The page drawn for output (no grid, no handles) over white into an image of
// round(width / 25.4 × dpi) × round(height / 25.4 × dpi) pixels. Throws when the page
// does not exist or the image would be too large.
[[nodiscard]] Bitmap32 renderPageImage(Document &document, int pageIndex, double dpi);

// The JPEG quality a page image is written with: 100 above 272 pixels wide, else 80.
[[nodiscard]] int pageImageJpegQuality(int width);

// Whether the raster registry writes files of this name (by extension).
[[nodiscard]] bool registryWritesPictureFile(const std::string &fileName);

// Writes the image in the format the file's extension names, never leaving a half-written
// file in place of an old one. Throws a RasterError for a format that cannot be written.
void writePageImage(const Bitmap32 &image, const std::string &fileName);

} // namespace vellora
