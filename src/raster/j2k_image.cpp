/*
 * Reads and writes JPEG 2000 files through OpenJPEG, by file name and not by stream. Reading picks
 * the codec from the first bytes, checks the header before decoding and converts each sample to 8
 * bits. Writing makes a lossless JP2 with three components, going through a temporary file. Codec
 * objects free the library's handles on each way out, and the first error text the library reports
 * ends up in the exception. When the library is switched off at build time, both directions just
 * throw.
 */
#include "raster/j2k_image.h"

#include "raster/raster_error.h"
#include "raster/raster_io.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifndef VELLORA_WITH_OPENJPEG
// A build can define this as 0 to leave OpenJPEG out; isAvailable then returns false.
#define VELLORA_WITH_OPENJPEG 1
#endif

#if VELLORA_WITH_OPENJPEG
#include <openjpeg.h>
#endif

namespace vellora {

namespace {

std::unique_ptr<Raster> createJ2k() { return std::make_unique<J2kImage>(); }

#if VELLORA_WITH_OPENJPEG

struct Messages {
    std::string first;
};

void keepError(const char *message, void *user)
{
    auto *m = static_cast<Messages *>(user);
    // Only the first message is kept. Its trailing line breaks go because badData puts the text in
    // parentheses.
    if (m->first.empty() && message) {
        m->first = message;
        while (!m->first.empty() && (m->first.back() == '\n' || m->first.back() == '\r'))
            m->first.pop_back();
    }
}

void ignoreMessage(const char *, void *) {}

// Owns whichever handles are set. A handle destroyed by hand must be set to null, or the
// destructor frees it twice.
struct Codec {
    opj_codec_t *codec = nullptr;
    opj_stream_t *stream = nullptr;
    opj_image_t *image = nullptr;
    ~Codec()
    {
        if (image)
            opj_image_destroy(image);
        if (stream)
            opj_stream_destroy(stream);
        if (codec)
            opj_destroy_codec(codec);
    }
};

[[noreturn]] void badData(const Messages &messages)
{
    std::string text = raster_msg::kErrorInBitmapData;
    if (!messages.first.empty())
        text += " (" + messages.first + ")";
    throw RasterError(text);
}

// The codec a file needs, told by its first bytes.
bool codecFor(const std::string &fileName, OPJ_CODEC_FORMAT &format)
{
    static const std::uint8_t jp2[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    static const std::uint8_t j2k[4] = {0xFF, 0x4F, 0xFF, 0x51};
    std::uint8_t head[12] = {};
    std::ifstream in(fileName, std::ios::binary);
    in.read(reinterpret_cast<char *>(head), sizeof head);
    // The count is tested with each signature, so a file of 4 to 11 bytes can still match the
    // shorter one. format stays unset when false is returned.
    if (in.gcount() >= 12 && std::memcmp(head, jp2, 12) == 0)
        format = OPJ_CODEC_JP2;
    else if (in.gcount() >= 4 && std::memcmp(head, j2k, 4) == 0)
        format = OPJ_CODEC_J2K;
    else
        return false;
    return true;
}

// A component sample scaled to 8 bits.
inline std::uint32_t sample8(const opj_image_comp_t &c, std::int64_t v)
{
    // Signed samples are moved up by half the range: at 8 bits, -128 becomes 0 and 127 becomes
    // 255.
    if (c.sgnd)
        v += std::int64_t(1) << (c.prec - 1);
    v = std::clamp<std::int64_t>(v, 0, (std::int64_t(1) << c.prec) - 1);
    // Deeper samples lose their low bits, so 4095 at 12 bits becomes 255. Shallower ones are
    // stretched to the full range: 7 at 4 bits becomes 7 * 255 / 15 = 119.
    if (c.prec > 8)
        return std::uint32_t(v >> (c.prec - 8));
    if (c.prec < 8)
        return std::uint32_t(v * 255 / ((1 << c.prec) - 1));
    return std::uint32_t(v);
}

#endif

} // namespace

const RasterClass kJ2kImageClass{"TJ2KImage", &createJ2k, &canReadAnything};

J2kImage::J2kImage() : Raster(kJ2kImageClass) {}

bool J2kImage::isAvailable() { return VELLORA_WITH_OPENJPEG != 0; }

#if VELLORA_WITH_OPENJPEG

void J2kImage::readFile(const std::string &fileName, Bitmap32 &bitmap, int page, MaxSize)
{
    requireFirstPage(page);
    OPJ_CODEC_FORMAT format;
    {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(fileName, ec))
            throw RasterError(raster_msg::kUnableToOpenFile);
        m_byteCount = std::int64_t(std::filesystem::file_size(fileName, ec));
    }
    // The content decides, so a wrong extension does no harm and foreign data is refused before a
    // codec is created.
    if (!codecFor(fileName, format))
        throw RasterError(raster_msg::kErrorInBitmapData);
    Messages messages;
    Codec c;
    c.codec = opj_create_decompress(format);
    // Installed before setup, so that errors from the setup itself are caught too. messages must
    // outlive the codec's use.
    opj_set_error_handler(c.codec, keepError, &messages);
    opj_set_warning_handler(c.codec, ignoreMessage, nullptr);
    opj_set_info_handler(c.codec, ignoreMessage, nullptr);
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(c.codec, &params))
        badData(messages);
    // In strict mode a truncated file fails instead of giving a partly decoded picture.
    opj_decoder_set_strict_mode(c.codec, OPJ_TRUE);
    c.stream = opj_stream_create_default_file_stream(fileName.c_str(), OPJ_TRUE);
    if (!c.stream)
        throw RasterError(raster_msg::kUnableToOpenFile);
    if (!opj_read_header(c.stream, c.codec, &c.image) || !c.image)
        badData(messages);

