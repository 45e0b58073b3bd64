#include "app/samples/polygon_card.h"
#include "model/document.h"
#include "model/page.h"
#include "model/vlx_file.h"
#include "shapes/polygon_shape_kinds.h"
#include "support/golden.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vellora {
namespace {

using test::expectClose;
using test::loadPng;

TEST(PolygonCardTest, SampleFileRendersLikeItsGoldenImages)
{
    Document doc;
    loadVlxFile(doc, std::string(VELLORA_RESOURCES_DIR) + "/samples/polygon-card.vlx");
    ASSERT_GE(doc.pageCount(), 1);
    doc.loadPage(*doc.page(0));
    EXPECT_EQ(doc.page(0)->childCount(), 28);
    const std::string golden = std::string(VELLORA_TEST_DATA_DIR) + "/golden/polygon/";
    for (const double dpi : {150.0, 600.0}) {
        const Bitmap32 page = doc.renderPage(0, float(dpiToDpm(dpi)), dtPrinter);
        expectClose(page, loadPng(golden + "card-" + std::to_string(int(dpi)) + ".png"),
                    std::to_string(int(dpi)) + " DPI");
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
    const auto out = std::filesystem::temp_directory_path() / ("polygon-card-" + std::to_string(::getpid()) + ".png");
    const std::string command = std::string("\"") + VELLORA_CLI_PATH + "\" render \"" + VELLORA_RESOURCES_DIR +
                                "/samples/polygon-card.vlx\" --dpi 150 -o \"" + out.string() + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Bitmap32 rendered = loadPng(out.string());
    std::filesystem::remove(out);
    expectClose(rendered, loadPng(std::string(VELLORA_TEST_DATA_DIR) + "/golden/polygon/card-150.png"), "CLI");
}

} // namespace
} // namespace vellora
