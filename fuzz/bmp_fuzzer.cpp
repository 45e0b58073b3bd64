// Windows bitmaps: our own parser, so every header field, palette and RLE stream
// comes from the fuzzer. Only RasterError may leave the decoder.
#include "fuzz_support.h"
#include "raster/bmp_format.h"
#include "raster/raster_error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Run-length bitmaps of any declared size are valid with a single end marker, so the
// decoder must allocate what the header says (up to the pixel cap). Such inputs are
// correct but slow; beyond this many pixels they are left to the unit tests so the
// fuzzer spends its time on the parser.
constexpr std::int64_t kFuzzPixelLimit = std::int64_t(1) << 22;

bool declaresHugePicture(const std::uint8_t *data, std::size_t size)
{
    if (size < 26)
        return false;
    std::uint32_t headerSize;
    std::memcpy(&headerSize, data + 14, 4);
    std::int64_t w, h;
    if (headerSize == 12) {
        w = data[18] | (data[19] << 8);
        h = data[20] | (data[21] << 8);
    } else {
        std::int32_t w32, h32;
        std::memcpy(&w32, data + 18, 4);
        std::memcpy(&h32, data + 22, 4);
        w = std::llabs(w32);
        h = std::llabs(h32);
    }
    return w * h > kFuzzPixelLimit;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (declaresHugePicture(data, size))
        return 0;
    vellora::Bitmap32 bitmap;
    try {
        vellora::BmpFormat::decode(data, size, bitmap);
    } catch (const vellora::RasterError &) {
    }
    return 0;
}
