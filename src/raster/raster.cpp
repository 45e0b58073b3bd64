/*
 * Base behaviour shared by the picture formats: file reads and writes become stream calls that a
 * format overrides, guarded by its capability flags. The flags are looked up in the global
 * registry once, at construction, so an object made before its class is registered keeps 0, and
 * both file operations refuse until setFlags() supplies the bits.
 */
#include "raster/raster.h"

#include "raster/raster_error.h"
#include "raster/raster_io.h"
#include "raster/raster_registry.h"

#include <fstream>

namespace vellora {

bool canReadAnything(std::istream *) { return true; }

Raster::Raster(const RasterClass &rasterClass) : m_class(&rasterClass), m_flags(rasterFormatFlags(rasterClass)) {}

void Raster::requireFirstPage(int page)
{
    if (page != 0)
        throw RasterError(raster_msg::kNonExistingPage);
}

void Raster::readFile(const std::string &fileName, Bitmap32 &bitmap, int page, MaxSize maxSize)
{
    if (!(m_flags & rfReadStream))
        throw RasterError(raster_msg::kMethodNotImplemented);
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw RasterError(rasterMessage(raster_msg::kCannotOpenFile, fileName));
    readStream(&in, bitmap, page, maxSize);
    // A decoder that ran into the end leaves error bits set, and tellg() would then return -1
    // instead of the position.
    in.clear();
    m_byteCount = std::int64_t(in.tellg());
}

void Raster::readStream(std::istream *, Bitmap32 &, int, MaxSize)
{
    throw RasterError(raster_msg::kStreamLoadingNotImplemented);
}

void Raster::writeStream(std::ostream *, const Bitmap32 &) { throw RasterError(raster_msg::kMethodNotImplemented); }

void Raster::writeFile(const std::string &fileName, const Bitmap32 &bitmap)
{
    if (!(m_flags & rfWriteStream))
        throw RasterError(raster_msg::kMethodNotImplemented);
    writeStreamFileAtomically(fileName, [&](std::ostream &out) {
        const std::streampos start = out.tellp();
        writeStream(&out, bitmap);
        m_byteCount = std::int64_t(out.tellp() - start);
    });
}

} // namespace vellora
