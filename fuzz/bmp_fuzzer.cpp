// Windows bitmaps: our own parser, so every header field, palette and RLE stream
// comes from the fuzzer. Only RasterError may leave the decoder.
#include "shapes/raster/bmp_format.h"
#include "shapes/raster/raster_error.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    vellora::Bitmap32 bitmap;
    try {
        vellora::BmpFormat::decode(data, size, bitmap);
    } catch (const vellora::RasterError &) {
    }
    return 0;
}
