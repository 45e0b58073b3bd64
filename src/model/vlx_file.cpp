#include "model/vlx_file.h"

#include "fonts/font_warmup.h"
#include "model/document.h"
#include "raster/jpeg_format.h"
#include "raster/raster_io.h"

#include <zlib.h>

#include <fstream>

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
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw DocumentError(kNotZlib);
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> chunk(1 << 16);
    // The input may be larger than one zlib call takes; it is fed in pieces.
    std::size_t fed = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0 && fed < bytes.size()) {
            const std::size_t n = std::min<std::size_t>(bytes.size() - fed, 1u << 30);
            z.next_in = const_cast<Bytef *>(bytes.data() + fed);
            z.avail_in = uInt(n);
            fed += n;
        }
        z.next_out = chunk.data();
        z.avail_out = uInt(chunk.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            throw DocumentError(kNotZlib);
        }
        const std::size_t produced = chunk.size() - z.avail_out;
        if (out.size() + produced > maxBytes) {
            inflateEnd(&z);
            throw DocumentError(kTooLarge);
        }
        out.insert(out.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(produced));
        if (rc == Z_OK && produced == 0 && z.avail_in == 0 && fed >= bytes.size()) {
            inflateEnd(&z); // the stream ends before its end mark
            throw DocumentError(kNotZlib);
        }
    }
    inflateEnd(&z);
    return out;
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
