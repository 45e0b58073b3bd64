/*
 * Checks the reading and writing of Windows bitmaps with tiny pictures whose bytes are spelled out
 * in the tests. bmpFile() assembles a file in memory, readBmp() decodes it with a new BmpFormat,
 * and pixelsOf() flattens the result, top row first, for comparison with a literal list of
 * colours. One test changes the format registration, which is shared state and has to be put back.
 * The last two tests read fixture files from disk.
 */
#include "raster/bmp_format.h"
#include "raster/image_filer.h"
#include "raster/raster_error.h"
#include "raster/raster_io.h"
#include "raster/raster_registry.h"

#include "support/files.h"
#include "support/raster_pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vellora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A bitmap file: BITMAPINFOHEADER, optional masks and palette, then the pixel data.
std::string bmpFile(int w, int h, int bpp, std::uint32_t compression, const Bytes &palette, const Bytes &pixels,
                    const Bytes &masks = {})
{
    // The fields are written in file order: 14 bytes of file header, then the 40 of
    // BITMAPINFOHEADER, which together give the 54 below. With a 16-byte palette and no masks the
    // pixels start at 70.
    Bytes out{'B', 'M'};
    const std::uint32_t offset = 54 + std::uint32_t(masks.size() + palette.size());
    putU32(out, offset + std::uint32_t(pixels.size()));
    putU32(out, 0);
    putU32(out, offset);
    putU32(out, 40);
    // A negative width or height wraps to its two's complement, the form in which the signed
    // header field stores it: -2 becomes 0xFFFFFFFE.
    putU32(out, std::uint32_t(w));
    putU32(out, std::uint32_t(h));
    putU32(out, 1u | (std::uint32_t(bpp) << 16));
    putU32(out, compression);
    putU32(out, std::uint32_t(pixels.size()));
    putU32(out, 2835);
    putU32(out, 2835);
    // Number of palette entries at four bytes each, 16 / 4 = 4 for kPalette. A zero stands for the
    // full palette of the depth, 256 entries at 8 bits.
    putU32(out, std::uint32_t(palette.size() / 4));
    putU32(out, 0);
    out.insert(out.end(), masks.begin(), masks.end());
    out.insert(out.end(), palette.begin(), palette.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return std::string(out.begin(), out.end());
}

// Palette of 0: red, 1: green, 2: blue, 3: white (B, G, R, 0 each).
const Bytes kPalette{0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
constexpr Color32 R = 0xFFFF0000u, G = 0xFF00FF00u, Bl = 0xFF0000FFu, W = 0xFFFFFFFFu;

Bitmap32 readBmp(const std::string &bytes, std::uint16_t flags = 0x000F)
{
    BmpFormat bmp;
    bmp.setFlags(flags);
    return test::decodeWith(bmp, bytes);
}

// Relies on bits() being one unbroken block of width × height pixels, without padding between
// rows.
std::vector<Color32> pixelsOf(const Bitmap32 &b)
{
    return std::vector<Color32>(b.bits(), b.bits() + b.width() * b.height());
}

TEST(RasterBmp, EveryDepthAndCompression)
{
    // 3 × 2 pictures; the file stores the bottom row first. Expected rows top-down.
    const std::vector<Color32> expected{R, G, Bl, W, R, G};
    // The first stored row is W R G, the second R G Bl. Uncompressed rows are padded to four
    // bytes: at 4 bits, 0x30 0x10 holds the indexes 3, 0, 1 and two filler bytes follow. In RLE8
    // the pairs 1,3 1,0 1,1 are runs of one pixel, 0,0 ends the row, 0,3 introduces three literal
    // indexes plus a padding byte, and 0,1 ends the picture. The 7 in the 32-bit pixels must not
    // reach the result, as the expected colours are opaque.
    const struct {
        const char *name;
        std::string file;
    } cases[] = {
        {"4 bit", bmpFile(3, 2, 4, 0, kPalette, Bytes{0x30, 0x10, 0, 0, 0x01, 0x20, 0, 0})},
        {"8 bit", bmpFile(3, 2, 8, 0, kPalette, Bytes{3, 0, 1, 0, 0, 1, 2, 0})},
        {"RLE8", bmpFile(3, 2, 8, 1, kPalette, Bytes{1, 3, 1, 0, 1, 1, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1})},
        {"RLE4", bmpFile(3, 2, 4, 2, kPalette, Bytes{0, 3, 0x30, 0x10, 0, 0, 0, 3, 0x01, 0x20, 0, 1})},
        {"16 bit 555",
         bmpFile(3, 2, 16, 0, {},
                 Bytes{0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03, 0, 0, 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0, 0})},
        {"16 bit 565 fields",
         bmpFile(3, 2, 16, 3, {},
                 Bytes{0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07, 0, 0, 0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0, 0},
                 Bytes{0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0})},
        {"24 bit", bmpFile(3, 2, 24, 0, {}, Bytes{255, 255, 255, 0, 0,   255, 0,   255, 0, 0, 0, 0,
                                                  0,   0,   255, 0, 255, 0,   255, 0,   0, 0, 0, 0})},
        {"32 bit", bmpFile(3, 2, 32, 0, {}, Bytes{255, 255, 255, 7, 0, 0,   255, 7, 0,   255, 0, 7,
                                                  0,   0,   255, 7, 0, 255, 0,   7, 255, 0,   0, 7})},
        {"32 bit fields", bmpFile(3, 2, 32, 3, {}, Bytes{255, 255, 255, 0, 255, 0,   0, 0, 0, 255, 0,   0,
                                                         255, 0,   0,   0, 0,   255, 0, 0, 0, 0,   255, 0},
                                  Bytes{255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0})},
    };
    for (const auto &c : cases) {
        try {
            const Bitmap32 b = readBmp(c.file);
            ASSERT_EQ(b.width(), 3) << c.name;
            ASSERT_EQ(b.height(), 2) << c.name;
            EXPECT_EQ(pixelsOf(b), expected) << c.name;
        } catch (const RasterError &e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

TEST(RasterBmp, OneBitAndRunsOfTwoColours)
{
    // Palette red, white; bottom row W R R, top row R W R.
    const Bytes two{0, 0, 255, 0, 255, 255, 255, 0};
    EXPECT_EQ(pixelsOf(readBmp(bmpFile(3, 2, 1, 0, two, Bytes{0x80, 0, 0, 0, 0x40, 0, 0, 0}))),
              (std::vector<Color32>{R, W, R, W, R, R}));
    // An RLE4 run alternates the two nibbles of its byte; a delta skips pixels (black).
    EXPECT_EQ(pixelsOf(readBmp(bmpFile(3, 2, 4, 2, kPalette, Bytes{3, 0x30, 0, 0, 0, 2, 1, 0, 2, 0x22, 0, 1}))),
              (std::vector<Color32>{kBlack32, Bl, Bl, W, R, W}));
}

TEST(RasterBmp, TopDownRowsAndCoreHeader)
{
    // Negative height: the first row stored is the top row.
    const Bitmap32 top = readBmp(bmpFile(3, -2, 8, 0, kPalette, Bytes{0, 1, 2, 0, 3, 0, 1, 0}));
    EXPECT_EQ(pixelsOf(top), (std::vector<Color32>{R, G, Bl, W, R, G}));
    // The 12-byte core header with three-byte palette entries.
    Bytes core{'B', 'M'};
    putU32(core, 0);
    putU32(core, 0);
    // Pixel offset: 14 bytes of file header, 12 of core header and two palette entries of three
    // bytes, 32 in total.
    putU32(core, 14 + 12 + 6);
    putU32(core, 12);
    core.insert(core.end(), {2, 0, 1, 0, 1, 0, 1, 0});
    core.insert(core.end(), {0, 0, 255, 255, 0, 0}); // red, blue
    core.insert(core.end(), {0x40, 0, 0, 0});
    const Bitmap32 b = readBmp(std::string(core.begin(), core.end()));
    EXPECT_EQ(pixelsOf(b), (std::vector<Color32>{R, Bl}));
}

TEST(RasterBmp, BottomLeftColourBecomesTransparentWithTheFlag)
{
    // The flags 0x004F and 0x000F differ in the bit 0x0040 alone. With it set, the white pixel
    // becomes 0, so its colour is cleared along with its alpha.
    const std::string file = bmpFile(3, 2, 8, 0, kPalette, Bytes{3, 0, 1, 0, 0, 1, 2, 0});
    // Bottom-left is white (index 3 of the first stored row).
    EXPECT_EQ(pixelsOf(readBmp(file, 0x004F)), (std::vector<Color32>{R, G, Bl, 0, R, G}));
    // After the main window's registration the filer applies it to every bitmap.
    registerRasterFormat(kBmpFormatClass, "Windows Bitmap", ".bmp;.dib;", 0x004F);
    Bitmap32 b;
    std::istringstream in(file);
    loadBitmapFromStream(in, ".bmp", b);
    // The registration outlives this test, so the flags go back to 0x000F before another test
    // loads a bitmap through the filer.
    registerRasterFormat(kBmpFormatClass, "Windows Bitmap", ".bmp;.dib;", 0x000F);
    EXPECT_EQ(b.pixel(0, 1), 0u);
    EXPECT_EQ(b.pixel(1, 1), R);
}

TEST(RasterBmp, WriterRoundTripsOpaqueColours)
{
    const Bitmap32 picture = test::photoLike(37, 11, 8);
    BmpFormat bmp;
    const std::string bytes = test::encodeWith(bmp, picture);
    // A row takes 37 × 3 = 111 bytes plus one of padding. The 54 covers just the two headers, so
    // no palette is written.
    EXPECT_EQ(bytes.size(), 54u + 112u * 11u); // rows padded to four bytes
    EXPECT_TRUE(test::samePixels(test::decodeWith(bmp, bytes), picture));
    EXPECT_THROW(test::decodeWith(bmp, bytes, 1), RasterError);
}

TEST(RasterBmp, HostileHeadersAreRefused)
{
    // Several cases supply 24 zero bytes because two rows of 3 × 3 bytes, padded to 12, need
    // exactly that, so the refusal must come from the header field. "short rows" has 20 of them.
    // "RLE running out" announces five literal indexes and brings two.
    const struct {
        const char *name;
        std::string file;
    } cases[] = {
        {"huge", bmpFile(100000, 100000, 24, 0, {}, Bytes(16, 0))},
        {"negative width", bmpFile(-3, 2, 24, 0, {}, Bytes(24, 0))},
        {"short rows", bmpFile(3, 2, 24, 0, {}, Bytes(20, 0))},
        {"rle8 at 24 bits", bmpFile(3, 2, 24, 1, {}, Bytes(24, 0))},
        {"top-down RLE", bmpFile(3, -2, 8, 1, kPalette, Bytes{0, 1})},
        {"RLE running out", bmpFile(3, 2, 8, 1, kPalette, Bytes{0, 5, 1, 2})},
        {"depth 7", bmpFile(3, 2, 7, 0, {}, Bytes(24, 0))},
        {"JPEG inside", bmpFile(3, 2, 24, 4, {}, Bytes(24, 0))},
        {"not BM", "XM" + bmpFile(3, 2, 24, 0, {}, Bytes(24, 0)).substr(2)},
    };
    for (const auto &c : cases)
        EXPECT_THROW(readBmp(c.file), RasterError) << c.name;
}

} // namespace
} // namespace vellora

namespace vellora {
namespace {

TEST(RasterBmp, FixtureFilesShowTheSamePicture)
{
    const std::vector<Color32> expected{R, G, Bl, W, R, G};
    int seen = 0;
    for (const auto &entry : std::filesystem::directory_iterator(test::fixturePath(""))) {
        if (entry.path().extension() != ".bmp")
            continue;
        const Bitmap32 b = readBmp(test::readFileText(entry.path()));
        if (entry.path().filename() == "core.bmp")
            EXPECT_EQ(pixelsOf(b), (std::vector<Color32>{R, Bl}));
        else
            EXPECT_EQ(pixelsOf(b), expected) << entry.path();
        ++seen;
    }
    // With no bitmaps found, the loop would pass without checking anything. Adding or removing a
    // .bmp fixture means changing this count.
    EXPECT_EQ(seen, 10);
}

TEST(RasterBmp, HckFixtureOfTheSamePicture)
{
    std::ifstream in(test::fixturePath("block.hck"), std::ios::binary);
    Bitmap32 b;
    loadBitmapFromStream(in, ".hck", b);
    EXPECT_EQ(pixelsOf(b), (std::vector<Color32>{R, G, Bl, W, R, G}));
}

} // namespace
} // namespace vellora
