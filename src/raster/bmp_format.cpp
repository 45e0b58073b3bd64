/*
 * Turns Windows bitmap data into 32-bit pictures and writes pictures back as 24-bit bitmaps.
 * Reading loads the rest of the stream, parses the headers into a BmpInfo, rejects unusable
 * combinations, reads the palette and checks the data length before the bitmap is sized; then a
 * run-length or a plain row decoder fills it. A single reader walks through headers, masks and
 * palette, so each step must consume exactly its own bytes for the next to start in the right
 * place. The pixel data is found through the offset in the file header instead.
 */
#include "raster/bmp_format.h"

#include "raster/raster_error.h"
#include "raster/raster_io.h"

#include <algorithm>
#include <array>
#include <bit>
#include <istream>
#include <ostream>

namespace vellora {

namespace {

// The numbers are those stored in the header's compression field, so they cannot be renumbered.
enum BmpCompression : std::uint32_t { biRgb = 0, biRle8 = 1, biRle4 = 2, biBitfields = 3, biAlphaBitfields = 6 };

std::unique_ptr<Raster> createBmp() { return std::make_unique<BmpFormat>(); }

[[noreturn]] void invalid() { throw RasterError(raster_msg::kInvalidBitmap); }

// One colour channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(std::uint32_t m) : mask(m)
    {
        // A zero mask must stop here: its trailing zero count is 32, and shifting a 32-bit value
        // by that much is undefined. Such a channel reads as 0.
        if (!m)
            return;
        shift = std::countr_zero(m);
        bits = std::min(std::popcount(m), 16);
    }
    // Wide channels drop their low bits, narrow ones are stretched so that the largest value
    // becomes 255. With mask 0x7C00, pixel 0x4000 gives 16, and 16 * 255 / 31 = 131; a 10-bit
    // value of 512 gives 512 >> 2 = 128.
    std::uint32_t operator()(std::uint32_t pixel) const
    {
        if (!mask)
            return 0;
        std::uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8)
            return (v >> (bits - 8)) & 0xFF;
        v &= (1u << bits) - 1;
        return v * 255 / ((1u << bits) - 1);
    }
};

// Header facts that the two pixel decoders need, brought to one form for the old and the newer
// header layouts.
struct BmpInfo {
    std::int64_t width = 0;
    std::int64_t height = 0; // positive; topDown tells the row order
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = biRgb;
    std::uint32_t masks[3] = {0, 0, 0};
    std::array<Color32, 256> palette{};
};

// Reads the colour table at the reader's current position, which must be just past the header and
// any masks. bitCount must have been validated, as it is used as a shift count. Depths above 8
// bits consume nothing here.
void readPalette(ByteReader &in, BmpInfo &info, std::uint32_t colorsUsed, int entrySize)
{
    // All 256 entries are set, so an index beyond a short table gives black.
    info.palette.fill(kBlack32);
    if (info.bitCount > 8)
        return;
    // A count of 0 stands for a full table, and larger counts are cut to what the depth can
    // address: a 4-bit picture that states 300 colours reads 16 entries.
    std::uint32_t entries = colorsUsed ? colorsUsed : (1u << info.bitCount);
    entries = std::min<std::uint32_t>(entries, 1u << info.bitCount);
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::uint8_t *e = in.take(std::uint64_t(entrySize));
        // Entries are stored blue, green, red. The fourth byte of the longer form is ignored.
        info.palette[i] = color32(e[2], e[1], e[0]);
    }
}

