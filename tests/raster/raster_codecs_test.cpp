/*
 * Exercises the PNG, JPEG, GIF, TIFF and JPEG 2000 formats by encoding pictures, decoding the
 * bytes and comparing. Lossless round trips must give back the same pixels, while JPEG and
 * dithered GIF are held to a tolerance. The TIFF pages and the J2K files with chosen component
 * counts are written with libtiff and OpenJPEG directly, so those readers meet files that the
 * program's own writers did not make. Damaged input has to end in RasterError, except that a JPEG
 * broken off in its scan still gives a picture.
 */
#include "gfx/cpu_features.h"
#include "raster/gif_format.h"
#include "raster/image_filer.h"
#include "raster/j2k_image.h"
#include "raster/jpeg_format.h"
#include "raster/png_format.h"
#include "raster/raster_error.h"
#include "raster/tiff_image.h"

#include "support/files.h"
#include "support/raster_pictures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <openjpeg.h>
#include <tiffio.h>

namespace vellora {
namespace {

TEST(RasterPng, RoundTripsAlphaExactly)
{
    const Bitmap32 picture = test::photoLike(61, 29, 3, true);
    PngFormat png;
    const std::string bytes = test::encodeWith(png, picture);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    EXPECT_TRUE(test::samePixels(test::decodeWith(png, bytes), picture));
    // The third argument is the page, counted from zero. A PNG has one picture, so page 1 is
    // refused.
    EXPECT_THROW(test::decodeWith(png, bytes, 1), RasterError);
}

// Pictures large enough to be deflated in several bands joined into one stream, every byte
// value in every channel (the Sub filter's byte-wise differences wrap), and the narrow and
// flat extremes.
TEST(RasterPng, WrittenPicturesOfEveryShapeReadBackExactly)
{
    Bitmap32 card(2008, 1299);
    card.clear(kWhite32);
    card.fillRect({100, 200, 1900, 260}, 0xFF102030u);
    card.fillRect({0, 640, 2008, 700}, 0x80FF8000u);
    const struct {
        const char *name;
        Bitmap32 picture;
    } cases[] = {
        {"drawn card", std::move(card)},
        {"random bytes", test::randomBitmap(1200, 1000, 7)},
        {"one pixel", test::randomBitmap(1, 1, 3)},
        {"one column", test::randomBitmap(1, 3000, 4)},
        {"one row", test::randomBitmap(3000, 1, 5)},
        {"tall and narrow", test::photoLike(2, 600000, 6, true)},
        {"opaque photo", test::photoLike(1999, 701, 8)},
        {"opaque pixel", Bitmap32(1, 1, kBlack32)},
    };
    for (const auto &c : cases) {
        PngFormat png;
        const std::string bytes = test::encodeWith(png, c.picture);
        EXPECT_TRUE(test::samePixels(test::decodeWith(png, bytes), c.picture)) << c.name;
        // A picture without any transparency is stored as RGB (colour type 2), else RGBA (6).
        bool opaque = true;
        for (int y = 0; y < c.picture.height() && opaque; ++y)
            for (int x = 0; x < c.picture.width(); ++x)
                opaque = opaque && (c.picture.pixel(x, y) >> 24) == 0xFF;
        // Byte 25 is the colour type: 8 bytes of signature, 8 of chunk length and name, 4 each for
        // width and height and 1 for bit depth come before it. A shorter result must stop the test
        // here, before the index is used.
        ASSERT_GT(bytes.size(), 25u);
        EXPECT_EQ(int(std::uint8_t(bytes[25])), opaque ? 2 : 6) << c.name;
        // The processor-specific row filters write what the plain ones write.
        const ScopedCpuLevelCap baseline(VectorLevel::Baseline);
        // The first encoding was made before the cap was set, and the cap object is destroyed at
        // the end of each pass, so it does not cover the next case's first encoding. The files
        // must match byte for byte, not just decode alike.
        EXPECT_EQ(test::encodeWith(png, c.picture), bytes) << c.name;
    }
}

TEST(RasterPng, WritingFailsCleanly)
{
    PngFormat png;
    std::ostringstream out;
    EXPECT_THROW(png.writeStream(&out, Bitmap32()), RasterError);
    std::ostringstream broken;
    // A stream with badbit set drops writes without throwing by default, so the writer has to look
    // at the stream's state to turn this into a RasterError.
    broken.setstate(std::ios::badbit);
    EXPECT_THROW(png.writeStream(&broken, test::photoLike(20, 20)), RasterError);
}

TEST(RasterJpeg, RoundTripsColoursClosely)
{
    const Bitmap32 picture = test::photoLike(64, 48, 3);
    JpegFormat jpeg;
    EXPECT_EQ(jpeg.quality(), 90);
    const std::string bytes = test::encodeWith(jpeg, picture);
    const Bitmap32 back = test::decodeWith(jpeg, bytes);
    ASSERT_EQ(back.width(), 64);
    // JPEG is lossy, so the mean channel difference is bounded instead of the pixels being
    // compared. The limit of 6 belongs to the default quality checked above; lowering that default
    // may break it.
    EXPECT_LE(test::meanChannelDifference(back, picture), 6.0);
    EXPECT_EQ(alphaOf(back.pixel(5, 5)), 255u);
}

// Both sides must reach twice the maximum before the scale goes up: 7999 × 9000 stays at 1 because
// the width falls one short of 8000, while 8000 × 8000 gives 2. 64000 / 4000 is 16, yet the result
// stops at 8. A maximum of 0 × 0 means no limit.
TEST(RasterJpeg, ScaleHalvesOnlyPicturesTwiceTheMaximum)
{
    const struct {
        int w, h, scale;
    } cases[] = {{7999, 9000, 1}, {8000, 8000, 2}, {16000, 16000, 4}, {64000, 64000, 8}, {100, 100, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(JpegFormat::scaleFor(c.w, c.h, {4000, 4000}), c.scale) << c.w;
    EXPECT_EQ(JpegFormat::scaleFor(64000, 64000, {0, 0}), 1);
}

TEST(RasterJpeg, LargePictureIsDecodedAtReducedScale)
{
    Bitmap32 big(8000, 6000);
    big.clear(0xFF3070B0u);
    JpegFormat jpeg;
    const std::string bytes = test::encodeWith(jpeg, big);
    // Lets go of 8000 × 6000 pixels of four bytes, 192 million bytes, before the decoder needs
    // memory for its own picture.
    big = Bitmap32();
    const Bitmap32 small = test::decodeWith(jpeg, bytes, 0, {4000, 3000});
    EXPECT_EQ(small.width(), 4000);
    EXPECT_EQ(small.height(), 3000);
    // The format object reports the size stored in the file, not the reduced size of the bitmap.
    EXPECT_EQ(jpeg.width(), 8000);
    EXPECT_EQ(jpeg.height(), 6000);
    EXPECT_NEAR(double(redOf(small.pixel(2000, 1500))), 0x30, 3);
}

TEST(RasterJpeg, DamageInTheScanKeepsWhatWasDecoded)
{
    // The header is intact: the picture keeps its size and whatever was decoded.
    JpegFormat jpeg;
    const std::string bytes = test::encodeWith(jpeg, test::photoLike(64, 64, 2));
    // Two thirds of the bytes reach into the scan. The 100 bytes used below end inside the header
    // tables, before a picture can be started.
    const Bitmap32 cut = test::decodeWith(jpeg, bytes.substr(0, bytes.size() * 2 / 3));
    EXPECT_EQ(cut.width(), 64);
    EXPECT_THROW(test::decodeWith(jpeg, bytes.substr(0, 100)), RasterError);
    EXPECT_THROW(test::decodeWith(jpeg, "not a jpeg"), RasterError);
}

TEST(RasterGif, KeepsTransparencyAndMarksTheFirstUnusedIndex)
{
    // Three colours and a transparent corner.
    Bitmap32 picture(8, 4);
    picture.clear(0xFF102030u);
    picture.setPixel(1, 1, 0xFFFF0000u);
    picture.setPixel(2, 1, 0xFF00FF00u);
    picture.setPixel(0, 0, 0x10FFFFFFu); // alpha below 32
    GifFormat gif;
    const std::string bytes = test::encodeWith(gif, picture);
    // Graphic control extension: transparency flag, index 3 (the first unused).
    const std::string control("\x21\xF9\x04\x01\x00\x00\x03\x00", 8);
    // The eight bytes are introducer 0x21, label 0xF9, length 4, flags 1, two for the delay, the
    // index 3 and a terminator. The length is passed to the string explicitly because the first
    // zero byte would otherwise end it.
    EXPECT_NE(bytes.find(control), std::string::npos);
    // Palette entry 3 (after the 13-byte screen descriptor) is black.
    EXPECT_EQ(bytes.substr(13 + 9, 3), std::string(3, '\0'));
    const Bitmap32 back = test::decodeWith(gif, bytes);
    EXPECT_EQ(back.pixel(0, 0), 0x00FFFFFFu); // unpainted: transparent white
    EXPECT_EQ(back.pixel(1, 1), 0xFFFF0000u);
    EXPECT_EQ(back.pixel(2, 1), 0xFF00FF00u);
    EXPECT_EQ(back.pixel(7, 3), 0xFF102030u);
}

TEST(RasterGif, ManyColoursAreQuantisedAndDithered)
{
    const Bitmap32 picture = test::photoLike(120, 80, 6);
    GifFormat gif;
    const std::string bytes = test::encodeWith(gif, picture);
    EXPECT_EQ(bytes.find("\x21\xF9"), std::string::npos); // nothing transparent
    const Bitmap32 back = test::decodeWith(gif, bytes);
    ASSERT_EQ(back.width(), 120);
    // Dithering keeps local averages close.
    double sum[2] = {0, 0};
    // Single pixels may be far off after dithering, so an 8 × 8 block is averaged. The sums
    // combine red and green, and the tolerance of 8 applies to that combined value.
    for (int y = 40; y < 48; ++y)
        for (int x = 40; x < 48; ++x) {
            sum[0] += redOf(picture.pixel(x, y)) + greenOf(picture.pixel(x, y));
            sum[1] += redOf(back.pixel(x, y)) + greenOf(back.pixel(x, y));
        }
    EXPECT_NEAR(sum[0] / 64, sum[1] / 64, 8);
}

// A TIFF of pages whose first pixel is the page number (red), written with libtiff.
std::string writeTiff(const std::string &path, int pages, bool withAlpha)
{
    TIFF *tif = TIFFOpen(path.c_str(), "w");
    for (int p = 0; p < pages; ++p) {
        // The width grows by one per page, so reading the wrong page shows in the size as well as
        // in the first pixel.
        const int w = 5 + p, h = 3;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, withAlpha ? 4 : 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        if (withAlpha) {
            const std::uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, p, pages);
        const int spp = withAlpha ? 4 : 3;
        std::vector<std::uint8_t> row(std::size_t(w * spp));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::uint8_t *px = &row[std::size_t(x * spp)];
                px[0] = std::uint8_t(x == 0 && y == 0 ? p : 200);
                px[1] = std::uint8_t(10 * y);
                px[2] = std::uint8_t(20 * x);
                if (withAlpha)
                    px[3] = 255;
            }
            if (withAlpha && y == 2) {
                row[0] = row[1] = row[2] = 0;
                row[3] = 0; // a transparent pixel (associated: colour 0)
            }
            TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
        }
        // Finishes the page and starts an empty directory, which is why the tags are set anew
        // inside the loop.
        TIFFWriteDirectory(tif);
    }
    // Closing flushes the file, so it has to come before the bytes are read back.
    TIFFClose(tif);
    return test::readFileText(path);
}

TEST(RasterTiff, ReadsEveryPageAndCountsThem)
{
    test::TempDir dir;
    writeTiff(dir.file("three.tif"), 3, false);
    for (int page = 0; page < 3; ++page) {
        ImageFiler filer;
        filer.setFileName(dir.file("three.tif"));
        filer.setPage(page);
        Bitmap32 b;
        filer.load(&b);
        EXPECT_EQ(filer.pageCount(), 3);
        EXPECT_EQ(b.width(), 5 + page);
        EXPECT_EQ(b.pixel(0, 0), color32(std::uint32_t(page), 0, 0));
        // At x = 2, y = 1 writeTiff() stores green 10 × 1 and blue 20 × 2.
        EXPECT_EQ(b.pixel(2, 1), color32(200, 10, 40));
    }
    ImageFiler beyond;
    beyond.setFileName(dir.file("three.tif"));
    beyond.setPage(3);
    Bitmap32 b;
    // A try block rather than EXPECT_THROW, because the message text is checked too.
    try {
        beyond.load(&b);
        ADD_FAILURE() << "page 3 of 3 was read";
    } catch (const RasterError &e) {
        EXPECT_STREQ(e.what(), "Requested non-existing page");
    }
}

TEST(RasterTiff, KeepsAlpha)
{
    test::TempDir dir;
    const std::string bytes = writeTiff(dir.file("alpha.tif"), 1, true);
    TiffImage tiff;
    const Bitmap32 b = test::decodeWith(tiff, bytes);
    EXPECT_EQ(b.pixel(0, 2), 0u);
    EXPECT_EQ(b.pixel(1, 2), color32(200, 20, 20, 255));
}

TEST(RasterTiff, DamagedFileGivesOneError)
{
    test::TempDir dir;
    const std::string bytes = writeTiff(dir.file("d.tif"), 1, false);
    TiffImage tiff;
    // Twenty bytes keep the 8-byte header, but the directory it points to lies past the cut.
    EXPECT_THROW(test::decodeWith(tiff, bytes.substr(0, 20)), RasterError);
    EXPECT_THROW(test::decodeWith(tiff, "II*\0garbage"), RasterError);
}

TEST(RasterJ2k, RoundTripsLosslesslyByFile)
{
    test::TempDir dir;
    const Bitmap32 picture = test::photoLike(33, 21, 4);
    J2kImage writer;
    writer.writeFile(dir.file("p.jp2"), picture);
    EXPECT_GT(writer.byteCount(), 0);
    J2kImage reader;
    Bitmap32 back;
    reader.readFile(dir.file("p.jp2"), back, 0, {});
    EXPECT_TRUE(test::samePixels(back, picture));
    // A tiny picture still encodes.
    writer.writeFile(dir.file("one.jp2"), test::photoLike(1, 1, 1));
    reader.readFile(dir.file("one.jp2"), back, 0, {});
    EXPECT_EQ(back.width(), 1);
}

TEST(RasterJ2k, DamagedFilesFail)
{
    test::TempDir dir;
    J2kImage writer;
    writer.writeFile(dir.file("p.jp2"), test::photoLike(40, 40, 4));
    const std::string bytes = test::readFileText(dir.file("p.jp2"));
    // Five bytes end inside the 12-byte signature box, 40 before the image data, and half the file
    // inside that data. Unlike a cut JPEG scan, the last one is an error too.
    for (std::size_t cut : {std::size_t(5), std::size_t(40), bytes.size() / 2}) {
        test::writeFile(dir.file("cut.jp2"), bytes.substr(0, cut));
        Bitmap32 b;
        EXPECT_THROW(J2kImage().readFile(dir.file("cut.jp2"), b, 0, {}), RasterError) << cut;
    }
}

// A JPEG 2000 codestream of the given number of grey components, written with OpenJPEG.
void writeJ2kComponents(const std::string &path, int components)
{
    std::vector<opj_image_cmptparm_t> parts(static_cast<std::size_t>(components));
    for (auto &p : parts) {
        p = {};
        p.dx = p.dy = 1;
        p.w = 8;
        p.h = 8;
        p.prec = 8;
    }
    opj_image_t *image = opj_image_create(OPJ_UINT32(components), parts.data(), OPJ_CLRSPC_GRAY);
    // opj_image_create() leaves the image area at zero, so its far corner is set by hand to match
    // the 8 × 8 components.
    image->x1 = image->y1 = 8;
    // A sample is 40 × component + position in row order. With four components the largest is 40 ×
    // 3 + 63 = 183, which fits the 8 bits declared above.
    for (int k = 0; k < components; ++k)
        for (int i = 0; i < 64; ++i)
            image->comps[k].data[i] = 40 * k + i;
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    // Two levels halve 8 × 8 once, to 4 × 4. The library's default of six would go on halving
    // beyond a single pixel.
    params.numresolution = 2;
    opj_codec_t *codec = opj_create_compress(OPJ_CODEC_J2K);
    opj_setup_encoder(codec, &params, image);
    opj_stream_t *stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
    // A fatal gtest assertion needs a function returning void, so the result reaches the caller
    // through the file.
    ASSERT_TRUE(opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                opj_end_compress(codec, stream));
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
}

TEST(RasterJ2k, ComponentCountsDecideThePicture)
{
    test::TempDir dir;
    J2kImage reader;
    // Starts out as 3 × 3 so that the empty result below shows that the reader reset it.
    Bitmap32 b(3, 3);
    // Two components: an empty picture and no error.
    writeJ2kComponents(dir.file("two.j2k"), 2);
    reader.readFile(dir.file("two.j2k"), b, 0, {});
    EXPECT_TRUE(b.isEmpty());
    // One component: grey.
    writeJ2kComponents(dir.file("one.j2k"), 1);
    reader.readFile(dir.file("one.j2k"), b, 0, {});
    ASSERT_EQ(b.width(), 8);
    // Pixel (3, 1) is position 1 × 8 + 3 = 11, and component 0 stores the position itself.
    EXPECT_EQ(b.pixel(3, 1), color32(11, 11, 11));
    // Four components: the first three make the colours.
    writeJ2kComponents(dir.file("four.j2k"), 4);
    reader.readFile(dir.file("four.j2k"), b, 0, {});
    EXPECT_EQ(b.pixel(0, 0), color32(0, 40, 80));
}

} // namespace
} // namespace vellora
