#include "model/vlx_file.h"

#include "fonts/font_warmup.h"
#include "model/document.h"
#include "raster/jpeg_format.h"
#include "raster/raster_io.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <new>

namespace vellora {

namespace {

constexpr const char *kNotZlib = "Document file is damaged";
constexpr const char *kTooLarge = "Document file is too large";
constexpr std::uintmax_t kFontWarmupBytes = 256 * 1024;

} // namespace

std::vector<std::uint8_t> deflateVlx(std::span<const std::uint8_t> container)
{
    uLongf size = compressBound(uLong(container.size()));
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, container.data(), uLong(container.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw DocumentError("Cannot compress the document");
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> inflateVlx(std::span<const std::uint8_t> bytes, std::uint64_t maxBytes)
{
    // The stream does not tell its size: a buffer a few times the input is tried, and one
    // twice as large each time it is too small, up to the limit. libdeflate takes the whole
    // stream in one call, at about twice zlib's speed.
    struct Decompressor {
        libdeflate_decompressor *d = libdeflate_alloc_decompressor();
        ~Decompressor() { libdeflate_free_decompressor(d); }
    } decompressor;
    if (!decompressor.d)
        throw std::bad_alloc();
    const std::uint64_t limit = std::min<std::uint64_t>(maxBytes, std::numeric_limits<std::size_t>::max() / 2);
    std::uint64_t room = std::min<std::uint64_t>(limit, std::max<std::uint64_t>(std::uint64_t(bytes.size()) * 4, 1 << 20));
    std::vector<std::uint8_t> out;
    for (;;) {
        out.resize(std::size_t(room));
        std::size_t used = 0, produced = 0;
        const libdeflate_result rc = libdeflate_zlib_decompress_ex(decompressor.d, bytes.data(), bytes.size(),
                                                                   out.data(), out.size(), &used, &produced);
        if (rc == LIBDEFLATE_SUCCESS) {
            out.resize(produced);
            return out;
        }
        if (rc != LIBDEFLATE_INSUFFICIENT_SPACE)
            throw DocumentError(kNotZlib); // damaged, or the stream ends before its end mark
        if (room >= limit)
            throw DocumentError(kTooLarge);
        room = std::min(limit, room * 2);
    }
}

std::filesystem::path vlxThumbnailPath(const std::filesystem::path &document)
{
    std::filesystem::path out = document;
    out.replace_extension(".jpg");
    return out == document ? std::filesystem::path{} : out;
}

Bitmap32 makeVlxThumbnail(Document &document)
{
    const bool wide = document.defaultPageWidth() > document.defaultPageHeight();
    const int w = wide ? 270 : 150, h = wide ? 150 : 270;
    Bitmap32 out(w, h, 0xFFFFFFFF);
    if (Page *front = document.page(0)) {
        front->ensureLoaded();
        if (auto picture = front->makeBitmap(w, h, 0, dtPrinter)) {
            picture->setDrawMode(dmBlend);
            picture->drawTo(out, 0, 0);
        }
    }
    return out;
}

void saveVlxFile(Document &document, const std::filesystem::path &file)
{
    const std::vector<std::uint8_t> packed = deflateVlx(document.saveToBytes());
    writeStreamFileAtomically(file.string(), [&](std::ostream &out) {
        out.write(reinterpret_cast<const char *>(packed.data()), std::streamsize(packed.size()));
    });
    const std::filesystem::path thumb = vlxThumbnailPath(file);
    if (thumb.empty())
        return;
    try {
        const Bitmap32 picture = makeVlxThumbnail(document);
        JpegFormat jpeg;
        jpeg.setQuality(picture.width() > 272 ? 100 : 80);
        writeStreamFileAtomically(thumb.string(), [&](std::ostream &out) { jpeg.writeStream(&out, picture); });
    } catch (const std::exception &) {
        // The picture beside the file is a convenience; the document is saved.
    }
}

void loadVlxFile(Document &document, const std::filesystem::path &file, std::uint64_t maxBytes)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw DocumentError("Cannot find file \"" + file.string() + "\"");
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > maxBytes)
        throw DocumentError(kTooLarge);
    // A large card (pictures inside) takes a while to unpack before its texts need the font
    // configuration: it is read meanwhile. A small one would only wait for the helper.
    if (size >= kFontWarmupBytes)
        prepareFontLookup();
    std::vector<std::uint8_t> bytes(size);
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(size)))
        throw DocumentError("Cannot read file \"" + file.string() + "\"");
    bool loaded = false;
    try {
        document.loadFromBytes(bytes);
        loaded = true;
    } catch (const std::exception &) {
        // Not a bare container: the current form, wrapped in zlib.
    }
    if (!loaded)
        document.loadFromBytes(inflateVlx(bytes, maxBytes));
    // A card has a front and a back; a file with fewer pages gets the missing ones, so
    // everything that reads the back side finds one. They are not a change of the user's.
    if (document.pageCount() < 2) {
        while (document.pageCount() < 2)
            document.addPage();
        document.setDocumentModified(false);
    }
}

} // namespace vellora
