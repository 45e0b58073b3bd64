#include "raster/png_format.h"

#include "gfx/cpu_features.h"
#include "raster/raster_error.h"
#include "raster/raster_io.h"
#include "raster/rle_deflate.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <istream>
#include <memory>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELLORA_X86_KERNELS 1
#endif

// Reading goes through libpng, which leaves a failing call through longjmp to png_jmpbuf.
// The functions that call it after setjmp keep no object with a destructor; the C++ side
// owns every buffer and the library state (Reader) and frees them after the jump has landed.
// Writing is our own (see below): libpng's row transforms and zlib's checksums cost more
// than the compression itself on a drawn card.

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

// Writing: the rows are filtered with Sub (each byte minus the same byte of the pixel to its
// left, colours reordered to R, G, B, A) and deflated by RleDeflater, which looks only for
// runs of one byte: that suits drawn cards, whose long runs of one colour become zero runs
// after filtering, at a fraction of zlib's cost. Large pictures are cut into bands of rows
// deflated side by side; every band but the last ends byte-aligned with no reference into
// the band after it, so the bands joined in order are one valid zlib stream, and each band
// becomes its own IDAT chunk.

static_assert(std::endian::native == std::endian::little, "Color32 is read as B, G, R, A bytes");

constexpr int kFilterSub = 1;
// Below this many pixels a second thread costs more than it saves.
constexpr std::int64_t kPixelsPerExtraBand = std::int64_t(1) << 19;
constexpr unsigned kMaxBands = 4;
// Rows filtered at a time: a few hundred kilobytes that stay in cache while deflate reads them.
constexpr std::size_t kFilterChunkBytes = std::size_t(256) << 10;
// IDAT payloads stay far below the 2^31 - 1 a chunk may hold.
constexpr std::size_t kMaxChunkData = std::size_t(1) << 30;

// Byte-wise a - b of four (or eight) bytes at once, no borrow crossing from one byte into
// the next.
template <typename Word>
inline Word subtractBytes(Word a, Word b)
{
    constexpr Word high = Word(0x8080808080808080ull), low = Word(0x7F7F7F7F7F7F7F7Full);
    return ((a | high) - (b & low)) ^ ((a ^ ~b) & high);
}

// B, G, R, A in little-endian words to R, G, B, A.
template <typename Word>
inline Word swapRedBlue(Word v)
{
    constexpr Word keep = Word(0xFF00FF00FF00FF00ull), blue = Word(0x000000FF000000FFull);
    return (v & keep) | ((v >> 16) & blue) | ((v & blue) << 16);
}

void filterRow(const Color32 *src, std::size_t width, std::uint8_t *dst)
{
    dst[0] = kFilterSub;
    std::uint8_t *out = dst + 1;
    const std::uint32_t first = swapRedBlue(src[0]);
    std::memcpy(out, &first, 4);
    for (std::size_t x = 1; x < width; ++x) {
        const std::uint32_t d = swapRedBlue(subtractBytes(src[x], src[x - 1]));
        std::memcpy(out + 4 * x, &d, 4);
    }
}

// The same for a picture without transparency, written as R, G, B: a quarter fewer bytes
// to deflate and to store. Two pixels are filtered at once in one 64-bit word and written
// as eight bytes, of which the next pair overwrites the last two, so the buffer holds two
// bytes more than the row.
void filterRowRgb(const Color32 *src, std::size_t width, std::uint8_t *dst)
{
    dst[0] = kFilterSub;
    std::uint8_t *out = dst + 1;
    std::uint64_t left = 0; // the pixel before the pair; nothing before the first
    std::size_t x = 0;
    for (; x + 2 <= width; x += 2) {
        std::uint64_t pair;
        std::memcpy(&pair, src + x, 8);
        const std::uint64_t d = swapRedBlue(subtractBytes(pair, (pair << 32) | left));
        left = pair >> 32;
        const std::uint64_t packed = (d & 0xFFFFFFu) | ((d >> 8) & 0xFFFFFF000000u);
        std::memcpy(out + 3 * x, &packed, 8);
    }
    if (x < width) {
        const std::uint32_t d = swapRedBlue(subtractBytes(std::uint32_t(src[x]), std::uint32_t(left)));
        std::memcpy(out + 3 * x, &d, 4);
    }
}

