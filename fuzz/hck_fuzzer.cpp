// HCK files through the format's stream reader: header, pages, plane layouts, the block
// codec and the reduction to a maximum size. Only RasterError may leave the reader.
#include "fuzz_support.h"
#include "raster/hck_image.h"
#include "raster/raster_error.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the page and whether a small maximum forces the reduction.
    const int page = data[0] & 3;
    const vellora::MaxSize maxSize = (data[0] & 4) ? vellora::MaxSize{7, 5} : vellora::MaxSize{};
    std::istringstream in(std::string(reinterpret_cast<const char *>(data + 1), size - 1));
    vellora::HckImage hck;
    vellora::Bitmap32 bitmap;
    try {
        hck.readStream(&in, bitmap, page, maxSize);
    } catch (const vellora::RasterError &) {
    }
    return 0;
}
