/*
 * Checks the table that links raster classes to their extensions, descriptions and flags, and the
 * dialog filter texts built from it. The free functions answer from the standard formats, while
 * the test that registers formats fills a registry of its own, so its changes cannot reach the
 * other tests. Registration order matters, because both the entries and the filter texts follow
 * it.
 */
#include "raster/bmp_format.h"
#include "raster/gif_format.h"
#include "raster/hck_image.h"
#include "raster/j2k_image.h"
#include "raster/jpeg_format.h"
#include "raster/png_format.h"
#include "raster/raster_registry.h"
#include "raster/tiff_image.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

TEST(RasterRegistry, OpenFilterListsEveryReadableFormatInOrder)
{
    EXPECT_EQ(rasterOpenFilter(), "Graphic formats|*.bmp;*.dib;*.jpg;*.jp;*.jpeg;*.hck;*.gif;*.png;*.tiff;*.tif;*.jp2|"
                                  "Windows Bitmap (*.bmp;*.dib)|*.bmp;*.dib|"
                                  "JPEG images (*.jpg;*.jp;*.jpeg)|*.jpg;*.jp;*.jpeg|"
                                  "HCK Image (*.hck)|*.hck|"
                                  "Compuserve GIF (*.gif)|*.gif|"
                                  "Portable Network Graphics (*.png)|*.png|"
                                  "TIFF Image (*.tiff;*.tif)|*.tiff;*.tif|"
                                  "JPeg2000 Image (*.jp2)|*.jp2|"
                                  "All Formats (*.*)|*.*");
}

TEST(RasterRegistry, SaveFilterHasTheSixWritableFormatsOnly)
{
    // Unlike the open filter, this one has neither a joint entry in front nor an "All Formats"
    // entry at the end. TIFF is left out because it is registered without rfCanSave.
    EXPECT_EQ(rasterSaveFilter(), "Windows Bitmap (*.bmp;*.dib)|*.bmp;*.dib|"
                                  "JPEG images (*.jpg;*.jp;*.jpeg)|*.jpg;*.jp;*.jpeg|"
                                  "HCK Image (*.hck)|*.hck|"
                                  "Compuserve GIF (*.gif)|*.gif|"
                                  "Portable Network Graphics (*.png)|*.png|"
                                  "JPeg2000 Image (*.jp2)|*.jp2");
}

TEST(RasterRegistry, ClassForFile)
{
    // The cases cover the lookup rules: letter case is ignored, a dot in a directory name does not
    // start an extension, an extension must match whole (".peg" is not found inside ".jpeg"), and
    // a bare dot at the end finds nothing.
    const struct {
        const char *name;
        const RasterClass *cls;
    } cases[] = {
        {"photo.JPG", &kJpegFormatClass},
        {"a/b.c/photo.jpeg", &kJpegFormatClass},
        {"x.jp", &kJpegFormatClass},
        {"x.peg", nullptr},
        {"scan.TIF", &kTiffImageClass},
        {"scan.tiff", &kTiffImageClass},
        {"logo.png", &kPngFormatClass},
        {"card.hck", &kHckImageClass},
        {"old.dib", &kBmpFormatClass},
        {"anim.gif", &kGifFormatClass},
        {"art.jp2", &kJ2kImageClass},
        {"README", nullptr},
        {"dir.v2/README", nullptr},
        {"notes.txt", nullptr},
        {"x.", nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rasterClassForFile(c.name), c.cls) << c.name;
}

TEST(RasterRegistry, FlagsOfTheStandardFormats)
{
    EXPECT_EQ(rasterFormatFlags(kJpegFormatClass), 0x0E1F);
    EXPECT_EQ(rasterFormatFlags(kTiffImageClass), 0x2063);
    EXPECT_EQ(rasterFormatFlags(kJ2kImageClass), 0x000A);
    // An instance reports the same flags as the registry holds for its class.
    EXPECT_EQ(JpegFormat().flags(), 0x0E1F);
}

// The tests only look this class up and compare its address, name and flags, so its factory need
// not make anything.
std::unique_ptr<Raster> createNothing() { return nullptr; }
const RasterClass kOtherClass{"TOther", &createNothing, &canReadAnything};

TEST(RasterRegistry, RegisteringAgainUpdatesInPlace)
{
    RasterRegistry registry;
    registerStandardRasterFormats(registry);
    registry.registerFormat(kOtherClass, "Other", ".OTH;", 0x000A);
    // The class is already present, so its entry keeps place 0 and takes the new values: seven
    // standard formats and one other make eight. Extensions are stored in lower case.
    registry.registerFormat(kBmpFormatClass, "Bitmaps", ".BMP;", 0x004F);
    const auto entries = registry.entries();
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0].className, "TdtpBmpFormat");
    EXPECT_EQ(entries[0].description, "Bitmaps");
    EXPECT_EQ(entries[0].extensions, ".bmp;");
    EXPECT_EQ(entries[0].flags, 0x004F);
    EXPECT_EQ(entries[7].className, "TOther");
    EXPECT_EQ(registry.flagsOf(kOtherClass), 0x000A);
    EXPECT_EQ(registry.classForFile("x.oth"), &kOtherClass);
    // The new extension list replaces the old one instead of adding to it, so ".dib" is gone.
    EXPECT_EQ(registry.classForFile("x.dib"), nullptr);
    // A class that was not registered has no flags.
    EXPECT_EQ(RasterRegistry().flagsOf(kBmpFormatClass), 0);
    // The extension is known, but the entry lacks the flag asked for, so it does not count as a
    // match.
    EXPECT_EQ(registry.classForExtension(".tif", rfCanSave), nullptr);
}

TEST(RasterRegistry, PatternLists)
{
    EXPECT_EQ(rasterPatternList(".bmp;.dib;"), "*.bmp;*.dib");
    EXPECT_EQ(rasterPatternList(".bmp;.dib"), "*.bmp"); // no closing ";": dropped
    EXPECT_EQ(rasterPatternList(""), "");
}

} // namespace
} // namespace vellora
