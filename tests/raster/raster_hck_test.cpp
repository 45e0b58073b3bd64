/*
 * Pins down the HCK format from both sides: bytes written by HckImage are compared with hand-built
 * ones, and hand-built files are read back through it. A file is a 24-byte header followed by the
 * picture data, either compressed behind two length fields or as plain planes, one after the
 * other. The helpers header, u32 and rawFile build such files, so layouts, page counts and damage
 * that the writer does not produce can be tested too. Failures are recognised by their message,
 * for which expectMessage is the common path.
 */
#include "raster/hck_image.h"
#include "raster/image_filer.h"
#include "raster/raster_error.h"
#include "raster/raster_io.h"

#include "support/raster_pictures.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

using test::decodeWith;
using test::encodeWith;

// Offsets in the result: magic at 0, width at 4, height at 8, page count at 12, the six bytes of
// bits at 16 and two zero bytes at 22, 24 bytes in all. The bits are the depths of the alpha, red,
// green, blue and grey planes, where 0 means no such plane, and then the compression code: 0 for
// plain planes, 1 for what the writer produces.
std::string header(std::uint32_t w, std::uint32_t h, std::int32_t pages, std::array<std::uint8_t, 6> bits)
{
    std::vector<std::uint8_t> out{'H', 'C', 'K', 0};
    putU32(out, w);
    putU32(out, h);
    putU32(out, std::uint32_t(pages));
    out.insert(out.end(), bits.begin(), bits.end());
    out.push_back(0);
    out.push_back(0);
    return std::string(out.begin(), out.end());
}

std::string u32(std::uint32_t v)
{
    std::vector<std::uint8_t> out;
    putU32(out, v);
    return std::string(out.begin(), out.end());
}

TEST(RasterHck, HeaderOfATwoByOnePicture)
{
    Bitmap32 b(2, 1);
    b.setPixel(0, 0, 0x80112233u);
    b.setPixel(1, 0, 0xFF445566u);
    HckImage hck;
    const std::string bytes = encodeWith(hck, b);
    const std::string expected = header(2, 1, 1, {8, 8, 8, 8, 0, 1});
    // The header takes 24 bytes and the two length fields 4 each. The test must stop here on a
    // shorter file, or the read at offset 28 below would run past the end.
    ASSERT_GT(bytes.size(), 32u);
    EXPECT_EQ(bytes.substr(0, 24), expected);
    EXPECT_EQ(bytes.substr(24, 4), u32(8)); // 4 × width × height
    // The second length counts the compressed bytes, and the block must reach exactly to the end
    // of the file.
    const std::uint32_t blockLength = getU32(reinterpret_cast<const std::uint8_t *>(bytes.data()) + 28);
    EXPECT_EQ(bytes.size(), 32u + blockLength);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), hck.header().begin()));

    HckImage reader;
    EXPECT_TRUE(test::samePixels(decodeWith(reader, bytes), b));
}

TEST(RasterHck, RoundTripsRandomFlatAndPhotoLikePictures)
{
    Bitmap32 flat(50, 40);
    flat.clear(0x7F00FF00u);
    for (const Bitmap32 &b : {test::randomBitmap(33, 17, 2), flat, test::photoLike(257, 129, 4, true)}) {
        HckImage hck;
        const std::string bytes = encodeWith(hck, b);
        HckImage reader;
        const Bitmap32 back = decodeWith(reader, bytes);
        EXPECT_TRUE(test::samePixels(back, b));
        EXPECT_EQ(reader.width(), b.width());
        EXPECT_EQ(reader.pageCount(), 1);
    }
}

TEST(RasterHck, EmptyPictureIsTheHeaderAloneAndLeavesTheBitmapUntouched)
{
    HckImage hck;
    const std::string bytes = encodeWith(hck, Bitmap32());
    // Not even the two length fields follow the header when there are no pixels.
    EXPECT_EQ(bytes, header(0, 0, 1, {8, 8, 8, 8, 0, 1}));
    Bitmap32 target(3, 2);
    target.clear(0x12345678u);
    std::istringstream in(bytes);
    HckImage reader;
    reader.readStream(&in, target, 0, {});
    EXPECT_EQ(target.width(), 3);
    EXPECT_EQ(target.pixel(2, 1), 0x12345678u);
}

