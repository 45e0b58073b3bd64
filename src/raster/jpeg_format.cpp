/*
 * Decodes JPEG data from memory into 32-bit pixels and compresses bitmaps back, with libjpeg
 * errors turned into RasterError. Reading runs in two steps on one Decoder: readHeader settles the
 * output size and colour space, the caller then sizes the bitmap, and decodeRows fills it. Writing
 * runs in one step on an Encoder, whose memory buffer goes to the stream once compression has
 * succeeded. Both structs carry the jump buffer and message text that the error callbacks write
 * to, so they must stay at one address while libjpeg holds pointers into them.
 */
#include "raster/jpeg_format.h"

#include "raster/raster_error.h"
#include "raster/raster_io.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

#include <jpeglib.h>

// libjpeg reports errors by calling error_exit, which must not return. We leave through
// longjmp, so every function below that calls into libjpeg after setjmp holds no object
// with a destructor: the C++ side owns the state (Decoder/Encoder) and destroys it
// after the jump has landed.

namespace vellora {

namespace {

constexpr long kJpegMemoryLimit = 1L << 30;
constexpr int kMaxScans = 1000; // beyond this a progressive file is an attack, not a picture

// The pub member must stay first: libjpeg hands back a pointer to it, and the callbacks cast that
// pointer to the whole struct to reach jump and message.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

struct ScanLimit {
    jpeg_progress_mgr pub;
};

void errorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Replaces the default handler, which prints to stderr. Warnings about damaged data therefore stay
// silent and decoding goes on.
void silentMessage(j_common_ptr) {}

// libjpeg calls this as its progress monitor while it works through the data. Its jump lands in
// whichever function set err->jump last, just like errorExit.
void limitScans(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
        auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "Too many scans in JPEG data");
        std::longjmp(err->jump, 1);
    }
}

void installErrors(jpeg_error_mgr *pub)
{
    jpeg_std_error(pub);
    pub->error_exit = errorExit;
    pub->output_message = silentMessage;
}

