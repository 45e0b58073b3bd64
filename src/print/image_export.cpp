/*
 * Sizes, renders and saves pages as picture files. The file name's extension picks a saving format
 * from the raster registry, and the same lookup answers beforehand whether a name can be saved.
 */
#include "print/image_export.h"

#include "base/rounding.h"
#include "model/document.h"
#include "model/value_types.h"
#include "print/export_error.h"
#include "raster/jpeg_format.h"
#include "raster/raster_error.h"
#include "raster/raster_registry.h"

#include <cmath>
#include <memory>

namespace vellora {

ExportImageSize exportImageSize(double widthMm, double heightMm, double dpi)
{
    const auto side = [dpi](double mm) {
        const double px = std::round(mm / kMmPerInch * dpi);
        // A side that is not finite, not positive or too large for an int becomes 0. At 300 dpi,
        // 85 mm is 1003.9 and gives 1004 pixels.
        return std::isfinite(px) && px > 0 && px < 2147483647.0 ? int(px) : 0;
    };
    return {side(widthMm), side(heightMm)};
}

Bitmap32 renderPageForExport(Document &document, int pageIndex, double dpi)
{
    // Written as a negated comparison so that NaN is refused too.
    if (!(dpi > 0) || dpi > kMaxExportDpi)
        throw ExportError("The resolution must lie between 1 and 9600 DPI");
    return document.renderPage(pageIndex, float(dpiToDpm(dpi)), dtPrinter);
}

int exportJpegQuality(int width) { return width > 272 ? 100 : 80; }

bool exportFormatSaves(const std::string &fileName)
{
    const std::string ext = rasterFileExtension(fileName);
    return !ext.empty() && RasterRegistry::global().classForExtension(ext, rfCanSave) != nullptr;
}

void writeExportImage(const std::string &fileName, const Bitmap32 &image, int dotsPerInch)
{
    const std::string ext = rasterFileExtension(fileName);
    const RasterClass *cls = ext.empty() ? nullptr : RasterRegistry::global().classForExtension(ext, rfCanSave);
    if (!cls)
        throw RasterError(rasterMessage(raster_msg::kCannotSaveFormat, ext.empty() ? fileName : ext));
    std::unique_ptr<Raster> writer = cls->create();
    // Quality and density exist only on the JPEG writer; this comparison is what makes the
    // downcast valid.
    if (cls == &kJpegFormatClass) {
        auto &jpeg = static_cast<JpegFormat &>(*writer);
        jpeg.setQuality(exportJpegQuality(image.width()));
        jpeg.setDensity(dotsPerInch);
    }
    writer->writeFile(fileName, image);
}

} // namespace vellora
