#include "raster/png_format.h"

#include "raster/raster_error.h"
#include "raster/raster_io.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

#include <png.h>
#include <zlib.h>

// libpng leaves a failing call through longjmp to png_jmpbuf. The functions that call it
// after setjmp keep no object with a destructor; the C++ side owns every buffer and the
// library state (Reader/Writer) and frees them after the jump has landed.

namespace vellora {

namespace {

constexpr png_uint_32 kMaxSide = 1u << 20;
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t(64) << 20;
constexpr png_uint_32 kMaxAncillaryChunks = 1000;

struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const std::uint8_t *data = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
    char message[200] = "Invalid PNG data";
    ~Reader()
    {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

void keepError(png_structp png, png_const_charp message)
{
    auto *owner = static_cast<char *>(png_get_error_ptr(png));
    std::snprintf(owner, 200, "PNG: %s", message);
    // Jump ourselves: a handler that returns makes libpng print the message to stderr
    // before it jumps.
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto *r = static_cast<Reader *>(png_get_io_ptr(png));
    if (length > r->size - r->pos)
        png_error(png, "Read beyond the end of the data");
    if (length > 0)
        std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
}

bool readInfo(Reader *r)
{
    r->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, r->message, keepError, ignoreWarning);
    if (!r->png)
        return false;
    r->info = png_create_info_struct(r->png);
    if (!r->info)
        return false;
    if (setjmp(png_jmpbuf(r->png)))
        return false;
    png_set_user_limits(r->png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(r->png, kMaxChunkBytes);
    png_set_chunk_cache_max(r->png, kMaxAncillaryChunks);
    png_set_read_fn(r->png, r, readFromMemory);
    png_read_info(r->png, r->info);

    const int colorType = png_get_color_type(r->png, r->info);
    const int depth = png_get_bit_depth(r->png, r->info);
    if (depth == 16)
        png_set_strip_16(r->png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(r->png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(r->png);
    if (png_get_valid(r->png, r->info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(r->png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(r->png);
    png_set_filler(r->png, 0xFF, PNG_FILLER_AFTER); // only where there is no alpha
    png_set_bgr(r->png);                            // B, G, R, A in memory: 0xAARRGGBB
    png_set_interlace_handling(r->png);
    png_read_update_info(r->png, r->info);
    return png_get_rowbytes(r->png, r->info) == std::size_t(png_get_image_width(r->png, r->info)) * 4;
}

bool readPixels(Reader *r, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(r->png)))
        return false;
    png_read_image(r->png, rows);
    png_read_end(r->png, nullptr);
    return true;
}

struct Writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    unsigned char *buffer = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    char message[200] = "PNG: cannot write";
    ~Writer()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
        std::free(buffer);
    }
};

void writeToMemory(png_structp png, png_bytep data, png_size_t length)
{
    auto *w = static_cast<Writer *>(png_get_io_ptr(png));
    if (length > w->capacity - w->size) {
        std::size_t grown = std::max(w->capacity * 2, w->size + length + 65536);
        auto *bigger = static_cast<unsigned char *>(std::realloc(w->buffer, grown));
        if (!bigger)
            png_error(png, "Out of memory");
        w->buffer = bigger;
        w->capacity = grown;
    }
    std::memcpy(w->buffer + w->size, data, length);
    w->size += length;
}

void flushNothing(png_structp) {}

bool writePixels(Writer *w, const Bitmap32 *bitmap, png_bytepp rows)
{
    w->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, w->message, keepError, ignoreWarning);
    if (!w->png)
        return false;
    w->info = png_create_info_struct(w->png);
    if (!w->info)
        return false;
    if (setjmp(png_jmpbuf(w->png)))
        return false;
    png_set_write_fn(w->png, w, writeToMemory, flushNothing);
    png_set_compression_level(w->png, 9);
    png_set_compression_strategy(w->png, Z_RLE);
    png_set_filter(w->png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(w->png, w->info, png_uint_32(bitmap->width()), png_uint_32(bitmap->height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w->png, w->info);
    png_set_bgr(w->png);
    png_write_image(w->png, rows);
    png_write_end(w->png, nullptr);
    return true;
}

std::unique_ptr<Raster> createPng() { return std::make_unique<PngFormat>(); }

} // namespace

const RasterClass kPngFormatClass{"TdtpPngFormat", &createPng, &canReadAnything};

PngFormat::PngFormat() : Raster(kPngFormatClass) {}

void PngFormat::readStream(std::istream *stream, Bitmap32 &bitmap, int page, MaxSize)
{
    if (!stream)
        throw RasterError(raster_msg::kStreamUnassigned);
    requireFirstPage(page);
    const std::vector<std::uint8_t> data = readRemaining(*stream);
    Reader reader;
    reader.data = data.data();
    reader.size = data.size();
    if (!readInfo(&reader))
        throw RasterError(reader.message);
    const png_uint_32 w = png_get_image_width(reader.png, reader.info);
    const png_uint_32 h = png_get_image_height(reader.png, reader.info);
    checkPictureSize(w, h);
    m_width = int(w);
    m_height = int(h);
    bitmap.setSize(int(w), int(h));
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = reinterpret_cast<png_bytep>(bitmap.scanLine(int(y)));
    if (!readPixels(&reader, rows.data()))
        throw RasterError(reader.message);
}

void PngFormat::writeStream(std::ostream *stream, const Bitmap32 &bitmap)
{
    if (!stream)
        throw RasterError(raster_msg::kStreamUnassigned);
    Writer writer;
    std::vector<png_bytep> rows(std::size_t(std::max(bitmap.height(), 0)));
    for (int y = 0; y < bitmap.height(); ++y)
        rows[std::size_t(y)] = reinterpret_cast<png_bytep>(const_cast<Color32 *>(bitmap.scanLine(y)));
    if (!writePixels(&writer, &bitmap, rows.data()))
        throw RasterError(writer.message);
    stream->write(reinterpret_cast<const char *>(writer.buffer), std::streamsize(writer.size));
    if (!*stream)
        throw RasterError(raster_msg::kStreamWriteFailed);
}

} // namespace vellora