// Interprets pairs of bytes. A nonzero first byte repeats the second; a zero makes the second a
// command: 0 ends the row, 1 ends the picture, 2 moves the position, and 3 or more announces that
// many literal pixels.
void decodeRle(const std::uint8_t *data, std::size_t size, const BmpInfo &info, Bitmap32 &bitmap)
{
    const std::int64_t w = info.width, h = info.height;
    // Moves and early row ends leave pixels unwritten, so the background has to be set first.
    bitmap.clear(kBlack32);
    ByteReader in(data, size, raster_msg::kInvalidBitmap);
    const bool four = info.compression == biRle4;
    std::int64_t x = 0, y = 0;
    // Pixels outside the picture are dropped, but x still advances. A row that is too long
    // therefore does not spill into the next; only a row end or a move changes y. Row 0 of the
    // data is the bottom line.
    auto put = [&](std::uint32_t index) {
        if (x < w && y < h)
            bitmap.scanLine(int(h - 1 - y))[x] = info.palette[index & 0xFF];
        ++x;
    };
    while (y < h) {
        if (in.remaining() < 2) {
            // A missing end marker is tolerated only once every row has been seen.
            if (y >= h - 1 && in.remaining() == 0)
                break;
            invalid();
        }
        const std::uint8_t count = in.u8();
        const std::uint8_t value = in.u8();
        if (count > 0) {
            // In 4-bit data the two halves of the byte alternate, high half first: count 5 with
            // value 0x12 gives the indexes 1, 2, 1, 2, 1.
            for (int i = 0; i < count; ++i)
                put(four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            x += in.u8();
            y += in.u8();
        } else {
            // Literal runs are padded to an even number of bytes. Five 4-bit pixels need 3 bytes
            // and take up 4; the pad byte must be consumed or the following pairs would be read
            // out of step.
            const std::size_t bytes = four ? (std::size_t(value) + 1) / 2 : value;
            const std::uint8_t *run = in.take(bytes + (bytes & 1));
            for (int i = 0; i < value; ++i)
                put(four ? ((i & 1) ? run[i / 2] & 0x0F : run[i / 2] >> 4) : run[i]);
        }
    }
}

// Decodes uncompressed rows of any accepted depth. Alpha bits in the source are not used.
void decodeRows(const std::uint8_t *data, std::size_t size, const BmpInfo &info, Bitmap32 &bitmap)
{
    const std::int64_t w = info.width, h = info.height;
    // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits are 240 bits, and (240 + 31)
    // / 32 * 4 gives 32 bytes.
    const std::uint64_t stride = ((std::uint64_t(w) * std::uint64_t(info.bitCount) + 31) / 32) * 4;
    if (stride * std::uint64_t(h) > size)
        invalid();
    std::uint32_t masks[3] = {info.masks[0], info.masks[1], info.masks[2]};
    const bool fields = info.compression == biBitfields || info.compression == biAlphaBitfields;
    // Without bit fields a 16-bit pixel has five bits per channel, with the top bit unused. This
    // also overrides masks that a longer header carried.
    if (!fields && info.bitCount == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    for (std::int64_t row = 0; row < h; ++row) {
        const std::uint8_t *src = data + std::size_t(row) * stride;
        Color32 *dst = bitmap.scanLine(int(info.topDown ? row : h - 1 - row));
        switch (info.bitCount) {
        case 1:
        case 4:
        case 8: {
            const int bpp = info.bitCount;
            const int perByte = 8 / bpp;
            const std::uint32_t mask = (1u << bpp) - 1;
            for (std::int64_t x = 0; x < w; ++x) {
                // The leftmost pixel is in the highest bits: at 4 bits the shifts are 4 then 0, at
                // 1 bit they run from 7 down to 0.
                const int shift = 8 - bpp * (int(x % perByte) + 1);
                dst[x] = info.palette[(src[x / perByte] >> shift) & mask];
            }
            break;
        }
        case 16:
            for (std::int64_t x = 0; x < w; ++x) {
                const std::uint32_t p = std::uint32_t(src[2 * x] | (src[2 * x + 1] << 8));
                dst[x] = color32(red(p), green(p), blue(p));
            }
            break;
        case 24:
            for (std::int64_t x = 0; x < w; ++x)
                dst[x] = color32(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
            break;
        case 32:
            if (!fields) {
                for (std::int64_t x = 0; x < w; ++x)
                    dst[x] = color32(src[4 * x + 2], src[4 * x + 1], src[4 * x]);
            } else {
                for (std::int64_t x = 0; x < w; ++x) {
                    const std::uint32_t p = getU32(src + 4 * x);
                    dst[x] = color32(red(p), green(p), blue(p));
                }
            }
            break;
        default:
            invalid();
        }
    }
}

} // namespace

const RasterClass kBmpFormatClass{"TdtpBmpFormat", &createBmp, &canReadAnything};

BmpFormat::BmpFormat() : Raster(kBmpFormatClass) {}

// Fills bitmap only after the header, the depth and compression pair, the dimensions and the data
// offset have passed their checks.
void BmpFormat::decode(const std::uint8_t *data, std::size_t size, Bitmap32 &bitmap)
{
    ByteReader in(data, size, raster_msg::kInvalidBitmap);
    if (in.u8() != 'B' || in.u8() != 'M')
        invalid();
    in.skip(8); // file size and reserved words, which writers fill carelessly
    const std::uint32_t bitsOffset = in.u32();
    const std::uint32_t headerSize = in.u32();
    BmpInfo info;
    std::uint32_t colorsUsed = 0;
    int entrySize = 4;
    // The oldest header has unsigned 16-bit dimensions, no compression field and three-byte
    // palette entries, so such pictures keep the defaults: uncompressed and bottom-up.
    if (headerSize == 12) {
        info.width = in.u16();
        info.height = in.u16();
        in.skip(2);
        info.bitCount = in.u16();
        entrySize = 3;
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124) {
        info.width = in.i32();
        const std::int32_t height = in.i32();
        in.skip(2);
        info.bitCount = in.u16();
        info.compression = in.u32();
        in.skip(12); // image size and resolution
        colorsUsed = in.u32();
        in.skip(4);
        // A negative height marks rows stored from the top down. The smallest 32-bit value is
        // refused because its positive counterpart does not fit an int, and the negation is done
        // in 64 bits.
        if (height < 0) {
            if (height == INT32_MIN)
                invalid();
            info.height = -std::int64_t(height);
            info.topDown = true;
        } else {
            info.height = height;
        }
        const bool fields = info.compression == biBitfields || info.compression == biAlphaBitfields;
        // Longer headers contain the three masks, and 40 + 12 = 52 bytes have been read after
        // them, so the skip lands on the palette. With a 40-byte header the masks follow it, and
        // only when bit fields are used, with a fourth for alpha in one variant.
        if (headerSize > 40) {
            for (std::uint32_t &m : info.masks)
                m = in.u32();
            in.skip(headerSize - 52);
        } else if (fields) {
            for (std::uint32_t &m : info.masks)
                m = in.u32();
            if (info.compression == biAlphaBitfields)
                in.skip(4);
        }
    } else {
        invalid();
    }

    const int bpp = info.bitCount;
    const bool validDepth = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    bool validCompression = false;
    switch (info.compression) {
    case biRgb:
        validCompression = true;
        break;
    case biRle8:
        // Top-down run-length pictures are refused; decodeRle places rows from the bottom up only.
        validCompression = bpp == 8 && !info.topDown;
        break;
    case biRle4:
        validCompression = bpp == 4 && !info.topDown;
        break;
    case biBitfields:
    case biAlphaBitfields:
        validCompression = bpp == 16 || bpp == 32;
        break;
    default:
        break;
    }
    // Must come before readPalette, which shifts by the depth, and before the dimensions are used
    // as unsigned numbers.
    if (!validDepth || !validCompression || info.width <= 0 || info.height <= 0)
        invalid();
    checkPictureSize(info.width, info.height);
    readPalette(in, info, colorsUsed, entrySize);
    // Keeps size - bitsOffset below from wrapping round to a huge length.
    if (bitsOffset > size)
        invalid();

    const bool rle = info.compression == biRle8 || info.compression == biRle4;
    // Uncompressed rows must all be there before the bitmap is allocated. Run-length
    // data cannot be bounded so: an end marker alone is a valid all-black picture.
    const std::uint64_t stride = ((std::uint64_t(info.width) * std::uint64_t(bpp) + 31) / 32) * 4;
    if (!rle && stride * std::uint64_t(info.height) > size - bitsOffset)
        invalid();
    bitmap.setSize(int(info.width), int(info.height));
    if (rle)
        decodeRle(data + bitsOffset, size - bitsOffset, info, bitmap);
    else
        decodeRows(data + bitsOffset, size - bitsOffset, info, bitmap);
}

// Reads from the stream's current position to its end. The file is decoded into a local picture,
// so a damaged one leaves the caller's bitmap unchanged.
void BmpFormat::readStream(std::istream *stream, Bitmap32 &bitmap, int page, MaxSize)
{
    if (!stream)
        throw RasterError(raster_msg::kStreamUnassigned);
    requireFirstPage(page);
    const std::vector<std::uint8_t> data = readRemaining(*stream);
    Bitmap32 picture;
    decode(data.data(), data.size(), picture);
    m_width = picture.width();
    m_height = picture.height();
    if ((flags() & rfBmpTransparentBottomLeft) && !picture.isEmpty()) {
        // The key is copied first, because the loop clears the corner pixel as well. All 32 bits
        // are compared.
        const Color32 key = picture.pixel(0, picture.height() - 1);
        Color32 *px = picture.bits();
        const std::size_t n = std::size_t(picture.width()) * std::size_t(picture.height());
        for (std::size_t i = 0; i < n; ++i)
            if (px[i] == key)
                px[i] = 0;
    }
    bitmap.setSize(picture.width(), picture.height());
    std::copy_n(picture.bits(), std::size_t(picture.width()) * std::size_t(picture.height()), bitmap.bits());
}

// Builds the complete file in memory and writes it in one call, so the stream's state is checked
// once at the end. Alpha is dropped.
void BmpFormat::writeStream(std::ostream *stream, const Bitmap32 &bitmap)
{
    if (!stream)
        throw RasterError(raster_msg::kStreamUnassigned);
    // Negative dimensions count as 0, which gives a file of headers only.
    const std::uint32_t w = std::uint32_t(std::max(bitmap.width(), 0));
    const std::uint32_t h = std::uint32_t(std::max(bitmap.height(), 0));
    // Rounds the row up to 4 bytes: 5 pixels take 15 bytes and are stored as 16.
    const std::uint32_t stride = (w * 3 + 3) & ~3u;
    const std::uint32_t imageSize = stride * h;
    std::vector<std::uint8_t> out;
    out.reserve(54 + std::size_t(imageSize));
    out.push_back('B');
    out.push_back('M');
    // The pixel data starts after 14 bytes of file header and 40 of picture header, hence 54 here
    // and as the data offset.
    putU32(out, 54 + imageSize);
    putU32(out, 0);
    putU32(out, 54);
    putU32(out, 40);
    putU32(out, w);
    putU32(out, h);
    putU32(out, 1 | (24u << 16)); // planes, bits per pixel
    putU32(out, biRgb);
    putU32(out, imageSize);
    putU32(out, 2835); // 72 dpi
    putU32(out, 2835);
    putU32(out, 0);
    putU32(out, 0);
    // The pad bytes at the end are never overwritten, so they stay 0 in each row.
    std::vector<std::uint8_t> row(stride, 0);
    // A positive height in the header promises bottom-up order, so the last line goes out first.
    // Testing before decrementing lets the unsigned counter stop cleanly at 0.
    for (std::uint32_t y = h; y-- > 0;) {
        const Color32 *src = bitmap.scanLine(int(y));
        for (std::uint32_t x = 0; x < w; ++x) {
            row[3 * x] = std::uint8_t(src[x]);
            row[3 * x + 1] = std::uint8_t(src[x] >> 8);
            row[3 * x + 2] = std::uint8_t(src[x] >> 16);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    stream->write(reinterpret_cast<const char *>(out.data()), std::streamsize(out.size()));
    if (!*stream)
        throw RasterError(raster_msg::kStreamWriteFailed);
}

} // namespace vellora