#if VELLORA_X86_KERNELS
// The same four pixels at a time: each minus the one before in one byte-wise subtraction,
// then one byte shuffle drops alpha and puts red first. Sixteen bytes are stored for every
// twelve, so the buffer holds four bytes more than the row.
__attribute__((target("ssse3"))) void filterRowRgbSsse3(const Color32 *src, std::size_t width, std::uint8_t *dst)
{
    dst[0] = kFilterSub;
    std::uint8_t *out = dst + 1;
    const std::uint32_t first = swapRedBlue(src[0]);
    std::memcpy(out, &first, 4);
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    std::size_t x = 1;
    for (; x + 4 <= width; x += 4) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x - 1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 3 * x), _mm_shuffle_epi8(_mm_sub_epi8(here, before), order));
    }
    for (; x < width; ++x) {
        const std::uint32_t d = swapRedBlue(subtractBytes(src[x], src[x - 1]));
        std::memcpy(out + 3 * x, &d, 4);
    }
}
#endif

using FilterRow = void (*)(const Color32 *, std::size_t, std::uint8_t *);

FilterRow rowFilter(bool rgb)
{
    if (!rgb)
        return filterRow;
#if VELLORA_X86_KERNELS
    if (vectorLevel() >= VectorLevel::Avx2)
        return filterRowRgbSsse3;
#endif
    return filterRowRgb;
}

bool isOpaque(const Bitmap32 &bitmap)
{
    for (int y = 0; y < bitmap.height(); ++y) {
        const Color32 *row = bitmap.scanLine(y);
        std::uint32_t all = 0xFF000000u;
        for (int x = 0; x < bitmap.width(); ++x)
            all &= row[x];
        if ((all >> 24) != 0xFF)
            return false;
    }
    return true;
}

struct Band {
    int firstRow = 0;
    int endRow = 0;
    bool last = false;
    bool rgb = false;               // no pixel is transparent: three bytes a pixel
    std::vector<std::uint8_t> data; // raw deflate output
    std::uint32_t adler = 1;        // of the band's filtered bytes
    std::size_t filteredBytes = 0;
    std::exception_ptr failure;
};

void deflateBand(const Bitmap32 &bitmap, Band &band)
{
    const std::size_t width = std::size_t(bitmap.width());
    const std::size_t rowBytes = 1 + (band.rgb ? 3 : 4) * width;
    const std::size_t rows = std::size_t(band.endRow - band.firstRow);
    band.filteredBytes = rowBytes * rows;

    RleDeflater deflater;
    const FilterRow filter = rowFilter(band.rgb);
    const std::size_t chunkRows = std::max<std::size_t>(1, kFilterChunkBytes / rowBytes);
    std::unique_ptr<std::uint8_t[]> filtered(new std::uint8_t[chunkRows * rowBytes + 8]);
    for (std::size_t row = 0; row < rows;) {
        const std::size_t count = std::min(chunkRows, rows - row);
        for (std::size_t i = 0; i < count; ++i)
            filter(bitmap.scanLine(band.firstRow + int(row + i)), width, filtered.get() + i * rowBytes);
        row += count;
        const std::size_t bytes = count * rowBytes;
        band.adler = std::uint32_t(libdeflate_adler32(band.adler, filtered.get(), bytes));
        deflater.add(filtered.get(), bytes);
    }
    deflater.finish(band.last);
    band.data = deflater.take();
}

void putBigEndian(std::uint8_t *out, std::uint32_t v)
{
    out[0] = std::uint8_t(v >> 24);
    out[1] = std::uint8_t(v >> 16);
    out[2] = std::uint8_t(v >> 8);
    out[3] = std::uint8_t(v);
}

class ChunkWriter {
public:
    explicit ChunkWriter(std::ostream &out) : m_out(out) {}

