/*
 * Feeds seven raster formats files that are whole, cut short or have bits flipped, and checks how
 * their readers end. The fixture encodes one small picture in each format before each test.
 * readDamaged() then decodes a given copy with a new raster object and reduces what happened to an
 * Outcome. The value otherError stands for an exception that is not a RasterError, and no test
 * accepts it.
 */
#include "raster/bmp_format.h"
#include "raster/gif_format.h"
#include "raster/hck_image.h"
#include "raster/j2k_image.h"
#include "raster/jpeg_format.h"
#include "raster/png_format.h"
#include "raster/raster_error.h"
#include "raster/tiff_image.h"

#include "support/files.h"
#include "support/raster_pictures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>
#include <tiffio.h>

namespace vellora {
namespace {

enum class Outcome { ok, rasterError, otherError };

struct Format {
    const char *name;
    const RasterClass *rasterClass;
    bool fileOnly = false;
};

// Reads damaged bytes through the format: by stream, or by a file for file-only formats.
Outcome readDamaged(const Format &format, const std::string &bytes, const test::TempDir &dir)
{
    // A new object per call, so nothing left behind by one damaged file can influence the next.
    std::unique_ptr<Raster> raster = format.rasterClass->create();
    Bitmap32 b;
    try {
        if (format.fileOnly) {
            const std::string path = dir.file("damaged");
            test::writeFile(path, bytes);
            raster->readFile(path, b, 0, {4000, 4000});
        } else {
            std::istringstream in(bytes);
            raster->readStream(&in, b, 0, {4000, 4000});
        }
        return Outcome::ok;
    } catch (const RasterError &) {
        return Outcome::rasterError;
    } catch (...) {
        return Outcome::otherError;
    }
}

std::string tiffBytes(const test::TempDir &dir, const Bitmap32 &picture)
{
    const std::string path = dir.file("source.tif");
    TIFF *tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, picture.width());
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, picture.height());
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    // Four rows per strip split the fixture's 16-row picture into four strips, so a cut can lose
    // some of them and leave others whole.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
    const std::uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    std::vector<std::uint8_t> row(std::size_t(picture.width()) * 4);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const Color32 c = picture.pixel(x, y);
            row[std::size_t(x) * 4] = std::uint8_t(redOf(c));
            row[std::size_t(x) * 4 + 1] = std::uint8_t(greenOf(c));
            row[std::size_t(x) * 4 + 2] = std::uint8_t(blueOf(c));
            row[std::size_t(x) * 4 + 3] = std::uint8_t(alphaOf(c));
        }
        TIFFWriteScanline(tif, row.data(), std::uint32_t(y), 0);
    }
    // Writes the single directory and closes the file, so no TIFFWriteDirectory() call is needed.
    // Reading back must come after it.
    TIFFClose(tif);
    return test::readFileText(path);
}

class RasterDamage : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Bitmap32 picture = test::photoLike(24, 16, 12, true);
        auto encoded = [&](Raster &&r) { return test::encodeWith(r, picture); };
        m_cases.push_back({{"BMP", &kBmpFormatClass}, encoded(BmpFormat()), false});
        m_cases.push_back({{"JPEG", &kJpegFormatClass}, encoded(JpegFormat()), true});
        m_cases.push_back({{"HCK", &kHckImageClass}, encoded(HckImage()), false});
        m_cases.push_back({{"GIF", &kGifFormatClass}, encoded(GifFormat()), false});
        m_cases.push_back({{"PNG", &kPngFormatClass}, encoded(PngFormat()), false});
        m_cases.push_back({{"TIFF", &kTiffImageClass}, tiffBytes(m_dir, picture), false});
        // Goes through a file here because this format is read by file in readDamaged() as well;
        // the third value of its Format, true, selects that path.
        J2kImage().writeFile(m_dir.file("source.jp2"), picture);
        m_cases.push_back({{"JPEG 2000", &kJ2kImageClass, true}, test::readFileText(m_dir.file("source.jp2")), false});
    }

    struct Case {
        Format format;
        std::string bytes;
        bool keepsPartialScans; // a broken-off JPEG scan keeps what was decoded
    };
    test::TempDir m_dir;
    std::vector<Case> m_cases;
};

TEST_F(RasterDamage, IntactFilesRead)
{
    for (const Case &c : m_cases)
        EXPECT_EQ(readDamaged(c.format, c.bytes, m_dir), Outcome::ok) << c.format.name;
}

TEST_F(RasterDamage, TruncatedFilesGiveRasterError)
{
    for (const Case &c : m_cases) {
        const std::size_t size = c.bytes.size();
        // Cuts of 0, 1 and 9 bytes leave at most a fragment of a header. A cut at size - 2 removes
        // just the end, for PNG two bytes of the last chunk's checksum, and must still be noticed.
        for (std::size_t cut : {std::size_t(0), std::size_t(1), std::size_t(9), size / 5, size / 2, size - 2}) {
            const Outcome outcome = readDamaged(c.format, c.bytes.substr(0, cut), m_dir);
            // For JPEG the cuts from a fifth of the size onwards lie past this tenth, so a partial
            // picture or a RasterError will do. The tiny ones must fail as they do for the other
            // formats.
            if (c.keepsPartialScans && cut > size / 10)
                EXPECT_NE(outcome, Outcome::otherError) << c.format.name << " cut at " << cut;
            else
                EXPECT_EQ(outcome, Outcome::rasterError) << c.format.name << " cut at " << cut << " of " << size;
        }
    }
}

TEST_F(RasterDamage, BitFlipsNeverGiveAnythingButRasterError)
{
    // The fixed seed gives the same sequence of flips in each run, so a failure can be repeated.
    std::mt19937 rng(2024);
    for (const Case &c : m_cases) {
        const int rounds = c.format.fileOnly ? 150 : 600;
        for (int i = 0; i < rounds; ++i) {
            std::string damaged = c.bytes;
            // One to three flips, which may hit the same bit twice and cancel out. A flip in pixel
            // data can also go unnoticed, so reading without an error is accepted.
            const int flips = 1 + int(rng() % 3);
            for (int f = 0; f < flips; ++f)
                damaged[rng() % damaged.size()] ^= char(1u << (rng() % 8));
            EXPECT_NE(readDamaged(c.format, damaged, m_dir), Outcome::otherError) << c.format.name;
        }
    }
}

} // namespace
} // namespace vellora
