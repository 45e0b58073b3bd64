// Every registered picture format through its adapter, as documents and the filer read
// pictures: the low bits of the first byte pick the format, the next bits the page and
// whether a small maximum forces the reduction; the rest is the file. Formats that read
// only files get it as a file. Only the project's own errors may leave an adapter.
#include "base/error.h"
#include "fuzz_support.h"
#include "raster/raster.h"
#include "raster/raster_registry.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// One file per process, rewritten for every input that needs a file.
const std::string &scratchFile()
{
    static const std::string name = [] {
        std::atexit([] { std::remove(scratchFile().c_str()); });
        return (std::filesystem::temp_directory_path() / ("vellora-raster-fuzz-" + std::to_string(getpid()))).string();
    }();
    return name;
}

// Pictures of any declared size are valid, so the adapters must allocate what a header
// says (up to the pixel cap) and libjpeg even decodes a truncated file to its end. Such
// inputs are correct but slow; beyond this many pixels they are left to the unit tests
// so the fuzzer spends its time on the parsers.
constexpr double kFuzzPixelLimit = double(1 << 22);

std::uint32_t be16(const std::uint8_t *p) { return std::uint32_t(p[0]) << 8 | p[1]; }
std::uint32_t be32(const std::uint8_t *p) { return be16(p) << 16 | be16(p + 2); }
std::uint32_t le16(const std::uint8_t *p) { return std::uint32_t(p[1]) << 8 | p[0]; }
std::uint32_t le32(const std::uint8_t *p) { return le16(p + 2) << 16 | le16(p); }
// In floating point: two 32-bit sides overflow every integer type there is.
double area(double w, double h) { return w * h; }

// The picture size the header of a file in this format declares, as far as a quick look
// tells; 0 when it tells nothing.
double declaredPixels(const std::string &extensions, const std::uint8_t *p, std::size_t n)
{
    const auto has = [&](const char *ext) { return extensions.find(ext) != std::string::npos; };
    if (has(".bmp;") && n >= 26) {
        if (le32(p + 14) == 12)
            return area(le16(p + 18), le16(p + 20));
        return area(std::abs(double(std::int32_t(le32(p + 18)))), std::abs(double(std::int32_t(le32(p + 22)))));
    }
    if (has(".png;") && n >= 24)
        return area(be32(p + 16), be32(p + 20));
    if (has(".gif;") && n >= 10) {
        const std::uint32_t w = le16(p + 6), h = le16(p + 8);
        // A screen of no size takes its size from the frame, which may be the largest.
        return w && h ? area(w, h) : area(65535, 65535);
    }
    double largest = 0;
    if (has(".tif;") && n >= 8 && (p[0] == 'I' || p[0] == 'M')) {
        // The first directories' width and length, either byte order.
        const bool little = p[0] == 'I';
        const auto u16 = [&](std::size_t at) { return little ? le16(p + at) : be16(p + at); };
        const auto u32 = [&](std::size_t at) { return little ? le32(p + at) : be32(p + at); };
        std::size_t ifd = u32(4);
        for (int pages = 0; pages < 4 && ifd != 0 && ifd + 2 <= n; ++pages) {
            const std::size_t entries = u16(ifd);
            std::uint32_t w = 0, h = 0;
            for (std::size_t e = 0; e < entries && ifd + 2 + e * 12 + 12 <= n; ++e) {
                const std::size_t at = ifd + 2 + e * 12;
                const std::uint32_t value = u16(at + 2) == 3 ? u16(at + 8) : u32(at + 8);
                if (u16(at) == 256)
                    w = value;
                else if (u16(at) == 257)
                    h = value;
            }
            largest = std::max(largest, area(w, h));
            ifd = ifd + 2 + entries * 12 + 4 <= n ? u32(ifd + 2 + entries * 12) : 0;
        }
    }
    if (has(".jpg;")) {
        // Every frame header, wherever it sits.
        for (std::size_t i = 0; i + 9 <= n; ++i)
            if (p[i] == 0xFF && p[i + 1] >= 0xC0 && p[i + 1] <= 0xCF && p[i + 1] != 0xC4 && p[i + 1] != 0xC8 &&
                p[i + 1] != 0xCC)
                largest = std::max(largest, area(be16(p + i + 5), be16(p + i + 7)));
    }
    if (has(".jp2;")) {
        // The image and tile size marker of the code stream: the size less the offset.
        for (std::size_t i = 0; i + 22 <= n; ++i)
            if (p[i] == 0xFF && p[i + 1] == 0x51)
                largest = std::max(largest, area(double(be32(p + i + 6)) - be32(p + i + 14),
                                                 double(be32(p + i + 10)) - be32(p + i + 18)));
    }
    return largest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const std::vector<vellora::RasterClassHolder> formats = vellora::RasterRegistry::global().entries();
    const vellora::RasterClassHolder &entry = formats[(data[0] & 0x0f) % formats.size()];
    const vellora::RasterClass &format = *entry.rasterClass;
    const int page = (data[0] >> 4) & 1;
    const vellora::MaxSize maxSize = (data[0] & 0x20) ? vellora::MaxSize{7, 5} : vellora::MaxSize{};
    if (declaredPixels(entry.extensions, data + 1, size - 1) > kFuzzPixelLimit)
        return 0;
    const std::string file(reinterpret_cast<const char *>(data + 1), size - 1);

    std::istringstream sniff(file);
    (void)format.canRead(&sniff);

    std::unique_ptr<vellora::Raster> raster = format.create();
    vellora::Bitmap32 bitmap;
    try {
        if (entry.flags & vellora::rfReadStream) {
            std::istringstream in(file);
            raster->readStream(&in, bitmap, page, maxSize);
        } else {
            std::ofstream(scratchFile(), std::ios::binary | std::ios::trunc) << file;
            raster->readFile(scratchFile(), bitmap, page, maxSize);
        }
    } catch (const vellora::Error &) {
    }
    return 0;
}
