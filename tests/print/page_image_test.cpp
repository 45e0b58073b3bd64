/*
 * Tests drawing a document page into a bitmap at a given resolution and saving such a bitmap by
 * file extension. The first test checks size and colours at three resolutions, the second writes
 * four formats and reads them back.
 */
#include "model/document.h"
#include "model/page.h"
#include "print/page_image.h"
#include "raster/image_filer.h"
#include "raster/raster_error.h"
#include "shapes/polygon_shape_kinds.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vellora {
namespace {

TEST(PageImage, ThePageFillsAnImageOfItsSizeAtTheResolution)
{
    Document doc;
    doc.setPageCount(1);
    doc.setCurrentPageIndex(0);
    // 50.8 mm is exactly two inches, so the heights are twice the dpi; 90 mm needs rounding, as in
    // 255.1 to 255 at 72 dpi.
    doc.page(0)->setSize(90, 50.8f);
    auto r = std::make_unique<RectangleShape>();
    r->setBounds(0, 0, 45, 50.8f);
    // The colour value has red in its low byte, while the bitmap pixel checked below has it in the
    // high one.
    r->setFillColor(colorFromValue(0x0000FF)); // red
    r->setUseOutline(false);
    doc.addShape(std::move(r));
    doc.setHelperMethod(hmGrid); // never drawn into an export

    struct Case {
        double dpi;
        int w, h;
    } cases[] = {{300, 1063, 600}, {600, 2126, 1200}, {72, 255, 144}};
    for (const Case &c : cases) {
        const Bitmap32 image = renderPageImage(doc, 0, c.dpi);
        EXPECT_EQ(image.width(), c.w) << c.dpi;
        EXPECT_EQ(image.height(), c.h) << c.dpi;
        EXPECT_EQ(image.pixel(c.w / 4, c.h / 2) & 0xFFFFFF, 0xFF0000u) << c.dpi;
        EXPECT_EQ(image.pixel(c.w * 3 / 4, c.h / 2), 0xFFFFFFFFu) << c.dpi; // white paper
    }
    EXPECT_THROW((void)renderPageImage(doc, 3, 300), Error);
    // At this resolution the page would be about 35 million pixels wide, so it must be refused.
    EXPECT_THROW((void)renderPageImage(doc, 0, 1e7), Error);
}

TEST(PageImage, FilesFollowTheirExtensionAndJpegQualityTheWidth)
{
    EXPECT_EQ(pageImageJpegQuality(273), 100);
    EXPECT_EQ(pageImageJpegQuality(272), 80);
    test::TempDir dir;
    Bitmap32 image(300, 100);
    image.clear(0xFF336699u);
    for (const char *name : {"page.jpg", "page.png", "page.bmp", "page.hck"}) {
        const std::string path = dir.file(name);
        writePageImage(image, path);
        Bitmap32 back;
        ImageFiler reader;
        reader.setFileName(path);
        reader.load(&back);
        EXPECT_EQ(back.width(), 300) << name;
        EXPECT_EQ(back.height(), 100) << name;
    }
    // A format nobody writes leaves no file behind.
    EXPECT_FALSE(registryWritesPictureFile("page.pcx"));
    EXPECT_THROW(writePageImage(image, dir.file("page.pcx")), RasterError);
    EXPECT_FALSE(std::filesystem::exists(dir.file("page.pcx")));
}

} // namespace
} // namespace vellora
