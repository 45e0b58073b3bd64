/*
 * Saves a sheet bitmap, writing opaque PNGs itself and handing everything else to
 * saveBitmapToFile. saveSheetPicture picks the road. writeOpaquePng cuts the rows into bands, lets
 * deflateRows filter and compress each on its own thread, and joins the pieces in order into one
 * zlib stream. That works because no band refers to the data of another and each Part brings the
 * checksum and raw length needed to combine the Adler values.
 */
#include "print/sheet_png.h"

#include "raster/image_filer.h"
#include "raster/raster_error.h"
#include "raster/raster_io.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace vellora::print {

namespace {

void putBig32(std::string &out, std::uint32_t v)
{
    // PNG and the zlib trailer want the highest byte first, whatever the machine's order: 300
    // becomes 00 00 01 2C.
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

void chunk(std::ostream &out, const char *type, const std::string &data)
{
    std::string head;
    putBig32(head, std::uint32_t(data.size()));
    head.append(type, 4);
    // The CRC covers the type and the data but not the length. For the empty IEND the second call
    // adds nothing, as its length is 0.
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(type), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(data.data()), uInt(data.size()));
    std::string tail;
    putBig32(tail, std::uint32_t(crc));
    out << head << data << tail;
}

// The result of one band, written by one thread and read only after the joins. rawSize counts the
// filtered bytes before compression, filter bytes included, which adler32_combine needs.
struct Part {
    std::string deflated;
    uLong adler = 1;
    std::size_t rawSize = 0;
    bool failed = false;
};

// Rows [top, bottom) filtered with "Sub" on RGB, deflated raw; the last part ends the stream.
void deflateRows(const Bitmap32 &bitmap, int top, int bottom, bool last, Part &part)
{
    const int w = bitmap.width();
    std::vector<unsigned char> row(std::size_t(w) * 3 + 1);
    z_stream z{};
    // Negative window bits give raw deflate without header or checksum, as these may occur only
    // once in the joined stream.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) {
        part.failed = true;
        return;
    }
    std::string &out = part.deflated;
    // Room for the whole band at once, so the loop never has to grow the buffer. The 64 bytes
    // leave space for the flush marker that deflateBound does not count.
    out.resize(deflateBound(&z, uLong(row.size()) * uLong(bottom - top)) + 64);
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    for (int y = top; y < bottom; ++y) {
        const Color32 *src = bitmap.scanLine(y);
        row[0] = 1; // Sub: each byte minus the one a pixel to the left
        unsigned char pr = 0, pg = 0, pb = 0;
        for (int x = 0; x < w; ++x) {
            const Color32 c = src[x];
            const auto r = static_cast<unsigned char>(c >> 16), g = static_cast<unsigned char>(c >> 8),
                       b = static_cast<unsigned char>(c);
            unsigned char *d = &row[1 + std::size_t(x) * 3];
            // The cast wraps modulo 256, as the filter requires: 10 after 250 is stored as 16. The
            // first pixel is taken against 0, and no row looks at the one above, which keeps the
            // bands independent.
            d[0] = static_cast<unsigned char>(r - pr);
            d[1] = static_cast<unsigned char>(g - pg);
            d[2] = static_cast<unsigned char>(b - pb);
            pr = r;
            pg = g;
            pb = b;
        }
        part.adler = adler32(part.adler, row.data(), uInt(row.size()));
        part.rawSize += row.size();
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        // A sync flush ends a band on a byte boundary without closing the stream, so the next band
        // can simply be appended. Only the last band may set the end marker, or a reader would
        // stop early.
        const int flush = y + 1 < bottom ? Z_NO_FLUSH : (last ? Z_FINISH : Z_SYNC_FLUSH);
        const int rc = deflate(&z, flush);
        // Input left over means that the output buffer ran full.
        if (rc == Z_STREAM_ERROR || z.avail_in != 0) {
            part.failed = true;
            break;
        }
    }
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
}

std::string lowerExtension(const std::filesystem::path &path)
{
    std::string ext = path.extension().string();
    // The unsigned char parameter matters, since tolower is undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

} // namespace

bool isOpaque(const Bitmap32 &bitmap)
{
    const std::size_t n = std::size_t(bitmap.width()) * std::size_t(bitmap.height());
    const Color32 *p = bitmap.bits();
    // Also true for a bitmap without pixels, so writeOpaquePng has to turn that one away itself.
    return std::all_of(p, p + n, [](Color32 c) { return (c >> 24) == 0xFF; });
}

void writeOpaquePng(const std::filesystem::path &path, const Bitmap32 &bitmap)
{
    if (bitmap.isEmpty())
        throw RasterError("An empty picture cannot be saved");
    const int h = bitmap.height();
    // hardware_concurrency may return 0, which becomes 1. There are never more bands than rows, so
    // none is empty: 10 rows in 4 bands split at 2, 5 and 7.
    const int parts = std::clamp(int(std::thread::hardware_concurrency()), 1, std::min(8, h));
    std::vector<Part> done(static_cast<std::size_t>(parts));
    std::vector<std::thread> threads;
    for (int i = 0; i < parts; ++i) {
        const int top = int(std::int64_t(h) * i / parts), bottom = int(std::int64_t(h) * (i + 1) / parts);
        auto work = [&bitmap, &done, top, bottom, i, parts] {
            deflateRows(bitmap, top, bottom, i == parts - 1, done[std::size_t(i)]);
        };
        if (i + 1 < parts)
            threads.emplace_back(work);
        else
            work();
    }
    for (std::thread &t : threads)
        t.join();

    // The zlib header that the raw bands lack; the combined Adler value closes the stream after
    // them.
    std::string idat = "\x78\xDA";
    uLong adler = 1;
    for (const Part &p : done) {
        if (p.failed)
            throw RasterError("Could not compress the picture");
        idat += p.deflated;
        adler = adler32_combine(adler, p.adler, z_off_t(p.rawSize));
    }
    putBig32(idat, std::uint32_t(adler));

    std::string ihdr;
    putBig32(ihdr, std::uint32_t(bitmap.width()));
    putBig32(ihdr, std::uint32_t(h));
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, adaptive filters, no interlace
    writeStreamFileAtomically(path.string(), [&](std::ostream &out) {
        out.write("\x89PNG\r\n\x1a\n", 8);
        chunk(out, "IHDR", ihdr);
        // IDAT chunks of at most 1 GiB each.
        constexpr std::size_t kMax = std::size_t(1) << 30;
        for (std::size_t at = 0; at < idat.size(); at += kMax)
            chunk(out, "IDAT", idat.substr(at, kMax));
        chunk(out, "IEND", {});
    });
}

void saveSheetPicture(const std::filesystem::path &path, const Bitmap32 &bitmap)
{
    if (lowerExtension(path) == ".png" && isOpaque(bitmap))
        writeOpaquePng(path, bitmap);
    else
        saveBitmapToFile(path.string(), bitmap);
}

} // namespace vellora::print