    const opj_image_t &header = *c.image;
    // The bounds are unsigned, so the order is checked before subtracting. x0 = 10 and x1 = 110
    // give a width of 100.
    if (header.x1 <= header.x0 || header.y1 <= header.y0)
        badData(messages);
    const std::int64_t w = std::int64_t(header.x1) - header.x0, h = std::int64_t(header.y1) - header.y0;
    checkPictureSize(w, h);
    m_width = int(w);
    m_height = int(h);
    // Pictures of two components and of none are not pictures we can show: empty, no error.
    if (header.numcomps == 0 || header.numcomps == 2) {
        bitmap.setSize(0, 0);
        return;
    }
    // One component is grey; of three or more the first three are taken as red, green and blue and
    // the rest are ignored.
    const OPJ_UINT32 used = std::min<OPJ_UINT32>(header.numcomps, 3);
    // sample8 shifts by the precision, which must therefore lie between 1 and 31.
    for (OPJ_UINT32 k = 0; k < used; ++k)
        if (header.comps[k].prec < 1 || header.comps[k].prec > 31 || header.comps[k].dx == 0 || header.comps[k].dy == 0)
            badData(messages);
    if (!opj_decode(c.codec, c.stream, c.image) || !opj_end_decompress(c.codec, c.stream))
        badData(messages);

    const opj_image_t &image = *c.image;
    for (OPJ_UINT32 k = 0; k < used; ++k) {
        const opj_image_comp_t &comp = image.comps[k];
        // The sample data exists only after decoding. A zero side would turn the comp.w - 1 limit
        // below into an invalid index.
        if (!comp.data || comp.w == 0 || comp.h == 0)
            badData(messages);
    }
    bitmap.setSize(int(w), int(h));
    for (std::int64_t y = 0; y < h; ++y) {
        Color32 *dst = bitmap.scanLine(int(y));
        for (std::int64_t x = 0; x < w; ++x) {
            std::uint32_t v[3];
            for (OPJ_UINT32 k = 0; k < used; ++k) {
                const opj_image_comp_t &comp = image.comps[k];
                // Subsampled components are stretched over the picture.
                const std::int64_t cx = std::min<std::int64_t>(x * comp.w / w, comp.w - 1);
                const std::int64_t cy = std::min<std::int64_t>(y * comp.h / h, comp.h - 1);
                v[k] = sample8(comp, comp.data[cy * comp.w + cx]);
            }
            // used is 1 or 3 here, so v[1] and v[2] are read only when they were filled.
            dst[x] = used == 1 ? color32(v[0], v[0], v[0]) : color32(v[0], v[1], v[2]);
        }
    }
}

