// Every registered picture format through its adapter, as documents and the filer read
// pictures: the low bits of the first byte pick the format, the next bits the page and
// whether a small maximum forces the reduction; the rest is the file. Formats that read
// only files get it as a file. Only the project's own errors may leave an adapter.
#include "base/error.h"
#include "fuzz_support.h"
#include "raster/raster.h"
#include "raster/raster_registry.h"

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
