// The block codec's expansion on arbitrary blocks: offsets, tables, codes and run
// lengths all come from the fuzzer. Whatever expands must compress and expand back.
#include "fuzz_support.h"
#include "raster/block_codec.h"
#include "raster/raster_error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    constexpr std::size_t kMax = std::size_t(1) << 20;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = vellora::expandBlock(data, size, kMax);
    } catch (const vellora::RasterError &) {
        return 0;
    }
    const std::vector<std::uint8_t> again = vellora::compressBlock(bytes.data(), bytes.size());
    if (vellora::expandBlock(again.data(), again.size(), bytes.size()) != bytes)
        std::abort();
    return 0;
}
