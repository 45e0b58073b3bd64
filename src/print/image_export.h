#pragma once

#include "gfx/bitmap32.h"

#include <string>

namespace vellora {

class Document;

// Pixel size of a page of widthMm × heightMm drawn at dpi: round(mm ÷ 25.4 × dpi) each way.
struct ExportImageSize {
    int width = 0;
    int height = 0;
};
[[nodiscard]] ExportImageSize exportImageSize(double widthMm, double heightMm, double dpi);

// The highest resolution an export accepts.
inline constexpr double kMaxExportDpi = 9600;

// A page of the document drawn for export at dpi: the whole page, on its page colour, with
// no screen helpers. Throws DocumentError for a page that does not exist or a size beyond
// what a picture can hold, ExportError for a resolution that is not positive or too high.
[[nodiscard]] Bitmap32 renderPageForExport(Document &document, int pageIndex, double dpi);

// The JPEG quality of exported pictures: full quality, except for pictures no wider than
// 272 pixels (icons, previews), which do well with 80.
[[nodiscard]] int exportJpegQuality(int width);

// Whether writeExportImage saves files of this name (the registry has a saving format for
// its extension); the editor hands other names to the toolkit's writers.
[[nodiscard]] bool exportFormatSaves(const std::string &fileName);

// Writes a rendered page or sheet to a file in the format its extension names (every
// format of the raster registry that saves). The file appears complete or not at all.
// A JPEG carries `dotsPerInch` (when above 0) in its header. Throws RasterError for an
// extension no format saves, or when writing fails.
void writeExportImage(const std::string &fileName, const Bitmap32 &image, int dotsPerInch = 0);

} // namespace vellora