void J2kImage::writeFile(const std::string &fileName, const Bitmap32 &bitmap)
{
    if (bitmap.isEmpty())
        throw RasterError(raster_msg::kErrorInBitmapData);
    const int w = bitmap.width(), h = bitmap.height();
    opj_image_cmptparm_t parts[3];
    std::memset(parts, 0, sizeof parts);
    for (auto &p : parts) {
        // A step of 1 means no subsampling, so each component has w * h samples. Alpha is not
        // written.
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(w);
        p.h = OPJ_UINT32(h);
        p.prec = 8;
        p.sgnd = 0;
    }
    Messages messages;
    Codec c;
    c.image = opj_image_create(3, parts, OPJ_CLRSPC_SRGB);
    if (!c.image)
        throw RasterError(raster_msg::kErrorInBitmapData);
    c.image->x0 = c.image->y0 = 0;
    c.image->x1 = OPJ_UINT32(w);
    c.image->y1 = OPJ_UINT32(h);
    for (int y = 0; y < h; ++y) {
        const Color32 *src = bitmap.scanLine(y);
        // Computed as size_t because y * w can exceed the int range.
        const std::size_t row = std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x) {
            c.image->comps[0].data[row + std::size_t(x)] = OPJ_INT32(redOf(src[x]));
            c.image->comps[1].data[row + std::size_t(x)] = OPJ_INT32(greenOf(src[x]));
            c.image->comps[2].data[row + std::size_t(x)] = OPJ_INT32(blueOf(src[x]));
        }
    }
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    // Small pictures cannot carry the default number of resolution levels.
    int levels = 1;
    // Adds a level while the shorter side, halved that often, is still at least 1: a side of 5
    // gives 3 levels, 1 gives 1, and 32 or more gives the full 6.
    while (levels < 6 && (std::min(w, h) >> levels) > 0)
        ++levels;
    params.numresolution = levels;
    params.tcp_numlayers = 1;
    params.tcp_rates[0] = 0; // lossless
    params.cp_disto_alloc = 1;

    writeFileAtomically(fileName, [&](const std::string &temp) {
        // A second Codec holds the encoder and stream, while the image stays with c and is freed
        // once, after the writing is over.
        Codec out;
        out.codec = opj_create_compress(OPJ_CODEC_JP2);
        opj_set_error_handler(out.codec, keepError, &messages);
        opj_set_warning_handler(out.codec, ignoreMessage, nullptr);
        opj_set_info_handler(out.codec, ignoreMessage, nullptr);
        if (!opj_setup_encoder(out.codec, &params, c.image))
            badData(messages);
        out.stream = opj_stream_create_default_file_stream(temp.c_str(), OPJ_FALSE);
        if (!out.stream)
            throw RasterError(rasterMessage(raster_msg::kCannotWriteFile, fileName));
        // OpenJPEG requires start, encode and end in this order; the first failure skips the rest.
        if (!opj_start_compress(out.codec, c.image, out.stream) || !opj_encode(out.codec, out.stream) ||
            !opj_end_compress(out.codec, out.stream))
            badData(messages);
        // Must happen before the lambda returns, because the temporary file has to be complete by
        // then.
        opj_stream_destroy(out.stream); // flushes the file
        out.stream = nullptr;
    });
    std::error_code ec;
    m_byteCount = std::int64_t(std::filesystem::file_size(fileName, ec));
}

#else

void J2kImage::readFile(const std::string &, Bitmap32 &, int, MaxSize)
{
    throw RasterError(raster_msg::kLibraryNotLoaded);
}

void J2kImage::writeFile(const std::string &, const Bitmap32 &) { throw RasterError(raster_msg::kLibraryNotLoaded); }

#endif

} // namespace vellora