    // A chunk whose data is the given pieces one after another.
    void write(const char type[4], std::initializer_list<std::pair<const std::uint8_t *, std::size_t>> pieces)
    {
        std::size_t length = 0;
        for (const auto &[data, size] : pieces)
            length += size;
        std::uint8_t head[8];
        putBigEndian(head, std::uint32_t(length));
        std::memcpy(head + 4, type, 4);
        std::uint32_t crc = std::uint32_t(libdeflate_crc32(0, head + 4, 4));
        put(head, 8);
        for (const auto &[data, size] : pieces) {
            crc = std::uint32_t(libdeflate_crc32(crc, data, size));
            put(data, size);
        }
        std::uint8_t tail[4];
        putBigEndian(tail, crc);
        put(tail, 4);
    }

    void raw(const std::uint8_t *data, std::size_t size) { put(data, size); }

private:
    void put(const std::uint8_t *data, std::size_t size)
    {
        if (size > 0)
            m_out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
        if (!m_out)
            throw RasterError(raster_msg::kStreamWriteFailed);
    }

    std::ostream &m_out;
};

unsigned bandCount(const Bitmap32 &bitmap)
{
    const std::int64_t pixels = std::int64_t(bitmap.width()) * bitmap.height();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto byPixels =
        unsigned(std::min<std::int64_t>(kMaxBands, std::max<std::int64_t>(1, pixels / kPixelsPerExtraBand)));
    return std::max(1u, std::min({cores, kMaxBands, byPixels, unsigned(bitmap.height())}));
}

void writePng(std::ostream &out, const Bitmap32 &bitmap)
{
    if (bitmap.width() <= 0 || bitmap.height() <= 0)
        throw RasterError("PNG: Image width or height is zero");

    const unsigned count = bandCount(bitmap);
    std::vector<Band> bands(count);
    const int height = bitmap.height();
    const bool rgb = isOpaque(bitmap);
    for (unsigned i = 0; i < count; ++i) {
        bands[i].rgb = rgb;
        bands[i].firstRow = int(std::int64_t(height) * i / count);
        bands[i].endRow = int(std::int64_t(height) * (i + 1) / count);
        bands[i].last = i + 1 == count;
    }
    auto run = [&bitmap](Band &band) {
        try {
            deflateBand(bitmap, band);
        } catch (...) {
            band.failure = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(count - 1);
        for (unsigned i = 1; i < count; ++i)
            helpers.emplace_back(run, std::ref(bands[i]));
        run(bands[0]);
    }
    for (const Band &band : bands)
        if (band.failure)
            std::rethrow_exception(band.failure);

    std::uint32_t adler = bands[0].adler;
    for (unsigned i = 1; i < count; ++i)
        adler = std::uint32_t(adler32_combine(adler, bands[i].adler, z_off_t(bands[i].filteredBytes)));

    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ChunkWriter chunks(out);
    chunks.raw(kSignature, sizeof kSignature);

    std::uint8_t header[13];
    putBigEndian(header, std::uint32_t(bitmap.width()));
    putBigEndian(header + 4, std::uint32_t(bitmap.height()));
    header[8] = 8;           // bits per sample
    header[9] = rgb ? 2 : 6; // RGB or RGBA
    header[10] = 0;          // deflate
    header[11] = 0;          // adaptive filtering
    header[12] = 0;          // not interlaced
    chunks.write("IHDR", {{header, sizeof header}});

    // zlib header: deflate with a 32 KiB window, fastest compression (the check bits make
    // 0x7801 a multiple of 31).
    static constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x01};
    std::uint8_t trailer[4];
    putBigEndian(trailer, adler);
    for (unsigned i = 0; i < count; ++i) {
        const Band &band = bands[i];
        for (std::size_t offset = 0; offset < band.data.size() || offset == 0; offset += kMaxChunkData) {
            const std::size_t size = std::min(kMaxChunkData, band.data.size() - offset);
            const bool first = i == 0 && offset == 0;
            const bool last = band.last && offset + size == band.data.size();
            chunks.write("IDAT", {{kZlibHeader, std::size_t(first ? 2 : 0)},
                                  {band.data.data() + offset, size},
                                  {trailer, std::size_t(last ? 4 : 0)}});
        }
    }
    chunks.write("IEND", {});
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
    writePng(*stream, bitmap);
}

} // namespace vellora
