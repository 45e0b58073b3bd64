/*
 * Reads and writes the HCK container: a fixed header, then colour planes that are stored plainly
 * or packed by the block codec. writeStream produces one layout only, a single compressed page
 * with 8-bit alpha, red, green and blue. readStream accepts more: several pages, missing planes,
 * 1-bit alpha or grey. It loads the whole input, finds the page, expands it and lets readPlanes
 * build the pixels according to m_header, so the header must be in place before that call.
 * Pictures above the size limit are then averaged down.
 */
#include "raster/hck_image.h"

#include "base/rounding.h"
#include "raster/block_codec.h"
#include "raster/box_reduce.h"
#include "raster/raster_error.h"
#include "raster/raster_io.h"

#include <cstring>
#include <istream>
#include <ostream>

namespace vellora {

namespace {

constexpr std::uint8_t kMagic[4] = {'H', 'C', 'K', 0};

// Byte offsets in the header. The five bit counts must stay adjacent and in this order, since the
// code loops from hoAlpha to hoGrey and indexes hoRed + channel. Counting on from 16 puts
// hoCompression at 21.
enum HeaderOffset {
    hoWidth = 4,
    hoHeight = 8,
    hoPages = 12,
    hoAlpha = 16,
    hoRed,
    hoGreen,
    hoBlue,
    hoGrey,
    hoCompression
};

bool hckCanRead(std::istream *data)
{
    // False for null tells ImageFiler::chooseReader that this format wants to look at the data
    // before it is accepted.
    if (!data)
        return false;
    data->clear();
    const std::streampos here = data->tellg();
    char header[HckImage::kHeaderSize];
    data->read(header, sizeof header);
    const bool whole = data->gcount() == std::streamsize(sizeof header);
    // A short read sets the fail state, in which seekg would do nothing, so it is cleared before
    // the position is restored.
    data->clear();
    data->seekg(here);
    // The magic compares as a zero-terminated text.
    return whole && std::strncmp(header, "HCK", 4) == 0;
}

std::unique_ptr<Raster> createHck() { return std::make_unique<HckImage>(); }

// A plane is absent (0), one byte per pixel (8) or, for alpha and grey only, one bit per pixel.
bool validBits(int bits, bool allowOne) { return bits == 0 || bits == 8 || (allowOne && bits == 1); }

} // namespace

const RasterClass kHckImageClass{"THckImage", &createHck, &hckCanRead};

HckImage::HckImage() : Raster(kHckImageClass) {}

void HckImage::writeStream(std::ostream *stream, const Bitmap32 &bitmap)
{
    if (!stream)
        throw RasterError(raster_msg::kStreamUnassigned);
    const std::uint32_t w = std::uint32_t(std::max(bitmap.width(), 0));
    const std::uint32_t h = std::uint32_t(std::max(bitmap.height(), 0));
    std::memcpy(m_header.data(), kMagic, 4);
    setU32(&m_header[hoWidth], w);
    setU32(&m_header[hoHeight], h);
    setU32(&m_header[hoPages], 1);
    m_header[hoAlpha] = m_header[hoRed] = m_header[hoGreen] = m_header[hoBlue] = 8;
    m_header[hoGrey] = 0;
    m_header[hoCompression] = 1;
    m_header[22] = m_header[23] = 0;
    stream->write(reinterpret_cast<const char *>(m_header.data()), kHeaderSize);
    // An empty bitmap is written as the header alone, which readStream recognises by an expanded
    // size of zero.
    if (!bitmap.isEmpty()) {
        std::vector<std::uint8_t> block;
        const std::size_t n = std::size_t(w) * h;
        try {
            std::vector<std::uint8_t> planes(n * 4);
            // Four consecutive planes of n bytes: with n = 4, alpha fills bytes 0 to 3 and red 4
            // to 7.
            std::uint8_t *a = planes.data(), *r = a + n, *g = r + n, *b = g + n;
            const Color32 *px = bitmap.bits();
            for (std::size_t i = 0; i < n; ++i) {
                const Color32 c = px[i];
                a[i] = std::uint8_t(c >> 24);
                r[i] = std::uint8_t(c >> 16);
                g[i] = std::uint8_t(c >> 8);
                b[i] = std::uint8_t(c);
            }
            block = compressBlock(planes.data(), planes.size());
        } catch (const std::exception &) {
            throw RasterError(raster_msg::kUnableToCompress);
        }
        // The expanded length and then the packed length precede the block, in the order in which
        // readStream takes them.
        std::vector<std::uint8_t> lengths;
        putU32(lengths, std::uint32_t(4 * n));
        putU32(lengths, std::uint32_t(block.size()));
        stream->write(reinterpret_cast<const char *>(lengths.data()), std::streamsize(lengths.size()));
        stream->write(reinterpret_cast<const char *>(block.data()), std::streamsize(block.size()));
    }
    if (!*stream)
        throw RasterError(raster_msg::kUnableToCompress);
}

// Codes 0 and 1 are handled in readStream, so any other code ends in this error.
std::vector<std::uint8_t> HckImage::expandOther(int, const std::uint8_t *, std::size_t, std::uint64_t)
{
    throw RasterError(raster_msg::kNoSuitableCodec);
}

void HckImage::readStream(std::istream *stream, Bitmap32 &bitmap, int page, MaxSize maxSize)
{
    if (!stream)
        throw RasterError(raster_msg::kStreamUnassigned);
    stream->clear();
    const std::streampos start = stream->tellg();
    // The rest of the stream is read in one go, and offsets in the reader are therefore relative
    // to start.
    readRemaining(*stream, m_file);
    ByteReader in(m_file.data(), m_file.size(), raster_msg::kImageCorrupted);
    std::memcpy(m_header.data(), in.take(kHeaderSize), kHeaderSize);
    const std::uint32_t w = getU32(&m_header[hoWidth]);
    const std::uint32_t h = getU32(&m_header[hoHeight]);
    const std::int32_t pages = std::int32_t(getU32(&m_header[hoPages]));
    const int compression = m_header[hoCompression];
    std::uint64_t bitSum = 0;
    for (int i = hoAlpha; i <= hoGrey; ++i)
        bitSum += m_header[i];
    // The bit counts are summed and rounded up to whole bytes per pixel. Four 8-bit planes give 4,
    // so 10 by 5 pixels need 200 bytes. Alpha 1 with three colour planes gives 25 bits, which also
    // counts as 4.
    const std::uint64_t expandedSize = std::uint64_t(w) * ((bitSum + 7) / 8) * h;
    // Leaves the stream just behind what was read.
    auto finish = [&] {
        stream->clear();
        stream->seekg(start + std::streamoff(in.position()));
    };
    // Nothing follows the header when a side is zero or no plane is present.
    if (expandedSize == 0) {
        m_width = int(std::min<std::uint32_t>(w, INT32_MAX));
        m_height = int(std::min<std::uint32_t>(h, INT32_MAX));
        finish();
        return;
    }
    checkPictureSize(w, h);
    m_width = int(w);
    m_height = int(h);
    if (!validBits(m_header[hoAlpha], true) || !validBits(m_header[hoRed], false) ||
        !validBits(m_header[hoGreen], false) || !validBits(m_header[hoBlue], false) ||
        !validBits(m_header[hoGrey], true))
        throw RasterError(raster_msg::kImageCorrupted);
    m_pageCount = pages > 1 ? pages : 1;

    // With several pages each one is preceded by its 32-bit length, so earlier pages are skipped
    // by their lengths. A single page has no such prefix and may extend to the end of the data.
    std::size_t pageEnd = in.size();
    if (pages > 1) {
        if (page < 0 || page >= pages)
            throw RasterError(raster_msg::kNonExistingPage);
        for (int i = 0; i < page; ++i)
            in.skip(in.u32());
        const std::uint32_t length = in.u32();
        in.require(length);
        pageEnd = in.position() + length;
    } else if (page != 0) {
        throw RasterError(raster_msg::kNonExistingPage);
    }
    // A reader of its own confines the decoding to this page, so that a wrong block length cannot
    // run into the next one.
    ByteReader pageData(in.data() + in.position(), pageEnd - in.position(), raster_msg::kImageCorrupted);

    std::vector<std::uint8_t> &planes = m_planes;
    const std::uint8_t *planeBytes = nullptr;
    if (compression == 0) {
        // Stored planes are used in place, so planeBytes points into m_file and that buffer must
        // stay unchanged until readPlanes is done.
        planeBytes = pageData.take(expandedSize);
    } else if (compression == 1) {
        // Whatever goes wrong in here, a truncated page included, is reported as a decompression
        // error.
        try {
            const std::uint32_t stated = pageData.u32();
            const std::uint32_t blockLength = pageData.u32();
            if (stated != expandedSize)
                throw RasterError(raster_msg::kUnableToDecompress);
            const std::uint8_t *block = pageData.take(blockLength);
            expandBlockInto(block, blockLength, std::size_t(expandedSize), planes);
            if (planes.size() != expandedSize)
                throw RasterError(raster_msg::kUnableToDecompress);
        } catch (const std::exception &) {
            throw RasterError(raster_msg::kUnableToDecompress);
        }
        planeBytes = planes.data();
    } else {
        planes = expandOther(compression, pageData.data() + pageData.position(), pageData.remaining(), expandedSize);
        if (planes.size() != expandedSize)
            throw RasterError(raster_msg::kUnableToDecompress);
        planeBytes = planes.data();
    }
    // pageData advanced independently, so its progress is added to in before finish uses that
    // position.
    in.seek(in.position() + pageData.position());
    finish();

    // One factor for both sides keeps the proportions: 8000 by 2000 within 4000 by 4000 gives
    // min(0.5, 2) = 0.5, hence 4000 by 1000. A factor of 1 or more would enlarge, and 0 means no
    // usable limit; both keep the full size.
    const float f = std::min(float(maxSize.width) / float(w), float(maxSize.height) / float(h));
    if (f <= 0 || f >= 1) {
        bitmap.setSize(int(w), int(h));
        readPlanes(planeBytes, std::size_t(expandedSize), bitmap);
        return;
    }
    Bitmap32 full{int(w), int(h)};
    readPlanes(planeBytes, std::size_t(expandedSize), full);
    // planeBytes points into one of these two buffers, so they may be emptied only after
    // readPlanes has run.
    planes = {};
    m_file = {};
    // A thin picture keeps at least one pixel: a height of 1 at factor 0.25 would otherwise round
    // to 0.
    const int rw = std::max(1, roundEven32(float(w) * f));
    const int rh = std::max(1, roundEven32(float(h) * f));
    bitmap.setSize(rw, rh);
    boxReduce(bitmap, bitmap.boundsRect(), full, full.boundsRect());
}

void HckImage::readPlanes(const std::uint8_t *planes, std::size_t size, Bitmap32 &bitmap) const
{
    const std::size_t n = std::size_t(bitmap.width()) * std::size_t(bitmap.height());
    const int alphaBits = m_header[hoAlpha], greyBits = m_header[hoGrey];
    ByteReader in(planes, size, raster_msg::kImageCorrupted);
    // One-bit planes are packed across the whole picture without row padding: 10 by 3 pixels take
    // (30 + 7) / 8 = 4 bytes.
    auto planeSize = [n](int bits) { return bits == 8 ? n : bits == 1 ? (n + 7) / 8 : 0; };
    // Checked here as well because readPlanes is public and can be called without readStream.
    if (!validBits(alphaBits, true) || !validBits(m_header[hoRed], false) || !validBits(m_header[hoGreen], false) ||
        !validBits(m_header[hoBlue], false) || !validBits(greyBits, true))
        throw RasterError(raster_msg::kImageCorrupted);
    Color32 *px = bitmap.bits();

    // The layout this program writes, in one pass.
    if (alphaBits == 8 && m_header[hoRed] == 8 && m_header[hoGreen] == 8 && m_header[hoBlue] == 8 && greyBits == 0) {
        const std::uint8_t *a = in.take(4 * std::uint64_t(n));
        const std::uint8_t *r = a + n, *g = r + n, *b = g + n;
        for (std::size_t i = 0; i < n; ++i)
            px[i] = (Color32(a[i]) << 24) | (Color32(r[i]) << 16) | (Color32(g[i]) << 8) | b[i];
        return;
    }

    // Alpha comes first and sets each pixel completely, leaving its colour bytes zero. The channel
    // loop relies on that, since it only ORs its values in.
    const std::uint8_t *alpha = in.take(planeSize(alphaBits));
    if (alphaBits == 0) {
        std::fill(px, px + n, kBlack32);
    } else if (alphaBits == 1) {
        for (std::size_t i = 0; i < n; ++i)
            px[i] = (alpha[i >> 3] & (0x80 >> (i & 7))) ? kBlack32 : 0;
    } else {
        for (std::size_t i = 0; i < n; ++i)
            px[i] = Color32(alpha[i]) << 24;
    }
    for (int channel = 0; channel < 3; ++channel) {
        // An absent channel takes no bytes from the data and stays zero.
        if (m_header[hoRed + channel] != 8)
            continue;
        const std::uint8_t *plane = in.take(n);
        // Shifts of 16, 8 and 0 for red, green and blue.
        const unsigned shift = unsigned(16 - 8 * channel);
        for (std::size_t i = 0; i < n; ++i)
            px[i] |= Color32(plane[i]) << shift;
    }
    // A grey plane replaces whatever colour was set and keeps the alpha. Multiplying by 0x010101
    // copies the byte into all three channels: 0x80 becomes 0x808080.
    if (greyBits == 1) {
        const std::uint8_t *plane = in.take(planeSize(1));
        for (std::size_t i = 0; i < n; ++i)
            px[i] = (px[i] & 0xFF000000u) | ((plane[i >> 3] & (0x80 >> (i & 7))) ? 0x00FFFFFFu : 0);
    } else if (greyBits == 8) {
        const std::uint8_t *plane = in.take(n);
        for (std::size_t i = 0; i < n; ++i)
            px[i] = (px[i] & 0xFF000000u) | Color32(plane[i]) * 0x010101u;
    }
}

} // namespace vellora