// An uncompressed file of w × h whose planes come from pixel(x, y): large pictures
// are built quickly this way.
template <typename F>
std::string rawFile(std::uint32_t w, std::uint32_t h, F pixel)
{
    std::string file = header(w, h, 1, {8, 8, 8, 8, 0, 0});
    // One plane has n bytes. For 8000 × 6000 that is 48,000,000, so the file has 192,000,024
    // bytes.
    const std::size_t n = std::size_t(w) * h;
    file.resize(24 + 4 * n);
    // Taken after the resize, which may move the string's buffer.
    char *planes = file.data() + 24;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const Color32 c = pixel(x, y);
            const std::size_t i = std::size_t(y) * w + x;
            // Pixel i has its byte at offset i of each plane, and the planes follow in the order
            // alpha, red, green, blue. In a 2 × 1 picture, pixel 1 owns bytes 1, 3, 5 and 7.
            planes[i] = char(c >> 24);
            planes[n + i] = char(c >> 16);
            planes[2 * n + i] = char(c >> 8);
            planes[3 * n + i] = char(c);
        }
    return file;
}

TEST(RasterHck, LargePictureIsReducedByAveragingToTheMaximum)
{
    // 8000 × 6000 with 2 × 2 blocks of four different values.
    const std::string bytes = rawFile(8000, 6000, [](std::uint32_t x, std::uint32_t y) {
        // The second and third channels use x / 2 and y / 2, so they are equal within a block and
        // show which block a reduced pixel came from. Reduced x 1234 covers 2468 and 2469, and
        // both give 1234 % 256 = 210.
        return color32((x & 1) * 100 + (y & 1) * 50, x / 2 % 256, y / 2 % 256, 255 - ((x + y) & 1) * 3);
    });
    HckImage reader;
    const Bitmap32 small = decodeWith(reader, bytes, 0, {4000, 3000});
    ASSERT_EQ(small.width(), 4000);
    ASSERT_EQ(small.height(), 3000);
    // The reader reports the size stored in the file, not the reduced one.
    EXPECT_EQ(reader.width(), 8000);
    EXPECT_EQ(reader.height(), 6000);
    // Mean of 0, 100, 50, 150 is 75; alpha mean of 255, 252, 252, 255 truncates to 253.
    for (auto [x, y] : {std::pair{0, 0}, {1234, 2999}, {3999, 17}})
        EXPECT_EQ(small.pixel(x, y), color32(75, std::uint32_t(x % 256), std::uint32_t(y % 256), 253)) << x << "," << y;
}

TEST(RasterHck, PictureWithinTheMaximumIsReadAtFullSize)
{
    const std::string bytes = rawFile(4000, 4000, [](std::uint32_t x, std::uint32_t y) { return Color32(x * 7 + y); });
    HckImage reader;
    // A side equal to the maximum still counts as within it, so nothing is averaged.
    const Bitmap32 back = decodeWith(reader, bytes, 0, {4000, 4000});
    ASSERT_EQ(back.width(), 4000);
    EXPECT_EQ(back.height(), 4000);
    EXPECT_EQ(back.pixel(3999, 123), Color32(3999 * 7 + 123));
}

