#include "raster/bmp_format.h"
#include "raster/gif_format.h"
#include "raster/hck_image.h"
#include "raster/j2k_image.h"
#include "raster/jpeg_format.h"
#include "raster/png_format.h"
#include "raster/raster_registry.h"
#include "raster/tiff_image.h"

namespace vellora {

// The registration order is the order of the file filters and of content sniffing.
// The bitmap format starts without the bottom-left transparency bit; the main window
// registers it again with 0x004F.
void registerStandardRasterFormats(RasterRegistry &registry)
{
    registry.registerFormat(kBmpFormatClass, "Windows Bitmap", ".bmp;.dib;", 0x000F);
    registry.registerFormat(kJpegFormatClass, "JPEG images", ".jpg;.jp;.jpeg;", 0x0E1F);
    registry.registerFormat(kHckImageClass, "HCK Image", ".hck;", 0x006F);
    registry.registerFormat(kGifFormatClass, "Compuserve GIF", ".gif;", 0x106F);
    registry.registerFormat(kPngFormatClass, "Portable Network Graphics", ".png;", 0x004F);
    registry.registerFormat(kTiffImageClass, "TIFF Image", ".tiff;.tif;", 0x2063);
    registry.registerFormat(kJ2kImageClass, "JPeg2000 Image", ".jp2;", 0x000A);
}

} // namespace vellora