struct Decoder {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    ScanLimit progress{};
    bool created = false;
    bool cmyk = false;
    ~Decoder()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

// Reads the header and fixes the output size for the given reduction.
bool readHeader(Decoder *d, const std::uint8_t *data, std::size_t size, MaxSize maxSize)
{
    installErrors(&d->err.pub);
    d->cinfo.err = &d->err.pub;
    if (setjmp(d->err.jump))
        return false;
    // Set before the create call so that the destructor also cleans up when creation itself fails;
    // the zeroed cinfo makes destroying a half-built object harmless.
    d->created = true;
    jpeg_create_decompress(&d->cinfo);
    // The memory limit and the progress hook must follow jpeg_create_decompress, which allocates
    // mem and clears every other field except err and client_data.
    d->cinfo.mem->max_memory_to_use = kJpegMemoryLimit;
    d->progress.pub.progress_monitor = limitScans;
    d->cinfo.progress = &d->progress.pub;
    jpeg_mem_src(&d->cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d->cinfo, TRUE);
    d->cinfo.scale_num = 1;
    d->cinfo.scale_denom =
        unsigned(JpegFormat::scaleFor(int(std::min<JDIMENSION>(d->cinfo.image_width, INT32_MAX)),
                                      int(std::min<JDIMENSION>(d->cinfo.image_height, INT32_MAX)), maxSize));
    d->cinfo.dct_method = JDCT_ISLOW;
    d->cinfo.do_fancy_upsampling = TRUE;
    // libjpeg can turn YCCK into CMYK but not into RGB, so both kinds are fetched as CMYK and
    // converted in decodeRows. Everything else arrives in the bitmap's own byte order with alpha
    // set to 255.
    d->cmyk = d->cinfo.jpeg_color_space == JCS_CMYK || d->cinfo.jpeg_color_space == JCS_YCCK;
    d->cinfo.out_color_space = d->cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    // Fills output_width and output_height without decoding, so the caller can allocate first. It
    // depends on the scale and colour space set above.
    jpeg_calc_output_dimensions(&d->cinfo);
    return true;
}

// Decodes into width × height pixels; cmykRow holds one row of four-byte samples.
bool decodeRows(Decoder *d, Color32 *pixels, std::uint8_t *cmykRow)
{
    // The jump buffer has to be set again here: the one from readHeader refers to a stack frame
    // that has already returned.
    if (setjmp(d->err.jump))
        return false;
    jpeg_start_decompress(&d->cinfo);
    const JDIMENSION width = d->cinfo.output_width;
    while (d->cinfo.output_scanline < d->cinfo.output_height) {
        Color32 *dst = pixels + std::size_t(d->cinfo.output_scanline) * width;
        JSAMPROW row = d->cmyk ? cmykRow : reinterpret_cast<JSAMPROW>(dst);
        if (jpeg_read_scanlines(&d->cinfo, &row, 1) != 1)
            return false;
        if (d->cmyk) {
            // Adobe writes inverted CMYK; everyone else plain.
            const bool inverted = d->cinfo.saw_Adobe_marker;
            for (JDIMENSION x = 0; x < width; ++x) {
                std::uint32_t c = cmykRow[4 * x], m = cmykRow[4 * x + 1], y = cmykRow[4 * x + 2],
                              k = cmykRow[4 * x + 3];
                // From here on 255 means no ink, which is how the inverted form is already stored.
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    y = 255 - y;
                    k = 255 - k;
                }
                // Each channel is the paper left free by its ink, dimmed by black. Plain CMYK 0,
                // 255, 255, 0 becomes 255, 0, 0, 255 and so gives pure red.
                dst[x] = color32(c * k / 255, m * k / 255, y * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&d->cinfo);
    return true;
}

// jpeg_mem_dest allocates the buffer with malloc, hence free in the destructor. The final buffer
// and size are valid only after jpeg_finish_compress.
struct Encoder {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    bool created = false;
    ~Encoder()
    {
        if (created)
            jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
};

bool encode(Encoder *e, const Bitmap32 *bitmap, int quality, int density)
{
    installErrors(&e->err.pub);
    e->cinfo.err = &e->err.pub;
    if (setjmp(e->err.jump))
        return false;
    e->created = true;
    jpeg_create_compress(&e->cinfo);
    jpeg_mem_dest(&e->cinfo, &e->buffer, &e->size);
    e->cinfo.image_width = JDIMENSION(bitmap->width());
    e->cinfo.image_height = JDIMENSION(bitmap->height());
    e->cinfo.input_components = 4;
    // The fourth byte is skipped, not blended: a half-transparent pixel is stored with its plain
    // colour.
    e->cinfo.in_color_space = JCS_EXT_BGRX;
    // Needs in_color_space to be set, and resets quality and density, so it must come before both.
    jpeg_set_defaults(&e->cinfo);
    jpeg_set_quality(&e->cinfo, quality, TRUE);
    // The header field has 16 bits. Outside this range the defaults stay: unit 0 with a 1:1 ratio,
    // which states only the pixel shape.
    if (density > 0 && density <= 65535) {
        e->cinfo.density_unit = 1; // dots per inch
        e->cinfo.X_density = e->cinfo.Y_density = UINT16(density);
    }
    jpeg_start_compress(&e->cinfo, TRUE);
    while (e->cinfo.next_scanline < e->cinfo.image_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<Color32 *>(bitmap->scanLine(int(e->cinfo.next_scanline))));
        jpeg_write_scanlines(&e->cinfo, &row, 1);
    }
    jpeg_finish_compress(&e->cinfo);
    return true;
}

std::unique_ptr<Raster> createJpeg() { return std::make_unique<JpegFormat>(); }

} // namespace

const RasterClass kJpegFormatClass{"TdtpJpgFormat", &createJpeg, &canReadAnything};

JpegFormat::JpegFormat() : Raster(kJpegFormatClass) {}

// Picks the largest reduction that leaves both sides at least as long as the maximum, so any later
// scaling only shrinks. For 4000 × 3000 and a maximum of 1000 × 1000, 2 is accepted, but 4 would
// leave a height of 750, so the result is 2. A maximum without a positive width and height means
// full size.
int JpegFormat::scaleFor(int width, int height, MaxSize maxSize)
{
    if (maxSize.width <= 0 || maxSize.height <= 0)
        return 1;
    int s = 1;
    // The products are 64-bit because 2 * s * maxSize can exceed an int. The test s <= 4 lets the
    // last doubling reach 8 and no further.
    while (std::int64_t(width) >= 2 * std::int64_t(s) * maxSize.width &&
           std::int64_t(height) >= 2 * std::int64_t(s) * maxSize.height && s <= 4)
        s *= 2;
    return s;
}

// Reports the unscaled size, so the reduction chosen in readHeader has no influence. On failure
// width and height are left untouched.
bool JpegFormat::probeSize(const std::uint8_t *data, std::size_t size, int &width, int &height)
{
    Decoder decoder;
    if (!data || size == 0 || !readHeader(&decoder, data, size, {}))
        return false;
    width = int(std::min<JDIMENSION>(decoder.cinfo.image_width, INT32_MAX));
    height = int(std::min<JDIMENSION>(decoder.cinfo.image_height, INT32_MAX));
    return true;
}

void JpegFormat::readStream(std::istream *stream, Bitmap32 &bitmap, int page, MaxSize maxSize)
{
    if (!stream)
        throw RasterError(raster_msg::kStreamUnassigned);
    requireFirstPage(page);
    // libjpeg reads straight from this buffer without copying it, so it must outlive the decoder.
    const std::vector<std::uint8_t> data = readRemaining(*stream);
    Decoder decoder;
    if (!readHeader(&decoder, data.data(), data.size(), maxSize))
        throw RasterError(decoder.err.message);
    checkPictureSize(decoder.cinfo.image_width, decoder.cinfo.image_height);
    // These keep the full size of the picture, while the bitmap below gets the reduced one.
    m_width = int(decoder.cinfo.image_width);
    m_height = int(decoder.cinfo.image_height);
    bitmap.setSize(int(decoder.cinfo.output_width), int(decoder.cinfo.output_height));
    std::vector<std::uint8_t> cmykRow(decoder.cmyk ? std::size_t(decoder.cinfo.output_width) * 4 : 0);
    // A picture that breaks off while being decoded keeps what it received: damaged
    // photographs are still worth showing.
    decodeRows(&decoder, bitmap.bits(), cmykRow.data());
}

void JpegFormat::writeStream(std::ostream *stream, const Bitmap32 &bitmap)
{
    if (!stream)
        throw RasterError(raster_msg::kStreamUnassigned);
    Encoder encoder;
    // Compression finishes in memory first, so a failure here leaves the stream without a partial
    // picture.
    if (!encode(&encoder, &bitmap, m_quality, m_density))
        throw RasterError(encoder.err.message);
    stream->write(reinterpret_cast<const char *>(encoder.buffer), std::streamsize(encoder.size));
    if (!*stream)
        throw RasterError(raster_msg::kStreamWriteFailed);
}

} // namespace vellora
