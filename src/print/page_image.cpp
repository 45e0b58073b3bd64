/*
 * Renders a document page to a bitmap at a given resolution and writes bitmaps to picture files.
 * The pixel size is settled and checked before the bitmap is allocated, and the file's extension
 * picks the writer from the raster registry.
 */
#include "print/page_image.h"

#include "model/document.h"
#include "model/page.h"
#include "raster/jpeg_format.h"
#include "raster/raster_error.h"
#include "raster/raster_registry.h"

#include <cmath>

namespace vellora {

int pageImagePixels(float millimetres, double dpi)
{
    // 85 mm at 300 dpi is 1003.94, so 1004 pixels. The range is checked while the value is still a
    // double, because converting NaN or an oversized value to int is undefined.
    const double pixels = std::round(double(millimetres) / 25.4 * dpi);
    if (!std::isfinite(pixels) || pixels < 1 || pixels > kMaxCacheSide)
        throw DocumentError("Page is too large to render at this resolution");
    return int(pixels);
}

Bitmap32 renderPageImage(Document &document, int pageIndex, double dpi)
{
    Page *page = document.page(pageIndex);
    if (!page)
        throw DocumentError("No such page");
    page->ensureLoaded();
    const float pw = page->docWidth(), ph = page->docHeight();
    const int w = pageImagePixels(pw, dpi), h = pageImagePixels(ph, dpi);
    // Two sides that each pass can still be too many pixels together; the 64-bit product cannot
    // overflow.
    if (std::int64_t(w) * h > Bitmap32::kMaxPixels)
        throw DocumentError("Page is too large to render at this resolution");
    Bitmap32 out(w, h);
    out.clear(0xFFFFFFFFu);
    RenderInfo info;
    info.device = dtPrinter;
    // Taken from the rounded width so the page fills the image: 1004 / 85 = 11.8118, not 11.8110.
    info.dpm = float(w / double(pw));
    info.filter = document.quality();
    info.exactDpm = true;
    Document::PrintingGuard printing(document);
    page->drawTo(out, {0, 0, pw, ph}, true, info);
    return out;
}

int pageImageJpegQuality(int width) { return width > 272 ? 100 : 80; }

bool registryWritesPictureFile(const std::string &fileName)
{
    const std::string ext = rasterFileExtension(fileName);
    return !ext.empty() && RasterRegistry::global().classForExtension(ext, rfCanSave) != nullptr;
}

void writePageImage(const Bitmap32 &image, const std::string &fileName)
{
    const std::string ext = rasterFileExtension(fileName);
    const RasterClass *cls = ext.empty() ? nullptr : RasterRegistry::global().classForExtension(ext, rfCanSave);
    if (!cls)
        throw RasterError(rasterMessage(raster_msg::kCannotSaveFormat, ext));
    std::unique_ptr<Raster> writer = cls->create();
    // Only the JPEG writer has a quality to set; other formats are written as created.
    if (auto *jpeg = dynamic_cast<JpegFormat *>(writer.get()))
        jpeg->setQuality(pageImageJpegQuality(image.width()));
    writer->writeFile(fileName, image);
}

} // namespace vellora
