/*
 * Covers exporting pages as pictures: the pixel size computed from millimetres and dpi, the
 * drawing of a page at that size, and the writing of the result in a format picked by file
 * extension. The size test compares the computed numbers with the drawn bitmaps, while the format
 * test walks the raster registry and loads back what it wrote. Unusable resolutions, page numbers
 * and extensions must throw.
 */
#include "print/image_export.h"

#include "model/document.h"
#include "print/export_error.h"
#include "raster/image_filer.h"
#include "raster/raster_error.h"
#include "raster/raster_registry.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vellora {
namespace {

// Leaves two pages, so index 5 used below is out of range.
void givePages(Document &doc, float widthMm, float heightMm)
{
    doc.setDefaultPageWidth(widthMm);
    doc.setDefaultPageHeight(heightMm);
    doc.setPageCount(2);
}

TEST(ImageExportTest, PagesBecomePicturesOfRoundedMillimetresTimesDpi)
{
    struct Case {
        float w, h;
        double dpi;
        int pw, ph;
    };
    // The last row rounds in both directions: 85 / 25.4 * 1200 is 4015.7 and gives 4016, while 55
    // / 25.4 * 1200 is 2598.4 and gives 2598.
    const Case cases[] = {{90, 50, 300, 1063, 591},
                          {210, 297, 600, 4961, 7016},
                          {90, 50.8f, 600, 2126, 1200},
                          {85, 55, 1200, 4016, 2598}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dpi);
        const ExportImageSize size = exportImageSize(c.w, c.h, c.dpi);
        EXPECT_EQ(size.width, c.pw);
        EXPECT_EQ(size.height, c.ph);
    }
    // The drawn pictures have exactly those sizes (the A4 sheet too).
    for (const Case &c : {cases[0], cases[1]}) {
        Document doc;
        givePages(doc, c.w, c.h);
        const Bitmap32 picture = renderPageForExport(doc, 0, c.dpi);
        EXPECT_EQ(picture.width(), c.pw);
        EXPECT_EQ(picture.height(), c.ph);
        EXPECT_EQ(picture.scanLine(c.ph / 2)[c.pw / 2], 0xFFFFFFFFu) << "an empty page is white";
    }
    Document doc;
    givePages(doc, 90, 50);
    EXPECT_THROW((void)renderPageForExport(doc, 0, 0), ExportError);
    EXPECT_THROW((void)renderPageForExport(doc, 0, 20000), ExportError);
    EXPECT_THROW((void)renderPageForExport(doc, 5, 300), DocumentError);
}

TEST(ImageExportTest, EverySavingFormatOfTheRegistryWritesWhatReadsBack)
{
    test::TempDir dir;
    Bitmap32 picture(300, 170);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.scanLine(y)[x] = x < 150 ? 0xFF2040C0u : 0xFFFFFFFFu;
    int formats = 0;
    for (const RasterClassHolder &entry : RasterRegistry::global().entries()) {
        if (!(entry.flags & rfCanSave))
            continue;
        // Extensions are separated by semicolons. With a single one, find returns npos and substr
        // takes the whole string.
        const std::string ext = entry.extensions.substr(0, entry.extensions.find(';'));
        SCOPED_TRACE(ext);
        const std::string file = dir.file("sheet" + ext);
        writeExportImage(file, picture);
        Bitmap32 back;
        ImageFiler filer;
        filer.setFileName(file);
        filer.load(&back);
        EXPECT_EQ(back.width(), 300);
        EXPECT_EQ(back.height(), 170);
        // Both samples lie far from the colour edge at x = 150, and the tolerance of 12 leaves
        // room for formats that don't keep exact colours.
        const Color32 left = back.scanLine(80)[40], right = back.scanLine(80)[260];
        EXPECT_NEAR(int(left & 0xFF), 0xC0, 12);
        EXPECT_NEAR(int((right >> 8) & 0xFF), 0xFF, 12);
        ++formats;
    }
    EXPECT_GE(formats, 5) << "BMP, JPEG, HCK, GIF, PNG at least";

    // Wide pictures keep full JPEG quality; small ones are written at 80.
    EXPECT_EQ(exportJpegQuality(273), 100);
    EXPECT_EQ(exportJpegQuality(272), 80);
    // and say how large they print.
    writeExportImage(dir.file("wide.jpg"), picture, 600);
    // The picture is 300 pixels wide, over the threshold, hence quality 100; the 600 is the dpi
    // passed to writeExportImage.
    EXPECT_EQ(test::runProgram("/usr/bin/identify", {"-format", "%Q %x %U", dir.file("wide.jpg")}).out,
              "100 600 PixelsPerInch");

    EXPECT_THROW(writeExportImage(dir.file("sheet.xyz"), picture), RasterError);
    EXPECT_THROW(writeExportImage(dir.file("noextension"), picture), RasterError);
    EXPECT_FALSE(std::filesystem::exists(dir.file("sheet.xyz")));
}

} // namespace
} // namespace vellora