TEST(RasterHck, PlaneLayoutsOtherThanTheWrittenOne)
{
    // 3 × 3, uncompressed: 1-bit alpha and 8-bit grey; P = 9 × 2 bytes.
    const std::string planes = std::string("\xA8\x80", 2) + std::string("\x00\x10\x20\x30\x40\x50\x60\x70\x80", 9);
    // The planes take 2 + 9 = 11 bytes, and seven zeros fill them up to 18. Alpha bits run from
    // the highest bit down and go on across rows without padding: A8 is 10101000, so pixels 0, 2
    // and 4 are opaque, and pixel 3, the first of the second row, uses the fourth bit.
    std::string file = header(3, 3, 1, {1, 0, 0, 0, 8, 0}) + planes + std::string(7, '\0');
    HckImage reader;
    Bitmap32 b = decodeWith(reader, file);
    EXPECT_EQ(b.pixel(0, 0), 0xFF000000u); // bit set, grey 0
    EXPECT_EQ(b.pixel(1, 0), 0x00101010u); // bit clear, grey kept under alpha 0
    EXPECT_EQ(b.pixel(2, 0), 0xFF202020u);
    EXPECT_EQ(b.pixel(2, 2), 0xFF808080u); // ninth bit: first bit of the second byte
    // No alpha plane: opaque; 1-bit grey.
    file = header(2, 1, 1, {0, 0, 0, 0, 1, 0}) + std::string("\x80", 1) + std::string(1, '\0');
    b = decodeWith(reader, file);
    EXPECT_EQ(b.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(b.pixel(1, 0), 0xFF000000u);
}

TEST(RasterHck, PagesAreFoundByTheirLengths)
{
    const std::string page0 = std::string(4, '\x11');
    const std::string page1 = std::string(4, '\x22');
    // With more than one page, each page is preceded by its length; the single-page plain files
    // above have none. A 1 × 1 page is four bytes, one for each plane.
    const std::string file = header(1, 1, 2, {8, 8, 8, 8, 0, 0}) + u32(4) + page0 + u32(4) + page1;
    HckImage reader;
    EXPECT_EQ(decodeWith(reader, file, 1).pixel(0, 0), 0x22222222u);
    EXPECT_EQ(reader.pageCount(), 2);
    // Going back to page 0 with the same reader shows that no position is carried over from the
    // read before.
    EXPECT_EQ(decodeWith(reader, file, 0).pixel(0, 0), 0x11111111u);
    for (int page : {2, -1})
        EXPECT_THROW(
            {
                try {
                    decodeWith(reader, file, page);
                } catch (const RasterError &e) {
                    // The message is checked here and the error thrown on, so that EXPECT_THROW
                    // also notices when nothing is thrown.
                    EXPECT_STREQ(e.what(), "Requested non-existing page");
                    throw;
                }
            },
            RasterError);
    HckImage single;
    const std::string one = encodeWith(single, test::randomBitmap(2, 2, 1));
    EXPECT_THROW(decodeWith(single, one, 1), RasterError);
}

// Reading the file must fail with exactly this message. The explicit failure after decodeWith is
// needed because a successful read would otherwise pass unnoticed.
void expectMessage(const std::string &file, const char *message)
{
    HckImage reader;
    try {
        decodeWith(reader, file);
        ADD_FAILURE() << "no error for " << message;
    } catch (const RasterError &e) {
        EXPECT_STREQ(e.what(), message);
    }
}

TEST(RasterHck, DamageGivesTheFormatsMessages)
{
    HckImage writer;
    const std::string good = encodeWith(writer, test::photoLike(40, 30, 9, true));
    // Expanded length that does not match the header.
    std::string bad = good;
    bad[24] = char(bad[24] + 1);
    expectMessage(bad, "Unable to decompress");
    // Truncated block.
    expectMessage(good.substr(0, good.size() - 10), "Unable to decompress");
    // Unknown compression code.
    bad = good;
    // Offset 21 is the last of the six bit bytes, the compression code.
    bad[21] = 2;
    expectMessage(bad, "No suitable codec found");
    // Bit counts outside the allowed values.
    bad = good;
    // Offset 17 is the depth of the red plane. The files read successfully here use 0, 1 and 8.
    bad[17] = 4;
    expectMessage(bad, "Image file is corrupted");
    // Truncated header and uncompressed data.
    expectMessage(good.substr(0, 10), "Image file is corrupted");
    // Four planes of 4 × 4 pixels need 64 bytes, and only three are there.
    expectMessage(header(4, 4, 1, {8, 8, 8, 8, 0, 0}) + "abc", "Image file is corrupted");
    // Sizes beyond the pixel cap are refused before anything is allocated.
    expectMessage(header(0xFFFFFFFFu, 0xFFFFFFFFu, 1, {8, 8, 8, 8, 0, 1}) + u32(0) + u32(0), "Image is too large");
    // A page length running past the end.
    expectMessage(header(1, 1, 3, {8, 8, 8, 8, 0, 0}) + u32(0x7FFFFFFF), "Image file is corrupted");
}

TEST(RasterHck, WithoutAStreamFails)
{
    HckImage hck;
    Bitmap32 b(1, 1);
    EXPECT_THROW(hck.readStream(nullptr, b, 0, {}), RasterError);
    EXPECT_THROW(hck.writeStream(nullptr, b), RasterError);
}

TEST(RasterHck, CanReadLooksAtTheMagicAndKeepsThePosition)
{
    HckImage writer;
    std::istringstream good(encodeWith(writer, test::randomBitmap(2, 2, 3)));
    EXPECT_TRUE(kHckImageClass.canRead(&good));
    // The position is put back, so the same stream can be offered to the next format or read from
    // its start.
    EXPECT_EQ(good.tellg(), 0);
    // Three bytes only: the magic's fourth byte, a zero, is missing, as the literal's terminator
    // does not enter the stream.
    std::istringstream shortData("HCK");
    EXPECT_FALSE(kHckImageClass.canRead(&shortData));
    std::istringstream other(std::string(30, 'x'));
    EXPECT_FALSE(kHckImageClass.canRead(&other));
    EXPECT_FALSE(kHckImageClass.canRead(nullptr));
}

} // namespace
} // namespace vellora
