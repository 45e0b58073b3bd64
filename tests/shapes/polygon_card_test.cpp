/*
 * Compares whole rendered polygon cards with each other and with stored golden images. A card
 * comes from the sample file, from code that builds it in memory or from the command-line program,
 * and each result ends in the same tolerant pixel comparison. The first test covers two
 * resolutions, while the others stay at 150 DPI.
 */
#include "core/document.h"
#include "core/page.h"
#include "core/vlx_file.h"
#include "shapes/polygon_shape_card.h"
#include "shapes/polygon_shape_kinds.h"
#include "shapes/raster/image_filer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vellora {
namespace {

Bitmap32 loadPng(const std::string &path)
{
    Bitmap32 bitmap;
    ImageFiler filer;
    filer.setFileName(path);
    filer.load(&bitmap);
    return bitmap;
}

// Rasterisers may differ in the last bits of an antialiased edge, never in what is drawn:
// every channel within a small step, and only a few edge pixels beyond it.
void expectClose(const Bitmap32 &actual, const Bitmap32 &golden, const std::string &what)
{
    // Sizes must match before any pixel is read, since the loops run over the golden image's size.
    // A failed assertion leaves only this helper, not the calling test.
    ASSERT_EQ(actual.width(), golden.width()) << what;
    ASSERT_EQ(actual.height(), golden.height()) << what;
    std::int64_t off = 0;
    int worst = 0;
    for (int y = 0; y < golden.height(); ++y)
        for (int x = 0; x < golden.width(); ++x) {
            const Color32 a = actual.pixel(x, y), g = golden.pixel(x, y);
            int d = 0;
            // Takes the largest difference over the four 8-bit channels, alpha included, so a
            // pixel counts once however many channels differ.
            for (int shift = 0; shift < 32; shift += 8)
                d = std::max(d, std::abs(int(a >> shift & 0xFF) - int(g >> shift & 0xFF)));
            worst = std::max(worst, d);
            off += d > 6;
        }
    // At most one pixel in a thousand may differ by more than 6, so a 1000 x 600 image allows 600.
    // The second limit stops those few from being wholly wrong.
    EXPECT_LE(off, std::int64_t(golden.width()) * golden.height() / 1000) << what << ", worst step " << worst;
    EXPECT_LE(worst, 96) << what;
}

TEST(PolygonCardTest, SampleFileRendersLikeItsGoldenImages)
{
    registerPolygonShapes();
    Document doc;
    loadVlxFile(doc, std::string(VELLORA_RESOURCES_DIR) + "/samples/polygon-card.vlx");
    ASSERT_GE(doc.pageCount(), 1);
    // The page is loaded explicitly before its children are counted.
    doc.loadPage(*doc.page(0));
    EXPECT_EQ(doc.page(0)->childCount(), 28);
    const std::string golden = std::string(VELLORA_TEST_DATA_DIR) + "/golden/polygon/";
    for (const double dpi : {150.0, 600.0}) {
        const Bitmap32 page = doc.renderPage(0, float(dpiToDpm(dpi)), dtPrinter);
        expectClose(page, loadPng(golden + "card-" + std::to_string(int(dpi)) + ".png"), std::to_string(int(dpi)) + " DPI");
    }
}

TEST(PolygonCardTest, CardBuiltInMemoryDrawsLikeTheFiledOne)
{
    Document built;
    buildPolygonCard(built);
    Document filed;
    loadVlxFile(filed, std::string(VELLORA_RESOURCES_DIR) + "/samples/polygon-card.vlx");
    const float dpm = float(dpiToDpm(150));
    const Bitmap32 a = built.renderPage(0, dpm, dtPrinter);
    const Bitmap32 b = filed.renderPage(0, dpm, dtPrinter);
    expectClose(a, b, "built against filed");
}

TEST(PolygonCardTest, CliRendersTheSampleCard)
{
    // The process id keeps test runs going on at the same time from overwriting each other's
    // output.
    const auto out = std::filesystem::temp_directory_path() / ("polygon-card-" + std::to_string(::getpid()) + ".png");
    // Paths are quoted because they may contain spaces. Only standard output is discarded, so
    // error messages still reach the test log.
    const std::string command = std::string("\"") + VELLORA_CLI_PATH + "\" render \"" + VELLORA_RESOURCES_DIR +
                                "/samples/polygon-card.vlx\" --dpi 150 -o \"" + out.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bitmap32 rendered = loadPng(out.string());
    // Removed once the pixels are in memory and before the comparison, so a mismatch leaves no
    // file behind.
    std::filesystem::remove(out);
    expectClose(rendered, loadPng(std::string(VELLORA_TEST_DATA_DIR) + "/golden/polygon/card-150.png"), "CLI");
}

} // namespace
} // namespace vellora
